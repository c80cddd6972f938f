// The desktop's autostart entry for the program (~/.config/autostart/tavrix.desktop), which the
// tray menu's "Start with the desktop" writes and removes. The entry passes "/Start", so the
// program comes up hidden in the tray at login.
#pragma once

#include <QString>

namespace tavrix::platform {

class AutostartEntry {
public:
    // The entry in `configHome`/autostart; the default is $XDG_CONFIG_HOME (~/.config).
    explicit AutostartEntry(QString configHome = defaultConfigHome());

    static QString defaultConfigHome();

    QString path() const;
    bool isEnabled() const;
    // Writes the entry to start `program` with "/Start" (the autostart folder is made when
    // missing); false when it could not be written or `program` is empty or holds a control
    // character.
    bool enable(const QString& program) const;
    // Removes the entry; true when none is left.
    bool disable() const;

    // The entry's text.
    static QString entryText(const QString& program);
    // One argument of a desktop entry's Exec line, quoted when it needs it.
    static QString execArgument(const QString& argument);

private:
    QString configHome_;
};

} // namespace tavrix::platform
