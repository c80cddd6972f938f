/*
 * Checks how native key codes become a virtual key plus a flags word laid out like a Windows
 * keystroke message. Single codes go through translateNativeKey in either numbering, with the
 * press, repeat, release and num lock state given beside them. The whole evdev table is then run
 * through the translation and on into keyCodeFromKeystroke, which has to lead back to the scan
 * code of the row. Last, QKeyEvent objects take the same path through translateKeyEvent, which has
 * to work out the state from the event.
 */
#include "platform/NativeKeyTranslator.h"

#include <gtest/gtest.h>
#include <set>

namespace tavrix::platform {
namespace {

// One key as it arrives and as it must come out. The code means nothing without its source, and
// scan is only the low byte, with the extended mark held apart.
struct KeyCase {
    const char* name;
    std::uint32_t code;
    KeyCodeSource source;
    std::uint8_t vk;
    std::uint8_t scan;
    bool extended;
};

// GoogleTest finds this through the argument's namespace; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, GivesTheVirtualKeyScanCodeAndExtendedBit) {
    const auto& c = GetParam();
    const auto key = translateNativeKey(c.code, c.source);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->vk, c.vk);
    // The scan code sits in bits 16 to 23, the extended mark above it and the repeat count in the
    // low 16 bits. The keypad Enter, scan 0x1C and extended, gives 0x011C0001.
    EXPECT_EQ((key->flags >> 16) & 0xFF, c.scan);
    EXPECT_EQ((key->flags & kKeystrokeExtended) != 0, c.extended);
    EXPECT_EQ(key->flags & 0xFFFF, 1u); // repeat count
}

constexpr auto X11 = KeyCodeSource::X11;
constexpr auto Evdev = KeyCodeSource::Evdev;

// X11 codes are the evdev codes plus 8: Esc is 9 and 1, keypad Enter 104 and 96. The same number
// may therefore be two keys, as 96 is F12 under X11 and keypad Enter under evdev. Some rows share
// a scan byte and differ in the extended bit alone, such as Insert and keypad 0 (0x52) or Num Lock
// and Pause (0x45).
INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslation,
                         ::testing::Values(KeyCase{"X11Esc", 9, X11, 0x1B, 0x01, false},
                                           KeyCase{"EvdevEsc", 1, Evdev, 0x1B, 0x01, false},
                                           KeyCase{"X11A", 38, X11, 0x41, 0x1E, false},
                                           KeyCase{"X11Enter", 36, X11, 0x0D, 0x1C, false},
                                           KeyCase{"X11KeypadEnter", 104, X11, 0x0D, 0x1C, true},
                                           KeyCase{"EvdevKeypadEnter", 96, Evdev, 0x0D, 0x1C, true},
                                           KeyCase{"X11LeftCtrl", 37, X11, 0xA2, 0x1D, false},
                                           KeyCase{"X11RightCtrl", 105, X11, 0xA3, 0x1D, true},
                                           KeyCase{"X11RightAlt", 108, X11, 0xA5, 0x38, true},
                                           KeyCase{"X11RightShift", 62, X11, 0xA1, 0x36, false},
                                           KeyCase{"X11NumLock", 77, X11, 0x90, 0x45, true},
                                           KeyCase{"X11Pause", 127, X11, 0x13, 0x45, false},
                                           KeyCase{"X11PrintScreen", 107, X11, 0x2C, 0x37, true},
                                           KeyCase{"X11KeypadSlash", 106, X11, 0x6F, 0x35, true},
                                           KeyCase{"X11Insert", 118, X11, 0x2D, 0x52, true},
                                           KeyCase{"X11Keypad0", 90, X11, 0x60, 0x52, false},
                                           KeyCase{"X11Up", 111, X11, 0x26, 0x48, true},
                                           KeyCase{"X11LeftWin", 133, X11, 0x5B, 0x5B, true},
                                           KeyCase{"X11Menu", 135, X11, 0x5D, 0x5D, true},
                                           KeyCase{"X11IsoBackslash", 94, X11, 0xE2, 0x56, false},
                                           KeyCase{"X11F12", 96, X11, 0x7B, 0x58, false},
                                           KeyCase{"X11Mute", 121, X11, 0xAD, 0x20, true},
                                           KeyCase{"X11Calculator", 148, X11, 0xB7, 0x21, true},
                                           KeyCase{"X11Grave", 49, X11, 0xC0, 0x29, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyTranslation, PressRepeatAndReleaseSetTheStateBits) {
    const auto press = translateNativeKey(9, X11, {});
    const auto repeat = translateNativeKey(9, X11, {.autoRepeat = true});
    const auto release = translateNativeKey(9, X11, {.release = true});
    ASSERT_TRUE(press && repeat && release);
    // Scan code 1 shifted by 16 plus a repeat count of 1 gives 0x00010001. A repeat adds bit 30,
    // the key was down before; a release adds bit 30 and bit 31, which makes 0xC0010001.
    EXPECT_EQ(press->flags, 0x00010001u);
    EXPECT_EQ(repeat->flags, 0x40010001u);
    EXPECT_EQ(release->flags, 0xC0010001u);
}

TEST(KeyTranslation, KeypadWithNumLockOffGivesTheNavigationKeys) {
    const auto home = translateNativeKey(79, X11, {.numLockOn = false}); // Num 7
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(home->vk, 0x24);
    // The mask takes in the extended bit as well: 0x47 is the keypad key, while 0x147 would be the
    // separate Home key.
    EXPECT_EQ((home->flags >> 16) & 0x1FF, 0x47u); // still the keypad key, not extended
    EXPECT_EQ(translateNativeKey(84, X11, {.numLockOn = false})->vk, 0x0C); // Num 5: Clear
    EXPECT_EQ(translateNativeKey(9, X11, {.numLockOn = false})->vk, 0x1B);  // others unchanged
}

TEST(KeyTranslation, UnknownCodesGiveNothing) {
    EXPECT_FALSE(translateNativeKey(0, X11).has_value());
    // X11 codes below 8 have no evdev counterpart, and subtracting the offset from them would wrap
    // around in unsigned arithmetic.
    EXPECT_FALSE(translateNativeKey(7, X11).has_value());
    EXPECT_FALSE(translateNativeKey(0, Evdev).has_value());
    EXPECT_FALSE(translateNativeKey(0x2FF, Evdev).has_value());
    EXPECT_FALSE(translateNativeKey(0xFFFFFFFFu, X11).has_value());
}

TEST(KeyTable, EveryPhysicalKeyHasItsOwnScanCode) {
    std::set<std::uint16_t> scans;
    for (const auto& row : evdevKeyTable()) {
        // insert reports false for a value already in the set, so two rows sharing a scan code
        // fail here with the later evdev code named.
        EXPECT_TRUE(scans.insert(row.scanCode).second) << "evdev " << row.evdev;
        EXPECT_NE(row.vk, 0) << "evdev " << row.evdev;
        EXPECT_NE(row.scanCode & 0xFF, 0) << "evdev " << row.evdev;
    }
    EXPECT_GE(scans.size(), 104u); // a full-size keyboard and its media keys
}

} // namespace
} // namespace tavrix::platform

#include "keys/KeyTable.h"

namespace tavrix::platform {
namespace {

// The point of the translation: a captured key resolves through the key tables to the key it
// physically is, exactly as a hooked keystroke would.
TEST(KeyTableAgreement, EveryTranslatedKeyResolvesToItsOwnKeyCode) {
    for (const auto& row : evdevKeyTable()) {
        // Num lock off changes the virtual key of keypad keys and release changes the flags, yet
        // all four combinations must lead to the same key code.
        for (const bool numLockOn : {true, false}) {
            for (const bool release : {false, true}) {
                const auto key = translateNativeKey(
                    row.evdev, KeyCodeSource::Evdev,
                    {.release = release, .autoRepeat = false, .numLockOn = numLockOn});
                ASSERT_TRUE(key.has_value());
                EXPECT_EQ(keyCodeFromKeystroke(key->vk, key->flags), row.scanCode)
                    << "evdev " << row.evdev << " num lock " << numLockOn;
            }
        }
    }
}

} // namespace
} // namespace tavrix::platform

#include "platform/KeyEventTranslation.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace tavrix::platform {
namespace {

// Qt keeps references to argc and argv for the life of the application, so they are static. The
// platform is set before the construction that reads it, which lets the tests run without a
// display.
QGuiApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "tavrix-key-test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing a GUI application down during static destruction, after Qt's
    // own globals are gone, crashes.
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

TEST(KeyEventTranslation, UsesTheNativeScanCodeAndTheEventState) {
    guiApplication();
    // The 9 is the native scan code in X11 numbering and 0xff1b the X11 keysym of Escape.
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0);
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0,
                           QString(), true);
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0);
    EXPECT_EQ(translateKeyEvent(press), (TranslatedKey{0x1B, 0x00010001u}));
    EXPECT_EQ(translateKeyEvent(repeat), (TranslatedKey{0x1B, 0x40010001u}));
    EXPECT_EQ(translateKeyEvent(release), (TranslatedKey{0x1B, 0xC0010001u}));
}

// A key event carries no num lock state of its own, so it is inferred: scan code 79 with Key_Home
// means off, with Key_7 on. The separate Home key, scan code 110, keeps its extended code 0x147.
TEST(KeyEventTranslation, KeypadNavigationKeyMeansNumLockOff) {
    guiApplication();
    const QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::KeypadModifier, 79, 0xff95, 0);
    const QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, 79, 0xffb7, 0);
    const QKeyEvent realHome(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier, 110, 0xff50, 0);
    EXPECT_EQ(translateKeyEvent(home)->vk, 0x24);
    EXPECT_EQ(keyCodeFromKeystroke(translateKeyEvent(home)->vk, translateKeyEvent(home)->flags),
              0x47);
    EXPECT_EQ(translateKeyEvent(seven)->vk, 0x67);
    EXPECT_EQ(
        keyCodeFromKeystroke(translateKeyEvent(realHome)->vk, translateKeyEvent(realHome)->flags),
        0x147);
}

TEST(KeyEventTranslation, EventsWithoutAScanCodeGiveNothing) {
    guiApplication();
    // This constructor leaves the native scan code at 0, which is no key, and Key_A alone must not
    // be used to guess one.
    const QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(translateKeyEvent(synthetic).has_value());
}

} // namespace
} // namespace tavrix::platform
