#include "app/CTavrixDlg.h"

#include "app/AppLog.h"
#include "app/CAboutDlg.h"
#include "app/MainWindowIds.h"
#include "app/TrayHost.h"
#include "base/SettingsStore.h"
#include "platform/AutostartEntry.h"
#include "platform/NamedEvents.h"
#include "platform/ProcessMemory.h"
#include "platform/ShellOpen.h"
#include "platform/SingleInstanceLock.h"
#include "ui/IniFile.h"
#include "ui/LanguageTexts.h"
#include "ui/SkinLayout.h"
#include "ui/widgets/CComboBox4ListCtrl.h"
#include "ui/widgets/CSkinColorBtn.h"
#include "ui/widgets/CZipSliderCtl.h"
#include "ui/widgets/ColorStatic.h"
#include "ui/widgets/SkinControls.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>

namespace tavrix::app {

Q_LOGGING_CATEGORY(lcApp, "tavrix.app", QtWarningMsg)

namespace {

constexpr const char* kLinkSection = "LINKS";
struct BrandLink {
    int id;
    const char* settingKey;
    const char* address;
};
// The brand's web site and its two social-media pages: settings, with these defaults.
constexpr BrandLink kBrandLinks[3] = {
    {kIdBrandSite, "Site", "https://tavrix.example.org/"},
    {kIdBrandFacebook, "Facebook", "https://tavrix.example.org/facebook"},
    {kIdBrandTwitter, "Twitter", "https://tavrix.example.org/twitter"},
};

// The pictures the window cannot be drawn without.
constexpr const char* kRequiredPictures[] = {
    "main_normal.jpg", "main_over.jpg",   "main_down.jpg",   "main_disable.jpg",
    "Arrow.jpg",       "main_color0.jpg", "main_color1.jpg",
};
enum RequiredPicture { kNormal, kOver, kDown, kDisable, kArrow, kColour0, kColour1 };
// What the first paint shows whole: the rest is decoded when something shows it.
constexpr const char* kFirstPaintPictures[] = {kRequiredPictures[kNormal],
                                               kRequiredPictures[kArrow]};

QString requiredPicture(RequiredPicture which) {
    return QString::fromLatin1(kRequiredPictures[which]);
}

bool isArrowKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

bool isEnterOrEscape(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

} // namespace

CTavrixDlg::CTavrixDlg(platform::ProgramPaths paths, LanguageTexts& texts, SettingsStore& settings,
                       QWidget* parent)
    : CBaseDialog(paths.mainSkinFile, parent), paths_(std::move(paths)), texts_(texts),
      settings_(settings), skinPictures_(skinFolder()) {
    // The window carries no taskbar entry while hidden; openWindow gives it one.
    setTaskbarEntry(false);
    setProperty("tavrixWindowTag", QVariant::fromValue<quint32>(kMainWindowTag));
    busyTimer_.setInterval(kBusyStepMs);
    busyShowTimer_.setSingleShot(true);
    busyShowTimer_.setInterval(kBusyDelayMs);
    connect(&busyShowTimer_, &QTimer::timeout, this, [this] { showBusy(true); });
    busyHideTimer_.setSingleShot(true);
    busyHideTimer_.setInterval(kBusyDelayMs);
    connect(&busyHideTimer_, &QTimer::timeout, this, [this] { showBusy(false); });
    connect(&busyTimer_, &QTimer::timeout, this, &CTavrixDlg::stepBusy);
    lightingTimer_.setSingleShot(true);
    lightingTimer_.setInterval(0);
    connect(&lightingTimer_, &QTimer::timeout, this, [this] {
        lightingTimer_.stop();
        if (services_.reloadLighting) services_.reloadLighting();
    });
    previewTimer_.setSingleShot(true);
    connect(&previewTimer_, &QTimer::timeout, this, &CTavrixDlg::previewTimeout);
    buildTables();
    qApp->installEventFilter(this);
}

CTavrixDlg::~CTavrixDlg() {
    qApp->removeEventFilter(this);
    if (about_) delete about_.data();
}

void CTavrixDlg::setSingleInstanceObjects(platform::SingleInstanceLock* lock,
                                          platform::NamedEvents* events) {
    lock_ = lock;
    events_ = events;
}

QString CTavrixDlg::text(const char* key) const {
    return QString::fromStdString(texts_.textOf(key));
}

// ---- dispatch tables --------------------------------------------------------------------------

void CTavrixDlg::buildTables() {
    auto ignore = [](std::uint64_t, std::int64_t) {};
    messages_.addTagged(kMsgInit, kTagInit, [this](auto, auto) { onInit(); });
    messages_.addTagged(kMsgOpen, kTagOpen, [this](auto, auto) { runCommand(kCmdTrayOpen); });
    messages_.addTagged(kMsgKill, kTagKill, [this](auto, auto) { runCommand(kCmdTrayExit); });
    // The reload itself ran on the presence worker, which waits here until the window has
    // shown it: the queued redraws of the reload came before this message, and the tray icon
    // and the automatic open come after it.
    messages_.addTagged(kMsgProfiles, kTagProfiles, [this](auto, auto) {
        qCInfo(lcApp) << "profiles shown";
        if (trayMenu_) refreshTrayMenu(*trayMenu_);
        emit profilesReloaded();
    });
    messages_.addUntagged(kMsgKeyboardGone, [this](auto, auto) { onKeyboardGone(); });
    // The bank redraw belongs to the key buttons; they replace this row.
    messages_.addTagged(kMsgBank, kTagBank, ignore);
    messages_.addTagged(kMsgLanguage, kTagLanguage, [this](auto, auto) { applyLanguage(); });
    // Brightness and speed belong to the lighting panel; it replaces this row.
    messages_.addUntagged(kMsgSlider, ignore);
    messages_.addUntagged(kMsgCommand,
                          [this](std::uint64_t w, auto) { runCommand(static_cast<int>(w)); });

    commands_.add(kIdOk, [this](int) {
        applyChanges();
        hideWindow();
    });
    commands_.add(kIdCancel, [this](int) { hideWindow(); });
    commands_.add(kIdApply, [this](int) { applyChanges(); });
    commands_.add(kIdWebLink, [this](int) { platform::openWebAddress(webLink_); });
    commands_.add(kIdHelp, [this](int) { openHelp(); });
    commands_.add(kIdMinimize, [this](int) { minimise(); });
    commands_.add(kIdClose, [this](int) { shutDown(); });
    commands_.add(kIdBankIndicator, [](int) {});
    for (int i = 0; i < 3; ++i)
        commands_.add(kBrandLinks[i].id,
                      [this, i](int) { platform::openWebAddress(brandLinks_[i]); });
    commands_.add(kCmdTrayOpen, [this](int) { openWindow(); });
    commands_.add(kCmdTrayAbout, [this](int) { showAbout(); });
    commands_.add(kCmdTrayExit, [this](int) { shutDown(); });
    commands_.add(kCmdTrayAutostart, [this](int) { toggleAutostart(); });
    commands_.add(kCmdShutDown, [this](int) { shutDown(); });
    commands_.add(kCmdLanguageReset, [this](int) { languageReset(); });
    commands_.add(kIdMenu, [this](int) { showMainMenu(); });
    commands_.addRange(kSysCmdAboutFirst, kSysCmdAboutLast, [this](int) { showAbout(); });
}

DispatchResult CTavrixDlg::handleMessage(std::uint32_t message, std::uint64_t wParam,
                                         std::int64_t lParam) {
    // A change of the system clock runs Apply before the message takes its normal way.
    if (message == kMsgTimeChange) {
        qCInfo(lcApp) << "clock changed: apply";
        applyChanges();
    }
    const DispatchResult result = messages_.dispatch(message, wParam, lParam);
    if (result == DispatchResult::WrongTag)
        qCInfo(lcApp, "message 0x%x with a wrong tag ignored", message);
    return result;
}

DispatchResult CTavrixDlg::runCommand(int id) {
    return commands_.dispatch(id);
}

void CTavrixDlg::postMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { handleMessage(message, wParam, lParam); },
        Qt::QueuedConnection);
}

void CTavrixDlg::sendMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    if (QThread::currentThread() == thread()) {
        handleMessage(message, wParam, lParam);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { handleMessage(message, wParam, lParam); },
        Qt::BlockingQueuedConnection);
}

// ---- layout -----------------------------------------------------------------------------------

QStringList CTavrixDlg::firstPictures(const QString& mainSkinFile) {
    const ScreenPictures screen = readScreenPictures(CIniFile(platform::toPath(mainSkinFile)), "");
    QStringList names;
    for (const std::string& name : {screen.main, screen.mask})
        if (!name.empty()) names.append(QString::fromStdString(name));
    for (const char* name : kFirstPaintPictures)
        names.append(QString::fromLatin1(name));
    names.removeDuplicates();
    return names;
}

void CTavrixDlg::preloadSkin() {
    for (const QString& name : firstPictures(paths_.mainSkinFile)) {
        const QByteArray latin = name.toLatin1();
        const char* n[] = {latin.constData()};
        skinPictures_.preload(n);
    }
}

void CTavrixDlg::preloadFirstOpenFaces() {
    const char* faces[] = {kRequiredPictures[kDisable], kRequiredPictures[kColour1]};
    skinPictures_.preload(faces);
}

bool CTavrixDlg::initDialog(QString& error) {
    // Every picture must be readable now, even those decoded later, so a broken skin stops
    // the start-up instead of leaving a blank button when it is first pointed at.
    if (!skinPictures_.check(kRequiredPictures, error)) return false;
    const ScreenPictures screen =
        readScreenPictures(CIniFile(platform::toPath(paths_.mainSkinFile)), "");
    const QString mainName = QString::fromStdString(screen.main);
    const QString maskName = QString::fromStdString(screen.mask);
    const QImage background = mainName.isEmpty() ? QImage() : skinPictures_.image(mainName);
    const bool skinned =
        !background.isNull() &&
        setSkinPictures(background,
                        maskName == mainName ? background : skinPictures_.image(maskName));
    // The outline is made; the mask picture itself is not needed any more.
    if (maskName != mainName) skinPictures_.release(maskName);
    if (!skinned) {
        error = QStringLiteral("cannot load the main window picture or its mask named in %1")
                    .arg(paths_.mainSkinFile);
        return false;
    }
    if (!layOutControls(error)) return false;

    const CIniFile layout(platform::toPath(paths_.mainSkinFile));
    webLink_ =
        QString::fromStdString(readScreenPictures(layout, kBrandLinks[0].address).link).left(260);
    for (int i = 0; i < 3; ++i)
        brandLinks_[i] = QString::fromStdString(
            settings_.value(kLinkSection, kBrandLinks[i].settingKey, kBrandLinks[i].address));

    const QIcon icon = trayIconPicture(kIconNoKeyboard);
    if (!icon.isNull()) setWindowIcon(icon);
    setWindowTitle(text("MAIN_CAPTION"));
    setApplyEnabled(false);
    applyLanguage();
    return true;
}

bool CTavrixDlg::layOutControls(QString& error) {
    QPixmap loaded[std::size(kRequiredPictures)];
    for (RequiredPicture which : {kNormal, kArrow}) {
        const QImage image = skinPictures_.image(requiredPicture(which));
        if (image.isNull()) {
            error = QStringLiteral("cannot load the skin picture %1")
                        .arg(skinFolder() + QLatin1Char('/') + requiredPicture(which));
            return false;
        }
        loaded[which] = QPixmap::fromImage(image);
    }
    // Until a person points at a button, hover and pressed show the normal face. The disabled
    // and chosen faces are cut out for each button when it first shows one (cutFace).
    pictures_ =
        ButtonPictures{loaded[kNormal], loaded[kNormal], loaded[kNormal], QPixmap(), QPixmap()};
    const QPixmap& arrow = loaded[kArrow];
    const CIniFile layout(platform::toPath(paths_.mainSkinFile));
    auto bitmap = [this](const char* name) {
        return QPixmap::fromImage(loadSkinPicture(QString::fromLatin1(name)));
    };
    auto connectButton = [this](QAbstractButton* b, int id) {
        if (id != 0) connect(b, &QAbstractButton::clicked, this, [this, id] { runCommand(id); });
    };

    for (const MainControl& c : mainControls()) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::ImageButton: {
            auto* b = new CPngButton(this);
            placeImageButton(*b, layoutImageButton(layout, kSkinButtonSection, c.skinKey),
                             pictures_);
            connectButton(b, c.id);
            w = b;
            break;
        }
        case ControlKind::Indicator:
        case ControlKind::ArrowButton: {
            auto* b = new CPngButton(this);
            placeSplitButton(*b,
                             layoutSplitButton(layout, kSkinButtonSection, c.skinKey,
                                               kSkinButtonSection2, c.pictureKey),
                             arrow);
            // Indicators show a state; they are never pressed.
            if (c.kind == ControlKind::Indicator) b->setEnabled(false);
            connectButton(b, c.id);
            w = b;
            break;
        }
        case ControlKind::Label: {
            auto* l = new ColorStatic(this);
            placeRect(*l, layoutRect(layout, kSkinButtonSection, c.skinKey));
            w = l;
            break;
        }
        case ControlKind::Picture: {
            auto* b = new CPngButton(this);
            if (c.pictureKey) {
                const QPixmap p = bitmap(c.pictureKey);
                b->setImages(p, p, p, p, p);
                placeRect(*b, layoutRect(layout, kSkinButtonSection, c.skinKey));
            } else {
                // Drawn by the window pictures, like an image button.
                placeImageButton(*b, layoutImageButton(layout, kSkinButtonSection, c.skinKey),
                                 pictures_);
            }
            connectButton(b, c.id);
            w = b;
            break;
        }
        case ControlKind::ColourButton: {
            auto* b = new CSkinColorBtn(this);
            placeRect(*b, layoutRect(layout, kSkinButtonSection, c.skinKey));
            connectButton(b, c.id);
            w = b;
            break;
        }
        case ControlKind::Slider: {
            auto* s = new CZipSliderCtl(c.id, this);
            s->setRange(0, 4);
            s->setPicture(bitmap(c.pictureKey));
            placeRect(*s, layoutRect(layout, kSkinButtonSection, c.skinKey));
            connect(s, &CZipSliderCtl::messagePosted, this,
                    [this](quint32 m, quintptr wp, qintptr lp) { handleMessage(m, wp, lp); });
            w = s;
            break;
        }
        case ControlKind::DropDown: {
            auto* d = new CComboBox4ListCtrl(this);
            placeRect(*d, layoutRect(layout, kSkinButtonSection, c.skinKey));
            connect(d, &CComboBox4ListCtrl::messagePosted, this,
                    [this](quint32 m, quintptr wp, qintptr lp) { handleMessage(m, wp, lp); });
            w = d;
            break;
        }
        case ControlKind::NumberBox: {
            auto* e = new QLineEdit(this);
            e->setValidator(new QIntValidator(0, 999, e));
            placeRect(*e, layoutRect(layout, kSkinButtonSection, c.skinKey));
            // A colour part is at most 255.
            connect(e, &QLineEdit::textChanged, e, [e](const QString& t) {
                if (t.toInt() >= 256) e->setText(QStringLiteral("255"));
            });
            w = e;
            break;
        }
        }
        w->setObjectName(QString::fromLatin1(c.skinKey));
        if (c.startsHidden) w->hide();
        if (c.id != 0) controls_[c.id] = w;
    }

    for (const KeyButton& k : keyButtons()) {
        auto* b = new CPngButton(this);
        const std::string key = keyButtonSkinKey(k);
        placeImageButton(*b, layoutImageButton(layout, kSkinButtonSection, key), pictures_);
        b->setObjectName(QString::fromStdString(key));
        connectButton(b, k.id);
        keys_[k.id] = b;
        controls_[k.id] = b;
    }
    for (int g = 0; g < 9; ++g) {
        auto* b = new CPngButton(this);
        const std::string key = gKeySkinKey(g + 1);
        placeImageButton(*b, layoutImageButton(layout, kSkinButtonSection, key), pictures_);
        b->setObjectName(QString::fromStdString(key));
        connectButton(b, kIdGKeys[g]);
        keys_[kIdGKeys[g]] = b;
        controls_[kIdGKeys[g]] = b;
    }

    std::vector<int> captioned{kIdProfiles}; // its caption is the profile name
    for (const CaptionedButton& c : captionedButtons())
        captioned.push_back(c.id);
    for (int id : captioned) {
        auto* b = qobject_cast<CPngButton*>(control(id));
        if (!b) continue;
        b->setTextStyle(true, 10, QStringLiteral("Arial Unicode MS"), QColor(255, 255, 255),
                        QColor(255, 130, 0), QColor(255, 155, 4), QColor(127, 127, 127),
                        QColor(0, 100, 255));
        // The skin draws an icon at the left of the profile and function buttons.
        if (id != kIdOk && id != kIdCancel && id != kIdApply)
            b->setTextMargins(b->height() * 3 / 4, 0, 0, 0);
    }

    // The busy indicator's steps load when an Apply first lasts long enough to show it.
    return true;
}

void CTavrixDlg::applyLanguage() {
    for (const CaptionedButton& c : captionedButtons())
        if (auto* b = qobject_cast<CPngButton*>(control(c.id))) b->setText(text(c.textKey));
    const std::pair<int, const char*> tooltips[] = {{kIdMinimize, "MAIN_MINIMIZE_PROMPT"},
                                                    {kIdMenu, "MAIN_MENU_PROMPT"},
                                                    {kIdClose, "MAIN_CLOSE_PROMPT"}};
    for (const auto& [id, key] : tooltips)
        if (auto* b = qobject_cast<CPngButton*>(control(id))) b->setTooltip(text(key), true);
    const std::pair<int, const char*> labels[] = {
        {1204, "Usb"},    {1171, "Deng"},  {1172, "Light"}, {1148, "FX"},
        {1166, "Speed"},  {1151, "Color"}, {1154, "Color"}, {1159, "Color"},
        {1161, "JColor"}, {1173, "DC"},    {1176, "DC"},    {1163, "Tool"}};
    for (const auto& [id, key] : labels)
        if (auto* l = qobject_cast<QLabel*>(control(id)))
            l->setText(QString::fromStdString(texts_.lightTextOf(key)));
    if (auto* l = qobject_cast<QLabel*>(control(1207))) l->setText(QStringLiteral("RGB"));
    if (auto* b = qobject_cast<CPngButton*>(control(kIdSwitch)))
        b->setText(text("MAIN_SWITCH_FUNCTION_TEXT"));
    setWindowTitle(text("MAIN_CAPTION"));
    if (tray_) tray_->setToolTip(text("KEYBOARD_TRAY_DESC"));
    if (trayMenu_) fillTrayMenu(*trayMenu_);
    if (about_) about_->applyLanguage(texts_.languageIndex());
    emit languageApplied();
}

QWidget* CTavrixDlg::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

CPngButton* CTavrixDlg::keyButton(int id) const {
    auto it = keys_.find(id);
    return it == keys_.end() ? nullptr : it->second;
}

// ---- messages ---------------------------------------------------------------------------------

void CTavrixDlg::onInit() {
    if (!trayMenu_) {
        trayMenu_ = new QMenu(this);
        trayMenu_->setObjectName(QStringLiteral("trayMenu"));
        fillTrayMenu(*trayMenu_);
        // A host may ask for the menu long after the last change; the autostart entry may
        // have been changed by hand meanwhile.
        connect(trayMenu_, &QMenu::aboutToShow, this, [this] {
            refreshTrayMenu(*trayMenu_);
            qCInfo(lcApp) << "tray menu shown";
        });
    }
    if (!trayHost_) {
        trayHost_ = new TrayHost(this);
        connect(trayHost_, &TrayHost::availabilityChanged, this, &CTavrixDlg::trayHostChanged);
    }
    // The icon is kept even without a tray host, so the presence worker's choices are
    // followed whether or not a tray shows them.
    setTrayIcon(0, kIconNoKeyboard);
    if (trayHost_->available())
        createTrayIcon();
    else
        qCInfo(lcApp) << "no tray host: the window is never hidden into the tray";
    initDone_ = true;
    qCInfo(lcApp) << "init done";
    if (services_.initDone) services_.initDone();
    if (tray_)
        hide();
    else
        showWithoutTray();
}

void CTavrixDlg::noteStart(bool startSwitch, bool keyboardAtStart) {
    startSwitch_ = startSwitch;
    keyboardAtStart_ = keyboardAtStart;
}

void CTavrixDlg::createTrayIcon() {
    tray_ = new QSystemTrayIcon(this);
    // The menu stays on the icon for the whole run: Qt exports it to a StatusNotifier host,
    // which draws it at the icon, and pops it up itself on an XEmbed icon's right click.
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) { onTrayActivated(int(r)); });
    tray_->setToolTip(text("KEYBOARD_TRAY_DESC"));
    tray_->setIcon(trayIconPicture(shownIcon_));
    tray_->show();
}

bool CTavrixDlg::trayAvailable() const {
    return tray_ && trayHost_ && trayHost_->available();
}

bool CTavrixDlg::trayStatusNotifier() const {
    return trayHost_ && trayHost_->statusNotifier();
}

namespace {

// Offscreen and minimal platforms (tests, headless runs) show nothing to anybody: there the
// window keeps to its tray rules even without a tray, rather than opening for nobody.
bool somebodyCanSee() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

void CTavrixDlg::showWithoutTray() {
    if (!somebodyCanSee()) return;
    // A keyboard there and no "/Start": the presence worker opens the window once it has read
    // the keyboard, as it does with a tray.
    if (!startSwitch_ && keyboardAtStart_) return;
    setTaskbarEntry(true);
    if (startSwitch_)
        minimise(); // the autostart's start: a taskbar entry, nothing in the way
    else
        showNormal();
    if (keyboardAtStart_) return;
    // Said once: a later plug opens the window by itself.
    qCInfo(lcApp) << "no tray host and no keyboard: said so in the window";
    auto* box = new QMessageBox(QMessageBox::NoIcon, text("MAIN_CAPTION"),
                                text("MAIN_NO_DEVICE_PROMPT"), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("noKeyboardAtStart"));
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void CTavrixDlg::trayHostChanged(bool available) {
    if (shuttingDown_ || !initDone_) return;
    if (available) {
        // An icon made earlier comes back by itself (Qt embeds or registers it again).
        if (!tray_) createTrayIcon();
        return;
    }
    // The icon has gone with its host: a window hidden into it could not be found again.
    if (!isVisible()) {
        setTaskbarEntry(true);
        minimise();
    }
}

void CTavrixDlg::keyboardArrived() {
    const bool first = !keyboardArrivedBefore_;
    keyboardArrivedBefore_ = true;
    // The keyboard of the start itself: INIT and the presence worker have decided.
    if (first && keyboardAtStart_) return;
    if (trayAvailable() || !initDone_ || shuttingDown_ || !somebodyCanSee()) return;
    // Without a tray host nothing else would show that the keyboard came: open the window
    // (after the presence worker's own work for this plug).
    qCInfo(lcApp) << "keyboard plugged without a tray host: open";
    QMetaObject::invokeMethod(
        this, [this] { runCommand(kCmdTrayOpen); }, Qt::QueuedConnection);
}

void CTavrixDlg::onKeyboardGone() {
    if (about_) about_->reject();
    if (services_.cancelChildDialogs) services_.cancelChildDialogs();
    if (QWidget* p1 = control(kIdProfile1)) p1->setFocus();
    if (trayMenu_) refreshTrayMenu(*trayMenu_);
}

void CTavrixDlg::setTrayIcon(int mode, int icon) {
    int wanted = icon;
    if (mode == 1) {
        wanted = kIconPlaying;
    } else if (icon == 0) {
        wanted = presenceIcon_;
    } else {
        if (icon == kIconKeyboard && presenceIcon_ != kIconKeyboard) keyboardArrived();
        presenceIcon_ = icon;
        // The profile group is greyed while no keyboard is there to switch.
        if (trayMenu_) refreshTrayMenu(*trayMenu_);
    }
    if (wanted == shownIcon_) return;
    shownIcon_ = wanted;
    qCInfo(lcApp, "tray icon %d", wanted);
    if (tray_) tray_->setIcon(trayIconPicture(wanted));
    emit trayIconChanged(wanted);
}

QIcon CTavrixDlg::trayIconPicture(int id) const {
    // Read by its content like every skin picture, so no other decoder is loaded for it.
    const QImage picture = loadSkinPicture(QStringLiteral("tray_%1.png").arg(id));
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

bool CTavrixDlg::trayClickOpens(QSystemTrayIcon::ActivationReason reason, bool statusNotifier) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return true;
    case QSystemTrayIcon::Trigger:
        return statusNotifier;
    default:
        return false; // the menu is the host's or Qt's to show
    }
}

void CTavrixDlg::onTrayActivated(int reason) {
    if (!trayClickOpens(static_cast<QSystemTrayIcon::ActivationReason>(reason),
                        trayStatusNotifier()))
        return;
    activateWindow();
    runCommand(kCmdTrayOpen);
}

struct MenuItem {
    int command;
    const char* textKey;
};

namespace {

constexpr int kMenuSeparator = 0;
// The tray menu (its first item is the default) and the menu of button 1139. The profile
// rows run the profile buttons' own commands.
constexpr MenuItem kTrayMenu[] = {{kCmdTrayOpen, "MENU_11"},
                                  {kMenuSeparator, nullptr},
                                  {kIdProfile1, "PROFILE_1"},
                                  {kIdProfile2, "PROFILE_2"},
                                  {kIdProfile3, "PROFILE_3"},
                                  {kMenuSeparator, nullptr},
                                  {kCmdTrayAutostart, "MENU_AUTOSTART"},
                                  {kCmdTrayAbout, "MENU_22"},
                                  {kMenuSeparator, nullptr},
                                  {kCmdTrayExit, "MENU_33"}};
constexpr MenuItem kMainMenu[] = {{kCmdRestore, "MENU_1"}, {kCmdBackup, "MENU_2"}};

constexpr int kProfileCommands[3] = {kIdProfile1, kIdProfile2, kIdProfile3};

// 0..2 for a profile row, else -1.
int profileOfCommand(int command) {
    for (int k = 0; k < 3; ++k)
        if (kProfileCommands[k] == command) return k;
    return -1;
}

} // namespace

void CTavrixDlg::fillMenu(QMenu& menu, std::span<const MenuItem> items) {
    menu.clear();
    auto* profiles = menu.findChild<QActionGroup*>(QStringLiteral("profiles"));
    for (const MenuItem& item : items) {
        if (item.command == kMenuSeparator) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(text(item.textKey));
        const int id = item.command;
        a->setData(id);
        if (id == kCmdTrayAutostart) a->setCheckable(true);
        if (profileOfCommand(id) >= 0) {
            if (!profiles) {
                profiles = new QActionGroup(&menu);
                profiles->setObjectName(QStringLiteral("profiles"));
                // None is checked while the active profile is not known.
                profiles->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            a->setCheckable(true);
            a->setActionGroup(profiles);
        }
        connect(a, &QAction::triggered, this, [this, id, &menu] {
            runCommand(id);
            // The checks show what is so, not what was clicked: the profile's check moves
            // when the keyboard reports the switch, the autostart check when the file changed.
            refreshTrayMenu(menu);
        });
    }
}

void CTavrixDlg::fillTrayMenu(QMenu& menu) {
    fillMenu(menu, kTrayMenu);
    menu.setDefaultAction(menu.actions().value(0));
    refreshTrayMenu(menu);
}

void CTavrixDlg::refreshTrayMenu(QMenu& menu) {
    const bool keyboard = services_.presentCount && services_.presentCount() > 0;
    for (QAction* a : menu.actions()) {
        const int id = a->data().toInt();
        if (id == kCmdTrayAutostart) {
            a->setChecked(platform::AutostartEntry().isEnabled());
        } else if (const int profile = profileOfCommand(id); profile >= 0) {
            a->setEnabled(keyboard);
            a->setChecked(profile == activeProfile_);
        }
    }
}

void CTavrixDlg::showActiveProfile(int profile) {
    activeProfile_ = profile;
    if (trayMenu_) refreshTrayMenu(*trayMenu_);
}

void CTavrixDlg::showMainMenu() {
    if (!mainMenu_) {
        mainMenu_ = new QMenu(this);
        mainMenu_->setObjectName(QStringLiteral("mainMenu"));
    }
    fillMenu(*mainMenu_, kMainMenu);
    mainMenu_->popup(QCursor::pos());
}

void CTavrixDlg::toggleAutostart() {
    const platform::AutostartEntry entry;
    if (entry.isEnabled()) {
        if (!entry.disable()) qCWarning(lcApp) << "cannot remove" << entry.path();
        return;
    }
    // The link on PATH (/usr/bin/tavrix) when it leads here, so the entry survives the program
    // folder changing with an update; else this program's own path.
    QString program = QCoreApplication::applicationFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("tavrix"));
    if (!onPath.isEmpty() &&
        QFileInfo(onPath).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        program = onPath;
    if (!entry.enable(program)) qCWarning(lcApp) << "cannot write" << entry.path();
}

QMessageBox* CTavrixDlg::keyboardAccessPrompt() const {
    return accessPrompt_;
}

void CTavrixDlg::warnKeyboardAccess(const QString& node) {
    if (accessPrompt_) accessPrompt_->close();
    accessPrompt_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavrix"),
                                    QString::fromStdString(texts_.formatTextOf(
                                        "MAIN_DEVICE_ACCESS_PROMPT", node.toStdString())),
                                    QMessageBox::Ok);
    accessPrompt_->setObjectName(QStringLiteral("keyboardAccessPrompt"));
    accessPrompt_->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the tray and the window stay usable, e.g. for the help page it points to.
    accessPrompt_->setWindowModality(Qt::NonModal);
    accessPrompt_->show();
}

// ---- visibility -------------------------------------------------------------------------------

void CTavrixDlg::openWindow() {
    const int present = services_.presentCount ? services_.presentCount() : 0;
    if (present <= 0) {
        qCInfo(lcApp) << "open without a keyboard";
        // Not modal: the window keeps answering other copies and the keyboard meanwhile.
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text("MAIN_NO_DEVICE_PROMPT"),
                                    QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("noKeyboardPrompt"));
        box->show();
        return;
    }
    setTaskbarEntry(true);
    showNormal();
    raise();
    activateWindow();
    // Also when it only comes back from being minimised, which shows no new window.
    qCInfo(lcApp) << "window opened";
}

void CTavrixDlg::hideWindow() {
    // Without a tray host a hidden window could not be found again: minimise instead.
    if (!trayAvailable() && isVisible()) {
        minimise();
        return;
    }
    hide();
    setTaskbarEntry(false);
}

void CTavrixDlg::setTaskbarEntry(bool on) {
    // A tool window has no taskbar entry. The type is swapped whole: the type bits overlap, so
    // clearing Qt::Tool alone would leave no window type at all. Changing the type of a shown
    // window hides it, so this is done only while hidden or right before showing.
    const Qt::WindowType wanted = on ? Qt::Dialog : Qt::Tool;
    if (windowType() == wanted) return;
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | wanted);
}

void CTavrixDlg::minimise() {
    showMinimized();
}

void CTavrixDlg::showEvent(QShowEvent* event) {
    // Nothing may show the window before INIT; shown by accident, it hides again at once.
    if (!initDone_) {
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    } else {
        qCInfo(lcApp) << "window shown";
        previewTimer_.setSingleShot(true);
        previewTimer_.start(kPreviewFirstMs);
    }
    CBaseDialog::showEvent(event);
}

void CTavrixDlg::hideEvent(QHideEvent* event) {
    // Hidden, the window does no work of its own: the preview tick only runs while it shows.
    previewTimer_.stop();
    // Nobody points at a hidden window: its hover and pressed faces go until it shows again.
    if (initDone_ && !isMinimized()) dropInteractionFaces();
    if (initDone_) qCInfo(lcApp) << "window hidden";
    CBaseDialog::hideEvent(event);
}

void CTavrixDlg::previewTimeout() {
    if (services_.previewTick) services_.previewTick();
    if (!isVisible()) {
        previewTimer_.stop();
        return;
    }
    // After the first tick the timer repeats by itself: each period is counted from the last
    // due time, not from the end of the tick, so the ticks stay 50 ms apart on average.
    if (previewTimer_.isSingleShot()) {
        previewTimer_.setSingleShot(false);
        previewTimer_.start(kPreviewStepMs);
    }
}

void CTavrixDlg::closeEvent(QCloseEvent* event) {
    if (shuttingDown_) {
        CBaseDialog::closeEvent(event);
        return;
    }
    // The window's close command is Cancel.
    event->ignore();
    runCommand(kIdCancel);
}

void CTavrixDlg::reject() {
    if (shuttingDown_) CBaseDialog::reject();
}

void CTavrixDlg::accept() {
    if (shuttingDown_) CBaseDialog::accept();
}

void CTavrixDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        openHelp();
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

bool CTavrixDlg::eventFilter(QObject* watched, QEvent* event) {
    // A button about to show its disabled or chosen face for the first time: cut it out.
    if (event->type() == QEvent::Paint) {
        auto* button = qobject_cast<CPngButton*>(watched);
        if (!button || !isSkinButton(*button) || !isAncestorOf(button)) return false;
        const ButtonFace face = button->currentFace();
        if (face == ButtonFace::Disabled || face == ButtonFace::Chosen) cutFace(*button, face);
        return false;
    }
    // The pointer on one of the window's buttons: the hover and pressed faces are due.
    if ((event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress) &&
        !interactionFaces_ && !shuttingDown_) {
        auto* button = qobject_cast<CPngButton*>(watched);
        if (button && isAncestorOf(button)) loadInteractionFaces();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget))) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The dialog never closes on Enter or Escape.
    if (isEnterOrEscape(key)) return true;
    // The arrows would change the lighting mode under the person's hands.
    if (isArrowKey(key) && control(kIdModeList) && widget == control(kIdModeList)) return true;
    return false;
}

// ---- faces decoded on demand
// ---------------------------------------------------------------------

bool CTavrixDlg::isSkinButton(const CPngButton& button) const {
    return button.images().normal.cacheKey() == pictures_.normal.cacheKey();
}

void CTavrixDlg::setFacesOfSkinButtons(const ButtonPictures& old) {
    // Only buttons that show the window's own picture set: a button another part gave
    // pictures of its own keeps them. The faces cut out for a button stay.
    for (CPngButton* b : findChildren<CPngButton*>()) {
        ButtonPictures faces = b->images();
        if (faces.normal.cacheKey() != old.normal.cacheKey() ||
            faces.hover.cacheKey() != old.hover.cacheKey())
            continue;
        faces.hover = pictures_.hover;
        faces.pressed = pictures_.pressed;
        b->setImages(faces, b->isVisible());
    }
}

// How long a full picture stays after the last face was cut from it.
constexpr int kFaceSourceHoldMs = 1000;

void CTavrixDlg::cutFace(CPngButton& button, ButtonFace face) {
    const bool disabled = face == ButtonFace::Disabled;
    ButtonPictures faces = button.images();
    QPixmap& slot = disabled ? faces.disabled : faces.chosen;
    if (!slot.isNull()) return;
    const QString name = requiredPicture(disabled ? kDisable : kColour1);
    const QImage full = skinPictures_.image(name);
    if (full.isNull()) return; // checked at start: gone since; the background shows
    slot = QPixmap::fromImage(full.copy(QRect(button.imageOffset(), button.size())));
    button.setImages(faces, false);
    qCDebug(lcApp) << "cut" << name << "for" << button.objectName();
    // Every button painted in this pass gets its cut from the same decode, and so does a
    // button whose state changes moments later (the lighting read and the profile buttons
    // right after the first open): the picture goes once no cut has needed it for a while,
    // rather than being decoded again a few milliseconds after it was let go.
    const bool scheduled = releaseScheduled_.contains(name);
    releaseScheduled_.insert(name, QDeadlineTimer(kFaceSourceHoldMs));
    if (!scheduled) releaseFaceSourceLater(name, kFaceSourceHoldMs);
}

void CTavrixDlg::releaseFaceSourceLater(const QString& name, int ms) {
    QTimer::singleShot(ms, this, [this, name] {
        const auto it = releaseScheduled_.find(name);
        if (it == releaseScheduled_.end()) return;
        if (const qint64 left = it->remainingTime(); left > 0) {
            releaseFaceSourceLater(name, static_cast<int>(left));
            return;
        }
        releaseScheduled_.erase(it);
        skinPictures_.release(name);
        platform::returnFreeMemory();
    });
}

void CTavrixDlg::loadInteractionFaces() {
    const QImage over = skinPictures_.image(requiredPicture(kOver));
    const QImage down = skinPictures_.image(requiredPicture(kDown));
    if (over.isNull() || down.isNull()) return; // checked at start: gone since; keep normal
    const ButtonPictures old = pictures_;
    pictures_.hover = QPixmap::fromImage(over);
    pictures_.pressed = QPixmap::fromImage(down);
    interactionFaces_ = true;
    setFacesOfSkinButtons(old);
    qCInfo(lcApp) << "hover and pressed faces loaded";
}

void CTavrixDlg::dropInteractionFaces() {
    if (!interactionFaces_) return;
    const ButtonPictures old = pictures_;
    pictures_.hover = pictures_.normal;
    pictures_.pressed = pictures_.normal;
    interactionFaces_ = false;
    setFacesOfSkinButtons(old);
    skinPictures_.release(requiredPicture(kOver));
    skinPictures_.release(requiredPicture(kDown));
    platform::returnFreeMemory();
    qCInfo(lcApp) << "hover and pressed faces dropped";
}

// ---- Apply and the busy indicator ---------------------------------------------------------------

void CTavrixDlg::setApplyEnabled(bool on) {
    pending_ = on;
    if (QWidget* b = control(kIdApply)) b->setEnabled(on);
}

void CTavrixDlg::applyChanges() {
    if (applyRunning_) return; // one Apply at a time; the running one sends the same data
    applyRunning_ = true;
    beginBusy();
    auto finish = [this](bool stillPending) {
        applyRunning_ = false;
        setApplyEnabled(stillPending);
        endBusy();
        qCInfo(lcApp) << "apply finished, pending" << stillPending;
        emit applyFinished(stillPending);
    };
    if (!services_.apply || !pending_) {
        // Without pending changes nothing is written; only the indicator flashes.
        QMetaObject::invokeMethod(
            this, [this, finish] { finish(pending_); }, Qt::QueuedConnection);
        return;
    }
    services_.apply([this, finish](bool stillPending) {
        QMetaObject::invokeMethod(
            this, [finish, stillPending] { finish(stillPending); }, Qt::QueuedConnection);
    });
}

void CTavrixDlg::beginBusy() {
    if (busyDepth_++ > 0) return;
    busyHideTimer_.stop();
    if (!busyShown()) busyShowTimer_.start();
}

void CTavrixDlg::endBusy() {
    if (busyDepth_ == 0 || --busyDepth_ > 0) return;
    if (busyShowTimer_.isActive()) {
        busyShowTimer_.stop(); // over before it was due: nothing flickers
        return;
    }
    if (busyShown()) busyHideTimer_.start();
}

void CTavrixDlg::showBusy(bool on) {
    auto* busy = qobject_cast<CPngButton*>(control(kIdBusyIndicator));
    if (on) {
        busyStep_ = 0;
        if (busyPictures_.empty())
            for (int i = 1; i <= kBusyPictureCount; ++i)
                busyPictures_.push_back(
                    QPixmap::fromImage(loadSkinPicture(QStringLiteral("jdt%1.bmp").arg(i))));
        if (busy && !busyPictures_.empty()) {
            const QPixmap& p = busyPictures_[0];
            busy->setImages(p, p, p, p, p);
            busy->show();
        }
        busyTimer_.start();
    } else {
        busyTimer_.stop();
        if (busy) busy->hide();
    }
}

void CTavrixDlg::stepBusy() {
    busyStep_ = (busyStep_ + 1) % kBusyPictureCount;
    auto* busy = qobject_cast<CPngButton*>(control(kIdBusyIndicator));
    if (busy && busyStep_ < static_cast<int>(busyPictures_.size())) {
        const QPixmap& p = busyPictures_[busyStep_];
        busy->setImages(p, p, p, p, p);
    }
}

bool CTavrixDlg::busyShown() const {
    QWidget* busy = control(kIdBusyIndicator);
    return busy && !busy->isHidden();
}

bool CTavrixDlg::timerRunning(int timerId) const {
    switch (timerId) {
    case kTimerBusy:
        return busyTimer_.isActive();
    case kTimerLighting:
        return lightingTimer_.isActive();
    case kTimerPreview:
        return previewTimer_.isActive();
    default:
        return false;
    }
}

// ---- About, help, language -------------------------------------------------------------------

void CTavrixDlg::showAbout() {
    if (!about_) {
        about_ = new CAboutDlg(texts_, webLink_, this);
        connect(about_, &CAboutDlg::helpRequested, this, &CTavrixDlg::openHelp);
    }
    // The texts first: the box takes its size from them when it shows.
    about_->applyLanguage(texts_.languageIndex());
    about_->show();
    about_->raise();
}

void CTavrixDlg::openHelp() {
    platform::openDocument(paths_.helpFolder + QStringLiteral("index.html"));
}

void CTavrixDlg::languageReset() {
    CIniFile file(platform::toPath(paths_.skinFolder + QStringLiteral("language.ini")));
    file.writeString("language", "language", "0");
    if (services_.reloadLighting) services_.reloadLighting();
    if (tray_) tray_->setToolTip(text("KEYBOARD_TRAY_DESC"));
    update();
}

// ---- shutDown ---------------------------------------------------------------------------------

void CTavrixDlg::shutDown() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    qCInfo(lcApp) << "shutDown";
    hide();
    if (about_) about_->reject();
    if (services_.cancelChildDialogs) services_.cancelChildDialogs();
    if (lock_) lock_->release();
    if (events_) events_->close();
    if (tray_) {
        tray_->hide();
        delete tray_;
        tray_ = nullptr;
    }
    setApplyEnabled(false);
    if (services_.releaseStore) services_.releaseStore();
    busyTimer_.stop();
    busyShowTimer_.stop();
    busyHideTimer_.stop();
    lightingTimer_.stop();
    previewTimer_.stop();
    done(QDialog::Rejected);
}

} // namespace tavrix::app
