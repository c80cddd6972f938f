// The lighting panel of the main window: the switch, the mode list, the two sliders, the
// direction pair, the two colour groups, the fixed colours of mode 17 and the report-rate
// buttons. It gives the window's existing controls (found by id) their behaviour: every
// control changes the panel state at once, redraws what it changed and hands the one change
// to `send`, which takes it to the keyboard off the window's thread.
//
// Window thread only.
#pragma once

#include "lighting/LightingPanelState.h"
#include "lighting/PanelGroups.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

class QWidget;

namespace tavrix::lighting {

// The ids of the panel's controls in the main window.
namespace panel_ids {
inline constexpr int kSwitchLabel = 1171;
inline constexpr int kSwitch = 1167;
inline constexpr int kModeList = 1146;
inline constexpr int kBrightnessLabel = 1172;
inline constexpr int kBrightness = 1178;
inline constexpr int kSpeedLabel = 1166;
inline constexpr int kSpeed = 1179;
inline constexpr int kDirectionLabel = 1148;
inline constexpr int kDirectionFirstPicture = 1149;
inline constexpr int kDirectionSecondPicture = 1150;
inline constexpr int kColour1Label = 1154;
inline constexpr int kColour1 = 1155;
inline constexpr int kMulticolour1Label = 1173;
inline constexpr int kMulticolour1 = 1156;
inline constexpr int kColour2Label = 1151;
inline constexpr int kColour2 = 1152;
inline constexpr int kMulticolour2Label = 1176;
inline constexpr int kMulticolour2 = 1175;
inline constexpr int kFixedColours[4] = {1194, 1195, 1196, 1197};
inline constexpr int kUserModeControls[8] = {1159, 1160, 1161, 1162, 1163, 1164, 1165, 1198};
inline constexpr int kReportRate[4] = {1147, 1168, 1169, 1170};
// Laid out and refreshed from the record, never shown.
inline constexpr int kTriggerSingle = 1182;
inline constexpr int kTriggerGrid = 1184;
inline constexpr int kStoneColour = 1187;
inline constexpr int kStoneMulticolour = 1189;
inline constexpr int kRibbonColour = 1191;
inline constexpr int kRibbonMulticolour = 1193;
} // namespace panel_ids

// What the panel needs from the window and the device side.
struct LightingPanelHost {
    std::function<QWidget*(int id)> control;
    // A skin picture by file name.
    std::function<QPixmap(const QString& name)> picture;
    // The x, y a layout key of the window's layout file gives (nullopt when it is missing).
    std::function<std::optional<QPoint>(std::string_view key)> layoutPosition;
    // The display name of a mode in the current language.
    std::function<QString(int mode)> modeName;
    // Takes a change to the keyboard (queued for the device worker).
    std::function<void(const PanelChange& change)> send;
    // Stores the switch ("DengCheck").
    std::function<void(bool on)> storeSwitch;
    // Selects the keyboard's active profile again before the panel opens (it may ask about
    // unsaved key changes); calls `done(false)` when that was refused. Unset: always allowed.
    std::function<void(std::function<void(bool allowed)> done)> selectActiveProfile;
};

// What other features of the window do at the panel's moments; every member may be unset.
struct LightingPanelHooks {
    // Clear every on-screen key's colour and uncheck every key.
    std::function<void()> clearKeys;
    // Mode 20: paint the keys with the shown profile's per-key colours and show the base
    // colour.
    std::function<void()> paintUserKeys;
    // The panel went off: redraw the keys' assigned marks and tooltips.
    std::function<void()> redrawKeyMarks;
    // A new mode was chosen: the preview starts over.
    std::function<void()> restartPreview;
    // The mode-20 controls from the current user mode.
    std::function<void()> refreshUserMode;
    // Restore defaults with mode 20 offered: the shown profile's user-mode file is replaced by
    // the default one and reloaded.
    std::function<void()> restoreUserModeDefaults;
};

class LightingPanel : public QObject {
    Q_OBJECT
public:
    LightingPanel(LightingPanelState& state, LightingPanelHost host, QObject* parent = nullptr);

    void setHooks(LightingPanelHooks hooks) { hooks_ = std::move(hooks); }
    // Each feature sets its own member: panel.hooks().paintUserKeys = ...
    LightingPanelHooks& hooks() { return hooks_; }

    // Sets the sliders' range and pictures, the colour pickers' palette and connects the
    // controls that report through signals (sliders, mode list, colour pickers). The window's
    // command table sends the clicks of the pictures and buttons to `command`.
    void setUp();
    // The ids whose clicks `command` handles.
    static std::span<const int> commandIds();
    // A click on one of commandIds(); false for any other id.
    bool command(int id);
    // A slider moved by the person (the window's slider message).
    void sliderMoved(int id, int position);

    // Rebuilds the whole panel from the state.
    void refreshPanel();
    // The lighting part of restoring defaults (only while the panel is on).
    void restoreDefaults();
    // The mode list's names in the current language; the selection stays.
    void languageChanged();

    void switchClicked();
    // Off as a click on the switch turns it off; nothing when it is off.
    void switchOff();
    void chooseModeAt(int position);

private:
    QWidget* control(int id) const;
    QPixmap picture(std::string_view name);
    void setPicture(int id, std::string_view name);
    void send(const std::optional<PanelChange>& change);
    void fillModeList();
    void applyVisibility();
    void hideAll();
    void showGroup(PanelGroup group, bool on);
    void placeDirection(DirectionPair pair);
    void showDirection();
    void showSliders();
    void showColours();
    void showFixedColours();
    void showReportRate();
    void showDormant();
    void showSwitch();
    void turnOff();

    LightingPanelState& state_;
    LightingPanelHost host_;
    LightingPanelHooks hooks_;
    QHash<QString, QPixmap> pictures_;
    bool switchPending_ = false;
};

} // namespace tavrix::lighting
