// tavrix-gallery OUTDIR
//
// Draws, offscreen, what a person will see of the skinned windows: the main window picture, the
// main window with its controls laid out by the skin (lighting panel on, assignment mode), each
// kind of skinned control in each of its states, and the dialog windows. The skin and the
// language files are taken from beside this program, exactly as the application finds them, so
// the pictures show this build's skin.
#include "ui/IniFile.h"
#include "ui/SkinLayout.h"
#include "ui/widgets/CBaseDialog.h"
#include "ui/widgets/CComboBox4ListCtrl.h"
#include "ui/widgets/CPngButton.h"
#include "ui/widgets/CSkinColorBtn.h"
#include "ui/widgets/CZipSliderCtl.h"
#include "ui/widgets/ColorStatic.h"
#include "ui/widgets/ColourPalettePopup.h"
#include "ui/widgets/SkinControls.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPainter>
#include <QStyleFactory>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

using namespace tavrix;

namespace {

// Presentation of the sheets themselves (not of the skin): a dark card with light captions.
const QColor kSheetBackground(0x12, 0x14, 0x18);
const QColor kSheetCaption(0xB8, 0xC0, 0xCC);
const QColor kSheetTitle(0xFF, 0xFF, 0xFF);
// In pixels: the margin around a sheet and the gap between its cells.
constexpr int kSheetPadding = 18;

// Passed to every drawing step: where the skin is, where pictures go, and how many things went
// wrong. A missing picture or a failed write is reported and counted, and drawing goes on, so one
// run shows all the problems; main() turns the count into the exit code.
struct Context {
    QDir skins;
    QDir out;
    // Null when there is no language file beside the program.
    std::unique_ptr<CIniFile> language;
    int failures = 0;

    // The key itself stands in for a text that is missing, or for all texts when there is no
    // language file, so a gap shows in the picture as the bare key.
    QString text(const char* section, const char* key) const {
        if (!language) return QString::fromLatin1(key);
        return QString::fromStdString(language->readString(section, key, key));
    }
    // A picture that cannot be loaded gives a null pixmap, so callers may go on using the result.
    // Nothing is cached: a file asked for twice is loaded twice and, if missing, counted twice.
    QPixmap picture(const QString& name) {
        QImage image = loadSkinImage(skins.filePath(name));
        if (image.isNull()) {
            std::fprintf(stderr, "tavrix-gallery: cannot load %s\n",
                         qPrintable(skins.filePath(name)));
            ++failures;
        }
        return QPixmap::fromImage(image);
    }
    // Paths of written pictures go to stdout and problems to stderr, so the output can be used as
    // a list of files.
    void save(const QImage& image, const QString& name) {
        const QString path = out.filePath(name);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "tavrix-gallery: cannot write %s\n", qPrintable(path));
            ++failures;
            return;
        }
        std::printf("%s\n", qPrintable(path));
    }
};

// The window as the desktop shows it: pixels outside the outline are transparent.
QImage shapedGrab(CBaseDialog& dialog) {
    QImage image(dialog.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the pixels outside the shape are not painted below.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Set before the drawing, since a clip region affects only what is painted after it.
    p.setClipRegion(dialog.windowShape());
    p.drawPixmap(0, 0, dialog.grab());
    return image;
}

// Makes a widget believe the pointer has entered it, as there is no real pointer offscreen.
// sendEvent() delivers at once, so a grab right afterwards already sees the change.
void hover(QWidget& w) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&w, &enter);
}

// Shared by the main window and the sheet of button states, so that a captioned button looks the
// same in both.
void applyCaptionStyle(CPngButton& b, const QString& text) {
    // The look the main window gives its eight captioned buttons.
    b.setText(text);
    b.setTextStyle(true, 10, QStringLiteral("Arial Unicode MS"), QColor(255, 255, 255),
                   QColor(255, 130, 0), QColor(255, 155, 4), QColor(127, 127, 127),
                   QColor(0, 100, 255));
}

// The colour wheel the lighting preview walks: six ramps between the primaries.
QColor wheelColour(int index) {
    // The index wraps after 192 steps, each 360 / 192 = 1.875 degrees of hue. Multiplying before
    // dividing keeps the fraction until the end: index 90 gives 32400 / 192 = 168. The index must
    // not be negative, because % would keep the sign and the hue would be invalid.
    return QColor::fromHsv((index % 192) * 360 / 192, 255, 255);
}

// ---- the main window ------------------------------------------------------------------------

struct MainWindow {
    // Owns the buttons too, as their Qt parent.
    std::unique_ptr<CBaseDialog> dialog;
    // Borrowed pointers by skin key, valid as long as the dialog lives. Use find() for a key that
    // may be absent: the [] operator would add a null pointer for it.
    std::map<std::string, CPngButton*> buttons;
};

// Buttons created whatever the skin lists. KEY_FN is among them, which is why the search for KEY_
// entries in buildMainWindow() leaves it out.
const char* const kMainImageButtons[] = {
    "QUENDA_LINK",   "FUNC_PROFILES", "FUNC_MACRO",       "CONTROL_OK",   "CONTROL_CANCEL",
    "CONTROL_HELP",  "CONTROL_CLOSE", "CONTROL_MINIMIZE", "CONTROL_MENU", "CONTROL2_APPLY",
    "LOCK_CAPS",     "LOCK_NUM",      "LOCK_SCROLL",      "QUENDA_VER",   "FUNC_PROFILE1",
    "FUNC_PROFILE2", "FUNC_PROFILE3", "FUNC_DEFAULT",     "FUNC_REPORT1", "FUNC_REPORT2",
    "FUNC_REPORT3",  "FUNC_REPORT4",  "KEY_FN",
};

// Fills w with the dialog and its buttons in their resting state. Returns false, after a message
// but without counting a failure, when the skin cannot be loaded; counting it is left to the
// caller.
bool buildMainWindow(Context& ctx, MainWindow& w) {
    const QString layoutPath = ctx.skins.filePath("Main.ini");
    w.dialog = std::make_unique<CBaseDialog>(layoutPath);
    if (!w.dialog->initSkin()) {
        std::fprintf(stderr, "tavrix-gallery: cannot load the main window skin from %s\n",
                     qPrintable(layoutPath));
        return false;
    }
    // The layout file is read again here, since the dialog is not asked for the one it loaded.
    const CIniFile layout(layoutPath.toStdString());
    // One full picture per state; each button is cut out of all of them at the place its layout
    // entry gives.
    const ButtonPictures pictures{ctx.picture("main_normal.jpg"), ctx.picture("main_over.jpg"),
                                  ctx.picture("main_down.jpg"), ctx.picture("main_disable.jpg"),
                                  ctx.picture("main_color1.jpg")};
    const QPixmap arrow = ctx.picture("Arrow.jpg");

    // The keys come from three sources: the fixed list, the nine G keys, and whatever KEY_ entries
    // the skin's button section has.
    std::vector<std::string> keys(std::begin(kMainImageButtons), std::end(kMainImageButtons));
    for (int g = 1; g <= 9; ++g)
        keys.push_back(gKeySkinKey(g));
    // rfind(..., 0) == 0 tests for a prefix. Taking KEY_FN again would create a second button on
    // top of the first and leave only the later one in the map.
    if (auto doc = layout.document())
        for (const std::string& key : doc->keys(kSkinButtonSection))
            if (key.rfind("KEY_", 0) == 0 && key != "KEY_FN") keys.push_back(key);
    for (const std::string& key : keys) {
        // The dialog, as parent, deletes the button; the map only refers to it.
        auto* b = new CPngButton(w.dialog.get());
        placeImageButton(*b, layoutImageButton(layout, kSkinButtonSection, key), pictures);
        w.buttons[key] = b;
    }
    // Indicators and arrows take their single picture from the sprite sheet.
    const std::pair<const char*, std::string> split[] = {
        {"LOCK_AB", "LOCK_AB0"},
        {"FLIP_0", "FLIP_00"},
        {"LEFT_ARROW", arrowPictureKey(false, true, 1)},
        {"RIGHT_ARROW", arrowPictureKey(true, true, 1)},
    };
    // The first section gives the button's place in the window, the second the tile's place in the
    // sprite sheet.
    for (const auto& [key, tile] : split) {
        auto* b = new CPngButton(w.dialog.get());
        placeSplitButton(
            *b, layoutSplitButton(layout, kSkinButtonSection, key, kSkinButtonSection2, tile),
            arrow);
        w.buttons[key] = b;
    }
    // Text keys are written exactly as they are looked up, PROFILE_CANCLE included: a key that is
    // not found would appear on the button as its own name.
    const std::pair<const char*, const char*> captions[] = {
        {"FUNC_PROFILE1", "PROFILE_1"},       {"FUNC_PROFILE2", "PROFILE_2"},
        {"FUNC_PROFILE3", "PROFILE_3"},       {"FUNC_MACRO", "PROFILE_MACRO"},
        {"FUNC_DEFAULT", "PROFILE_DEFAULT"},  {"CONTROL_OK", "PROFILE_OK"},
        {"CONTROL_CANCEL", "PROFILE_CANCLE"}, {"CONTROL2_APPLY", "PROFILE_APPLY"},
    };
    for (const auto& [key, textKey] : captions) {
        // Dereferenced without a check because all eight keys are in kMainImageButtons. A caption
        // added for a key outside that list needs its button created first.
        CPngButton& b = *w.buttons[key];
        applyCaptionStyle(b, ctx.text("TEXT", textKey));
        // The skin draws an icon at the left of these buttons; the caption centres beside it.
        if (std::string_view(key).rfind("FUNC_", 0) == 0)
            b.setTextMargins(b.height() * 3 / 4, 0, 0, 0);
    }
    // The starting look: first profile and first report button chosen, and nothing to apply yet.
    w.buttons["FUNC_PROFILE1"]->setChosen(true);
    w.buttons["FUNC_REPORT1"]->setChosen(true);
    w.buttons["CONTROL2_APPLY"]->setEnabled(false);
    return true;
}

// The lighting panel switched on in mode 1 (wave): the controls that mode shows.
void addLightingPanel(Context& ctx, MainWindow& w) {
    // All controls made here become children of this dialog, which deletes them. They are added
    // before anything is shown, so grab() draws them without a call to show().
    CBaseDialog& d = *w.dialog;
    const CIniFile layout(ctx.skins.filePath("Main.ini").toStdString());
    // Looks up a control's rectangle in the same section as the buttons.
    auto rect = [&](const char* key) { return layoutRect(layout, kSkinButtonSection, key); };
    // Creates a label at the place of one key with the text of another, and returns it so that the
    // caller can still move it.
    auto label = [&](const char* key, const char* textKey) {
        auto* l = new ColorStatic(ctx.text("LIGHT", textKey), &d);
        placeRect(*l, rect(key));
        l->setFontHeight(13);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    // The same picture serves for all five states, so the control looks alike whatever state it is
    // in.
    auto picture = [&](const char* key, const QString& file) {
        auto* b = new CPngButton(&d);
        const QPixmap pixmap = ctx.picture(file);
        b->setImages(pixmap, pixmap, pixmap, pixmap, pixmap);
        placeRect(*b, rect(key));
        return b;
    };
    label("CONTROL_DengStatic", "Deng");
    picture("CONTROL_DengStaPic", "dengdown.bmp");
    auto* modes = new CComboBox4ListCtrl(&d);
    // There is no mode 19, the same gap as in the list the keyboard reports. The number itself is
    // the text key.
    for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20})
        modes->addItem(ctx.text("MODE", QByteArray::number(m).constData()));
    placeRect(*modes, rect("CONTROL_XGcombox"));
    label("CONTROL_LightStatic", "Light");
    auto* brightness = new CZipSliderCtl(1178, &d);
    placeRect(*brightness, rect("CONTROL_LightSlider"));
    // Picture and position are set separately and have to agree: brightness uses the position as
    // the file number, so position 4 goes with 4.bmp.
    brightness->setPicture(ctx.picture("4.bmp"));
    brightness->setPosition(4);
    label("CONTROL_SpeedStatic", "Speed");
    auto* speed = new CZipSliderCtl(1179, &d);
    placeRect(*speed, rect("CONTROL_SpeedSlider"));
    // Speed pictures are numbered from 10, so position 2 goes with 12.bmp.
    speed->setPicture(ctx.picture("12.bmp"));
    speed->setPosition(2);
    // Mode 1 places the direction row with the keys of its group.
    auto* fx = label("CONTROL_BLFXStatic", "FX");
    // label() has already placed it by its plain key; this replaces the position with the one
    // under the key ending in 2. The two arrows below are handled the same way.
    placePosition(*fx, layoutPosition(layout, kSkinButtonSection, "CONTROL_BLFXStatic2"));
    auto* left = picture("CONTROL_BLFXLStaPic", "leftdown.bmp");
    placePosition(*left, layoutPosition(layout, kSkinButtonSection, "CONTROL_BLFXLStaPic2"));
    auto* right = picture("CONTROL_BLFXRStaPic", "rightup.bmp");
    placePosition(*right, layoutPosition(layout, kSkinButtonSection, "CONTROL_BLFXRStaPic2"));
    label("CONTROL_HXysStatic", "Color");
    auto* colour = new CSkinColorBtn(&d);
    placeRect(*colour, rect("CONTROL_HXysButton"));
    colour->setColour(QColor(0, 126, 255));
    label("CONTROL_HXsjsStatic", "DC");
    picture("CONTROL_HXsjsStaPic", "sjsdown.bmp");
    label("CONTROL_UsbStatic", "Usb");
}

// The lighting preview's wave: a rainbow outline sweeping across the keys.
void outlineKeysAsWave(MainWindow& w) {
    // Colours keys by where they stand, not by name. Columns are 44 pixels wide and 9 steps apart
    // on the wheel: a key at x = 440 is in column 10, so its index is 90 and its hue 168. Keys
    // above one another in a column get the same colour.
    for (auto& [key, b] : w.buttons) {
        // Only enabled keys count; the function buttons and indicators in the map keep their look.
        if (key.rfind("KEY_", 0) != 0 || !b->isEnabled()) continue;
        const int column = b->x() / 44;
        b->setOutline(wheelColour(column * 9), 50, true);
    }
}

// Draws three pictures from two windows. Each window is built anew in its own block, so the
// lighting panel and the outlines of the first do not show up in the assignment picture.
void renderMainWindows(Context& ctx) {
    {
        MainWindow w;
        // Without the skin neither window can be drawn, so this counts one failure and gives up on
        // both.
        if (!buildMainWindow(ctx, w)) {
            ++ctx.failures;
            return;
        }
        // The bare picture first: what the skin alone draws, in the window's outline.
        CBaseDialog bare(ctx.skins.filePath("Main.ini"));
        // A second dialog without any buttons, because w already has its own.
        if (bare.initSkin()) ctx.save(shapedGrab(bare), "main_window.png");
        addLightingPanel(ctx, w);
        outlineKeysAsWave(w);
        ctx.save(shapedGrab(*w.dialog), "main_window_lighting.png");
    }
    {
        // Assignment mode: some keys assigned (chosen), one under the pointer, one pressed.
        MainWindow w;
        if (!buildMainWindow(ctx, w)) return;
        // These keys depend on what the skin contains, so they are looked up with find(), and one
        // that is absent is passed over.
        for (const char* key :
             {"KEY_01E", "KEY_01F", "KEY_020", "KEY_011", "KEY_03B", "FUNC_G1", "FUNC_G2"})
            if (auto it = w.buttons.find(key); it != w.buttons.end()) it->second->setChosen(true);
        if (auto it = w.buttons.find("KEY_039"); it != w.buttons.end()) hover(*it->second);
        if (auto it = w.buttons.find("KEY_012"); it != w.buttons.end()) it->second->setDown(true);
        // buildMainWindow() left this button disabled, so it is enabled before being shown under
        // the pointer.
        w.buttons["CONTROL2_APPLY"]->setEnabled(true);
        hover(*w.buttons["CONTROL2_APPLY"]);
        ctx.save(shapedGrab(*w.dialog), "main_window_keys.png");
    }
}

// ---- sheets of single controls ---------------------------------------------------------------

// Lays out captioned cells in a grid on a dark card.
class Sheet {
public:
    // The number of column titles fixes the number of columns; cells beyond it in a row are
    // neither measured nor drawn.
    Sheet(QString title, QStringList columns)
        : m_title(std::move(title)), m_columns(std::move(columns)) {}
    void addRow(const QString& caption, const std::vector<QImage>& cells) {
        m_rows.push_back({caption, cells});
    }
    // Works in two passes: first it measures every column and row, then it creates the image at
    // that size and draws. Both passes must use the same spacing, or cells would run over the
    // edge.
    QImage render() const {
        QFont captionFont(QStringLiteral("DejaVu Sans"));
        captionFont.setPixelSize(12);
        QFont titleFont(captionFont);
        titleFont.setPixelSize(16);
        titleFont.setBold(true);
        const int rowCaptionWidth = 130;
        // A column is at least 60 pixels wide, and at least as wide as its widest cell.
        std::vector<int> colWidth(m_columns.size(), 60);
        std::vector<int> rowHeight;
        for (const auto& row : m_rows) {
            int h = 20;
            for (size_t c = 0; c < row.cells.size() && c < colWidth.size(); ++c) {
                colWidth[c] = std::max(colWidth[c], row.cells[c].width());
                h = std::max(h, row.cells[c].height());
            }
            rowHeight.push_back(h);
        }
        // With three columns of 60 pixels this gives 36 + 130 + 3 * 78 = 400.
        int width = kSheetPadding * 2 + rowCaptionWidth;
        for (int w : colWidth)
            width += w + kSheetPadding;
        // 30 pixels are for the title and 20 for the column heads. One row 30 pixels high makes 86
        // + 48 = 134.
        int height = kSheetPadding * 2 + 30 + 20;
        for (int h : rowHeight)
            height += h + kSheetPadding;

        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(kSheetBackground);
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(titleFont);
        p.setPen(kSheetTitle);
        p.drawText(QRect(kSheetPadding, kSheetPadding, width, 24), Qt::AlignLeft, m_title);
        p.setFont(captionFont);
        p.setPen(kSheetCaption);
        int x = kSheetPadding + rowCaptionWidth;
        const int headerY = kSheetPadding + 30;
        for (size_t c = 0; c < colWidth.size(); ++c) {
            p.drawText(QRect(x, headerY, colWidth[c], 18), Qt::AlignLeft,
                       m_columns[static_cast<qsizetype>(c)]);
            x += colWidth[c] + kSheetPadding;
        }
        // Rows begin at 48 + 20 + 9 = 77. The last row therefore ends 27 pixels above the lower
        // edge: the padding and the half padding added here less than the height allows for.
        int y = headerY + 20 + kSheetPadding / 2;
        for (size_t r = 0; r < m_rows.size(); ++r) {
            p.setPen(kSheetCaption);
            // The 8 pixels taken off keep a long caption away from the first cell.
            p.drawText(QRect(kSheetPadding, y, rowCaptionWidth - 8, rowHeight[r]),
                       Qt::AlignLeft | Qt::AlignVCenter, m_rows[r].caption);
            // Starts and advances just like x in the heads above, which keeps cells under their
            // titles. A row with fewer cells leaves its last columns empty.
            int cx = kSheetPadding + rowCaptionWidth;
            for (size_t c = 0; c < m_rows[r].cells.size() && c < colWidth.size(); ++c) {
                const QImage& cell = m_rows[r].cells[c];
                // Centres the cell in its row: one 20 pixels high in a row of 30 is drawn 5 pixels
                // down. Sideways it starts at the column's left edge.
                p.drawImage(cx, y + (rowHeight[r] - cell.height()) / 2, cell);
                cx += colWidth[c] + kSheetPadding;
            }
            y += rowHeight[r] + kSheetPadding;
        }
        return image;
    }

private:
    struct Row {
        QString caption;
        std::vector<QImage> cells;
    };
    QString m_title;
    QStringList m_columns;
    std::vector<Row> m_rows;
};

// One row per button and one column per state. The state number is the column number, so the
// titles given to the sheet and the cases of the switch must stay in the same order; state 0 has
// no case and shows the button untouched.
void renderButtonStates(Context& ctx) {
    const CIniFile layout(ctx.skins.filePath("Main.ini").toStdString());
    const ButtonPictures pictures{ctx.picture("main_normal.jpg"), ctx.picture("main_over.jpg"),
                                  ctx.picture("main_down.jpg"), ctx.picture("main_disable.jpg"),
                                  ctx.picture("main_color1.jpg")};
    // Handed over together for both key mark columns; the last argument of setKeyDisplayImages()
    // decides which one is used.
    const QPixmap markA = ctx.picture("main_color0.jpg");
    const QPixmap markB = ctx.picture("main_color1.jpg");
    Sheet sheet(QStringLiteral("CPngButton states (cut from the main window pictures)"),
                {"normal", "hover", "pressed", "disabled", "chosen", "key mark A", "key mark B",
                 "outline"});
    // The second entry is the caption's text key, or null for a button without a caption.
    const std::pair<const char*, const char*> rows[] = {
        {"KEY_01E", nullptr},
        {"KEY_001", nullptr},
        {"KEY_01C", nullptr},
        {"FUNC_G1", nullptr},
        {"FUNC_PROFILE1", "PROFILE_1"},
        {"FUNC_REPORT1", nullptr},
        {"CONTROL2_APPLY", "PROFILE_APPLY"},
        {"CONTROL_CLOSE", nullptr},
    };
    for (const auto& [key, caption] : rows) {
        std::vector<QImage> cells;
        for (int state = 0; state < 8; ++state) {
            // New widgets for every cell, so no state carries over to the next one. The button is
            // declared after its parent and so destroyed first, which removes it from the parent;
            // in the other order the parent would try to delete an object on the stack.
            QWidget holder;
            CPngButton b(&holder);
            placeImageButton(b, layoutImageButton(layout, kSkinButtonSection, key), pictures);
            // placeImageButton() put it at its place in the main window, which means nothing
            // inside this small holder.
            b.move(0, 0);
            // Every column but the disabled one should show an enabled button, even if its layout
            // entry placed it otherwise.
            b.setEnabled(true);
            if (caption) {
                applyCaptionStyle(b, ctx.text("TEXT", caption));
                if (std::string_view(key).rfind("FUNC_", 0) == 0)
                    b.setTextMargins(b.height() * 3 / 4, 0, 0, 0);
            }
            switch (state) {
            case 1:
                hover(b);
                break;
            case 2:
                b.setDown(true);
                break;
            case 3:
                b.setEnabled(false);
                break;
            case 4:
                b.setChosen(true);
                break;
            case 5:
                b.setKeyDisplayImages(markA, markB, true, false);
                break;
            case 6:
                b.setKeyDisplayImages(markA, markB, true, true);
                break;
            case 7:
                b.setOutline(QColor(0, 200, 255), 50, true);
                break;
            }
            // Taken inside the loop, while the button still exists; the image is independent of it
            // afterwards.
            cells.push_back(b.grab().toImage());
        }
        sheet.addRow(QString::fromLatin1(key), cells);
    }
    ctx.save(sheet.render(), "buttons.png");
}

// Two rows, brightness (1178) and speed (1179), with positions 0 to 5. The seventh cell repeats
// position 3 with the focus frame.
void renderSliders(Context& ctx) {
    Sheet sheet(QStringLiteral("Bitmap sliders (one picture per position)"),
                {"0", "1", "2", "3", "4", "5", "with focus"});
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<QImage> cells;
        for (int pos = 0; pos <= 6; ++pos) {
            QWidget holder;
            auto* s = new CZipSliderCtl(kind == 0 ? 1178 : 1179, &holder);
            // The file number is the position for brightness and 10 plus the position for speed,
            // so the focus cell uses 3.bmp and 13.bmp.
            const int shown = pos == 6 ? 3 : pos;
            s->setPicture(
                ctx.picture(QStringLiteral("%1.bmp").arg(kind == 0 ? shown : 10 + shown)));
            s->setPosition(shown);
            holder.resize(s->size());
            if (pos == 6) {
                // Qt gives focus only within an active window, so the holder has to be shown and
                // activated before setFocus().
                holder.show();
                QApplication::setActiveWindow(&holder);
                // As after the person moved there with Tab: the focus frame shows.
                holder.setAttribute(Qt::WA_KeyboardFocusChange);
                s->setFocus(Qt::TabFocusReason);
            }
            cells.push_back(s->grab().toImage());
        }
        sheet.addRow(kind == 0 ? ctx.text("LIGHT", "Light") : ctx.text("LIGHT", "Speed"), cells);
    }
    ctx.save(sheet.render(), "sliders.png");
}

// Makes two pictures: a row of colour buttons in four states, and the pop-up palette.
void renderColourButtons(Context& ctx) {
    Sheet sheet(QStringLiteral("Colour pickers"), {"automatic", "chosen", "pressed", "with focus"});
    std::vector<QImage> cells;
    for (int state = 0; state < 4; ++state) {
        QWidget holder;
        auto* b = new CSkinColorBtn(&holder);
        b->resize(76, 30);
        holder.resize(b->size());
        b->setAutomaticColour(QColor(255, 255, 255));
        // The steps add up: pressed and focused buttons also have a chosen colour, and the focused
        // one replaces it below. Only the first cell shows the automatic colour.
        if (state >= 1) b->setColour(QColor(0, 126, 255));
        if (state == 2) b->setDown(true);
        if (state == 3) {
            b->setColour(QColor(235, 99, 30));
            // As with the sliders, the window must be shown and active before it can give away
            // focus, and the attribute marks the focus as coming from the keyboard.
            holder.show();
            QApplication::setActiveWindow(&holder);
            holder.setAttribute(Qt::WA_KeyboardFocusChange);
            b->setFocus(Qt::TabFocusReason);
        }
        cells.push_back(b->grab().toImage());
    }
    sheet.addRow(ctx.text("LIGHT", "Color"), cells);
    ctx.save(sheet.render(), "colour_buttons.png");

    // The pop-up palette with its "other" entry.
    QWidget holder;
    auto* b = new CSkinColorBtn(&holder);
    b->setColumns(10);
    b->enableOtherButton(QStringLiteral("other"));
    b->setColour(QColor(0, 255, 0));
    // The button is only a source here for colours, columns and caption; the popup is created
    // directly instead of by a click.
    ColourPalettePopup popup(b->paletteColours(), b->columns(), b->otherCaption(), nullptr);
    // Marks the button's colour in the palette. indexOf() gives -1 for a colour that is not in it.
    popup.setCurrentIndex(static_cast<int>(b->paletteColours().indexOf(b->colour())));
    // The popup is never shown, so it has to be given its size by hand before the grab.
    popup.resize(popup.sizeHint());
    ctx.save(popup.grab().toImage(), "colour_palette.png");
}

void renderLabelsAndLists(Context& ctx) {
    // Labels over a piece of the main window's panel, where they live.
    const QPixmap panel = ctx.picture("main_normal.jpg");
    QWidget host;
    host.resize(360, 120);
    QPalette pal = host.palette();
    // The piece is cut to exactly the size of the host, 360 by 120, because a pixmap brush repeats
    // when the area is larger.
    pal.setBrush(QPalette::Window, QBrush(panel.copy(20, 470, 360, 120)));
    host.setPalette(pal);
    host.setAutoFillBackground(true);
    const std::pair<const char*, QColor> labels[] = {
        {"Deng", QColor(255, 255, 255)},
        {"Light", QColor(0x9a, 0xa4, 0xb4)},
        {"Usb", QColor(255, 130, 0)},
    };
    // Labels are 26 pixels high with 8 between them, at 12, 46 and 80; the third ends at 106,
    // inside the 120 of the host. A fourth would need a taller host and a taller piece of the
    // panel.
    int y = 12;
    for (const auto& [key, colour] : labels) {
        auto* l = new ColorStatic(ctx.text("LIGHT", key), &host);
        l->setGeometry(16, y, 320, 26);
        l->setFontHeight(16);
        l->setTextColour(colour);
        y += 34;
    }
    ctx.save(host.grab().toImage(), "labels.png");

    QWidget list;
    list.resize(280, 40);
    auto* combo = new CComboBox4ListCtrl(&list);
    combo->setGeometry(10, 6, 260, 28);
    // A few modes are enough here; the full list is in the main window with the lighting panel.
    for (int m : {1, 5, 6, 10, 20})
        combo->addItem(ctx.text("MODE", QByteArray::number(m).constData()));
    ctx.save(list.grab().toImage(), "combo_box.png");
}

// Unlike the main window, these dialogs do not depend on one another: one whose skin fails is
// counted and the rest are still drawn.
void renderDialogs(Context& ctx) {
    const std::pair<const char*, const char*> dialogs[] = {
        {"Composite.ini", "composite_window.png"},
        {"Profile.ini", "profile_window.png"},
        {"UpdateDlg.ini", "update_window.png"},
    };
    for (const auto& [layoutName, out] : dialogs) {
        CBaseDialog dialog(ctx.skins.filePath(layoutName));
        if (!dialog.initSkin()) {
            std::fprintf(stderr, "tavrix-gallery: cannot load the skin of %s\n", layoutName);
            ++ctx.failures;
            continue;
        }
        ctx.save(shapedGrab(dialog), out);
    }
}

// A dark desktop look for the standard parts (drop-down lists, the colour dialog), so they sit
// well in the dark skin.
void useDarkPalette(QApplication& app) {
    // Fusion draws its parts from the palette on every platform, which native styles do not
    // promise. The style is set before the palette because changing it can put the palette back to
    // defaults.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    // setColor() without a group sets the active, inactive and disabled colours alike. Roles not
    // named here keep their defaults.
    p.setColor(QPalette::Window, QColor(0x1b, 0x1e, 0x24));
    p.setColor(QPalette::WindowText, QColor(0xE6, 0xE9, 0xEE));
    p.setColor(QPalette::Base, QColor(0x14, 0x16, 0x1b));
    p.setColor(QPalette::AlternateBase, QColor(0x1f, 0x23, 0x2a));
    p.setColor(QPalette::Text, QColor(0xE6, 0xE9, 0xEE));
    p.setColor(QPalette::Button, QColor(0x23, 0x27, 0x2f));
    p.setColor(QPalette::ButtonText, QColor(0xE6, 0xE9, 0xEE));
    p.setColor(QPalette::Highlight, QColor(0x1e, 0xb8, 0xff));
    p.setColor(QPalette::HighlightedText, QColor(0x0b, 0x0d, 0x10));
    p.setColor(QPalette::Mid, QColor(0x3a, 0x40, 0x4c));
    app.setPalette(p);
}

} // namespace

// Exit codes: 0 when every picture was drawn, 1 when a file or folder failed, 2 for wrong usage.
int main(int argc, char** argv) {
    // Offscreen unless told otherwise: the gallery never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen when this object is created, so the variable above has to be set by
    // then. Qt also removes its own options from argc and argv here, which is why the arguments
    // are counted only afterwards.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrix-gallery OUTDIR\n");
        return 2;
    }
    useDarkPalette(app);

    Context ctx;
    ctx.skins = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/Skins"));
    // Main.ini stands for the whole skin. Without it nearly nothing could be drawn, so the program
    // stops before creating the output folder.
    if (!ctx.skins.exists(QStringLiteral("Main.ini"))) {
        std::fprintf(stderr, "tavrix-gallery: no skin beside the program (%s)\n",
                     qPrintable(ctx.skins.path()));
        return 1;
    }
    const QString english =
        QCoreApplication::applicationDirPath() + QStringLiteral("/Lang0409.ini");
    // A missing language file is no failure: Context::text() then shows the keys.
    if (QFileInfo::exists(english))
        ctx.language = std::make_unique<CIniFile>(english.toStdString());
    ctx.out = QDir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder and any missing parents, and also succeeds when it already exists.
    if (!ctx.out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tavrix-gallery: cannot create %s\n", argv[1]);
        return 1;
    }

    // The steps share nothing but the context and each builds its own widgets, so their order
    // decides only the order of the printed paths.
    renderMainWindows(ctx);
    renderButtonStates(ctx);
    renderSliders(ctx);
    renderColourButtons(ctx);
    renderLabelsAndLists(ctx);
    renderDialogs(ctx);
    // Reduced to 0 or 1, since a shell sees only the low eight bits of an exit code and 256
    // failures would look like success.
    return ctx.failures == 0 ? 0 : 1;
}
