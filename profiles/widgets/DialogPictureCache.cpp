/*
 * Answers requests for button pictures from a map keyed by skin folder and reads the files only
 * when the folder is not in it yet.
 */
#include "profiles/widgets/DialogPictureCache.h"

#include "ui/widgets/CBaseDialog.h"

#include <vector>

namespace tavrix {

const ButtonPictures* DialogPictureCache::pictures(const CBaseDialog& dialog, QString& error) {
    const auto kept = bySkinFolder_.find(dialog.skinFolder());
    if (kept != bySkinFolder_.end()) return &kept->second;
    // Counted before reading, so a failed attempt raises loads() too.
    ++loads_;
    std::vector<QPixmap> read;
    for (const char* file : set_.files) {
        const QImage image = dialog.loadSkinPicture(QString::fromLatin1(file));
        if (image.isNull()) {
            error = QStringLiteral("cannot load the skin picture %1/%2")
                        .arg(dialog.skinFolder(), QString::fromLatin1(file));
            return nullptr;
        }
        read.push_back(QPixmap::fromImage(image));
    }
    // Entries of a std::map do not move, so the returned pointer stays valid when other folders
    // are added.
    return &bySkinFolder_.emplace(dialog.skinFolder(), set_.states(read)).first->second;
}

} // namespace tavrix
