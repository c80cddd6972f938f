// The look at the keyboard's nodes on every plug: which presence changes count as a plug, and
// that every event still reaches the presence worker unchanged.
#include "app/PlugAccessCheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

using namespace tavrix::app;

namespace {

struct Forwarded final : tavrix::device::DeviceEvents {
    std::vector<int> counts;
    std::vector<std::uint16_t> codes;
    void presenceChanged(int count) override { counts.push_back(count); }
    void keyboardCode(std::uint16_t code) override { codes.push_back(code); }
};

struct PlugCase {
    const char* name;
    std::vector<int> counts; // presence counts in arrival order, from a start with none
    std::vector<bool> looks; // whether each one looks at the nodes
};

void PrintTo(const PlugCase& c, std::ostream* os) { *os << c.name; }

class PlugAccessCheckTest : public ::testing::TestWithParam<PlugCase> {};

TEST_P(PlugAccessCheckTest, LooksAtTheNodesOnEveryRiseOnly) {
    const PlugCase& c = GetParam();
    Forwarded next;
    PlugAccessCheck check(next);
    int looks = 0;
    check.setOnPlug([&] { ++looks; });
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
        const int before = looks;
        check.presenceChanged(c.counts[i]);
        EXPECT_EQ(looks - before, c.looks[i] ? 1 : 0) << c.name << ", event " << i;
    }
    EXPECT_EQ(next.counts, c.counts) << "every count reaches the presence worker";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlugAccessCheckTest,
    ::testing::Values(
        PlugCase{"present at start-up", {1}, {true}},
        PlugCase{"none at start-up, plugged later", {0, 1}, {false, true}},
        PlugCase{"unplugged and plugged again", {1, 0, 1}, {true, false, true}},
        PlugCase{"a second keyboard", {1, 2, 1}, {true, true, false}},
        PlugCase{"the same count told twice", {1, 1}, {true, false}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(PlugAccessCheckForwarding, KeyboardCodesPassAndNothingIsCheckedWhenNotAsked) {
    Forwarded next;
    PlugAccessCheck check(next);
    check.keyboardCode(0x0401);
    check.presenceChanged(1); // no check set: forwarded only
    EXPECT_EQ(next.codes, (std::vector<std::uint16_t>{0x0401}));
    EXPECT_EQ(next.counts, (std::vector<int>{1}));
}

} // namespace
