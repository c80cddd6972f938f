// The queue between the panel and the device worker: one drain job while changes wait, later
// slider positions replace waiting ones of the same slider, everything else keeps its order.
#include "lighting/PanelChangeQueue.h"

#include <gtest/gtest.h>

namespace tavrix::lighting {
namespace {

using C = LightingChange;

TEST(PanelChangeQueue, OneDrainJobWhileChangesWaitAndSlidersKeepOnlyTheirLatestPosition) {
    struct Step {
        PanelChange change;
        bool postsDrain;
    };
    const Step steps[] = {
        {{C::Brightness, 1}, true},   {{C::Brightness, 2}, false}, {{C::Mode, 8}, false},
        {{C::Speed, 0}, false},       {{C::Brightness, 5}, false}, {{C::Speed, 4}, false},
        {{C::ReportRate, 1}, false},  {{C::ReportRate, 2}, false}, {{C::Multicolour, 1}, false},
        {{C::Multicolour, 0}, false},
    };
    PanelChangeQueue queue;
    for (const Step& s : steps)
        EXPECT_EQ(queue.push(s.change), s.postsDrain) << changeName(s.change.change);
    const std::vector<PanelChange> expected = {
        {C::Brightness, 5}, {C::Mode, 8},        {C::Speed, 4},       {C::ReportRate, 1},
        {C::ReportRate, 2}, {C::Multicolour, 1}, {C::Multicolour, 0},
    };
    EXPECT_EQ(queue.drain(), expected) << "only the sliders are merged";
    EXPECT_TRUE(queue.drain().empty());
    EXPECT_TRUE(queue.push({C::Brightness, 3})) << "after a drain the next change posts again";
    EXPECT_FALSE(queue.push({C::Speed, 3}));
    queue.clear();
    EXPECT_TRUE(queue.drain().empty());
}

TEST(PanelChangeQueue, OnlyTheSlidersTakeTheLatestValue) {
    for (C c : {C::Mode, C::Brightness, C::Speed, C::Direction, C::Multicolour, C::EffectColour,
                C::ReportRate, C::FixedColour, C::Defaults})
        EXPECT_EQ(latestValueWins(c), c == C::Brightness || c == C::Speed) << changeName(c);
}

} // namespace
} // namespace tavrix::lighting
