// Notices about the person's key and macro changes (kept across an attach, an Apply or a
// restore that did not finish), shown without waiting for an answer.
//
// While the window is shown the notice is a box over it; while only the tray icon is there it
// is a tray message, since a box over a hidden window would never be seen. One box serves them
// all: a notice that comes while it is open is added to it (the same text once), so a run of
// failures never asks for one OK each.
#pragma once

#include <QString>

namespace tavrix::app {

class CTavrixDlg;

// The object name of the box, for tests.
inline constexpr const char* kChangeNoticeName = "changeNotice";

// Window's thread only.
void showChangeNotice(CTavrixDlg& window, const QString& text);

} // namespace tavrix::app
