// The store lock and the snapshot lock under load: editors change records and commit macro
// lists while sends, file writes and delete checks run on other threads. Run under
// ThreadSanitizer by the tsan preset; here it must finish (no lock-order deadlock) and leave
// the keyboard holding a consistent send.
#include "device/DeviceBridge.h"
#include "keys/KeyMap.h"
#include "macros/MacroBlock.h"
#include "macros/MacroList.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreMacroList.h"
#include "profiles/ProfileTransfer.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

// Each thread runs the same number of rounds against one store, one bridge and one file. The
// expectations run after the joins, so they judge only totals and the file that was written last.
TEST(ProfileConcurrency, EditsSendsAndWritesInterleaveSafely) {
    testsupport::InProcessDeviceLibrary library;
    device::TransactionTiming timing;
    timing.endAccessPause = std::chrono::milliseconds(0);
    device::DeviceBridge bridge(library.table(), nullptr, timing);
    ASSERT_EQ(bridge.bringUp(), 1);
    const auto info = readKeyboardInfo(bridge);
    ASSERT_TRUE(info);

    auto store = std::make_unique<ProfileStore>();
    initStore(*store);
    const testsupport::TempFolder folder;
    const fs::path file = folder.file("concurrency.fwc");

    constexpr int kRounds = 15;
    std::atomic<int> sendsOk{0};
    std::atomic<int> writesOk{0};

    std::thread editor([&] {
        for (int round = 0; round < kRounds; ++round) {
            auto list = loadMacroListForEdit(*store);
            // Dropping the oldest entry once three are held gives lists of 1, 2, 3, 3 and so on
            // after each round. The macro that key 0x1E was given a round earlier is therefore
            // still in the list that is committed next.
            if (list.size() >= 3) list.erase(list.begin());
            MacroRecord macro = createMacro(u"m", list);
            appendMacroAction(macro, {10u * static_cast<std::uint32_t>(round), 0x1E, 0});
            list.push_back(macro);
            commitMacroList(*store, list);
            // The record is written directly, so the lock is taken here. It comes after the
            // commit, so a send may run between the two and see the new list with the older key
            // record.
            std::lock_guard lock(store->lock);
            KeyAssignment& record = store->content.header.tables[0][0x1E];
            record.kind = AssignmentKind::PlayMacro;
            record.value = list.back().id;
        }
    });
    std::thread sender([&] {
        // The sender and the writer each have their own prompts and texts, so no recorder is
        // shared between threads.
        testsupport::RecordingPrompts prompts;
        testsupport::FakeTexts texts;
        for (int round = 0; round < kRounds; ++round) {
            std::lock_guard lock(store->lock); // as the Apply path holds it
            sendsOk +=
                sendToKeyboard(*store, true, bridge, *info, builtInDefaultMatrix(), prompts, texts);
        }
    });
    std::thread writer([&] {
        testsupport::RecordingPrompts prompts;
        testsupport::FakeTexts texts;
        for (int round = 0; round < kRounds; ++round) {
            writesOk += writeProfileFile(*store, true, file.string()) ? 1 : 0;
            // The result of the check is ignored; the call is there to run against the editor's
            // commits, as is the size calculation below.
            MacroRecord probe;
            probe.id = 1;
            macroDeleteCheck(*store, probe, prompts, texts);
            (void)macroBlockSizes(store->snapshot);
        }
    });
    // The threads capture locals by reference, so they must be joined before the counters are read
    // and before the store goes out of scope.
    editor.join();
    sender.join();
    writer.join();

    EXPECT_EQ(sendsOk.load(), kRounds);
    EXPECT_EQ(writesOk.load(), kRounds);
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    EXPECT_TRUE(validateProfileFile(file.string(), prompts, texts));
}

} // namespace
} // namespace tavrix
