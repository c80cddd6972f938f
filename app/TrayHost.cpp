#include "app/TrayHost.h"

#include "app/AppLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace tavrix::app {

namespace {

// The platform plugin's native interface as the QObject it is (it derives from QObject alone;
// its header is not part of the public API, so the type stays incomplete here).
QObject* nativeInterface() {
    return reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
}

} // namespace

const char* TrayHost::watcherService() {
    return "org.kde.StatusNotifierWatcher";
}

TrayHost::TrayHost(QObject* parent) : QObject(parent) {
    const QString watcher = QString::fromLatin1(watcherService());
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    statusNotifier_ = names && names->isServiceRegistered(watcher).value();
    available_ = QSystemTrayIcon::isSystemTrayAvailable();
    if (statusNotifier_) {
        // Qt stays with this protocol for the run and registers its item again whenever the
        // watcher comes back; the host is there exactly while the watcher is.
        auto* watch = new QDBusServiceWatcher(watcher, bus,
                                              QDBusServiceWatcher::WatchForRegistration |
                                                  QDBusServiceWatcher::WatchForUnregistration,
                                              this);
        connect(watch, &QDBusServiceWatcher::serviceRegistered, this, [this] { set(true); });
        connect(watch, &QDBusServiceWatcher::serviceUnregistered, this, [this] { set(false); });
    } else if (QObject* native = nativeInterface();
               native &&
               native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
        // The X11 plugin tells when the tray selection gets a new owner or loses it (the
        // signal Qt's own tray icon follows to embed itself again).
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this,
                SLOT(xembedTrayChanged(QScreen*)));
    }
    qCInfo(lcApp) << "tray host:"
                  << (statusNotifier_ ? "StatusNotifier"
                      : available_    ? "XEmbed"
                                      : "none");
}

void TrayHost::xembedTrayChanged(QScreen*) {
    set(QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayHost::set(bool available) {
    if (available == available_) return;
    available_ = available;
    qCInfo(lcApp) << (available ? "tray host came" : "tray host gone");
    emit availabilityChanged(available);
}

} // namespace tavrix::app
