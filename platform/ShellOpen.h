// Opening documents, programs and web addresses the way the desktop would.
#pragma once

#include <QString>
#include <QStringList>

namespace tavrix::platform {

// Opens a local file (a help page, a folder) with the desktop's handler for it.
bool openDocument(const QString& path);
// Opens a web address in the browser. Only http, https and mailto addresses are opened: the
// addresses come from skin files, which must not be able to run local programs or files.
bool openWebAddress(const QString& address);
// Starts a program detached from this one; false when it cannot be started.
bool startProgram(const QString& program, const QStringList& arguments = {},
                  const QString& workingFolder = {});

// The on-screen keyboard program: `configured` when set (a setting), else the first of
// "onboard" and "florence" found on PATH; empty when there is none.
QString onScreenKeyboardProgram(const QString& configured = {});
// Starts it detached; false when there is none or it cannot be started.
bool startOnScreenKeyboard(const QString& configured = {});

// True when `address` is one openWebAddress accepts.
bool isWebAddress(const QString& address);

} // namespace tavrix::platform
