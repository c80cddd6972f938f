/*
 * Moves each picture from a queued path, through a future in pending_, to an image in decoded_.
 * Both maps are touched only on the window's thread and need no lock; queueMutex_ guards queue_
 * and decoding_, which the decoding thread shares. A picture wanted before its turn is pulled out
 * of the queue and decoded by the caller.
 */
#include "app/SkinPictureSet.h"

#include "ui/widgets/CBaseDialog.h"

#include <QDir>

namespace tavrix::app {

SkinPictureSet::SkinPictureSet(QString skinFolder) : folder_(std::move(skinFolder)) {}

SkinPictureSet::~SkinPictureSet() {
    // What is still queued is not wanted any more; the decode under way finishes, and the
    // thread must not outlive the program's statics.
    {
        const std::lock_guard lock(queueMutex_);
        // A promise destroyed without a value would make get() on its future throw.
        for (auto& [path, promise] : queue_)
            promise.set_value(QImage());
        queue_.clear();
    }
    // Joined after the lock is released, since the thread needs the mutex to find the queue empty
    // and end.
    if (decoder_.joinable()) decoder_.join();
}

void SkinPictureSet::decodeQueued() {
    for (;;) {
        std::pair<QString, std::promise<QImage>> job;
        {
            const std::lock_guard lock(queueMutex_);
            if (queue_.empty()) {
                // Cleared under the same lock as the empty test, so preload() either adds its job
                // in time or sees that it must start a thread.
                decoding_ = false;
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Decoded outside the lock, so the window's thread can go on queueing and unqueueing.
        job.second.set_value(loadSkinImage(job.first));
    }
}

QString SkinPictureSet::pathOf(const QString& name) const {
    return QDir(folder_).filePath(name);
}

bool SkinPictureSet::check(std::span<const char* const> names, QString& error) const {
    for (const char* name : names) {
        const QString path = pathOf(QString::fromLatin1(name));
        if (!skinImageSize(path).isValid()) {
            error = QStringLiteral("cannot load the skin picture %1").arg(path);
            return false;
        }
    }
    return true;
}

void SkinPictureSet::preload(std::span<const char* const> names) {
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        // Also catches a name repeated within `names`, as its first occurrence is already in
        // pending_.
        if (decoded_.contains(name) || pending_.contains(name)) continue;
        std::promise<QImage> promise;
        pending_.insert(name, promise.get_future().share());
        bool start = false;
        {
            const std::lock_guard lock(queueMutex_);
            queue_.emplace_back(pathOf(name), std::move(promise));
            // exchange() gives the old value: for three names with no thread running, the first
            // gets true and starts one, and the others get false while it still works.
            start = !std::exchange(decoding_, true);
        }
        if (!start) continue;
        // The previous thread found the queue empty and has ended (or is about to).
        if (decoder_.joinable()) decoder_.join();
        decoder_ = std::thread([this] { decodeQueued(); });
    }
}

void SkinPictureSet::expect(const QString& name, std::shared_future<QImage> picture) {
    // Such a picture is never in queue_, so unqueue() returns false for it and image() waits on
    // the future.
    if (!holds(name)) pending_.insert(name, std::move(picture));
}

QImage SkinPictureSet::image(const QString& name) {
    if (auto it = decoded_.find(name); it != decoded_.end()) return *it;
    QImage picture;
    if (auto it = pending_.find(name); it != pending_.end()) {
        // Still waiting its turn: decoded here and now rather than after the pictures ahead.
        picture = unqueue(name) ? loadSkinImage(pathOf(name)) : it->get();
        pending_.erase(it);
    } else {
        picture = loadSkinImage(pathOf(name));
    }
    // A null image is not kept, so a failed picture is tried again on the next call.
    if (!picture.isNull()) decoded_.insert(name, picture);
    return picture;
}

void SkinPictureSet::release(const QString& name) {
    if (auto it = pending_.find(name); it != pending_.end()) {
        // Blocks until a decode already under way has finished.
        if (!unqueue(name)) it->wait();
        pending_.erase(it);
    }
    decoded_.remove(name);
}

bool SkinPictureSet::unqueue(const QString& name) {
    const QString path = pathOf(name);
    const std::lock_guard lock(queueMutex_);
    // Matches on the full path, as preload() queued it; false also covers pictures already decoded
    // or given to expect().
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (it->first == path) {
            it->second.set_value(QImage());
            queue_.erase(it);
            return true;
        }
    return false;
}

bool SkinPictureSet::holds(const QString& name) const {
    return decoded_.contains(name) || pending_.contains(name);
}

} // namespace tavrix::app
