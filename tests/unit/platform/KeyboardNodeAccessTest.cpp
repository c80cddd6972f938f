// Finding the keyboard's hidraw nodes through sysfs and telling a node this user may not open,
// over a made-up sysfs tree in a temporary folder.
#include "platform/KeyboardNodeAccess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace tavrix::platform {
namespace {

namespace fs = std::filesystem;

// Builds a fresh pair of folders for each test, one standing for the sysfs class folder and one
// for the device folder, and points the scan at both. Tests change the tree or the locked set and
// then scan again.
class KeyboardNodeAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/tavrix-nodes-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        root_ = name;
        fs::create_directories(root_ / "sys");
        fs::create_directories(root_ / "dev");
        scan_.sysClassHidraw = (root_ / "sys").string();
        scan_.devFolder = (root_ / "dev").string();
        // The set is looked up at each call, so a path locked after SetUp counts at the next scan.
        scan_.openable = [this](const std::string& path) { return !locked_.count(path); };
    }
    void TearDown() override {
        fs::remove_all(root_);
    }
    // A hidraw node whose HID parent says `hidId`; the uevent also has lines around it.
    void addNode(const std::string& name, const std::string& hidId) {
        fs::create_directories(root_ / "sys" / name / "device");
        std::ofstream(root_ / "sys" / name / "device" / "uevent")
            << "DRIVER=hid-generic\nHID_ID=" << hidId << "\nHID_NAME=Some Keyboard\n";
        // An ordinary empty file is enough, because the tests only ask whether it may be opened.
        std::ofstream(root_ / "dev" / name) << "";
    }
    std::string dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

    fs::path root_;
    KeyboardNodeScan scan_;
    std::set<std::string> locked_;
};

// The nodes are added out of order, 3 before 1, so the expected order has to come from the scan
// and not from creation.
TEST_F(KeyboardNodeAccessTest, FindsOnlyTheKeyboardsNodesInNameOrder) {
    addNode("hidraw3", "0003:00000C45:00005004");
    addNode("hidraw1", "0003:00000c45:00005004"); // lower-case hex as well
    addNode("hidraw2", "0003:0000046D:0000C52B"); // another device
    addNode("hidraw4", "0003:00000C45:00005005"); // same vendor, other product
    const auto nodes = findKeyboardNodes(scan_);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].path, dev("hidraw1"));
    EXPECT_EQ(nodes[1].path, dev("hidraw3"));
    EXPECT_TRUE(nodes[0].openable);
}

TEST_F(KeyboardNodeAccessTest, NamesTheFirstNodeThatMayNotBeOpened) {
    EXPECT_EQ(unopenableKeyboardNode(scan_), std::nullopt) << "no keyboard is not a permission problem";
    addNode("hidraw5", "0003:00000C45:00005004");
    addNode("hidraw6", "0003:00000C45:00005004");
    EXPECT_EQ(unopenableKeyboardNode(scan_), std::nullopt);
    locked_.insert(dev("hidraw6"));
    // hidraw5 comes first by name but may be opened, so the answer has to pass over it.
    EXPECT_EQ(unopenableKeyboardNode(scan_), dev("hidraw6"));
}

TEST_F(KeyboardNodeAccessTest, AFileModeThatShutsTheUserOutIsSeenWithoutATestSeam) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens any file whatever its mode";
    addNode("hidraw0", "0003:00000C45:00005004");
    // With no callback set, the answer comes from the file itself: openable as created, refused
    // once its mode is cleared.
    scan_.openable = nullptr;
    EXPECT_EQ(unopenableKeyboardNode(scan_), std::nullopt);
    fs::permissions(dev("hidraw0"), fs::perms::none);
    EXPECT_EQ(unopenableKeyboardNode(scan_), dev("hidraw0"));
}

TEST(KeyboardAccessMessage, NamesTheNodeTheRuleAndTheReplug) {
    const std::string message = keyboardAccessMessage("/dev/hidraw4");
    // The path is the caller's; the other parts must be in the text whichever node is named.
    for (const char* part : {"/dev/hidraw4", "no access", kUdevRulePath, kLocalUdevRulePath,
                             "install the tavrix package", "unplug the keyboard"})
        EXPECT_NE(message.find(part), std::string::npos) << part;
}

} // namespace
} // namespace tavrix::platform
