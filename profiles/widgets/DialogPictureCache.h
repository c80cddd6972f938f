// The button pictures of the profile manager and the update dialog: read from disk the first
// time a dialog of a skin folder is prepared, and kept for the rest of the run. One program has
// one skin folder; keeping them per folder lets a second skin (a test's broken copy) be judged
// on its own pictures.
//
//     constexpr const char* kFiles[] = {"a_normal.jpg", "a_over.jpg"};
//     DialogPictureCache& cache() {
//         static DialogPictureCache pictures({kFiles, [](std::span<const QPixmap> p) {
//             return ButtonPictures{p[0], p[1], p[1], p[1], p[1]};
//         }});
//         return pictures;
//     }
//     const ButtonPictures* buttons = cache().pictures(*this, error);
#pragma once

#include "ui/widgets/CPngButton.h"

#include <QString>
#include <map>
#include <span>

namespace tavrix {

class CBaseDialog;

// One dialog's pictures: the files, and the five button states made from them.
struct DialogPictureSet {
    std::span<const char* const> files;
    // The states from the pictures, given in the order of `files`.
    ButtonPictures (*states)(std::span<const QPixmap> pictures);
};

class DialogPictureCache {
public:
    explicit DialogPictureCache(DialogPictureSet set) : set_(set) {}

    // The set's pictures in `dialog`'s skin folder, read the first time that folder is asked
    // for. Null, with `error` naming the picture, when one cannot be read; nothing is kept
    // then, so the next dialog reads again.
    const ButtonPictures* pictures(const CBaseDialog& dialog, QString& error);
    // How often the pictures were read from disk in this run.
    int loads() const { return loads_; }

private:
    DialogPictureSet set_;
    std::map<QString, ButtonPictures> bySkinFolder_;
    int loads_ = 0;
};

} // namespace tavrix
