// Checks the Skins folder the programs run with: every layout key the windows read, every
// picture they load, and the geometric promises the windows rely on (keys inside the window
// and apart from each other, state pictures that match the window and differ only under the
// buttons, panel bitmaps the size of their controls, a complete default user-mode file).
#include "SkinRequirements.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace skinreq {
// Names the parameter rows of the layout tests by their file.
void PrintTo(const LayoutRequirements& r, std::ostream* os) {
    *os << r.file;
}
} // namespace skinreq

namespace {

// Returns the first candidate folder that holds a Main.ini, so a built skin wins over one in
// data/. A folder without that file is passed over even if it has pictures.
QString skinsDir() {
    // The build writes the skin beside the programs; a committed copy would sit in data/.
    for (const QString& d : {QStringLiteral(TAVRIX_BINARY_DIR "/bin/Skins"),
                             QStringLiteral(TAVRIX_SOURCE_DIR "/data/Skins")})
        if (QFileInfo::exists(d + "/Main.ini")) return d;
    // The empty string is the signal for "not found"; both fixtures test it in SetUp before any
    // file is read.
    return {};
}

// Joins without checking that the folder or the file exists. With an empty folder name the result
// would start at the file system root, which is why the fixtures check skinsDir() first.
QString path(const std::string& file) {
    return skinsDir() + "/" + QString::fromStdString(file);
}

// A private-profile style reader: case-insensitive sections and keys, first value wins; it
// also records duplicates, which would silently shadow a later line.
struct Ini {
    std::map<QString, std::map<QString, QString>> sections; // lower-case names
    std::vector<QString> duplicates;
    bool loaded = false;

    // Tells a key with an empty value from a missing key, which value() alone cannot do when a
    // caller only tests for emptiness.
    bool has(const QString& section, const QString& key) const {
        auto s = sections.find(section.toLower());
        return s != sections.end() && s->second.count(key.toLower());
    }
    // A missing section or key gives a null string. That counts as empty and fails both parseRect
    // and parseNumbers, so callers can pass the result straight on.
    QString value(const QString& section, const QString& key) const {
        auto s = sections.find(section.toLower());
        if (s == sections.end()) return {};
        auto k = s->second.find(key.toLower());
        return k == s->second.end() ? QString() : k->second;
    }
    // The names come back in lower case and in sorted order, not as the file spells or orders
    // them. An unknown section gives an empty list.
    std::vector<QString> keys(const QString& section) const {
        std::vector<QString> out;
        auto s = sections.find(section.toLower());
        if (s != sections.end())
            for (const auto& [k, v] : s->second)
                out.push_back(k);
        return out;
    }
};

Ini readIni(const QString& file) {
    Ini ini;
    QFile f(file);
    // An unreadable file returns with loaded still false, which sets it apart from a file that
    // opens but holds no entries.
    if (!f.open(QIODevice::ReadOnly)) return ini;
    ini.loaded = true;
    QString section;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
        // Trimming also removes the carriage return that splitting at the line feed leaves on
        // files with Windows line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // Stored in lower case because the lookups lower their argument. Entries before the
            // first header are filed under an empty section name.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const int eq = line.indexOf('=');
        // Skips lines without an equals sign and lines with nothing before it. Such lines are not
        // recorded as errors.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        // Only the first equals sign separates, so "Main = a=b" gives the key "main" and the value
        // "a=b". A repeated key is noted as "section/key" and its later value is dropped.
        auto& s = ini.sections[section];
        if (s.count(key))
            ini.duplicates.push_back(section + "/" + key);
        else
            s[key] = line.mid(eq + 1).trimmed();
    }
    return ini;
}

// A skin rectangle written exactly as four decimal numbers, with a real size.
bool parseRect(const QString& value, QRect& out) {
    // The pattern allows no blanks, so "10,20,30,40" passes and "10, 20,30,40" does not. Negative
    // numbers match here; a negative or zero width or height is turned down by the last line.
    static const QRegularExpression re(R"(^(-?\d+),(-?\d+),(-?\d+),(-?\d+)$)");
    const auto m = re.match(value);
    if (!m.hasMatch()) return false;
    // The numbers are x, y, width and height: "10,20,30,40" covers columns 10 to 39 and rows 20 to
    // 59. The output is already written when the size test fails, but stays untouched when the
    // pattern does not match.
    out = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                m.captured(4).toInt());
    return out.width() > 0 && out.height() > 0;
}

// Drops the result of parseRect, so a missing or misspelt entry yields the default null rectangle.
// Tests that depend on the key must check isNull() or isValid(), or rely on an earlier check.
QRect rectOf(const Ini& ini, const std::string& key, const char* section = "BUTTONINFO") {
    QRect r;
    parseRect(ini.value(section, QString::fromStdString(key)), r);
    return r;
}

// Brings every picture to 32 bits per pixel, which meanDiff needs because it reads scan lines as
// arrays of QRgb. A file that cannot be decoded stays a null image for the caller to test.
QImage load(const QString& file) {
    QImage img(file);
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel (0..255) of two pictures inside a rectangle.
double meanDiff(const QImage& a, const QImage& b, const QRect& r) {
    // The rectangle must lie inside both pictures, since the scan lines are read without a bounds
    // check. One pixel that differs by 30 in red alone gives 30 / 3 = 10.
    double sum = 0;
    long n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            n += 3;
        }
    }
    // An empty rectangle visits no pixels and yields 0, so the tests that demand a minimum
    // difference fail on it rather than divide by zero.
    return n ? sum / n : 0;
}

// Only the exact value 255 in all three channels counts. A mask pixel of 254 is taken as part of
// the window.
bool isWhite(QRgb p) {
    return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
}

// A failed assertion in SetUp keeps the test body from running, so tests on this fixture can use
// path() without checking the folder again.
class SkinFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(skinsDir().isEmpty()) << "no Skins folder with Main.ini was found";
    }
};

// ---------------------------------------------------------------------------------------
// Layout files, one row per file.

class LayoutFile : public ::testing::TestWithParam<skinreq::LayoutRequirements> {
protected:
    void SetUp() override {
        ASSERT_FALSE(skinsDir().isEmpty()) << "no Skins folder with Main.ini was found";
        // Runs again for each test and each layout, so no test sees data changed by another.
        ini = readIni(path(GetParam().file));
        ASSERT_TRUE(ini.loaded) << GetParam().file;
        // The pictures are not asserted here, so the key test still reports on a layout whose
        // window or mask cannot be read. Tests that use the pixels check for null images
        // themselves.
        window = load(skinsDir() + "/" + ini.value("SCREEN", "Main"));
        mask = load(skinsDir() + "/" + ini.value("SCREEN", "Mask"));
    }
    // Joins the four groups whose rectangles are in BUTTONINFO; pictureKeys stay out because they
    // belong to BUTTONINFO2. A name may occur twice, as CONTROL_BLFXStatic does in the main
    // layout, and is then simply checked twice.
    std::vector<std::string> placed() const {
        const auto& r = GetParam();
        std::vector<std::string> all = r.imageButtons;
        all.insert(all.end(), r.rects.begin(), r.rects.end());
        all.insert(all.end(), r.positions.begin(), r.positions.end());
        all.insert(all.end(), r.splitButtons.begin(), r.splitButtons.end());
        return all;
    }
    Ini ini;
    QImage window, mask;
};

TEST_P(LayoutFile, EveryRequiredKeyIsPresentOnceAndIsASkinRectangle) {
    const auto& r = GetParam();
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(ini.duplicates.empty())
        << "duplicate keys, e.g. " << ini.duplicates.front().toStdString();
    for (const std::string& key : r.screenKeys)
        EXPECT_FALSE(ini.value("SCREEN", QString::fromStdString(key)).isEmpty())
            << r.file << " SCREEN/" << key;
    for (const std::string& key : placed()) {
        // Checked apart from the rectangle so that a missing key and a malformed value give
        // different messages.
        ASSERT_TRUE(ini.has("BUTTONINFO", QString::fromStdString(key)))
            << r.file << " lacks " << key;
        QRect rect;
        EXPECT_TRUE(parseRect(ini.value("BUTTONINFO", QString::fromStdString(key)), rect))
            << r.file << " " << key << " = "
            << ini.value("BUTTONINFO", QString::fromStdString(key)).toStdString();
    }
    for (const std::string& key : r.pictureKeys) {
        QRect rect;
        EXPECT_TRUE(parseRect(ini.value("BUTTONINFO2", QString::fromStdString(key)), rect))
            << r.file << " " << key;
    }
    // Every other value of the placement sections is a rectangle as well.
    for (const char* section : {"BUTTONINFO", "BUTTONINFO2"})
        for (const QString& key : ini.keys(section)) {
            // Walks what the file contains rather than what is required, so it also covers entries
            // such as LOCK_AB0 that no requirement list of the layout names.
            QRect rect;
            EXPECT_TRUE(parseRect(ini.value(section, key), rect))
                << r.file << " " << key.toStdString();
        }
}

TEST_P(LayoutFile, WindowPictureAndMaskDecodeAndAgree) {
    ASSERT_FALSE(window.isNull()) << ini.value("SCREEN", "Main").toStdString();
    ASSERT_FALSE(mask.isNull()) << ini.value("SCREEN", "Mask").toStdString();
    // The next test places controls against the mask alone; its result holds for the window only
    // while both have the same size.
    EXPECT_EQ(window.size(), mask.size());
    // The mask cuts the window's outline: white corners, solid middle.
    EXPECT_TRUE(isWhite(mask.pixel(0, 0)));
    EXPECT_FALSE(isWhite(mask.pixel(mask.width() / 2, mask.height() / 2)));
}

TEST_P(LayoutFile, ControlsLieInsideTheWindowShapeAndButtonsAreEnabled) {
    ASSERT_FALSE(mask.isNull());
    for (const std::string& key : placed()) {
        const QRect r = rectOf(ini, key);
        // Must stay fatal and come before the corner test, because the corners are used as pixel
        // positions in the mask.
        ASSERT_TRUE(QRect(QPoint(0, 0), mask.size()).contains(r)) << GetParam().file << " " << key;
        for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            EXPECT_FALSE(isWhite(mask.pixel(corner)))
                << key << " reaches outside the window outline";
    }
    // x = y = 1 is how a layout disables an image button: the skin never does that.
    for (const std::string& key : GetParam().imageButtons) {
        // Only imageButtons are tested, since the rule applies to buttons cut from the state
        // pictures.
        const QRect r = rectOf(ini, key);
        EXPECT_FALSE(r.x() == 1 && r.y() == 1) << key;
    }
}

// Test names may hold only letters, digits and underscores, so "Main.ini" becomes "Main". The file
// name must contain a dot, as erase() throws when find() returns npos, and the part before it must
// differ between layouts.
std::string fileParamName(const ::testing::TestParamInfo<skinreq::LayoutRequirements>& info) {
    std::string name = info.param.file;
    name.erase(name.find('.'));
    return name;
}

// Runs each TEST_P above once per layout. A new layout file needs its requirements function added
// to this list.
INSTANTIATE_TEST_SUITE_P(Skin, LayoutFile,
                         ::testing::Values(skinreq::mainLayout(), skinreq::compositeLayout(),
                                           skinreq::profileLayout(), skinreq::updateLayout()),
                         fileParamName);

// ---------------------------------------------------------------------------------------
// Pictures.

TEST_F(SkinFolder, EveryNamedPictureDecodesInTheFormatOfItsName) {
    for (const std::string& file : skinreq::namedPictures()) {
        QImageReader reader(path(file));
        // The reader recognises the format from the file's content, so a JPEG saved under a .bmp
        // name fails here even though it would decode.
        const QByteArray expected = QString::fromStdString(file).endsWith(".jpg") ? "jpeg" : "bmp";
        EXPECT_EQ(reader.format(), expected) << file;
        const QImage img = reader.read();
        EXPECT_FALSE(img.isNull()) << file << ": " << reader.errorString().toStdString();
    }
}

TEST_F(SkinFolder, StatePicturesHaveTheSizeOfTheirWindow) {
    for (const skinreq::PictureSet& set : skinreq::windowPictureSets()) {
        const Ini ini = readIni(path(set.layoutFile));
        const QSize size = QImageReader(skinsDir() + "/" + ini.value("SCREEN", "Main")).size();
        // An unreadable picture reports an invalid size. Without this assertion an unreadable
        // window and an unreadable state picture would compare as equal.
        ASSERT_TRUE(size.isValid()) << set.layoutFile;
        for (const std::string& file : set.pictures)
            EXPECT_EQ(QImageReader(path(file)).size(), size) << file;
    }
}

// ---------------------------------------------------------------------------------------
// Main window.

class MainSkin : public SkinFolder {
protected:
    void SetUp() override {
        SkinFolder::SetUp();
        ini = readIni(path("Main.ini"));
        for (const char* f : {"main_normal.jpg", "main_over.jpg", "main_down.jpg",
                              "main_disable.jpg", "main_color0.jpg", "main_color1.jpg"}) {
            // Keyed by file name. A test that looks up a further picture needs it added to this
            // list, because operator[] would otherwise hand back a null image.
            pictures[f] = load(path(f));
            ASSERT_FALSE(pictures[f].isNull()) << f;
        }
    }
    Ini ini;
    std::map<std::string, QImage> pictures;
};

TEST_F(MainSkin, KeyButtonsAreExactlyTheHundredAndFiveAndNoButtonsOverlap) {
    std::set<std::string> keyNames;
    // The reader gives lower-case names, so the filter uses "key_" and the result is raised again:
    // "key_01c" becomes "KEY_01C". Fn is left out because keyButtonNames() does not list it, and
    // KEY2_ENTER does not match the prefix.
    for (const QString& k : ini.keys("BUTTONINFO"))
        if (k.startsWith("key_") && k != "key_fn") keyNames.insert(k.toUpper().toStdString());
    const auto expected = skinreq::keyButtonNames();
    // Comparing whole sets catches an extra key as well as a missing one. The expected names are
    // the 83 from 001 to 053 (hex) plus 22 listed singly.
    EXPECT_EQ(keyNames, std::set<std::string>(expected.begin(), expected.end()));

    // The arrows are split buttons and so not part of imageButtons. With them there are 150
    // buttons, and starting j at i + 1 compares each of the 11175 pairs once. Buttons that merely
    // touch do not intersect.
    auto buttons = skinreq::mainLayout().imageButtons;
    buttons.push_back("LEFT_ARROW");
    buttons.push_back("RIGHT_ARROW");
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(rectOf(ini, buttons[i]).intersects(rectOf(ini, buttons[j])))
                << buttons[i] << " overlaps " << buttons[j];
}

// The second part of the Enter key is hidden by the program; if it is ever shown it must cut
// its pictures from the Enter cap, or a click "on Enter" would land on a stray patch.
TEST_F(MainSkin, SecondEnterPartLiesOnTheEnterKey) {
    // A missing entry would come back as a null rectangle, so it is ruled out first and gets its
    // own message.
    const QRect part = rectOf(ini, "KEY2_ENTER");
    ASSERT_FALSE(part.isNull()) << "KEY2_ENTER is missing";
    EXPECT_TRUE(rectOf(ini, "KEY_01C").contains(part)) << "KEY2_ENTER lies off the Enter key";
}

TEST_F(MainSkin, EveryButtonLooksDifferentInEachState) {
    const QImage& normal = pictures["main_normal.jpg"];
    // The lock and Flip indicators are disabled buttons whose picture is their state: they
    // look the same in every picture on purpose.
    const std::set<std::string> indicators = {"LOCK_CAPS", "LOCK_NUM", "LOCK_SCROLL", "LOCK_AB",
                                              "FLIP_0"};
    for (const std::string& key : skinreq::mainLayout().imageButtons) {
        if (indicators.count(key)) continue;
        // The same rectangle is used in every picture, because a button's state is cut from the
        // button's own position in the picture for that state.
        const QRect r = rectOf(ini, key);
        for (const char* state :
             {"main_over.jpg", "main_down.jpg", "main_disable.jpg", "main_color1.jpg"})
            EXPECT_GT(meanDiff(normal, pictures[state], r), 3.0) << key << " in " << state;
        // Differing from the normal picture is not enough: if normal is 100 and both over and down
        // are 110, the checks above pass, but this difference is 0 and fails.
        EXPECT_GT(meanDiff(pictures["main_over.jpg"], pictures["main_down.jpg"], r), 2.0) << key;
    }
    // Key mark pictures: unmarked (A) and marked (B) tell apart on every key.
    for (const std::string& key : skinreq::keyButtonNames())
        EXPECT_GT(
            meanDiff(pictures["main_color0.jpg"], pictures["main_color1.jpg"], rectOf(ini, key)),
            3.0)
            << key;
}

TEST_F(MainSkin, WindowAroundTheButtonsIsTheSameInEveryStatePicture) {
    const QImage& normal = pictures["main_normal.jpg"];
    // Pixels away from every image button (a margin allows for JPEG ringing at the edges).
    QImage outside(normal.size(), QImage::Format_Grayscale8);
    // A map with one byte per pixel: 255 means compare, 0 means skip.
    outside.fill(255);
    auto buttons = skinreq::mainLayout().imageButtons;
    buttons.push_back("LEFT_ARROW");
    buttons.push_back("RIGHT_ARROW");
    for (const std::string& key : buttons) {
        // A button at 10,20,30,40 blanks columns 7 to 42 and rows 17 to 62. Cutting the result to
        // the picture keeps the writes below inside the scan line for buttons near the edge.
        const QRect r = rectOf(ini, key).adjusted(-3, -3, 3, 3).intersected(outside.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(outside.scanLine(y) + r.left(), r.width(), 0);
    }
    for (const auto& [name, img] : pictures) {
        double sum = 0;
        long n = 0;
        // The map and the normal picture are read at this picture's coordinates, so all of them
        // must have the same size, which StatePicturesHaveTheSizeOfTheirWindow checks.
        for (int y = 0; y < img.height(); ++y) {
            const uchar* m = outside.constScanLine(y);
            for (int x = 0; x < img.width(); ++x)
                if (m[x]) {
                    const QRgb a = normal.pixel(x, y), b = img.pixel(x, y);
                    sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                           std::abs(qBlue(a) - qBlue(b));
                    n += 3;
                }
        }
        // The mean covers the whole area outside the buttons. Slight compression noise stays below
        // 0.8, while a picture one level brighter throughout gives 1 and fails.
        EXPECT_LT(sum / n, 0.8) << name << " changes the window outside its buttons";
    }
}

TEST_F(MainSkin, SpritePicturesLieInsideArrowPictureAndFitTheirButtons) {
    const QImage sheet = load(path("Arrow.jpg"));
    ASSERT_FALSE(sheet.isNull());
    // Pairs a source rectangle in BUTTONINFO2 with the BUTTONINFO control that shows it. The loops
    // below build names such as UP_ARROW_LEFT1 for LEFT_ARROW, eight in all, and the four
    // indicator tiles follow.
    struct Tile {
        std::string key, control;
    };
    std::vector<Tile> tiles;
    for (const char* side : {"LEFT", "RIGHT"})
        for (const char* dir : {"UP", "DOWN"})
            for (int n = 1; n <= 2; ++n)
                tiles.push_back({std::string(dir) + "_ARROW_" + side + std::to_string(n),
                                 std::string(side) + "_ARROW"});
    tiles.push_back({"LOCK_AB0", "LOCK_AB"});
    tiles.push_back({"LOCK_AB1", "LOCK_AB"});
    tiles.push_back({"FLIP_00", "FLIP_0"});
    tiles.push_back({"FLIP_01", "FLIP_0"});
    for (const Tile& t : tiles) {
        const QRect r = rectOf(ini, t.key, "BUTTONINFO2");
        ASSERT_TRUE(r.isValid()) << t.key;
        EXPECT_TRUE(sheet.rect().contains(r)) << t.key;
        // The tile must fill its control exactly, so the sizes are compared but not the positions,
        // which refer to different pictures.
        EXPECT_EQ(r.size(), rectOf(ini, t.control).size()) << t.key;
        EXPECT_FALSE(r.x() == 1 && r.y() == 1) << t.key;
    }
    // The two states of each indicator and the up/down arrows are different pictures.
    auto differ = [&](const char* a, const char* b) {
        // meanDiff applies one rectangle to both pictures, so the two tiles are first copied out
        // to start at 0,0. They must be equally large, which holds when both fit the same control.
        const QRect ra = rectOf(ini, a, "BUTTONINFO2"), rb = rectOf(ini, b, "BUTTONINFO2");
        return meanDiff(sheet.copy(ra), sheet.copy(rb), QRect(QPoint(0, 0), ra.size()));
    };
    EXPECT_GT(differ("UP_ARROW_LEFT1", "DOWN_ARROW_LEFT1"), 2.0);
    EXPECT_GT(differ("UP_ARROW_LEFT1", "UP_ARROW_LEFT2"), 2.0);
    EXPECT_GT(differ("LOCK_AB0", "LOCK_AB1"), 2.0);
    EXPECT_GT(differ("FLIP_00", "FLIP_01"), 2.0);
}

TEST_F(MainSkin, PanelBitmapsHaveTheSizeOfTheControlsThatShowThem) {
    // Every bitmap of a row is checked against every control of that row, so only controls that
    // share all the bitmaps belong together.
    struct Row {
        std::vector<std::string> bitmaps;
        std::vector<std::string> controls;
    };
    std::vector<Row> rows = {
        {{"dengup.bmp", "dengdown.bmp"}, {"CONTROL_DengStaPic"}},
        {{"kuosan.bmp", "kuosandown.bmp", "julong.bmp", "julongdown.bmp", "leftup.bmp",
          "leftdown.bmp", "rightup.bmp", "rightdown.bmp", "upup.bmp", "updown.bmp", "downup.bmp",
          "downdown.bmp"},
         {"CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic"}},
        {{"sjsup.bmp", "sjsdown.bmp"}, {"CONTROL_HXsjsStaPic", "CONTROL_FYSJSStaPic"}},
        {{"hong.bmp", "hongok.bmp", "huang.bmp", "huangok.bmp", "lv.bmp", "lvok.bmp", "lan.bmp",
          "lanok.bmp"},
         {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC", "CONTROL_LANPIC"}},
        {{"user1up.bmp", "user1down.bmp", "user2up.bmp", "user2down.bmp"},
         {"CONTROL_USERgjStaPic1", "CONTROL_USERgjStaPic2"}},
    };
    // Both sliders draw from the same 26 numbered bitmaps, so the two controls must be equally
    // large.
    Row sliders{{}, {"CONTROL_LightSlider", "CONTROL_SpeedSlider"}};
    for (int i = 0; i <= 25; ++i)
        sliders.bitmaps.push_back(std::to_string(i) + ".bmp");
    rows.push_back(sliders);
    Row busy{{}, {"CONTROL_JDTStatic"}};
    for (int i = 1; i <= 10; ++i)
        busy.bitmaps.push_back("jdt" + std::to_string(i) + ".bmp");
    rows.push_back(busy);
    // Each colour field gets a row of its own, as Color1.bmp belongs only to CONTROL_Color1 and
    // the fields need not be the same size.
    for (int i = 1; i <= 8; ++i)
        rows.push_back(
            {{"Color" + std::to_string(i) + ".bmp"}, {"CONTROL_Color" + std::to_string(i)}});
    // An unreadable bitmap reports a size of -1 by -1 and a missing control 0 by 0, so two
    // failures cannot pass as a match.
    for (const Row& row : rows)
        for (const std::string& bmp : row.bitmaps)
            for (const std::string& ctl : row.controls)
                EXPECT_EQ(QImageReader(path(bmp)).size(), rectOf(ini, ctl).size())
                    << bmp << " on " << ctl;
}

TEST_F(MainSkin, PanelBitmapStatesDiffer) {
    auto diff = [&](const std::string& a, const std::string& b) {
        const QImage ia = load(path(a)), ib = load(path(b));
        // A missing picture or unequal sizes give -1, which is below every limit used here and so
        // fails the test. It also keeps meanDiff from reading outside the smaller picture.
        if (ia.isNull() || ia.size() != ib.size()) return -1.0;
        return meanDiff(ia, ib, ia.rect());
    };
    for (const auto& [a, b] :
         std::vector<std::pair<std::string, std::string>>{{"dengup.bmp", "dengdown.bmp"},
                                                          {"kuosan.bmp", "kuosandown.bmp"},
                                                          {"julong.bmp", "julongdown.bmp"},
                                                          {"leftup.bmp", "leftdown.bmp"},
                                                          {"rightup.bmp", "rightdown.bmp"},
                                                          {"upup.bmp", "updown.bmp"},
                                                          {"downup.bmp", "downdown.bmp"},
                                                          {"sjsup.bmp", "sjsdown.bmp"},
                                                          {"hong.bmp", "hongok.bmp"},
                                                          {"huang.bmp", "huangok.bmp"},
                                                          {"lv.bmp", "lvok.bmp"},
                                                          {"lan.bmp", "lanok.bmp"},
                                                          {"user1up.bmp", "user1down.bmp"},
                                                          {"user2up.bmp", "user2down.bmp"},
                                                          {"jdt1.bmp", "jdt6.bmp"}})
        EXPECT_GT(diff(a, b), 2.0) << a << " / " << b;
    // Each slider position has its own picture: brightness 0..5 and speed 10..15.
    for (int base : {0, 10})
        for (int i = 0; i < 5; ++i)
            EXPECT_GT(
                diff(std::to_string(base + i) + ".bmp", std::to_string(base + i + 1) + ".bmp"), 0.5)
                << base + i;
}

// ---------------------------------------------------------------------------------------
// Assignment dialog: one picture set per page, the same everywhere but the page area.

TEST_F(SkinFolder, CompositePagesDifferOnlyInTheirPageArea) {
    const Ini ini = readIni(path("Composite.ini"));
    const QRect page = rectOf(ini, "CONTROL_MASK");
    // Also covers an unreadable Composite.ini, since the rectangle is then null and not valid.
    ASSERT_TRUE(page.isValid());
    std::vector<QImage> pages;
    for (const char* f :
         {"key_normal.jpg", "macro_normal.jpg", "media_normal.jpg", "function_normal.jpg"}) {
        pages.push_back(load(path(f)));
        ASSERT_FALSE(pages.back().isNull()) << f;
    }
    // Three rows on either side of the page area are left out. With a page on rows 50 to 149 of a
    // picture 200 high, this strip covers rows 0 to 46 and the lower one rows 153 to 199.
    const QRect above(0, 0, pages[0].width(), page.top() - 3);
    const QRect below(0, page.bottom() + 4, pages[0].width(),
                      pages[0].height() - page.bottom() - 4);
    for (size_t i = 0; i < pages.size(); ++i)
        for (size_t j = i + 1; j < pages.size(); ++j) {
            // The limits work in opposite directions: the page area must differ between any two
            // pages, while the strips above and below must stay nearly equal.
            EXPECT_GT(meanDiff(pages[i], pages[j], page), 0.3) << i << " vs " << j;
            EXPECT_LT(meanDiff(pages[i], pages[j], above), 0.5) << i << " vs " << j;
            EXPECT_LT(meanDiff(pages[i], pages[j], below), 0.5) << i << " vs " << j;
        }
}

// ---------------------------------------------------------------------------------------
// Default user modes.

bool parseNumbers(const QString& value, int count, std::vector<int>& out) {
    // Splitting keeps empty parts, so "1,,3" has the right count but fails on its middle number. A
    // missing value splits into one empty part and fails on the count.
    const QStringList parts = value.split(',');
    if (parts.size() != count) return false;
    out.clear();
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        // Each number must fit a byte. On failure the output keeps what was read so far:
        // "10,20,300" leaves 10 and 20, so callers must not use it after false.
        if (!ok || v < 0 || v > 255) return false;
        out.push_back(v);
    }
    return true;
}

TEST_F(SkinFolder, UserModeTemplateHoldsTenCompleteModes) {
    const Ini ini = readIni(path("UserDengColor_3.userd"));
    ASSERT_TRUE(ini.loaded);
    EXPECT_TRUE(ini.duplicates.empty());
    bool ok = false;
    // The flag is needed because a missing or malformed entry converts to 0, which is itself a
    // valid mode number.
    const int current = ini.value("PRESENTMODE", "mode").toInt(&ok);
    EXPECT_TRUE(ok && current >= 0 && current <= 9);
    const auto slotList = skinreq::userModeSlots();
    // 105 key buttons, six for D1 to D6, Fn and the macro keys. The count guards the list itself,
    // on which the last check of each mode builds.
    ASSERT_EQ(slotList.size(), 113u);
    for (int n = 0; n <= 9; ++n) {
        EXPECT_FALSE(ini.value("MODENAME", QString::number(n)).isEmpty()) << n;
        const QString section = QString("Mode%1").arg(n);
        const QString tool = ini.value(section, "tool");
        EXPECT_TRUE(tool == "0" || tool == "1") << n;
        std::vector<int> base, paint;
        ASSERT_TRUE(parseNumbers(ini.value(section, "jcolor"), 3, base)) << n;
        ASSERT_TRUE(parseNumbers(ini.value(section, "color"), 3, paint)) << n;
        for (int slot : slotList) {
            std::vector<int> entry;
            // An entry is three colour values and a flag. The assertion is fatal because the lines
            // below index entry[3].
            ASSERT_TRUE(parseNumbers(ini.value(section, QString::number(slot)), 4, entry))
                << n << "/" << slot;
            EXPECT_LE(entry[3], 1) << n << "/" << slot;
            // A key that follows the base colour shows the base colour.
            if (entry[3] == 1) {
                // The first three numbers must repeat jcolor, not color: with jcolor "255,0,0" a
                // following key reads "255,0,0,1".
                EXPECT_EQ(std::vector<int>(entry.begin(), entry.begin() + 3), base)
                    << n << "/" << slot;
            }
        }
        // The three extra entries are tool, jcolor and color, so a mode has 113 + 3 = 116 keys. As
        // the required ones were looked up above, a higher count means an entry nobody asked for.
        EXPECT_EQ(ini.keys(section).size(), slotList.size() + 3)
            << "unexpected entries in " << section.toStdString();
    }
}

} // namespace
