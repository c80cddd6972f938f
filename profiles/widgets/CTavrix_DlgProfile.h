// The profile manager: a skinned dialog listing profile files (three columns, one tick), with
// Add, Load, Delete and Apply. Apply stores the list in the settings ("PROFILES", PROFILE00 =
// count, PROFILE01.. = paths), makes the ticked row the keyboard's active profile and reloads
// the configuration from the keyboard. OK applies and closes; Cancel closes.
//
// One instance lives with the main window for the whole run. Every opening starts again from
// the three on-board profiles. The keyboard work of Apply runs off the window's thread through
// ProfileManagerServices::applyChoice; everything else runs on the window's thread.
//
//     CTavrix_DlgProfile manager(paths.profileSkinFile, state, settings, texts, prompts, services);
//     if (!manager.prepare(error)) { /* a skin picture is missing: end the program */ }
//     manager.run();              // modal; the open count is up while it runs
//     manager.cancelFromOutside(); // keyboard gone, program exit
#pragma once

#include "profiles/ProfileManagerList.h"
#include "ui/widgets/CBaseDialog.h"
#include "ui/widgets/CPngButton.h"

#include <functional>
#include <map>
#include <string>

class QTableWidget;
class QTableWidgetItem;

namespace tavrix {

class DialogPrompts;
class ProfileManagerState;
class SettingsStore;
class TextLookup;

struct ProfileManagerServices {
    // The profile cache path; prepares the data folder first (user-mode files).
    std::function<std::string()> cachePath;
    // The data folder, ending with '/'; prepared first.
    std::function<std::string()> dataFolder;
    // The keyboard's active profile, -1 when none is known.
    std::function<int()> activeProfile;
    // Switches to `profile` (-1: no switch), reloads from the keyboard and rebuilds the menu,
    // off the window's thread; `done` may be called from any thread.
    std::function<void(int profile, std::function<void()> done)> applyChoice;
    // The help page (the help key).
    std::function<void()> help;
};

class CTavrix_DlgProfile : public CBaseDialog {
    Q_OBJECT
public:
    // Control ids of the dialog.
    static constexpr int kIdList = 1007;
    static constexpr int kIdLoad = 1008;
    static constexpr int kIdAdd = 1010;
    static constexpr int kIdDelete = 1011;
    static constexpr int kIdApply = 1012;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    CTavrix_DlgProfile(const QString& layoutPath, ProfileManagerState& state,
                       SettingsStore& settings, const TextLookup& texts, DialogPrompts& prompts,
                       ProfileManagerServices services, QWidget* parent = nullptr);
    ~CTavrix_DlgProfile() override;

    // The skin, the button pictures (loaded once per run) and the layout. False, with `error`
    // naming what is missing, when a picture cannot be loaded: the owner ends the program.
    bool prepare(QString& error);
    bool prepared() const { return prepared_; }
    // Opens modally from the three on-board profiles; returns when the dialog closes.
    int run();
    // Closes the dialog as Cancel when it is open.
    void cancelFromOutside();

    // ---- the commands of the dialog's buttons (public so owners and tests reach them)
    void add();
    void load();
    void removeSelected();
    void apply();

    bool unappliedChanges() const { return unapplied_; }
    const ProfileManagerList& list() const { return list_; }
    QTableWidget* table() const { return table_; }
    CPngButton* button(int id) const;
    // How often the button pictures were read from disk in this run.
    static int pictureLoads();

signals:
    // The keyboard work of an Apply has finished (on the window's thread).
    void applyFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void fillTable();
    void appendTableRow(const ProfileListRow& row);
    void onItemChanged(QTableWidgetItem* item);
    void setUnapplied(bool on);
    void appendChosen(const QString& path);
    QString text(const char* key) const;

    ProfileManagerState& state_;
    SettingsStore& settings_;
    const TextLookup& texts_;
    DialogPrompts& prompts_;
    ProfileManagerServices services_;
    ProfileManagerList list_;
    QTableWidget* table_ = nullptr;
    std::map<int, CPngButton*> buttons_;
    bool prepared_ = false;
    bool running_ = false;
    bool filling_ = false;
    bool unapplied_ = false;
};

} // namespace tavrix
