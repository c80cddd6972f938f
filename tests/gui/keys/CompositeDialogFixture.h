// The assignment dialog over a fresh store, laid out from the skin of this build, for the
// dialog's tests.
#pragma once

#include "keys/widgets/Tavrix_DlgComposite.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreCompositeAccess.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"

#include <QRect>
#include <QTest>
#include <QWidget>
#include <memory>

namespace tavrix::testsupport {

class CompositeDialogFixture {
public:
    CompositeDialogFixture() {
        initStore(store);
        texts.texts["COMPOSITE_OSK_MISSING"] = "no osk";
        access = std::make_unique<StoreCompositeAccess>(
            store, [] { return 0; }, prompts, texts);
        dialog = std::make_unique<Tavrix_DlgComposite>(
            QStringLiteral(TAVRIX_BINARY_DIR "/bin/Skins/Composite.ini"), *access, prompts, texts,
            settings);
        QString error;
        ok = dialog->initDialog(error);
        if (!ok) qWarning("%s", qPrintable(error));
    }
    // Opens the dialog for `row` as a click on `buttonId` would, and shows it.
    void open(KeyRow row, int buttonId = 1058) {
        dialog->prepare(row, buttonId, QRect(100, 100, 40, 40));
        dialog->show();
    }
    KeyAssignment& record(KeyRow row) { return store.content.header.tables[0][row]; }
    template <typename T = QWidget> T* control(int id) {
        return qobject_cast<T*>(dialog->control(id));
    }
    void click(int id) { QTest::mouseClick(control(id), Qt::LeftButton); }

    ProfileStore store;
    RecordingPrompts prompts;
    FakeTexts texts;
    MemorySettings settings;
    std::unique_ptr<StoreCompositeAccess> access;
    std::unique_ptr<Tavrix_DlgComposite> dialog;
    bool ok = false;
};

} // namespace tavrix::testsupport
