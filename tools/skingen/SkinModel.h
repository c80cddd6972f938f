// The skin's geometry: one table per window that says where every control sits, how the
// program lays it out, and how the generator draws it. The layout files are written from
// these tables and the pictures are painted from them, so a key cap can never drift away
// from the rectangle its layout key names.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace skingen {

// How the program reads a control's layout key.
enum class Layout {
    ImageButton, // cut from the window's state pictures under its own rectangle
    Rect,        // placed only; draws itself (labels, lists, bitmap pictures, edit boxes)
    Position,    // only x, y are used (the direction pictures' alternative placements)
    Split,       // placed by its rectangle; its picture comes from the sprite sheet
};

// What the generator paints under an image button.
enum class Look {
    None,        // nothing: the control draws itself or stays hidden
    KeyCap,      // an on-screen key
    MacroKey,    // G1..G9
    TextButton,  // a button whose caption the program draws (language text)
    Tab,         // profile tab, caption from the program
    RateButton,  // report-rate button with its rate printed on it
    IconButton,  // a round-cornered button with an icon only
    LabelButton, // a button with icon and a printed English label (dialogs without captions)
    TitleIcon,   // title-bar glyph (close, minimise, menu, help)
    Logo,        // the brand mark that opens the web link
    Version,     // the version chip
    Indicator,   // lock indicators and the Flip state (disabled buttons showing a state)
    Ghost,       // a hidden button: only its non-normal pictures carry a look
    Arrow,       // split arrow buttons (sprite sheet)
    PagePanel,   // the composite dialog's page picture
};

enum class Icon {
    None,
    Close,
    Minimise,
    Menu,
    Help,
    Folder,
    Macro,
    Restore,
    Switch,
    Check,
    Cross,
    Apply,
    Plus,
    Minus,
    Trash,
    Broom,
    Record,
    Top,
    Up,
    Down,
    Bottom,
    Keyboard,
    Media,
    Function,
    Globe,
    Facebook,
    Bird,
    Open,
    Save,
    Update,
    CancelUpdate,
    Left,
    Right,
    Load,
    Add
};

struct Control {
    QString section; // "BUTTONINFO" or "BUTTONINFO2"
    QString key;     // layout key
    QRect rect;
    Layout layout = Layout::ImageButton;
    Look look = Look::None;
    QString top; // key legends / printed label
    QString bottom;
    Icon icon = Icon::None;
    int value = 0; // look-specific: indicator kind, arrow direction, ...
};

// One on-screen key of the 105: its key code, row index (the number in KEY_%03X),
// legends, place on the deck in key units, and its colour slot in the lighting matrix.
struct KeyDef {
    int code;         // KeyCode (set-1 make code, +0x100 for E0 keys)
    const char* top;  // upper legend (shifted symbol) or empty
    const char* main; // main legend
    int block;        // 0 main block, 1 navigation block, 2 keypad
    double col, row;  // row 0 is the function row; rows 1..5 the rest
    double w = 1, h = 1;
    int slotRow = 0, slotCol = 0;
};

int keyRowOf(int keyCode);    // 0x1xx codes become 0x80 + low byte
QString keyName(int keyCode); // "KEY_%03X"

const std::vector<KeyDef>& keyTable();

// A colour slot of the lighting matrix that has no key of its own in the key table.
constexpr int kFnSlot = 110;
constexpr int kMacroKeySlot = 125;
// D1..D6 light slots no other key uses (the program's per-key colours give them these).
constexpr int kExtraKeySlots[6] = {13, 17, 18, 19, 20, 75};

struct WindowSkin {
    QString layoutFile; // e.g. "Main.ini"
    QSize size;
    QString mainPicture; // "SCREEN" "Main"
    QString maskPicture; // "SCREEN" "Mask"
    int cornerRadius = 18;
    std::vector<Control> controls;
    const Control* find(const QString& key, const QString& section = "BUTTONINFO") const;
};

WindowSkin mainWindow();
WindowSkin compositeDialog();
WindowSkin profileDialog();
WindowSkin updateDialog();

// Sprite-sheet tiles of "Arrow.jpg": (BUTTONINFO2 key, control key it serves, state value).
struct SpriteTile {
    QString key;
    QString control;
    int state;
    QRect rect; // position inside Arrow.jpg; size equals the control's
};
std::vector<SpriteTile> spriteTiles(const WindowSkin& main);
QSize spriteSheetSize(const std::vector<SpriteTile>& tiles);

// Default web address of the brand link ("SCREEN" "Link").
QString defaultLink();

// Sizes of the lighting panel's bitmaps (each equals the rectangle of the control that
// shows it).
QSize sliderSize();
QSize switchSize();
QSize directionSize();
QSize toggleSize();
QSize swatchSize();
QSize presetSize();
QSize busySize();

} // namespace skingen
