// tavrix-skingen OUTDIR: writes the program's Skins folder - the four layout files, every
// window picture, the lighting panel's bitmaps and the default user-mode file.
// tavrix-skingen --icons THEMEDIR: writes the desktop's menu icons in the hicolor layout.
#include "SkinArt.h"
#include "SkinModel.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>
#include <functional>

using namespace skingen;

namespace {

QString outDir;
int failures = 0;
constexpr int kProgramMark = 140; // the tray icon id of the program itself

void fail(const QString& what) {
    std::fprintf(stderr, "tavrix-skingen: %s\n", qPrintable(what));
    ++failures;
}

void save(const QImage& img, const QString& name) {
    const QString path = outDir + "/" + name;
    const QByteArray format =
        name.endsWith(".jpg") ? "JPG" : (name.endsWith(".png") ? "PNG" : "BMP");
    // High quality: the state pictures are cut into small pieces, JPEG blur would show.
    if (!img.save(path, format.constData(), format == "JPG" ? 95 : -1))
        fail("cannot write " + path);
}

void writeText(const QString& name, const QString& text) {
    QSaveFile f(outDir + "/" + name);
    if (!f.open(QIODevice::WriteOnly)) {
        fail("cannot write " + f.fileName());
        return;
    }
    f.write(text.toUtf8());
    if (!f.commit()) fail("cannot write " + f.fileName());
}

QString rectValue(const QRect& r) {
    return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString layoutFile(const WindowSkin& w, const QString& link, const std::vector<SpriteTile>& tiles) {
    QString out;
    QTextStream s(&out);
    s << "; Layout of " << w.layoutFile << ", written by tavrix-skingen. Do not edit: the\n"
      << "; generator draws the pictures from the same table. Values are x,y,w,h in window "
         "pixels.\n";
    s << "[SCREEN]\nMain=" << w.mainPicture << "\nMask=" << w.maskPicture << "\n";
    if (!link.isEmpty()) s << "Link=" << link << "\n";
    s << "\n[BUTTONINFO]\n";
    for (const Control& c : w.controls)
        if (c.section == "BUTTONINFO") s << c.key << "=" << rectValue(c.rect) << "\n";
    if (!tiles.empty()) {
        s << "\n; Source positions inside Arrow.jpg of the pictures of the split buttons and of "
             "the\n"
          << "; two-state indicators (key followed by the state number); each tile has the size "
             "of\n"
          << "; its control.\n[BUTTONINFO2]\n";
        for (const SpriteTile& t : tiles)
            s << t.key << "=" << rectValue(t.rect) << "\n";
    }
    return out;
}

// ---- default user-mode file ------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

Rgb hsv(double h, double s, double v) {
    const QColor c = QColor::fromHsvF(std::fmod(h + 1.0, 1.0), s, v);
    return {c.red(), c.green(), c.blue()};
}

QString rgb(Rgb c) {
    return QString("%1,%2,%3").arg(c.r).arg(c.g).arg(c.b);
}

struct UserMode {
    const char* name;
    Rgb base;
    Rgb paint;
    // Colour and base flag of a slot (row 0..5, column 0..20).
    std::function<std::pair<Rgb, int>(int row, int col)> key;
};

QString userModeTemplate() {
    std::vector<int> slotList;
    for (const KeyDef& k : keyTable())
        slotList.push_back(k.slotRow * 21 + k.slotCol);
    for (int slot : kExtraKeySlots)
        slotList.push_back(slot);
    slotList.push_back(kFnSlot);
    slotList.push_back(kMacroKeySlot);

    auto isWasd = [](int row, int col) {
        return (row == 2 && col == 2) || (row == 3 && (col >= 1 && col <= 3)) ||
               (row == 4 && col == 15) || (row == 5 && col >= 14 && col <= 16);
    };
    const std::vector<UserMode> modes = {
        {"Aurora",
         {0, 0, 0},
         {39, 211, 255},
         [](int, int col) {
             return std::pair{hsv(0.72 - col / 20.0 * 0.32, 0.85, 1.0), 0};
         }},
        {"Arctic",
         {0, 170, 255},
         {255, 255, 255},
         [&](int row, int col) {
             return isWasd(row, col) ? std::pair{Rgb{255, 255, 255}, 0}
                                     : std::pair{Rgb{0, 170, 255}, 1};
         }},
        {"Ember",
         {255, 40, 0},
         {255, 200, 0},
         [](int row, int) {
             return std::pair{hsv(0.0 + row * 0.025, 1.0, 1.0), 0};
         }},
        {"Rainbow",
         {0, 0, 0},
         {255, 255, 255},
         [](int, int col) {
             return std::pair{hsv(col / 21.0, 1.0, 1.0), 0};
         }},
        {"Ocean",
         {0, 60, 255},
         {0, 255, 200},
         [](int row, int) {
             return std::pair{hsv(0.62 - row * 0.03, 0.9, 1.0), 0};
         }},
        {"Sakura",
         {255, 120, 200},
         {255, 255, 255},
         [](int row, int col) {
             return (row + col) % 4 == 0 ? std::pair{Rgb{255, 255, 255}, 0}
                                         : std::pair{Rgb{255, 120, 200}, 1};
         }},
        {"Forest",
         {20, 200, 60},
         {200, 255, 0},
         [](int row, int col) {
             return std::pair{hsv(0.28 + (row + col) % 5 * 0.02, 0.9, 0.95), 0};
         }},
        {"Pure White",
         {255, 255, 255},
         {39, 211, 255},
         [](int, int) {
             return std::pair{Rgb{255, 255, 255}, 1};
         }},
        {"Sunset",
         {0, 0, 0},
         {255, 120, 0},
         [](int row, int col) {
             return std::pair{hsv(0.78 + (col + row) / 26.0 * 0.3, 0.9, 1.0), 0};
         }},
        {"Red Alert",
         {255, 0, 0},
         {255, 255, 255},
         [&](int row, int col) {
             return isWasd(row, col) ? std::pair{Rgb{255, 255, 255}, 0}
                                     : std::pair{Rgb{255, 0, 0}, 1};
         }},
    };

    QString out;
    QTextStream s(&out);
    s << "; Default user lighting modes, copied for each on-board profile on first start.\n"
      << "; Key entries: colour slot = R,G,B,flag (flag 1: the key follows the base colour).\n";
    s << "[PRESENTMODE]\nmode=0\n\n[MODENAME]\n";
    for (size_t n = 0; n < modes.size(); ++n)
        s << n << "=" << modes[n].name << "\n";
    for (size_t n = 0; n < modes.size(); ++n) {
        const UserMode& m = modes[n];
        s << "\n[Mode" << n << "]\ntool=0\njcolor=" << rgb(m.base) << "\ncolor=" << rgb(m.paint)
          << "\n";
        for (int slot : slotList) {
            const auto [colour, flag] = m.key(slot / 21, slot % 21);
            // Keys that follow the base colour carry exactly the base colour.
            const Rgb c = flag ? m.base : colour;
            s << slot << "=" << rgb(c) << "," << flag << "\n";
        }
    }
    return out;
}

} // namespace

// The program's mark as the desktop's menu icon: THEMEDIR/NxN/apps/tavrix.png at the sizes of
// the hicolor theme that menus and software centres ask for.
static int writeDesktopIcons(const QString& themeDir) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QString("%1/%2x%2/apps").arg(themeDir).arg(size);
        if (!QDir().mkpath(folder)) {
            fail("cannot create " + folder);
            continue;
        }
        const QString path = folder + "/tavrix.png";
        if (!renderTrayIcon(kProgramMark, size).save(path, "PNG")) fail("cannot write " + path);
    }
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    // Drawing needs a GUI application (fonts), never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--icons")
        return writeDesktopIcons(QString::fromLocal8Bit(argv[2]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrix-skingen OUTDIR | --icons THEMEDIR\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        fail("cannot create " + outDir);
        return 1;
    }
    if (!QFontDatabase::families().contains("DejaVu Sans"))
        std::fprintf(stderr,
                     "tavrix-skingen: warning: font \"DejaVu Sans\" not found, labels fall back\n");

    // Main window.
    const WindowSkin main = mainWindow();
    const auto tiles = spriteTiles(main);
    writeText(main.layoutFile, layoutFile(main, defaultLink(), tiles));
    save(renderMainWindow(main, State::Normal), "main_normal.jpg");
    save(renderMainWindow(main, State::Hover), "main_over.jpg");
    save(renderMainWindow(main, State::Down), "main_down.jpg");
    save(renderMainWindow(main, State::Disabled), "main_disable.jpg");
    save(renderMainWindow(main, State::Unmarked), "main_color0.jpg");
    save(renderMainWindow(main, State::Chosen), "main_color1.jpg");
    save(renderSpriteSheet(main), "Arrow.jpg");
    save(renderMask(main), main.maskPicture);

    // Assignment and macro dialog: one picture set per page.
    const WindowSkin composite = compositeDialog();
    writeText(composite.layoutFile, layoutFile(composite, {}, {}));
    struct PageSet {
        const char* prefix;
        Page page;
        bool disabled;
    };
    for (const PageSet& set :
         {PageSet{"key", Page::Key, false}, PageSet{"macro", Page::Macro, true},
          PageSet{"macro2", Page::Macro, true}, PageSet{"media", Page::Media, false},
          PageSet{"function", Page::Function, false}}) {
        const QString prefix = set.prefix;
        save(renderComposite(composite, State::Normal, set.page), prefix + "_normal.jpg");
        save(renderComposite(composite, State::Hover, set.page), prefix + "_over.jpg");
        save(renderComposite(composite, State::Down, set.page), prefix + "_down.jpg");
        if (set.disabled)
            save(renderComposite(composite, State::Disabled, set.page), prefix + "_disable.jpg");
    }
    save(renderMask(composite), composite.maskPicture);

    // Profile manager.
    const WindowSkin profile = profileDialog();
    writeText(profile.layoutFile, layoutFile(profile, {}, {}));
    save(renderProfileDialog(profile, State::Normal), "Profile_normal.jpg");
    save(renderProfileDialog(profile, State::Hover), "Profile_over.jpg");
    save(renderProfileDialog(profile, State::Down), "Profile_down.jpg");
    save(renderMask(profile), profile.maskPicture);

    // Firmware update dialog.
    const WindowSkin update = updateDialog();
    writeText(update.layoutFile, layoutFile(update, {}, {}));
    save(renderUpdateDialog(update, State::Normal), "update_normal.jpg");
    save(renderUpdateDialog(update, State::Hover), "update_over.jpg");
    save(renderMask(update), update.maskPicture);

    // Notification-area icons, one per icon id.
    for (int id : {128, 140, 141, 142})
        save(renderTrayIcon(id), QString("tray_%1.png").arg(id));

    // Lighting panel bitmaps. Positions above 5 (6..9, 16..25) show a full slider.
    for (int i = 0; i <= 9; ++i)
        save(renderSlider(SliderKind::Brightness, std::min(i, 5)), QString("%1.bmp").arg(i));
    for (int i = 10; i <= 25; ++i)
        save(renderSlider(SliderKind::Speed, std::min(i - 10, 5)), QString("%1.bmp").arg(i));
    for (int i = 1; i <= 10; ++i)
        save(renderBusy(i - 1), QString("jdt%1.bmp").arg(i));
    const QColor presets[] = {{235, 99, 30}, {255, 0, 0},   {0, 126, 255}, {90, 255, 0},
                              {234, 255, 0}, {255, 192, 0}, {255, 0, 180}, {174, 0, 255}};
    for (int i = 0; i < 8; ++i)
        save(renderPreset(presets[i]), QString("Color%1.bmp").arg(i + 1));
    save(renderSwitch(false), "dengup.bmp");
    save(renderSwitch(true), "dengdown.bmp");
    save(renderDirection(Direction::Spread, false), "kuosan.bmp");
    save(renderDirection(Direction::Spread, true), "kuosandown.bmp");
    save(renderDirection(Direction::Gather, false), "julong.bmp");
    save(renderDirection(Direction::Gather, true), "julongdown.bmp");
    save(renderDirection(Direction::Left, false), "leftup.bmp");
    save(renderDirection(Direction::Left, true), "leftdown.bmp");
    save(renderDirection(Direction::Right, false), "rightup.bmp");
    save(renderDirection(Direction::Right, true), "rightdown.bmp");
    save(renderDirection(Direction::Up, false), "upup.bmp");
    save(renderDirection(Direction::Up, true), "updown.bmp");
    save(renderDirection(Direction::Down, false), "downup.bmp");
    save(renderDirection(Direction::Down, true), "downdown.bmp");
    save(renderMulticolour(false), "sjsup.bmp");
    save(renderMulticolour(true), "sjsdown.bmp");
    const struct {
        const char* name;
        QColor colour;
    } fixed[] = {{"hong", {255, 32, 48}},
                 {"huang", {255, 214, 0}},
                 {"lv", {32, 230, 96}},
                 {"lan", {24, 110, 255}}};
    for (const auto& f : fixed) {
        save(renderFixedColour(f.colour, false), QString("%1.bmp").arg(f.name));
        save(renderFixedColour(f.colour, true), QString("%1ok.bmp").arg(f.name));
    }
    save(renderTool(0, false), "user1up.bmp");
    save(renderTool(0, true), "user1down.bmp");
    save(renderTool(1, false), "user2up.bmp");
    save(renderTool(1, true), "user2down.bmp");

    writeText("UserDengColor_3.userd", userModeTemplate());
    return failures == 0 ? 0 : 1;
}
