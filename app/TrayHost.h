// Which kind of tray host the desktop offers, and whether one is there, while the program runs.
//
// Qt speaks one of two protocols, chosen once when the first tray icon is made: StatusNotifier
// (the item and its menu exported over D-Bus, the host draws both; XFCE's panel, KDE Plasma,
// GNOME's AppIndicator extension) when the session bus has the StatusNotifier watcher, else
// the XEmbed system tray (an icon window embedded by the host, e.g. trayer). The two report
// clicks differently: a StatusNotifier host sends one Activate for a primary click, which Qt
// reports as a single Trigger and never as a double click, while an XEmbed icon sees every
// press. The window needs to know which so that a primary click opens it on either host.
//
// Whether a host is there is followed without polling: the watcher's name on the session bus
// (StatusNotifier), or Qt's own notice that the tray selection changed hands (XEmbed).
#pragma once

#include <QObject>

class QScreen;

namespace tavrix::app {

class TrayHost : public QObject {
    Q_OBJECT
public:
    explicit TrayHost(QObject* parent = nullptr);

    // Qt uses the StatusNotifier protocol for this run (decided once, as Qt decides it).
    bool statusNotifier() const { return statusNotifier_; }
    // A host would show a tray icon now.
    bool available() const { return available_; }

    // The bus name whose presence makes Qt choose the StatusNotifier protocol.
    static const char* watcherService();

signals:
    void availabilityChanged(bool available);

private slots:
    void xembedTrayChanged(QScreen* screen);

private:
    void set(bool available);

    bool statusNotifier_ = false;
    bool available_ = false;
};

} // namespace tavrix::app
