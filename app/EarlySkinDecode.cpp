#include "app/EarlySkinDecode.h"

#include "app/SkinPictureSet.h"
#include "ui/widgets/CBaseDialog.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

namespace tavrix::app {

EarlySkinDecode::EarlySkinDecode(QString skinFolder, const QStringList& names)
    : folder_(std::move(skinFolder)) {
    std::vector<std::pair<QString, std::promise<QImage>>> jobs;
    for (const QString& name : names) {
        std::promise<QImage> promise;
        pictures_.emplace_back(name, promise.get_future().share());
        jobs.emplace_back(QDir(folder_).filePath(name), std::move(promise));
    }
    // The list of picture decoders is read here, on the thread that makes the application
    // object next: the decoder thread then only uses the list, never builds it while the
    // application object sets up the search paths it is built from. Any reader builds the
    // list; one for a built-in format loads no decoder, where asking for every supported
    // format would load each installed one into the process (and keep its memory).
    QBuffer nothing;
    QImageReader listBuilder(&nothing, "bmp");
    listBuilder.setAutoDetectImageFormat(false);
    listBuilder.canRead();
    decoder_ = std::thread([jobs = std::move(jobs)]() mutable {
        for (auto& [path, promise] : jobs)
            promise.set_value(loadSkinImage(path));
    });
}

EarlySkinDecode::~EarlySkinDecode() {
    if (decoder_.joinable()) decoder_.join();
}

void EarlySkinDecode::handTo(SkinPictureSet& set) const {
    if (QDir(set.folder()) != QDir(folder_)) return;
    for (const auto& [name, picture] : pictures_)
        set.expect(name, picture);
}

} // namespace tavrix::app
