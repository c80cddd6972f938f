// Message boxes that never pile up: the window keeps at most one box per kind of trouble. A
// notice of a kind whose box is still open replaces that box's text (the newest news counts)
// instead of opening another, so a keyboard that comes and goes a hundred times leaves one
// box to close, not a hundred.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace tavrix::app {

// Shows `text` in `window`'s box of `kind` (any name, e.g. the language key of the text),
// opening the box when none of that kind is open. The box is not modal and deletes itself when
// closed. Window thread only.
QMessageBox* showNotice(QWidget& window, const QString& kind, const QString& text);

// How many notices the box has taken since it opened (its "noticeCount" property).
int noticeCount(const QMessageBox& box);

} // namespace tavrix::app
