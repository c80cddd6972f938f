/*
 * Builds the geometry tables for the four skinned windows: each control's key, rectangle and
 * layout kind, plus look, icon and legends for those drawn as buttons. The main window's keyboard
 * is computed from key units and keyTable, while panels and dialogs use literal pixel positions.
 * The window functions return a fresh WindowSkin by value on each call. The sprite sheet depends
 * on the main window: build it with mainWindow, pass it to spriteTiles, then pass those tiles to
 * spriteSheetSize. The one lasting piece of state is the constant key table, built on first use.
 */
#include "SkinModel.h"

#include <cmath>

namespace skingen {

namespace {

// One key unit in pixels; the deck is a full-size board with a column of macro keys.
constexpr double kUnit = 44.0;
// The deck starts 19 pixels in. The keypad ends at 943 + 4 * 44 = 1119, and 22 pixels of deck
// beyond that give 1141, which leaves the same 19 pixels at the right of the 1160-pixel window.
// Changing the unit or one block offset breaks this symmetry.
constexpr int kDeckX = 19;
constexpr int kDeckY = 116;
constexpr int kKeysX = kDeckX + 22; // the macro-key column
constexpr int kKeysY = kDeckY + 22; // the function row
// One unit for the macro column plus half a unit of gap: 41 + 66 = 107.
constexpr double kMainX = kKeysX + 1.5 * kUnit;
// The main block is 15 units wide and a half-unit gap follows, so this comes to 107 + 682 = 789.
constexpr double kNavX = kMainX + 15.5 * kUnit;
// Three navigation columns and another half-unit gap: 789 + 154 = 943.
constexpr double kPadX = kNavX + 3.5 * kUnit;
// Six rows plus the half-unit gap under the function row, 286 pixels in all. The nine macro keys
// divide this height between them, so the column ends level with the space row at y 424.
constexpr double kDeckKeyHeight = 6.5 * kUnit;

// Maps the block number of a KeyDef to the left edge its columns count from. Block 0 goes through
// the default branch, and so would an unknown number, which would land its key in the main block.
double blockX(int block) {
    switch (block) {
    case 1:
        return kNavX;
    case 2:
        return kPadX;
    default:
        return kMainX;
    }
}

// The function row sits half a unit above the rest, as on a real board.
double rowY(double row) {
    // Rows are whole numbers, so the 0.5 threshold singles out row 0. Row 0 starts at 138 and row
    // 1 at 138 + 1.5 * 44 = 204, which leaves the band from 182 to 204 free for the slim D keys.
    return kKeysY + (row < 0.5 ? row : row + 0.5) * kUnit;
}

// A key's rectangle is its cell less one pixel all round, so neighbouring rectangles never
// touch and the 2-pixel colour outline of the lighting preview frames the cap.
QRect cellRect(double x0, double y0, double x1, double y1) {
    // The edges are rounded, not the widths, so two cells that share a fractional edge round it to
    // the same pixel and leave no uneven gap or overlap. F1 spans 195 to 239 and becomes x 196,
    // width 42. A cell must be more than 2 pixels wide and high, or nothing is left of it.
    const int ix0 = int(std::lround(x0)), iy0 = int(std::lround(y0));
    const int ix1 = int(std::lround(x1)), iy1 = int(std::lround(y1));
    return QRect(ix0 + 1, iy0 + 1, ix1 - ix0 - 2, iy1 - iy0 - 2);
}

// Turns units into pixels by way of the key's block and row. The height is added after rowY, so a
// two-unit keypad key spans 88 pixels before the inset; that is right only below the function row,
// where the rows are evenly spaced.
QRect keyRect(const KeyDef& k) {
    const double x = blockX(k.block) + k.col * kUnit;
    const double y = rowY(k.row);
    return cellRect(x, y, x + k.w * kUnit, y + k.h * kUnit);
}

// Fills in a control that is drawn as an image button. The meaning of value depends on the look: a
// tab or rate index, a key code, or the number of an indicator. Callers that need another layout,
// such as the arrows and the web links, change it on the returned copy before storing it.
Control button(const QString& key, QRect r, Look look, Icon icon = Icon::None,
               const QString& top = {}, int value = 0) {
    Control c;
    c.section = "BUTTONINFO";
    c.key = key;
    c.rect = r;
    c.layout = Layout::ImageButton;
    c.look = look;
    c.icon = icon;
    c.top = top;
    c.value = value;
    return c;
}

// Fills in a control that gets a place but no look of its own: look, icon and legends stay at the
// defaults of Control.
Control plain(const QString& key, QRect r, Layout layout = Layout::Rect) {
    Control c;
    c.section = "BUTTONINFO";
    c.key = key;
    c.rect = r;
    c.layout = layout;
    return c;
}

} // namespace

// Folds codes from 0x100 up into the range starting at 0x80, so 0x11C becomes 0x9C and 0x01C stays
// as it is. The results stay distinct only while the plain codes are below 0x80, as they are in
// keyTable, where the highest is 0x058.
int keyRowOf(int keyCode) {
    return keyCode >= 0x100 ? keyCode - 0x100 + 0x80 : keyCode;
}

// Formats the folded code as three hex digits padded with zeros, so 0x137 gives KEY_0B7. The
// upper-casing matters because find compares keys exactly and arg writes hex digits in lower case.
QString keyName(int keyCode) {
    return QString("KEY_%1").arg(keyRowOf(keyCode), 3, 16, QChar('0')).toUpper();
}

// Columns and sizes are in key units, counted from the left edge of the key's block. The slot
// numbers are data of their own and can't be worked out from the position: the right Win key has
// slot column 11, while the Menu key to its right has 6. A key two units high takes up the cell
// below it too, so that cell has no entry of its own.
const std::vector<KeyDef>& keyTable() {
    // code, shifted legend, legend, block, column, row, width, height, slot row, slot column
    static const std::vector<KeyDef> keys = {
        // function row
        {0x001, "", "Esc", 0, 0, 0, 1, 1, 0, 0},
        {0x03B, "", "F1", 0, 2, 0, 1, 1, 0, 1},
        {0x03C, "", "F2", 0, 3, 0, 1, 1, 0, 2},
        {0x03D, "", "F3", 0, 4, 0, 1, 1, 0, 3},
        {0x03E, "", "F4", 0, 5, 0, 1, 1, 0, 4},
        {0x03F, "", "F5", 0, 6.5, 0, 1, 1, 0, 5},
        {0x040, "", "F6", 0, 7.5, 0, 1, 1, 0, 6},
        {0x041, "", "F7", 0, 8.5, 0, 1, 1, 0, 7},
        {0x042, "", "F8", 0, 9.5, 0, 1, 1, 0, 8},
        {0x043, "", "F9", 0, 11, 0, 1, 1, 0, 9},
        {0x044, "", "F10", 0, 12, 0, 1, 1, 0, 10},
        {0x057, "", "F11", 0, 13, 0, 1, 1, 0, 11},
        {0x058, "", "F12", 0, 14, 0, 1, 1, 0, 12},
        {0x137, "", "PrtSc", 1, 0, 0, 1, 1, 0, 14},
        {0x046, "", "ScrLk", 1, 1, 0, 1, 1, 0, 15},
        {0x045, "", "Pause", 1, 2, 0, 1, 1, 0, 16},
        // number row
        {0x029, "~", "`", 0, 0, 1, 1, 1, 1, 0},
        {0x002, "!", "1", 0, 1, 1, 1, 1, 1, 1},
        {0x003, "@", "2", 0, 2, 1, 1, 1, 1, 2},
        {0x004, "#", "3", 0, 3, 1, 1, 1, 1, 3},
        {0x005, "$", "4", 0, 4, 1, 1, 1, 1, 4},
        {0x006, "%", "5", 0, 5, 1, 1, 1, 1, 5},
        {0x007, "^", "6", 0, 6, 1, 1, 1, 1, 6},
        {0x008, "&", "7", 0, 7, 1, 1, 1, 1, 7},
        {0x009, "*", "8", 0, 8, 1, 1, 1, 1, 8},
        {0x00A, "(", "9", 0, 9, 1, 1, 1, 1, 9},
        {0x00B, ")", "0", 0, 10, 1, 1, 1, 1, 10},
        {0x00C, "_", "-", 0, 11, 1, 1, 1, 1, 11},
        {0x00D, "+", "=", 0, 12, 1, 1, 1, 1, 12},
        {0x00E, "", "Backspace", 0, 13, 1, 2, 1, 1, 13},
        {0x152, "", "Insert", 1, 0, 1, 1, 1, 1, 14},
        {0x147, "", "Home", 1, 1, 1, 1, 1, 1, 15},
        {0x149, "", "PgUp", 1, 2, 1, 1, 1, 1, 16},
        {0x145, "", "Num", 2, 0, 1, 1, 1, 1, 17},
        {0x135, "", "/", 2, 1, 1, 1, 1, 1, 18},
        {0x037, "", "*", 2, 2, 1, 1, 1, 1, 19},
        {0x04A, "", "-", 2, 3, 1, 1, 1, 1, 20},
        // top letter row
        {0x00F, "", "Tab", 0, 0, 2, 1.5, 1, 2, 0},
        {0x010, "", "Q", 0, 1.5, 2, 1, 1, 2, 1},
        {0x011, "", "W", 0, 2.5, 2, 1, 1, 2, 2},
        {0x012, "", "E", 0, 3.5, 2, 1, 1, 2, 3},
        {0x013, "", "R", 0, 4.5, 2, 1, 1, 2, 4},
        {0x014, "", "T", 0, 5.5, 2, 1, 1, 2, 5},
        {0x015, "", "Y", 0, 6.5, 2, 1, 1, 2, 6},
        {0x016, "", "U", 0, 7.5, 2, 1, 1, 2, 7},
        {0x017, "", "I", 0, 8.5, 2, 1, 1, 2, 8},
        {0x018, "", "O", 0, 9.5, 2, 1, 1, 2, 9},
        {0x019, "", "P", 0, 10.5, 2, 1, 1, 2, 10},
        {0x01A, "{", "[", 0, 11.5, 2, 1, 1, 2, 11},
        {0x01B, "}", "]", 0, 12.5, 2, 1, 1, 2, 12},
        {0x02B, "|", "\\", 0, 13.5, 2, 1.5, 1, 2, 13},
        {0x153, "", "Delete", 1, 0, 2, 1, 1, 2, 14},
        {0x14F, "", "End", 1, 1, 2, 1, 1, 2, 15},
        {0x151, "", "PgDn", 1, 2, 2, 1, 1, 2, 16},
        {0x047, "", "7", 2, 0, 2, 1, 1, 2, 17},
        {0x048, "", "8", 2, 1, 2, 1, 1, 2, 18},
        {0x049, "", "9", 2, 2, 2, 1, 1, 2, 19},
        {0x04E, "", "+", 2, 3, 2, 1, 2, 2, 20},
        // home row
        {0x03A, "", "Caps Lock", 0, 0, 3, 1.75, 1, 3, 0},
        {0x01E, "", "A", 0, 1.75, 3, 1, 1, 3, 1},
        {0x01F, "", "S", 0, 2.75, 3, 1, 1, 3, 2},
        {0x020, "", "D", 0, 3.75, 3, 1, 1, 3, 3},
        {0x021, "", "F", 0, 4.75, 3, 1, 1, 3, 4},
        {0x022, "", "G", 0, 5.75, 3, 1, 1, 3, 5},
        {0x023, "", "H", 0, 6.75, 3, 1, 1, 3, 6},
        {0x024, "", "J", 0, 7.75, 3, 1, 1, 3, 7},
        {0x025, "", "K", 0, 8.75, 3, 1, 1, 3, 8},
        {0x026, "", "L", 0, 9.75, 3, 1, 1, 3, 9},
        {0x027, ":", ";", 0, 10.75, 3, 1, 1, 3, 10},
        {0x028, "\"", "'", 0, 11.75, 3, 1, 1, 3, 11},
        {0x01C, "", "Enter", 0, 12.75, 3, 2.25, 1, 3, 13},
        {0x04B, "", "4", 2, 0, 3, 1, 1, 3, 17},
        {0x04C, "", "5", 2, 1, 3, 1, 1, 3, 18},
        {0x04D, "", "6", 2, 2, 3, 1, 1, 3, 19},
        // bottom letter row
        {0x02A, "", "Shift", 0, 0, 4, 1.25, 1, 4, 0},
        {0x056, "|", "\\", 0, 1.25, 4, 1, 1, 4, 1},
        {0x02C, "", "Z", 0, 2.25, 4, 1, 1, 4, 2},
        {0x02D, "", "X", 0, 3.25, 4, 1, 1, 4, 3},
        {0x02E, "", "C", 0, 4.25, 4, 1, 1, 4, 4},
        {0x02F, "", "V", 0, 5.25, 4, 1, 1, 4, 5},
        {0x030, "", "B", 0, 6.25, 4, 1, 1, 4, 6},
        {0x031, "", "N", 0, 7.25, 4, 1, 1, 4, 7},
        {0x032, "", "M", 0, 8.25, 4, 1, 1, 4, 8},
        {0x033, "<", ",", 0, 9.25, 4, 1, 1, 4, 9},
        {0x034, ">", ".", 0, 10.25, 4, 1, 1, 4, 10},
        {0x035, "?", "/", 0, 11.25, 4, 1, 1, 4, 11},
        {0x036, "", "Shift", 0, 12.25, 4, 2.75, 1, 4, 13},
        {0x148, "", "\u2191", 1, 1, 4, 1, 1, 4, 15},
        {0x04F, "", "1", 2, 0, 4, 1, 1, 4, 17},
        {0x050, "", "2", 2, 1, 4, 1, 1, 4, 18},
        {0x051, "", "3", 2, 2, 4, 1, 1, 4, 19},
        {0x11C, "", "Enter", 2, 3, 4, 1, 2, 4, 20},
        // space row (Fn sits between the right Win and App keys; it is not one of the 105)
        {0x01D, "", "Ctrl", 0, 0, 5, 1.25, 1, 5, 0},
        {0x15B, "", "Win", 0, 1.25, 5, 1.25, 1, 5, 1},
        {0x038, "", "Alt", 0, 2.5, 5, 1.25, 1, 5, 2},
        {0x039, "", "", 0, 3.75, 5, 6.25, 1, 5, 3},
        {0x138, "", "Alt", 0, 10, 5, 1, 1, 5, 4},
        {0x15C, "", "Win", 0, 11, 5, 1, 1, 5, 11},
        {0x15D, "", "Menu", 0, 13, 5, 1, 1, 5, 6},
        {0x11D, "", "Ctrl", 0, 14, 5, 1, 1, 5, 8},
        {0x14B, "", "\u2190", 1, 0, 5, 1, 1, 5, 14},
        {0x150, "", "\u2193", 1, 1, 5, 1, 1, 5, 15},
        {0x14D, "", "\u2192", 1, 2, 5, 1, 1, 5, 16},
        {0x052, "", "0", 2, 0, 5, 2, 1, 5, 18},
        {0x053, "", ".", 2, 2, 5, 1, 1, 5, 19},
    };
    // The table is built once, on the first call, and each caller gets a reference to that same
    // constant object, so pointers to its entries stay good while the program runs.
    return keys;
}

// A linear search that needs both key and section to match exactly, case included. The first match
// wins, so a repeated key would hide the later control. The pointer leads into this skin's own
// list: use it only while the skin exists and its controls stay unchanged, and check it for null.
const Control* WindowSkin::find(const QString& key, const QString& section) const {
    for (const Control& c : controls)
        if (c.key == key && c.section == section) return &c;
    return nullptr;
}

QString defaultLink() {
    return QStringLiteral("https://tavrix.example.org/");
}

// mainWindow takes the control sizes from this function and the ones after it, but the positions
// there are literals. A new height therefore also needs a new top edge to keep the control centred
// in its row.
QSize sliderSize() {
    return {230, 36};
}
QSize switchSize() {
    return {60, 32};
}
QSize directionSize() {
    return {40, 36};
}
// Equal to directionSize today but kept apart, because it sizes the on/off toggles of the colour
// and user rows and not the direction pictures.
QSize toggleSize() {
    return {40, 36};
}
QSize swatchSize() {
    return {32, 32};
}
QSize presetSize() {
    return {24, 24};
}
QSize busySize() {
    return {160, 12};
}

// Lists the main window's controls from top to bottom. The keyboard follows the unit constants;
// the bars, cards and footer are placed by hand against the same 19-pixel margins. cornerRadius
// keeps its default here, whereas the dialogs set theirs.
WindowSkin mainWindow() {
    WindowSkin w;
    w.layoutFile = "Main.ini";
    w.size = {1160, 772};
    w.mainPicture = "main_normal.jpg";
    w.maskPicture = "main_mask.bmp";
    auto& c = w.controls;

    // Title bar.
    c.push_back(button("QUENDA_LINK", {24, 11, 156, 34}, Look::Logo));
    // TAVRIX_VERSION has to expand to a string literal, because it is joined to the "v" at compile
    // time.
    c.push_back(button("QUENDA_VER", {186, 20, 66, 18}, Look::Version, Icon::None,
                       QStringLiteral("v" TAVRIX_VERSION)));
    c.push_back(button("CONTROL_MENU", {988, 12, 32, 32}, Look::TitleIcon, Icon::Menu));
    c.push_back(button("CONTROL_HELP", {1028, 12, 32, 32}, Look::TitleIcon, Icon::Help));
    c.push_back(button("CONTROL_MINIMIZE", {1068, 12, 32, 32}, Look::TitleIcon, Icon::Minimise));
    c.push_back(button("CONTROL_CLOSE", {1108, 12, 32, 32}, Look::TitleIcon, Icon::Close, {}, 1));

    // Profile bar: three segmented tabs, then the profile manager, macro and defaults.
    for (int i = 0; i < 3; ++i)
        c.push_back(button(QString("FUNC_PROFILE%1").arg(i + 1), {kDeckX + i * 106, 66, 104, 36},
                           Look::Tab, Icon::None, {}, i));
    c.push_back(button("FUNC_PROFILES", {351, 66, 220, 36}, Look::TextButton, Icon::Folder));
    c.push_back(button("FUNC_MACRO", {579, 66, 130, 36}, Look::TextButton, Icon::Macro));
    c.push_back(button("FUNC_DEFAULT", {717, 66, 150, 36}, Look::TextButton, Icon::Restore));
    c.push_back(button("FUNC_SWITCH", {875, 66, 130, 36}, Look::Ghost, Icon::Switch));

    // The keyboard.
    for (const KeyDef& k : keyTable()) {
        Control key =
            button(keyName(k.code), keyRect(k), Look::KeyCap, Icon::None, QString::fromUtf8(k.top));
        key.bottom = QString::fromUtf8(k.main);
        // The full code is kept here although the name uses the folded one: the keypad Enter is
        // named KEY_09C but carries 0x11C.
        key.value = k.code;
        c.push_back(key);
    }
    {
        // Column 12 of the space row is the gap keyTable leaves between the right Win key at 11
        // and Menu at 13. Fn has no table entry, so loops over keyTable don't meet it, and its
        // value stays 0 instead of a key code.
        const double x = kMainX + 12 * kUnit, y = rowY(5);
        Control fn = button("KEY_FN", cellRect(x, y, x + kUnit, y + kUnit), Look::KeyCap);
        fn.bottom = "Fn";
        c.push_back(fn);
    }
    // D1..D6 stand in for F1..F4 when the top row is flipped; they sit as slim keys in the
    // gap under F1..F4 so both sets stay visible and the disabled set simply looks dim.
    for (int i = 0; i < 6; ++i) {
        // Six keys share the four units under F1 to F4, from x 195 to 371, about 29.3 pixels each.
        // After rounding and the inset D1 is 27 pixels wide and D2 is 28. Vertically they fill the
        // half-unit gap, which leaves them 20 pixels high.
        const double x0 = kMainX + 2 * kUnit + i * 4 * kUnit / 6,
                     x1 = kMainX + 2 * kUnit + (i + 1) * 4 * kUnit / 6;
        Control d = button(QString("FUNC_D%1").arg(i + 1),
                           cellRect(x0, rowY(0) + kUnit, x1, rowY(1)), Look::KeyCap);
        d.bottom = QString("D%1").arg(i + 1);
        c.push_back(d);
    }
    // The second part of the Enter key: hidden by the program, it covers the Enter cap so it
    // shows the same pictures if it is ever shown. It draws nothing of its own.
    for (const KeyDef& k : keyTable())
        if (k.code == 0x01C) c.push_back(button("KEY2_ENTER", keyRect(k), Look::None));
    for (int i = 0; i < 9; ++i) {
        // Nine keys share 286 pixels, about 31.8 each. Working out both edges from the index,
        // instead of adding up a rounded height, keeps the error from growing: heights vary
        // between 29 and 30 pixels and the last cell ends exactly at 424.
        const double y0 = kKeysY + i * kDeckKeyHeight / 9,
                     y1 = kKeysY + (i + 1) * kDeckKeyHeight / 9;
        Control g = button(QString("FUNC_G%1").arg(i + 1), cellRect(kKeysX, y0, kKeysX + kUnit, y1),
                           Look::MacroKey, Icon::None, QString("G%1").arg(i + 1), i);
        c.push_back(g);
    }
    // The flip arrows sit in the gaps either side of F1..F4.
    {
        // Centred in the gap between Esc, which ends at 151, and F1, which starts at 195: the
        // middle is 173, so the 16-pixel arrow begins at 165. The cast is required, since a double
        // can't be narrowed to int inside braces.
        Control l = button("LEFT_ARROW", {int(kMainX + 1.5 * kUnit) - 8, kKeysY + 8, 16, 28},
                           Look::Arrow, Icon::None, {}, 0);
        l.layout = Layout::Split;
        c.push_back(l);
        // The gap between F4 and F5 is only half a unit, from 371 to 393. Its middle is 382, so
        // the arrow covers 374 to 390 and leaves 3 pixels on either side.
        Control r = button("RIGHT_ARROW", {int(kMainX + 6.25 * kUnit) - 8, kKeysY + 8, 16, 28},
                           Look::Arrow, Icon::None, {}, 1);
        r.layout = Layout::Split;
        c.push_back(r);
    }
    // Lock indicators above the keypad, where a real board has its LEDs.
    const char* locks[] = {"LOCK_CAPS", "LOCK_NUM", "LOCK_SCROLL", "LOCK_AB"};
    // The keypad has no keys in row 0, so the four indicators take its four columns there. Their
    // values 0 to 3 tell them apart under the shared Indicator look; FLIP_0 goes on with 4.
    for (int i = 0; i < 4; ++i)
        c.push_back(button(
            locks[i], cellRect(kPadX + i * kUnit, kKeysY, kPadX + (i + 1) * kUnit, kKeysY + kUnit),
            Look::Indicator, Icon::None, {}, i));

    // Lighting panel (left card); every control draws itself, the card stays plain.
    c.push_back(plain("CONTROL_DengStatic", {39, 480, 92, 24}));
    // Controls in a row share a centre line and not a top edge: this 32-pixel switch at 476 and
    // the 24-pixel label at 480 both centre on y 492.
    c.push_back(plain("CONTROL_DengStaPic", QRect({135, 476}, switchSize())));
    c.push_back(plain("CONTROL_XGcombox", {219, 478, 260, 28}));
    c.push_back(plain("CONTROL_LightStatic", {39, 530, 92, 24}));
    c.push_back(plain("CONTROL_LightSlider", QRect({135, 524}, sliderSize())));
    c.push_back(plain("CONTROL_SpeedStatic", {395, 530, 92, 24}));
    c.push_back(plain("CONTROL_SpeedSlider", QRect({491, 524}, sliderSize())));
    // Direction row: the plain keys place it for mode 18, the suffixed ones for the other groups.
    c.push_back(plain("CONTROL_BLFXStatic", {39, 582, 92, 24}));
    c.push_back(plain("CONTROL_BLFXLStaPic", QRect({135, 574}, directionSize())));
    c.push_back(plain("CONTROL_BLFXRStaPic", QRect({181, 574}, directionSize())));
    // These entries repeat the coordinates of the unsuffixed ones, so all three sets have to be
    // moved together or the row will jump when the mode changes.
    for (const char* suffix : {"2", "3"}) {
        c.push_back(
            plain(QString("CONTROL_BLFXStatic") + suffix, {39, 582, 92, 24}, Layout::Position));
        c.push_back(plain(QString("CONTROL_BLFXLStaPic") + suffix,
                          QRect({135, 574}, directionSize()), Layout::Position));
        c.push_back(plain(QString("CONTROL_BLFXRStaPic") + suffix,
                          QRect({181, 574}, directionSize()), Layout::Position));
    }
    // Colour groups 1 and 2 share one place: no mode shows both.
    c.push_back(plain("CONTROL_HXysStatic", {241, 582, 84, 24}));
    c.push_back(plain("CONTROL_HXysButton", {329, 577, 76, 30}));
    c.push_back(plain("CONTROL_HXsjsStatic", {421, 582, 104, 24}));
    c.push_back(plain("CONTROL_HXsjsStaPic", QRect({529, 574}, toggleSize())));
    c.push_back(plain("CONTROL_FYYSStatic", {241, 582, 84, 24}));
    c.push_back(plain("CONTROL_FYYSButton", {329, 577, 76, 30}));
    c.push_back(plain("CONTROL_FYSJSStatic", {421, 582, 104, 24}));
    c.push_back(plain("CONTROL_FYSJSStaPic", QRect({529, 574}, toggleSize())));
    const char* fixed[] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
                           "CONTROL_LANPIC"};
    // The swatches run from x 241 to 393, over the same ground as the colour labels and buttons
    // above, so the layout relies on the two not being shown together.
    for (int i = 0; i < 4; ++i)
        c.push_back(plain(fixed[i], QRect({241 + i * 40, 576}, swatchSize())));
    // User mode controls (mode 20) take the direction row, which mode 20 never shows.
    c.push_back(plain("CONTROL_USERysStatic", {39, 582, 92, 24}));
    c.push_back(plain("CONTROL_USERysButton", {135, 577, 76, 30}));
    c.push_back(plain("CONTROL_USERjsStatic", {227, 582, 116, 24}));
    c.push_back(plain("CONTROL_USERjsButton", {347, 577, 76, 30}));
    c.push_back(plain("CONTROL_USERgjStatic", {439, 582, 56, 24}));
    c.push_back(plain("CONTROL_USERgjStaPic1", QRect({499, 574}, toggleSize())));
    c.push_back(plain("CONTROL_USERgjStaPic2", QRect({545, 574}, toggleSize())));
    c.push_back(plain("CONTROL_umCombo", {601, 578, 198, 28}));
    // Controls the panel keeps hidden; they still get a sensible place.
    c.push_back(plain("CONTROL_JTysStatic", {39, 632, 92, 24}));
    c.push_back(plain("CONTROL_JTysButton", {135, 627, 76, 30}));
    c.push_back(plain("CONTROL_FYCFStatic", {227, 632, 60, 24}));
    c.push_back(plain("CONTROL_FYdjcfStatic", {291, 632, 80, 24}));
    c.push_back(plain("CONTROL_FYdjcfStaPic", QRect({375, 624}, toggleSize())));
    c.push_back(plain("CONTROL_FYggcfStatc", {423, 632, 80, 24}));
    c.push_back(plain("CONTROL_FYggcfStaPic", QRect({507, 624}, toggleSize())));
    // Both passes use the same coordinates, so the second set lies exactly on top of the first.
    for (const char* g : {"TS", "CD"}) {
        c.push_back(plain(QString("CONTROL_%1ysStatic").arg(g), {555, 632, 60, 24}));
        c.push_back(plain(QString("CONTROL_%1ysButton").arg(g), {619, 627, 60, 30}));
        c.push_back(plain(QString("CONTROL_%1sjsStatic").arg(g), {683, 632, 40, 24}));
        c.push_back(plain(QString("CONTROL_%1sjsStaPic").arg(g), QRect({727, 624}, toggleSize())));
    }
    // Eight 24-pixel presets at a 30-pixel pitch end at 39 + 210 + 24 = 273, clear of the RGB
    // label at 291.
    for (int i = 0; i < 8; ++i)
        c.push_back(
            plain(QString("CONTROL_Color%1").arg(i + 1), QRect({39 + i * 30, 670}, presetSize())));
    c.push_back(plain("CONTROL_RGBStatic", {291, 670, 40, 24}));
    c.push_back(plain("COLOR_R", {335, 669, 56, 26}));
    c.push_back(plain("COLOR_G", {397, 669, 56, 26}));
    c.push_back(plain("COLOR_B", {459, 669, 56, 26}));

    // Report rate (right card, top).
    c.push_back(plain("CONTROL_UsbStatic", {855, 476, 220, 24}));
    const char* rates[] = {"1000", "500", "250", "125"};
    for (int i = 0; i < 4; ++i)
        c.push_back(button(QString("FUNC_REPORT%1").arg(i + 1), {855 + i * 68, 512, 64, 40},
                           Look::RateButton, Icon::None, rates[i], i));

    // Flip (right card, bottom): state in the middle, toggles either side.
    c.push_back(button("FLIP_1", {855, 630, 40, 40}, Look::IconButton, Icon::Left));
    // The size of this rectangle also fixes the size of the FLIP_00 and FLIP_01 tiles in the
    // sprite sheet, as spriteTiles copies it.
    c.push_back(button("FLIP_0", {901, 630, 174, 40}, Look::Indicator, Icon::None, {}, 4));
    c.push_back(button("FLIP_2", {1081, 630, 40, 40}, Look::IconButton, Icon::Right));

    // Footer: web links, busy indicator, Apply / OK / Cancel.
    {
        Control net = button("CONTROL_Network", {19, 722, 34, 34}, Look::IconButton, Icon::Globe);
        Control fb =
            button("CONTROL_Facebook", {59, 722, 34, 34}, Look::IconButton, Icon::Facebook);
        Control tw = button("CONTROL_twitter", {99, 722, 34, 34}, Look::IconButton, Icon::Bird);
        // These keep their button look but are listed with a plain rectangle layout. The loop
        // edits the locals through pointers before copying them, so the stored controls carry the
        // change.
        for (Control* b : {&net, &fb, &tw}) {
            b->layout = Layout::Rect;
            c.push_back(*b);
        }
    }
    // Ends at 697 + 160 = 857, 16 pixels before Apply, and is centred on the same line as the
    // buttons, y 739.
    c.push_back(plain("CONTROL_JDTStatic", QRect({697, 733}, busySize())));
    c.push_back(button("CONTROL2_APPLY", {873, 720, 84, 38}, Look::TextButton, Icon::None, {}, 0));
    c.push_back(button("CONTROL_OK", {963, 720, 84, 38}, Look::TextButton, Icon::None, {}, 1));
    c.push_back(button("CONTROL_CANCEL", {1053, 720, 88, 38}, Look::TextButton, Icon::None, {}, 0));
    return w;
}

// Lays out the sheet as a single row, one tile for each state of the flip arrows, the LOCK_AB
// light and the flip indicator. Each tile has the size of its control in the given window, so a
// change to that control's rectangle carries over here without further edits.
std::vector<SpriteTile> spriteTiles(const WindowSkin& main) {
    // Each tile keeps a margin of window background around it, so a reader that cuts one
    // pixel up and to the left still sees matching background.
    struct Want {
        QString key;
        QString control;
        int state;
    };
    // The order of this list is the order from left to right on the sheet. Arrows have four
    // states, 0 to 3, and indicators two.
    const std::vector<Want> wants = {
        {"UP_ARROW_LEFT1", "LEFT_ARROW", 0},
        {"UP_ARROW_LEFT2", "LEFT_ARROW", 1},
        {"DOWN_ARROW_LEFT1", "LEFT_ARROW", 2},
        {"DOWN_ARROW_LEFT2", "LEFT_ARROW", 3},
        {"UP_ARROW_RIGHT1", "RIGHT_ARROW", 0},
        {"UP_ARROW_RIGHT2", "RIGHT_ARROW", 1},
        {"DOWN_ARROW_RIGHT1", "RIGHT_ARROW", 2},
        {"DOWN_ARROW_RIGHT2", "RIGHT_ARROW", 3},
        {"LOCK_AB0", "LOCK_AB", 0},
        {"LOCK_AB1", "LOCK_AB", 1},
        {"FLIP_00", "FLIP_0", 0},
        {"FLIP_01", "FLIP_0", 1},
    };
    std::vector<SpriteTile> tiles;
    int x = 8;
    for (const Want& want : wants) {
        const Control* ctl = main.find(want.control);
        // A control the window doesn't have is skipped and takes up no space, so the result can be
        // shorter than the list and should be searched by key, not by index.
        if (!ctl) continue;
        tiles.push_back({want.key, want.control, want.state, QRect({x, 8}, ctl->rect.size())});
        // The 16 pixels are an 8-pixel margin for this tile and another for the next. With
        // 16-pixel arrows the first tiles start at x 8, 40 and 72.
        x += ctl->rect.width() + 16;
    }
    return tiles;
}

// Finds the smallest sheet that holds the tiles with 8 pixels to spare on the right and below. For
// the main window's twelve tiles that is 752 by 58. Without tiles it returns 8 by 0, an empty size
// that can't hold a picture.
QSize spriteSheetSize(const std::vector<SpriteTile>& tiles) {
    int w = 8, h = 0;
    for (const SpriteTile& t : tiles) {
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1 before the
        // margin. The last tile starts at 570 and is 174 wide, so right() is 743 and the width
        // becomes 752.
        w = std::max(w, t.rect.right() + 1 + 8);
        h = std::max(h, t.rect.bottom() + 1 + 8);
    }
    return {w, h};
}

// Holds the controls of all four assignment pages in one list. Rectangles of different pages
// overlap freely, so the layout works only with one page visible at a time; within a page they
// must stay apart. The page panel spans x 164 to 622, and page contents keep 20 pixels inside it,
// from 184 to 602.
WindowSkin compositeDialog() {
    WindowSkin w;
    w.layoutFile = "Composite.ini";
    w.size = {640, 480};
    w.mainPicture = "key_normal.jpg";
    w.maskPicture = "composite_mask.bmp";
    w.cornerRadius = 16;
    auto& c = w.controls;
    c.push_back(button("CONTROL_TITLE", {18, 12, 28, 28}, Look::IconButton, Icon::Keyboard, {}, 2));
    c.push_back(plain("KEY_SETTING", {56, 15, 420, 22}));
    // Page buttons down the left; the program prints their captions.
    c.push_back(button("CONTROL_KEY", {18, 62, 132, 40}, Look::TextButton, Icon::Keyboard));
    c.push_back(button("CONTROL_MACRO", {18, 108, 132, 40}, Look::TextButton, Icon::Macro));
    c.push_back(button("CONTROL_MEDIA", {18, 154, 132, 40}, Look::TextButton, Icon::Media));
    c.push_back(button("CONTROL_FUNCTION", {18, 200, 132, 40}, Look::TextButton, Icon::Function));
    c.push_back(button("CONTROL_CLEAR", {18, 262, 62, 36}, Look::IconButton, Icon::Broom));
    c.push_back(button("CONTROL_OSK", {88, 262, 62, 36}, Look::IconButton, Icon::Keyboard));
    // The page picture covers the page area; each page's controls sit on it.
    c.push_back(button("CONTROL_MASK", {164, 58, 458, 356}, Look::PagePanel));
    // Single-key page.
    c.push_back(plain("TISHI_SINGLE_STATIC", {184, 76, 420, 44}));
    c.push_back(plain("FUNC_KEY_RADIO_KB", {184, 132, 20, 20}));
    c.push_back(plain("FUNC_KEY_RADIO_KB_STATIC", {210, 132, 220, 20}));
    c.push_back(plain("FUNC_KEY_INPUT", {184, 162, 418, 32}));
    c.push_back(plain("FUNC_KEY_RADIO_MOU", {184, 214, 20, 20}));
    c.push_back(plain("FUNC_KEY_RADIO_MOU_STATIC", {210, 214, 220, 20}));
    // Macro page.
    c.push_back(plain("MARCO_NAME_SETTING", {184, 78, 92, 24}));
    c.push_back(plain("FUNC_MACRO_LIST", {280, 76, 236, 28}));
    c.push_back(button("FUNC_MACRO_ADD", {524, 75, 36, 30}, Look::IconButton, Icon::Plus));
    c.push_back(button("FUNC_MACRO_DELETE", {566, 75, 36, 30}, Look::IconButton, Icon::Minus));
    c.push_back(plain("FUNC_MACRO_LIST2", {184, 116, 300, 226}));
    c.push_back(button("FUNC_MACRO_RECORD", {494, 116, 108, 34}, Look::TextButton, Icon::Record));
    // The small buttons come in pairs of 52 pixels with 4 between them, which adds up to the 108
    // pixels of the record button above.
    c.push_back(button("FUNC_MACRO_UP_TOP", {494, 160, 52, 30}, Look::IconButton, Icon::Top));
    c.push_back(button("FUNC_MACRO_UP", {550, 160, 52, 30}, Look::IconButton, Icon::Up));
    c.push_back(button("FUNC_MACRO_DOWN", {494, 196, 52, 30}, Look::IconButton, Icon::Down));
    c.push_back(
        button("FUNC_MACRO_DOWN_BOTTOM", {550, 196, 52, 30}, Look::IconButton, Icon::Bottom));
    c.push_back(button("FUNC_MACRO_DELETE2", {494, 232, 52, 30}, Look::IconButton, Icon::Trash));
    c.push_back(button("FUNC_MACRO_CLEAR", {550, 232, 52, 30}, Look::IconButton, Icon::Broom));
    c.push_back(plain("FUNC_MACRO_RECORD_DELAY", {184, 356, 20, 20}));
    c.push_back(plain("FUNC_MACRO_RECORD_DELAY2", {210, 356, 170, 20}));
    c.push_back(plain("FUNC_MACRO_CYCLES_PROMPT", {404, 356, 118, 22}));
    c.push_back(plain("FUNC_MACRO_CYCLES", {530, 353, 72, 28}));
    // Multimedia and function pages.
    c.push_back(plain("MEDIA_SETTING_TISHI", {184, 78, 420, 24}));
    c.push_back(plain("FUNC_MEDIA_SELECT", {184, 112, 418, 282}));
    // The function page uses the same two rectangles as the media page, so a change to one should
    // be made to both to keep the pages alike.
    c.push_back(plain("FUNCTION_KEY_SETTING_TISHI", {184, 78, 420, 24}));
    c.push_back(plain("FUNC_FUNCTION_SELECT", {184, 112, 418, 282}));
    // Dialog buttons; the dialog prints no captions on them, the pictures carry the labels.
    c.push_back(
        button("CONTROL2_APPLY", {314, 428, 96, 36}, Look::LabelButton, Icon::Apply, "Apply"));
    // The 1 sets OK apart from its neighbours, which leave value at 0; the profile dialog's OK and
    // the update dialog's Update button do the same.
    c.push_back(button("CONTROL_OK", {420, 428, 96, 36}, Look::LabelButton, Icon::Check, "OK", 1));
    c.push_back(
        button("CONTROL_CANCEL", {526, 428, 96, 36}, Look::LabelButton, Icon::Cross, "Cancel"));
    return w;
}

// The side buttons and the bottom row both end at x 582, which leaves 18 pixels to the window
// edge, so a wider button has to grow to the left.
WindowSkin profileDialog() {
    WindowSkin w;
    w.layoutFile = "Profile.ini";
    w.size = {600, 404};
    w.mainPicture = "Profile_normal.jpg";
    w.maskPicture = "profile_mask.bmp";
    w.cornerRadius = 16;
    auto& c = w.controls;
    c.push_back(plain("PROGRAM_LIST", {20, 60, 440, 280}));
    c.push_back(button("FUNC_ADD", {476, 60, 106, 36}, Look::LabelButton, Icon::Add, "New"));
    c.push_back(button("FUNC_LOAD", {476, 104, 106, 36}, Look::LabelButton, Icon::Load, "Load"));
    c.push_back(
        button("FUNC_DELETE", {476, 148, 106, 36}, Look::LabelButton, Icon::Trash, "Remove"));
    c.push_back(
        button("CONTROL2_APPLY", {278, 354, 96, 36}, Look::LabelButton, Icon::Apply, "Apply"));
    c.push_back(button("CONTROL_OK", {382, 354, 96, 36}, Look::LabelButton, Icon::Check, "OK", 1));
    c.push_back(
        button("CONTROL_CANCEL", {486, 354, 96, 36}, Look::LabelButton, Icon::Cross, "Cancel"));
    return w;
}

// The right-hand buttons line up at x 500, 20 pixels from the edge and equal to the left margin.
// Backup stands alone at the left, with a 130-pixel gap before Update.
WindowSkin updateDialog() {
    WindowSkin w;
    w.layoutFile = "UpdateDlg.ini";
    w.size = {520, 244};
    w.mainPicture = "update_normal.jpg";
    w.maskPicture = "update_mask.bmp";
    w.cornerRadius = 16;
    auto& c = w.controls;
    c.push_back(plain("CONTROL_UPStatic", {26, 80, 362, 28}));
    c.push_back(plain("CONTROL_UPCombox", {20, 122, 370, 28}));
    c.push_back(
        button("CONTROL_OPENButton", {404, 74, 96, 38}, Look::LabelButton, Icon::Open, "Open"));
    c.push_back(button("CONTROL_BACKUPButton", {20, 184, 118, 40}, Look::LabelButton, Icon::Save,
                       "Backup"));
    c.push_back(button("CONTROL_UPButton", {268, 184, 112, 40}, Look::LabelButton, Icon::Update,
                       "Update", 1));
    c.push_back(button("CONTROL_CUPButton", {388, 184, 112, 40}, Look::LabelButton,
                       Icon::CancelUpdate, "Cancel"));
    return w;
}

} // namespace skingen
