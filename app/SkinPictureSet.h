// The main window's skin pictures, decoded once each, off the window's thread where possible,
// and kept only while something shows them.
//
// Each picture is a full-window JPEG; decoded it costs about 3.5 MiB and 15 ms. The window
// needs some of them for its first paint (the background, which is also the normal face of
// every button, the disabled and the chosen faces) and others only when a person points at a
// button (hover and pressed) or a later mode asks for them. So:
//   - check() reads only the headers of every picture: a missing or unreadable picture still
//     stops the start-up, without paying for the decode of pictures nobody looks at yet;
//   - preload() queues pictures for one decoding thread, in the order asked, while the device
//     library comes up: the picture the window waits for first is ready first, instead of
//     every picture sharing the processor and all of them being late together;
//   - image() hands a picture over, waiting for its decode or decoding it now;
//   - release() forgets one, so hidden the program holds only what its window needs.
// Every method is called from the window's thread; only the decoding runs elsewhere.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <deque>
#include <future>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

namespace tavrix::app {

class SkinPictureSet {
public:
    explicit SkinPictureSet(QString skinFolder);
    ~SkinPictureSet();
    SkinPictureSet(const SkinPictureSet&) = delete;
    SkinPictureSet& operator=(const SkinPictureSet&) = delete;

    // True when every name is a picture the decoder can read (header only). Otherwise false,
    // with `error` naming the first one that is not.
    bool check(std::span<const char* const> names, QString& error) const;
    // Queues `names` for decoding in the background, after what is queued already; a name
    // already decoded or on its way is left.
    void preload(std::span<const char* const> names);
    // Takes over a picture decoded elsewhere (started before the window existed): image()
    // waits for it instead of decoding it again. Ignored for a picture already held.
    void expect(const QString& name, std::shared_future<QImage> picture);
    const QString& folder() const { return folder_; }
    // The picture, decoded once; a null image when it cannot be decoded.
    QImage image(const QString& name);
    // Forgets the decoded picture; the next image() decodes it again.
    void release(const QString& name);
    bool holds(const QString& name) const;

private:
    QString pathOf(const QString& name) const;
    void decodeQueued();
    // Takes a picture that has not started decoding out of the queue; false when it has.
    bool unqueue(const QString& name);

    QString folder_;
    QHash<QString, QImage> decoded_;
    QHash<QString, std::shared_future<QImage>> pending_;

    // The decoding thread's queue: a path and the promise its future waits on.
    std::mutex queueMutex_;
    std::deque<std::pair<QString, std::promise<QImage>>> queue_;
    // The thread runs while there is something queued and ends when the queue is empty, so an
    // idle program keeps no thread for it.
    bool decoding_ = false;
    std::thread decoder_;
};

} // namespace tavrix::app
