// The window cannot be laid out before its background, its mask and the arrow sheet are
// decoded, and starting the toolkit takes about as long as those decodes. So they start first,
// on a thread of their own, before the application object exists, and the window's picture
// set takes the results over once the window is made (`handTo`).
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace tavrix::app {

class SkinPictureSet;

class EarlySkinDecode {
public:
    // Starts decoding `names` from `skinFolder`, in that order.
    EarlySkinDecode(QString skinFolder, const QStringList& names);
    // Waits for the decode under way: the thread must not outlive the program's statics.
    ~EarlySkinDecode();
    EarlySkinDecode(const EarlySkinDecode&) = delete;
    EarlySkinDecode& operator=(const EarlySkinDecode&) = delete;

    // Gives every picture, decoded or on its way, to `set` when it reads from the same folder.
    void handTo(SkinPictureSet& set) const;

private:
    QString folder_;
    std::vector<std::pair<QString, std::shared_future<QImage>>> pictures_;
    std::thread decoder_;
};

} // namespace tavrix::app
