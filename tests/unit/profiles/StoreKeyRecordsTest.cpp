// The records the main window's keys show come from the profile on display, under the store
// lock, and macro names from the working macro list.
#include "profiles/StoreKeyRecords.h"

#include "macros/MacroRecord.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace tavrix;

// Each table gets a different value under the same key, 100 to 103, so the value read tells which
// table was chosen.
TEST(StoreKeyRecords, ShownProfileChoosesTheTableAndUnknownShowsTheFirst) {
    auto store = std::make_unique<ProfileStore>();
    initStore(*store);
    for (int p = 0; p < 3; ++p)
        store->content.header.tables[static_cast<std::size_t>(p)][0x01E].value =
            static_cast<std::uint32_t>(100 + p);
    StoreKeyRecords records(*store);

    // The spare fourth table is never shown.
    store->content.header.tables[3][0x01E].value = 103;
    struct Case {
        int shown;
        std::uint32_t value;
    };
    // Only 0, 1 and 2 choose a table of their own; any other number falls back to table 0. For 3
    // that means 100 and not the 103 of the fourth table.
    const Case cases[] = {{-1, 100}, {0, 100}, {1, 101}, {2, 102}, {3, 100}, {-5, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        records.setShownProfile(c.shown);
        std::uint32_t seen = 0;
        EXPECT_TRUE(records.withRecords([&](AssignmentTable& t) { seen = t[0x01E].value; }));
        EXPECT_EQ(seen, c.value);
        // The number is kept as given, even when the fallback table is shown.
        EXPECT_EQ(records.shownProfile(), c.shown);
    }
}

TEST(StoreKeyRecords, EditsReachTheStoreUnderItsLock) {
    auto store = std::make_unique<ProfileStore>();
    initStore(*store);
    StoreKeyRecords records(*store);
    records.setShownProfile(1);
    // The callback gets the store's own table by reference, so an edit made in it needs no copying
    // back.
    records.withRecords([&](AssignmentTable& t) {
        // Another thread cannot take the store lock meanwhile.
        bool otherGotIt = true;
        // The attempt has to come from a second thread, since a try by the thread that already
        // holds the lock would prove nothing. The join makes the result complete before it is
        // read.
        std::thread other([&] {
            otherGotIt = store->lock.try_lock();
            if (otherGotIt) store->lock.unlock();
        });
        other.join();
        EXPECT_FALSE(otherGotIt);
        t[0x001].mark = 1;
    });
    EXPECT_EQ(store->content.header.tables[1][0x001].mark, 1u);
    EXPECT_EQ(store->content.header.tables[0][0x001].mark, 0u);
}

TEST(StoreKeyRecords, MacroNamesComeFromTheWorkingList) {
    auto store = std::make_unique<ProfileStore>();
    initStore(*store);
    // The ids 3 and 9 differ from the list positions 0 and 1, so a lookup by position would fail.
    for (auto [id, name] : {std::pair{3, u"Reload"}, std::pair{9, u"Grüße"}}) {
        auto m = std::make_unique<MacroRecord>();
        m->id = static_cast<std::uint16_t>(id);
        setMacroName(*m, name);
        store->content.macros.push_back(*m);
    }
    StoreKeyRecords records(*store);
    EXPECT_EQ(records.macroName(3), "Reload");
    // Names are held as UTF-16 and handed out as narrow strings, so the non-ASCII letters test the
    // conversion.
    EXPECT_EQ(records.macroName(9), "Grüße");
    // An id that no macro has gives an empty name.
    EXPECT_EQ(records.macroName(4), "");
}
