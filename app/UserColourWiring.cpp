#include "app/UserColourWiring.h"

#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/NoticeBoxes.h"
#include "base/TextFormat.h"
#include "base/TextLookup.h"
#include "lighting/KeyColourSlots.h"
#include "lighting/LightingModel.h"
#include "lighting/widgets/LightingPanel.h"
#include "ui/widgets/CPngButton.h"
#include "ui/widgets/CSkinColorBtn.h"

#include <QComboBox>
#include <array>

namespace tavrix::app {

namespace {

constexpr int kUserModeList = 1198;
constexpr int kPaintColour = 1160;
constexpr int kBaseColour = 1162;
constexpr int kPaintTool = 1164;
constexpr int kBaseTool = 1165;
// A format with one %s, the damaged file's path.
constexpr char kDamagedFileText[] = "EXTRA_USERMODE_FILE_DAMAGED";

QColor toQColor(lighting::Colour c) {
    return QColor(lighting::redOf(c), lighting::greenOf(c), lighting::blueOf(c));
}

lighting::Colour fromQColor(const QColor& c) {
    return lighting::colourFromRgb(static_cast<std::uint8_t>(c.red()),
                                   static_cast<std::uint8_t>(c.green()),
                                   static_cast<std::uint8_t>(c.blue()));
}

} // namespace

void initUserModeFolder(const std::filesystem::path& dataFolder,
                        const std::filesystem::path& skinFolder, Prompts& prompts,
                        const TextLookup& texts) {
    lighting::UserModeFiles(dataFolder, skinFolder, prompts, texts).initUserModeFiles();
}

UserColourWiring::UserColourWiring(CTavrixDlg& window, DeviceSide& side,
                                   lighting::LightingPanel& panel, std::filesystem::path dataFolder,
                                   std::filesystem::path skinFolder, Prompts& prompts,
                                   const TextLookup& texts)
    : QObject(&window), window_(window), side_(side), texts_(texts),
      files_(std::move(dataFolder), std::move(skinFolder), prompts, texts),
      colours_(side.bridge(), *this), modes_(files_, colours_) {
    // The panel's switch (lightingPanelOn) is the lighting panel's to answer; this part paints.
    side_.keyClickTargets().paintKey = [this](int id) { keyClicked(id); };

    // Only the hooks of this feature: the other features set their own.
    lighting::LightingPanelHooks& hooks = panel.hooks();
    hooks.clearKeys = [this] { drawNoOutlines(); };
    hooks.paintUserKeys = [this] {
        side_.runOnDeviceWorker([this] { colours_.showKeyColours(); });
    };
    hooks.refreshUserMode = [this] { side_.runOnDeviceWorker([this] { publishControls(); }); };
    hooks.restoreUserModeDefaults = [this] {
        side_.runOnDeviceWorker([this] {
            tellIfDamaged(modes_.restoreUserModeDefaults().deviceResult);
            publishControls();
        });
    };

    // The attach read reloads the user modes inside its own access bracket. Which keys of the
    // other profiles follow the base colour is decided once the read has the records: the job
    // waits on the worker behind the read. The profile just loaded keeps its file's flags.
    side_.setUserModeReload([this] {
        tellIfDamaged(modes_.loadUserMode());
        loadedProfile_ = colours_.shownProfile();
        publishControls();
        side_.runOnDeviceWorker([this, loaded = colours_.shownProfile()] {
            std::array<lighting::Colour, lighting::kOnBoardProfiles> base{};
            for (int p = 0; p < lighting::kOnBoardProfiles; ++p)
                base[static_cast<std::size_t>(p)] = side_.lightingModel().record(p).baseColour();
            colours_.deriveBaseFlags(base, loaded);
        });
    });
    // A profile chosen with the profile buttons shows its own user modes.
    side_.lightingPanel().addObserver([this] {
        const auto& state = side_.lightingPanel();
        if (state.shownProfile() == shownProfile_ || !state.userModeSupported()) return;
        shownProfile_ = state.shownProfile();
        side_.runOnDeviceWorker([this] { reload(); });
    });

    if (auto* list = qobject_cast<QComboBox*>(window_.control(kUserModeList))) {
        list->setEditable(true);
        // Typing renames the user mode; it never adds an entry.
        list->setInsertPolicy(QComboBox::NoInsert);
        connect(list, &QComboBox::activated, this, [this](int index) {
            position_ = index;
            side_.runOnDeviceWorker([this, index] {
                tellIfDamaged(modes_.chooseUserMode(index));
                publishControls();
            });
        });
        connect(list, &QComboBox::editTextChanged, this, [this, list](const QString& text) {
            if (filling_ || position_ < 0 || position_ >= list->count()) return;
            // Choosing another entry puts its name into the edit before `activated` comes:
            // that is a choice, not a rename of the user mode shown until then.
            if (list->currentIndex() != position_) return;
            filling_ = true;
            const int at = position_;
            list->setItemText(at, text);
            filling_ = false;
            side_.runOnDeviceWorker(
                [this, at, name = text.toStdString()] { modes_.rename(at, name); });
        });
    }
    if (auto* picker = qobject_cast<CSkinColorBtn*>(window_.control(kPaintColour)))
        connect(picker, &CSkinColorBtn::colourChosen, this, [this](const QColor& c) {
            side_.runOnDeviceWorker(
                [this, colour = fromQColor(c)] { modes_.setPaintColour(colour); });
        });
    if (auto* picker = qobject_cast<CSkinColorBtn*>(window_.control(kBaseColour)))
        connect(picker, &CSkinColorBtn::colourChosen, this, [this](const QColor& c) {
            side_.runOnDeviceWorker(
                [this, colour = fromQColor(c)] { modes_.setBaseColour(colour); });
        });
    for (const auto& [id, tool] : {std::pair{kPaintTool, lighting::UserModeTool::Paint},
                                   std::pair{kBaseTool, lighting::UserModeTool::Base}}) {
        window_.commands().add(id, [this, tool](int) {
            showTool(static_cast<int>(tool));
            side_.runOnDeviceWorker([this, tool] { modes_.setTool(tool); });
        });
    }
}

UserColourWiring::~UserColourWiring() = default;

void UserColourWiring::keyClicked(int id) {
    const auto& state = side_.lightingPanel();
    if (!lighting::keyPaintingActive(state.state(), state.modeList())) return;
    side_.runOnDeviceWorker([this, id] { modes_.paintKey(id); });
}

void UserColourWiring::showOutline(int id, lighting::Colour colour) {
    QMetaObject::invokeMethod(
        this, [this, id, colour] { drawOutline(id, colour); }, Qt::QueuedConnection);
}

void UserColourWiring::clearOutlines() {
    QMetaObject::invokeMethod(
        this, [this] { drawNoOutlines(); }, Qt::QueuedConnection);
}

// Fn, D1..D6 and the G keys are no key buttons of the window's key table: every on-screen key
// is found as a control.
CPngButton* UserColourWiring::keyOf(int id) const {
    return qobject_cast<CPngButton*>(window_.control(id));
}

void UserColourWiring::drawOutline(int id, lighting::Colour colour) {
    // The colours are worked out on the device worker and arrive later; a slow keyboard lets
    // the person switch the panel off or choose another mode meanwhile, and the keys must
    // not keep colours the panel no longer shows.
    const auto& state = side_.lightingPanel();
    if (!state.panelOn() || state.mode() != lighting::kUserMode) return;
    if (CPngButton* key = keyOf(id)) key->setOutline(toQColor(colour), 0, true);
}

void UserColourWiring::drawNoOutlines() {
    for (const lighting::OnScreenKey& key : lighting::onScreenKeys()) {
        if (CPngButton* button = keyOf(key.id)) {
            button->setOutline(button->outlineColour(), 0, false, false);
            button->setChosen(false);
        }
    }
}

void UserColourWiring::reload() {
    // The panel hears of the profile the attach read showed only after that read loaded its
    // user mode: loading it again would upload the same colours a second time.
    if (colours_.shownProfile() != loadedProfile_) {
        tellIfDamaged(modes_.loadUserMode());
        loadedProfile_ = colours_.shownProfile();
        publishControls();
    }
    if (side_.lightingPanel().panelOn() && side_.lightingPanel().mode() == lighting::kUserMode)
        colours_.showKeyColours();
}

void UserColourWiring::tellIfDamaged(int result) {
    if (result != lighting::kUserModeFileDamaged) return;
    const std::string path = modes_.damagedFile().string();
    const QString text = QString::fromStdString(
        formatWithString(texts_.text(kDamagedFileText), path, path.size() + 4096));
    QMetaObject::invokeMethod(
        this, [this, text] { showNotice(window_, QString::fromLatin1(kDamagedFileText), text); },
        Qt::QueuedConnection);
}

void UserColourWiring::publishControls() {
    QMetaObject::invokeMethod(
        this,
        [this, names = modes_.fillUserModeList(), controls = modes_.showUserModeControls()] {
            showControls(names, controls);
        },
        Qt::QueuedConnection);
}

void UserColourWiring::showControls(const std::vector<std::string>& names,
                                    lighting::UserModeControls controls) {
    if (auto* list = qobject_cast<QComboBox*>(window_.control(kUserModeList))) {
        filling_ = true;
        list->clear();
        for (const std::string& name : names)
            list->addItem(QString::fromStdString(name));
        list->setCurrentIndex(controls.position);
        filling_ = false;
    }
    position_ = controls.position;
    if (auto* picker = qobject_cast<CSkinColorBtn*>(window_.control(kBaseColour)))
        picker->setColour(toQColor(controls.baseColour));
    if (auto* picker = qobject_cast<CSkinColorBtn*>(window_.control(kPaintColour)))
        picker->setColour(toQColor(controls.paintColour));
    showTool(controls.tool);
}

void UserColourWiring::showTool(int tool) {
    const bool paint = tool == 0;
    for (const auto& [id, name] : {std::pair{kPaintTool, paint ? "user1down.bmp" : "user1up.bmp"},
                                   std::pair{kBaseTool, paint ? "user2up.bmp" : "user2down.bmp"}}) {
        if (auto* picture = qobject_cast<CPngButton*>(window_.control(id))) {
            const QPixmap p =
                QPixmap::fromImage(window_.loadSkinPicture(QString::fromLatin1(name)));
            picture->setImages(p, p, p, p, p);
        }
    }
}

} // namespace tavrix::app
