#include "app/MainKeySelection.h"

#include "app/MainWindowIds.h"
#include "keys/KeyButtons.h"

namespace tavrix::app {

MainKeySelection::MainKeySelection(CTavrixDlg& window, ProfileStore& store,
                                   KeyClickTargets& targets, Prompts& prompts,
                                   const TextLookup& texts, std::function<void()> markPending)
    : records_(store),
      view_(KeyButtonsView::Window{
                [&window](int id) { return qobject_cast<CPngButton*>(window.control(id)); },
                std::move(markPending),
                // Queued: the pending flag reaches the window as a queued call too, and Apply
                // sends nothing while the window does not know of the edit yet.
                [&window] {
                    QMetaObject::invokeMethod(
                        &window, [&window] { window.applyChanges(); }, Qt::QueuedConnection);
                }},
            window.skinFolder(), window.layoutPath(), texts),
      selection_(records_, view_, targets, texts, prompts) {
    // Tooltips and the switch caption are language texts: a language change redraws them.
    languageConnection_ = QObject::connect(&window, &CTavrixDlg::languageApplied, &window, [this] {
        selection_.setSwitchMode(selection_.switchMode());
    });
}

MainKeySelection::~MainKeySelection() {
    QObject::disconnect(languageConnection_);
}

void MainKeySelection::addCommands(CommandTable& commands) {
    auto click = [this](int id) { selection_.onKeyButtonClicked(id); };
    for (const KeyButton& k : keyButtons())
        commands.add(k.id, click);
    for (int id : kIdGKeys)
        commands.add(id, click);
    for (int id : kIdDKeys)
        commands.add(id, click);
    commands.add(kIdFn, click);
    commands.add(kIdEnterPart2, click);
    commands.add(kIdSwitch, [this](int) { selection_.toggleSwitchMode(); });
    commands.add(kIdRestoreDefaults, [this](int) { selection_.resetAllKeys(); });
}

void MainKeySelection::showProfile(int profile) {
    records_.setShownProfile(profile);
    selection_.refreshKeyButtons();
}

} // namespace tavrix::app
