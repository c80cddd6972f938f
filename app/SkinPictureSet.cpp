#include "app/SkinPictureSet.h"

#include "ui/widgets/CBaseDialog.h"

#include <QDir>
#include <QImageReader>

namespace tavrix::app {

SkinPictureSet::SkinPictureSet(QString skinFolder) : folder_(std::move(skinFolder)) {}

SkinPictureSet::~SkinPictureSet() {
    // A decode still running uses nothing of this object, but its thread must not outlive
    // the program's statics: wait for it.
    for (auto& f : pending_)
        f.wait();
}

QString SkinPictureSet::pathOf(const QString& name) const {
    return QDir(folder_).filePath(name);
}

bool SkinPictureSet::check(std::span<const char* const> names, QString& error) const {
    for (const char* name : names) {
        const QString path = pathOf(QString::fromLatin1(name));
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead() || !reader.size().isValid()) {
            error = QStringLiteral("cannot load the skin picture %1").arg(path);
            return false;
        }
    }
    return true;
}

void SkinPictureSet::preload(std::span<const char* const> names) {
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        if (decoded_.contains(name) || pending_.contains(name)) continue;
        pending_.insert(name, std::async(std::launch::async, loadSkinImage, pathOf(name)).share());
    }
}

QImage SkinPictureSet::image(const QString& name) {
    if (auto it = decoded_.find(name); it != decoded_.end()) return *it;
    QImage picture;
    if (auto it = pending_.find(name); it != pending_.end()) {
        picture = it->get();
        pending_.erase(it);
    } else {
        picture = loadSkinImage(pathOf(name));
    }
    if (!picture.isNull()) decoded_.insert(name, picture);
    return picture;
}

void SkinPictureSet::release(const QString& name) {
    if (auto it = pending_.find(name); it != pending_.end()) {
        it->wait();
        pending_.erase(it);
    }
    decoded_.remove(name);
}

bool SkinPictureSet::holds(const QString& name) const {
    return decoded_.contains(name) || pending_.contains(name);
}

} // namespace tavrix::app
