/*
 * Builds the assignment dialog and keeps its widgets in step with edit_, which holds the pages,
 * the macros and the choice being made. A widget signal, or a key or mouse event from input_,
 * calls a method of edit_; refresh() then copies the state back into the widgets. initDialog()
 * must have succeeded before prepare() or openFor(), because those use the widgets it creates.
 * updateInput() derives from the same state whether input_ grabs the keyboard or records, and
 * done(), hideEvent(), keyboardGone() and the destructor let go of both.
 */
#include "keys/widgets/Tavrix_DlgComposite.h"

#include "base/Prompts.h"
#include "base/TextLookup.h"
#include "keys/KeyMap.h"
#include "keys/KeyTable.h"
#include "keys/widgets/CompositeIds.h"
#include "keys/widgets/CompositePlacement.h"
#include "keys/widgets/PlayCountBox.h"
#include "platform/ProgramPaths.h"
#include "platform/ShellOpen.h"
#include "ui/IniFile.h"
#include "ui/SkinLayout.h"
#include "ui/widgets/CComboBox4ListCtrl.h"
#include "ui/widgets/ColorStatic.h"
#include "ui/widgets/SkinControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

namespace tavrix {

using namespace composite;

// Dialogs that are between prepare() and done(). Each dialog's counted_ flag pairs one increment
// with one decrement.
std::atomic<int> Tavrix_DlgComposite::s_openCount{0};

namespace {

// The values index both kPictureFiles and pictures_, so the enumerators and the rows of
// kPictureFiles must keep the same order: kMediaSet is 3 and its files are the fourth row.
enum PictureSet { kKeySet, kMacroSet, kMacro2Set, kMediaSet, kFunctionSet };

// Page pictures: normal, over, down and (where the skin has one) disabled.
struct PictureFiles {
    const char* normal;
    const char* over;
    const char* down;
    const char* disabled; // nullptr: the normal picture doubles
};
constexpr PictureFiles kPictureFiles[] = {
    {"key_normal.jpg", "key_over.jpg", "key_down.jpg", nullptr},
    {"macro_normal.jpg", "macro_over.jpg", "macro_down.jpg", "macro_disable.jpg"},
    {"macro2_normal.jpg", "macro2_over.jpg", "macro2_down.jpg", "macro2_disable.jpg"},
    {"media_normal.jpg", "media_over.jpg", "media_down.jpg", nullptr},
    {"function_normal.jpg", "function_over.jpg", "function_down.jpg", nullptr},
};

// layOutControls() turns a kind into a widget class. Field, MouseList, MacroCombo, ActionTable and
// PlayCount each store their widget in one member, so a second row of such a kind would replace
// the pointer to the first.
enum class Kind {
    Button,        // image button cut from a picture set
    CaptionButton, // image button with a language caption
    Label,
    Field,
    Radio,
    Check,
    MouseList,
    MacroCombo,
    ActionTable,
    PlayCount,
    ItemList,
};

// Which page a control belongs to; Always for the frame around the pages.
enum class On { Always, SingleKey, Macro, Media, Function };

// One control, described once for four methods: layOutControls() creates it, connectControls()
// wires its click, applyLanguage() writes its texts and refresh() shows or hides it by page.
struct ControlRow {
    int id;
    Kind kind;
    const char* skinKey; // nullptr: placed by kTemplateRects
    PictureSet set;
    // Used for Label and CaptionButton rows only; nullptr leaves the text alone.
    const char* textKey;
    // Reaches the widget only when it is a CPngButton; other kinds ignore it.
    const char* tooltipKey;
    On page;
};

// The page picture has no row here, because it needs its own click handler and a place below the
// others; layOutControls() makes it after these.
constexpr ControlRow kControls[] = {
    {kIdOk, Kind::Button, "CONTROL_OK", kMacroSet, nullptr, nullptr, On::Always},
    {kIdCancel, Kind::Button, "CONTROL_CANCEL", kMacroSet, nullptr, nullptr, On::Always},
    {kIdApply, Kind::Button, "CONTROL2_APPLY", kMacroSet, nullptr, nullptr, On::Always},
    {kIdPageKey, Kind::CaptionButton, "CONTROL_KEY", kMacroSet, "SINGLE_KEY", nullptr, On::Always},
    {kIdPageMacro, Kind::CaptionButton, "CONTROL_MACRO", kMacroSet, "PROFILE_MACRO", nullptr,
     On::Always},
    {kIdPageMedia, Kind::CaptionButton, "CONTROL_MEDIA", kMacroSet, "MULTI_MEDIA", nullptr,
     On::Always},
    {kIdPageFunction, Kind::CaptionButton, "CONTROL_FUNCTION", kMacroSet, "FUNCTION_KEY", nullptr,
     On::Always},
    {kIdClear, Kind::Button, "CONTROL_CLEAR", kMacroSet, nullptr, "COMPOSITE_PROMPT_CLEAR",
     On::Always},
    {kIdTitle, Kind::Button, "CONTROL_TITLE", kMacroSet, nullptr, nullptr, On::Always},
    {kIdOnScreenKeyboard, Kind::Button, "CONTROL_OSK", kMacroSet, nullptr, "COMPOSITE_PROMPT_OSK",
     On::Always},
    {kIdHeading, Kind::Label, "KEY_SETTING", kKeySet, "KEY_SETTING_TISHI", nullptr, On::Always},
    // Single-key page.
    {kIdSingleKeyHint, Kind::Label, "TISHI_SINGLE_STATIC", kKeySet, "SINGLE_STATIC", nullptr,
     On::SingleKey},
    {kIdCapturedKey, Kind::Field, "FUNC_KEY_INPUT", kKeySet, nullptr, nullptr, On::SingleKey},
    {kIdKeyboardRadio, Kind::Radio, "FUNC_KEY_RADIO_KB", kKeySet, nullptr, nullptr, On::SingleKey},
    {kIdKeyboardRadioLabel, Kind::Label, "FUNC_KEY_RADIO_KB_STATIC", kKeySet, "IDS_MACRO_KB_KEY",
     nullptr, On::SingleKey},
    {kIdMouseRadio, Kind::Radio, "FUNC_KEY_RADIO_MOU", kKeySet, nullptr, nullptr, On::SingleKey},
    {kIdMouseRadioLabel, Kind::Label, "FUNC_KEY_RADIO_MOU_STATIC", kKeySet, "IDS_MACRO_MOU_KEY",
     nullptr, On::SingleKey},
    {kIdMouseList, Kind::MouseList, nullptr, kKeySet, nullptr, nullptr, On::SingleKey},
    // Macro page.
    {kIdMacroNameLabel, Kind::Label, "MARCO_NAME_SETTING", kMacro2Set, "MACRO_NAME_SETTING",
     nullptr, On::Macro},
    {kIdMacroList, Kind::MacroCombo, "FUNC_MACRO_LIST", kMacro2Set, nullptr, nullptr, On::Macro},
    {kIdMacroAdd, Kind::Button, "FUNC_MACRO_ADD", kMacro2Set, nullptr, nullptr, On::Macro},
    {kIdMacroDelete, Kind::Button, "FUNC_MACRO_DELETE", kMacro2Set, nullptr, nullptr, On::Macro},
    {kIdActionList, Kind::ActionTable, "FUNC_MACRO_LIST2", kMacro2Set, nullptr, nullptr, On::Macro},
    {kIdRecord, Kind::CaptionButton, "FUNC_MACRO_RECORD", kMacro2Set, "MACRO_ACTION_RECORD",
     nullptr, On::Macro},
    {kIdActionDelete, Kind::Button, "FUNC_MACRO_DELETE2", kMacro2Set, nullptr, "A_DELETE",
     On::Macro},
    {kIdActionClear, Kind::Button, "FUNC_MACRO_CLEAR", kMacro2Set, nullptr, "A_CLEAR", On::Macro},
    {kIdMoveTop, Kind::Button, "FUNC_MACRO_UP_TOP", kMacro2Set, nullptr, "A_TOP", On::Macro},
    {kIdMoveUp, Kind::Button, "FUNC_MACRO_UP", kMacro2Set, nullptr, "A_UP", On::Macro},
    {kIdMoveDown, Kind::Button, "FUNC_MACRO_DOWN", kMacro2Set, nullptr, "A_DOWN", On::Macro},
    {kIdMoveBottom, Kind::Button, "FUNC_MACRO_DOWN_BOTTOM", kMacro2Set, nullptr, "A_BOTTOM",
     On::Macro},
    {kIdRecordDelay, Kind::Check, "FUNC_MACRO_RECORD_DELAY", kMacro2Set, nullptr, nullptr,
     On::Macro},
    {kIdRecordDelayLabel, Kind::Label, "FUNC_MACRO_RECORD_DELAY2", kMacro2Set, "RECORD_DELAY",
     nullptr, On::Macro},
    {kIdPlayCount, Kind::PlayCount, "FUNC_MACRO_CYCLES", kMacro2Set, nullptr, nullptr, On::Macro},
    {kIdPlayCountLabel, Kind::Label, "FUNC_MACRO_CYCLES_PROMPT", kMacro2Set, "MACRO_CYCLES",
     nullptr, On::Macro},
    // Multimedia and function pages.
    {kIdMediaLabel, Kind::Label, "MEDIA_SETTING_TISHI", kMediaSet, "MEDIA_EDIT_TISHI", nullptr,
     On::Media},
    {kIdMediaList, Kind::ItemList, "FUNC_MEDIA_SELECT", kMediaSet, nullptr, nullptr, On::Media},
    {kIdFunctionLabel, Kind::Label, "FUNCTION_KEY_SETTING_TISHI", kFunctionSet, "FUNCTION_TISHI",
     nullptr, On::Function},
    {kIdFunctionList, Kind::ItemList, "FUNC_FUNCTION_SELECT", kFunctionSet, nullptr, nullptr,
     On::Function},
};

// Where a control goes when the skin does not place it: the dialog template's arrangement.
struct TemplateRect {
    int id;
    QRect rect;
};
// The numbers are x, y, width and height. The mouse list has no skin key, so this is its only
// placement; for kIdApply the entry counts only when the skin does not place the button.
constexpr TemplateRect kTemplateRects[] = {
    {kIdApply, {314, 428, 96, 36}},
    {kIdMouseList, {210, 244, 392, 28}},
};

QRect templateRect(int id) {
    for (const TemplateRect& t : kTemplateRects)
        if (t.id == id) return t.rect;
    // A null rectangle means the template has no place for this id; the callers test it with
    // isNull().
    return {};
}

// The position in this array is the item index given to edit_.chooseMouseItem() and read back from
// edit_.mouseItem(), so reordering the entries would shift what an index means in both directions.
constexpr const char* kMouseItemKeys[] = {"IDS_KEYBOARD_MOU_LEFT", "IDS_KEYBOARD_MOU_RIGHT",
                                          "IDS_KEYBOARD_MOU_MIDDLE", "IDS_KEYBOARD_ROLL_UP",
                                          "IDS_KEYBOARD_ROLL_DOWN"};

const QColor kLabelColour(228, 228, 228);
const QString kLabelFont = QStringLiteral("Arial Unicode MS");

On pageOf(CompositePage page) {
    switch (page) {
    case CompositePage::SingleKey:
        return On::SingleKey;
    case CompositePage::Macro:
        return On::Macro;
    case CompositePage::Media:
        return On::Media;
    case CompositePage::Function:
        return On::Function;
    }
    // Reached only for a value outside the four cases. No page control is marked Always, so
    // refresh() would then hide the controls of all the pages.
    return On::Always;
}

// Chooses the background only. The Macro page lies on kMacroSet, while the buttons on that page
// are cut from kMacro2Set.
PictureSet pictureSetOf(CompositePage page) {
    switch (page) {
    case CompositePage::SingleKey:
        return kKeySet;
    case CompositePage::Macro:
        return kMacroSet;
    case CompositePage::Media:
        return kMediaSet;
    case CompositePage::Function:
        return kFunctionSet;
    }
    return kKeySet;
}

// Used for the radio buttons and the check box. Both palette roles are set so that the colour does
// not depend on which one the widget style draws with.
void styleLabelText(QWidget& w) {
    QFont font = w.font();
    font.setFamily(kLabelFont);
    w.setFont(font);
    QPalette palette = w.palette();
    palette.setColor(QPalette::WindowText, kLabelColour);
    palette.setColor(QPalette::ButtonText, kLabelColour);
    w.setPalette(palette);
}

// The page's input controls sit on the dark page picture; the skin gives them no pictures of
// their own, so they take its colours.
const QString kInputStyle = QStringLiteral(
    "QLineEdit, QComboBox, QListWidget, QTableWidget, QSpinBox {"
    " background: #10131a; color: #e4e4e4; border: 1px solid #2c3444; border-radius: 4px;"
    " selection-background-color: #1f6feb; selection-color: #ffffff; }"
    "QLineEdit:disabled, QComboBox:disabled { color: #6b7280; }"
    "QComboBox QAbstractItemView { background: #10131a; color: #e4e4e4; }"
    "QHeaderView::section { background: #1a1f2b; color: #e4e4e4; border: none;"
    " padding: 3px 6px; }"
    "QTableWidget { gridline-color: #232a38; }"
    "QListWidget::item { padding: 3px 6px; }");

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both have to be
// tested.
bool isEnterOrEscape(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

Tavrix_DlgComposite::Tavrix_DlgComposite(const QString& layoutPath, CompositeStore& store,
                                         Prompts& prompts, const TextLookup& texts,
                                         SettingsStore& settings, QWidget* parent)
    : CBaseDialog(layoutPath, parent), edit_(store, prompts, texts, settings), prompts_(prompts),
      texts_(texts) {
    setModal(true);
    // The dialog becomes the parent object of input_, and Qt deletes it with the dialog; the
    // destructor therefore has no delete.
    input_ = new CompositeInput(*this);
    input_->setHandlers(
        [this](std::uint32_t vk, std::uint32_t flags) {
            // Only Captured changes what the dialog shows, so other results skip the refresh. The
            // result goes back to input_, which lets the key travel on only for Pass.
            const InputUse use = edit_.captureKeystroke(vk, flags);
            if (use == InputUse::Captured) refresh();
            return use;
        },
        [this](std::uint32_t vk, std::uint32_t flags, std::uint64_t tick) {
            const InputUse use = edit_.recordKeystroke(vk, flags, tick);
            // A recorded key changes just the action rows, so the rest of the dialog is left
            // alone; refreshActionRows() updates the Apply button itself while a recording runs.
            if (use == InputUse::Captured) refreshActionRows();
            return use;
        },
        [this](int button, bool release, const QPoint& globalPos, std::uint64_t tick) {
            // Tells edit_ whether the event fell on the record button. The comparison is in global
            // coordinates because the application-wide filter sees events of other widgets too,
            // and record_ is null until the controls are laid out.
            const bool inside =
                record_ &&
                QRect(record_->mapToGlobal(QPoint(0, 0)), record_->size()).contains(globalPos);
            if (edit_.recordMouseButton(button, release, inside, tick) == InputUse::Captured)
                refreshActionRows();
        });
}

Tavrix_DlgComposite::~Tavrix_DlgComposite() {
    // input_ is a child object and outlives this destructor's body. Letting go here, while the
    // dialog is still whole, leaves its own releaseAll() with nothing to do later.
    input_->releaseAll();
    // Still set only when prepare() ran and done() did not follow, as when an open dialog is
    // destroyed.
    if (counted_) --s_openCount;
}

QString Tavrix_DlgComposite::text(const char* key) const {
    return QString::fromStdString(texts_.text(key));
}

QString Tavrix_DlgComposite::keyText(KeyCode code) const {
    return QString::fromStdString(keyName(code, texts_));
}

// Gives null for an id that was never made. Many callers use the result unchecked, which holds
// only after layOutControls() has filled controls_.
QWidget* Tavrix_DlgComposite::control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// May be called again: the skin and the texts are redone, while pictures and widgets are made
// once. On failure `error` is filled and picturesLoaded_ stays false, so the next call starts
// loading from the first set.
bool Tavrix_DlgComposite::initDialog(QString& error) {
    if (!initSkin()) {
        error = QStringLiteral("cannot load the pictures named in %1").arg(layoutPath());
        return false;
    }
    // The page pictures are loaded on the first opening only; every later one reuses them.
    if (!picturesLoaded_) {
        for (std::size_t i = 0; i < std::size(kPictureFiles); ++i) {
            const PictureFiles& f = kPictureFiles[i];
            QPixmap loaded[4];
            // A set without a disabled picture gets its normal one in that place, so for the key
            // set the fourth name is key_normal.jpg again.
            const char* names[4] = {f.normal, f.over, f.down, f.disabled ? f.disabled : f.normal};
            for (int n = 0; n < 4; ++n) {
                const QImage image = loadSkinPicture(QString::fromLatin1(names[n]));
                if (image.isNull()) {
                    error =
                        QStringLiteral("cannot load the skin picture %1")
                            .arg(skinFolder() + QLatin1Char('/') + QString::fromLatin1(names[n]));
                    return false;
                }
                loaded[n] = QPixmap::fromImage(image);
            }
            // The down picture goes in twice, as the pressed face and as the chosen one, so the
            // button of the current page looks held down.
            pictures_[i] = ButtonPictures{loaded[0], loaded[1], loaded[2], loaded[3], loaded[2]};
        }
        // Set only after the last set has loaded, and it also guards the two calls below: a second
        // layout would create a second widget for each id, and a second connect would run each
        // command twice.
        picturesLoaded_ = true;
        layOutControls();
        connectControls();
    }
    applyLanguage();
    return true;
}

// Creates a child widget, files it in controls_ and places it. The template's rectangle is the
// starting point and the skin's entry normally replaces it; a null skinKey keeps the template's.
// Id 1028 gets the object name composite_1028.
template <typename T> T* Tavrix_DlgComposite::make(int id, const char* skinKey) {
    auto* w = new T(this);
    w->setObjectName(QStringLiteral("composite_%1").arg(id));
    controls_[id] = w;
    const CIniFile layout(platform::toPath(layoutPath()));
    QRect rect = templateRect(id);
    if (skinKey) {
        // Traced for kIdApply: with no skin entry it reads as (1, 1) and stays at (314, 428). The
        // other controls with a skin key have no template rectangle, so they take the skin's
        // answer even then.
        const SkinRect r = layoutRect(layout, kSkinButtonSection, skinKey);
        // A key the skin does not have reads as (1, 1): keep the template's place then.
        if (!(r.x == 1 && r.y == 1) || rect.isNull()) rect = toQRect(r);
    }
    w->setGeometry(rect);
    return w;
}

// Creates all the controls and fills the member pointers that the other methods use unchecked. The
// pictures must be loaded first, since the buttons are cut from pictures_ here.
void Tavrix_DlgComposite::layOutControls() {
    const CIniFile layout(platform::toPath(layoutPath()));
    for (const ControlRow& c : kControls) {
        switch (c.kind) {
        case Kind::Button:
        case Kind::CaptionButton: {
            auto* b = make<CPngButton>(c.id, c.skinKey);
            ImageButtonLayout placed = layoutImageButton(layout, kSkinButtonSection, c.skinKey);
            // A button the layout reports as not enabled moves to its template place and is
            // enabled there. Among the button rows only kIdApply has such a place; the others stay
            // as the layout gave them.
            if (!placed.enabled && !templateRect(c.id).isNull()) {
                const QRect t = templateRect(c.id);
                placed = {{t.x(), t.y(), t.width(), t.height()}, t.x(), t.y(), true};
            }
            placeImageButton(*b, placed, pictures_[c.set]);
            if (c.kind == Kind::CaptionButton)
                b->setTextStyle(true, 10, kLabelFont, QColor(255, 255, 255), QColor(255, 130, 0),
                                QColor(255, 155, 4), QColor(127, 127, 127), QColor(0, 100, 255));
            if (c.id == kIdRecord) record_ = b;
            break;
        }
        case Kind::Label: {
            auto* l = make<ColorStatic>(c.id, c.skinKey);
            l->setTextColour(kLabelColour);
            QFont font = l->font();
            font.setFamily(kLabelFont);
            l->setFont(font);
            // Only the hint wraps: applyLanguage() can add further sentences to it.
            l->setWordWrap(c.id == kIdSingleKeyHint);
            break;
        }
        case Kind::Field:
            captured_ = make<QLineEdit>(c.id, c.skinKey);
            // The field only displays: refresh() writes its text from edit_.capturedKey(), and the
            // key itself arrives through input_, not by typing here.
            captured_->setReadOnly(true);
            captured_->setAlignment(Qt::AlignCenter);
            break;
        case Kind::Radio: {
            auto* r = make<QRadioButton>(c.id, c.skinKey);
            styleLabelText(*r);
            (c.id == kIdKeyboardRadio ? keyboardRadio_ : mouseRadio_) = r;
            break;
        }
        case Kind::Check:
            styleLabelText(*make<QCheckBox>(c.id, c.skinKey));
            break;
        case Kind::MouseList:
            mouseList_ = make<QComboBox>(c.id, c.skinKey);
            break;
        case Kind::MacroCombo:
            macroList_ = make<QComboBox>(c.id, c.skinKey);
            macroList_->setEditable(true);
            // The edit line renames the selected macro through onMacroNameEdited(). With another
            // policy Enter would add the typed text as a new item, and the items would no longer
            // match edit_.macros() index for index.
            macroList_->setInsertPolicy(QComboBox::NoInsert);
            break;
        case Kind::ActionTable: {
            actions_ = make<QTableWidget>(c.id, c.skinKey);
            actions_->setColumnCount(3);
            actions_->setSelectionBehavior(QAbstractItemView::SelectRows);
            actions_->setSelectionMode(QAbstractItemView::SingleSelection);
            // The table never opens an editor of its own; a double click goes to editActionCell(),
            // which puts its own widget over the cell.
            actions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
            actions_->verticalHeader()->setVisible(false);
            actions_->horizontalHeader()->setStretchLastSection(true);
            actions_->setColumnWidth(1, 63);
            actions_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            break;
        }
        case Kind::PlayCount:
            playCount_ = make<PlayCountBox>(c.id, c.skinKey);
            // Raising the minimum moves the box from Qt's initial 0 to 1. connectControls() has
            // not run yet, so this change does not reach edit_ as a choice.
            playCount_->setRange(1, kMacroMaxPlayCount);
            break;
        case Kind::ItemList:
            (c.id == kIdMediaList ? mediaList_ : functionList_) =
                make<QListWidget>(c.id, c.skinKey);
            break;
        }
    }
    for (int id : {kIdCapturedKey, kIdMouseList, kIdMacroList, kIdActionList, kIdPlayCount,
                   kIdMediaList, kIdFunctionList})
        control(id)->setStyleSheet(kInputStyle);
    // The page picture lies under the page's controls.
    pagePicture_ = make<CPngButton>(kIdPagePicture, "CONTROL_MASK");
    // The key set is only a first picture; refresh() puts in the one of the current page.
    placeImageButton(*pagePicture_, layoutImageButton(layout, kSkinButtonSection, "CONTROL_MASK"),
                     pictures_[kKeySet]);
    // Qt stacks a new child above its siblings, and this one is made last, so without lower() it
    // would cover the controls.
    pagePicture_->lower();
    // A click on the background must not take the focus for itself; its handler passes the focus
    // to the page's input instead.
    pagePicture_->setFocusPolicy(Qt::NoFocus);
}

// Must run once, after the layout. The clicked, activated and textEdited signals come from the
// person's actions and not from setters. currentRowChanged, valueChanged and currentCellChanged
// fire for both, so code that sets those widgets has to block their signals or it would be taken
// for a choice.
void Tavrix_DlgComposite::connectControls() {
    // Radio buttons and the check box are QAbstractButtons as well, so the kind is tested besides
    // the cast; they have handlers of their own below.
    for (const ControlRow& c : kControls)
        if (auto* b = qobject_cast<QAbstractButton*>(control(c.id));
            b && (c.kind == Kind::Button || c.kind == Kind::CaptionButton))
            connect(b, &QAbstractButton::clicked, this, [this, id = c.id] { runCommand(id); });
    connect(pagePicture_, &QAbstractButton::clicked, this, [this] { focusPageInput(); });
    connect(keyboardRadio_, &QRadioButton::clicked, this, [this] {
        edit_.chooseKeyboardRadio();
        refresh();
    });
    connect(mouseRadio_, &QRadioButton::clicked, this, [this] {
        edit_.chooseMouseRadio();
        refresh();
    });
    connect(mouseList_, &QComboBox::activated, this, [this](int i) {
        edit_.chooseMouseItem(i);
        refresh();
    });
    connect(mediaList_, &QListWidget::currentRowChanged, this, [this](int i) {
        edit_.chooseMediaItem(i);
        refresh();
    });
    connect(functionList_, &QListWidget::currentRowChanged, this, [this](int i) {
        edit_.chooseFunctionItem(i);
        refresh();
    });
    connect(macroList_, &QComboBox::activated, this, [this](int i) {
        edit_.selectMacro(i);
        refresh();
    });
    connect(macroList_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { onMacroNameEdited(t); });
    connect(playCount_, &QSpinBox::valueChanged, this, [this](int v) {
        edit_.setPlayCount(v);
        refresh();
    });
    auto* delays = qobject_cast<QCheckBox*>(control(kIdRecordDelay));
    connect(delays, &QCheckBox::clicked, this, [this](bool on) {
        edit_.setRecordDelays(on);
        refresh();
    });
    // No refresh follows, since the table already shows the row that was chosen.
    connect(actions_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { edit_.selectRow(row); });
    connect(actions_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { editActionCell(row, column); });
}

// Writes all the texts anew and refills the lists, so it can be run again when the language
// changes. It needs the widgets to exist.
void Tavrix_DlgComposite::applyLanguage() {
    for (const ControlRow& c : kControls) {
        QWidget* w = control(c.id);
        if (!w) continue;
        // The casts rest on layOutControls(), which makes a ColorStatic for a Label row and a
        // CPngButton for a CaptionButton row.
        if (c.textKey && c.kind == Kind::Label)
            static_cast<QLabel*>(w)->setText(text(c.textKey));
        else if (c.textKey && c.kind == Kind::CaptionButton)
            static_cast<CPngButton*>(w)->setText(text(c.textKey));
        if (c.tooltipKey)
            if (auto* b = qobject_cast<CPngButton*>(w)) b->setTooltip(text(c.tooltipKey), true);
    }
    if (auto* hint = qobject_cast<QLabel*>(control(kIdSingleKeyHint))) {
        // Starts again from the bare text, so the Wayland sentences do not pile up when the method
        // runs a second time.
        QString t = text("SINGLE_STATIC");
        // Under Wayland the compositor, not the program, decides which keys a window may have,
        // and no program may play keys to the desktop (the media keys' pass-through needs X).
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            t += QLatin1Char('\n') + text("SINGLE_STATIC_WAYLAND") + QLatin1Char('\n') +
                 text("SINGLE_STATIC_WAYLAND_MEDIA");
        hint->setText(t);
    }
    {
        const QSignalBlocker block(mouseList_);
        mouseList_->clear();
        for (const char* key : kMouseItemKeys)
            mouseList_->addItem(text(key));
    }
    {
        // Clearing and refilling moves the current row; unblocked, currentRowChanged would hand
        // those rows to edit_ as choices.
        const QSignalBlocker block(mediaList_);
        mediaList_->clear();
        // The rows follow MediaTable's order, and the row number is what chooseMediaItem()
        // receives.
        for (const MediaFunction& f : MediaTable)
            mediaList_->addItem(keyText(f.keyCode));
    }
    {
        const QSignalBlocker block(functionList_);
        functionList_->clear();
        // The text keys count from 1 and the rows from 0, so row 0 shows FUNC_KEY_DESC1.
        for (int i = 1; i <= kCompositeFunctionCount; ++i)
            functionList_->addItem(
                QString::fromStdString(texts_.text("FUNC_KEY_DESC" + std::to_string(i))));
    }
    actions_->setHorizontalHeaderLabels(
        {text("MACRO_KEYS_TISHI"), text("MACRO_ACTION_TISHI"), text("MACRO_DELAY_MS")});
    setWindowTitle(text("KEY_SETTING_TISHI"));
    // The refilled lists have lost their current rows, and the record button has its idle caption
    // even during a recording; an open dialog gets both back from edit_.
    if (edit_.isOpen()) refresh();
}

// Loads the key into edit_ and moves the dialog to its place, without showing it.
void Tavrix_DlgComposite::prepare(KeyRow row, int buttonId, const QRect& buttonGlobal) {
    // The method may run again before done(), and the dialog must still be counted once.
    if (!counted_) {
        ++s_openCount;
        counted_ = true;
    }
    buttonId_ = buttonId;
    // For this one button the dialog opens for macros only; edit_.macroOnly() is asked for it from
    // here on.
    edit_.open(row, buttonId == kIdNinthGKey);
    if (auto* heading = qobject_cast<QLabel*>(control(kIdHeading)))
        heading->setText(text(edit_.macroOnly() ? "MACRO_EDIT_TISHI" : "KEY_SETTING_TISHI"));
    {
        const QSignalBlocker block(control(kIdRecordDelay));
        static_cast<QCheckBox*>(control(kIdRecordDelay))->setChecked(edit_.recordDelays());
    }
    refresh();
    // screenAt() gives null when the button's centre lies on no screen. The primary screen is
    // next, and without any screen a 1920 by 1080 area at the origin keeps the placement defined.
    QScreen* screen = QGuiApplication::screenAt(buttonGlobal.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    move(compositeDialogPosition(buttonGlobal, size(), area, edit_.macroOnly()));
}

// Runs the dialog's own event loop and returns only once it has closed, with the result given to
// done().
int Tavrix_DlgComposite::openFor(KeyRow row, int buttonId, const QRect& buttonGlobal) {
    prepare(row, buttonId, buttonGlobal);
    return exec();
}

// ---- commands

void Tavrix_DlgComposite::runCommand(int id) {
    // Cases that break change edit_ and share the refresh() at the end. Those that return need
    // none: apply() refreshes by itself, reject() closes the dialog, and the on-screen keyboard
    // leaves edit_ as it was.
    switch (id) {
    case kIdOk:
        // A refused assignment keeps the dialog open, so the person can choose another.
        if (apply()) accept();
        return;
    case kIdCancel:
        reject();
        return;
    case kIdApply:
        apply();
        return;
    case kIdPageKey:
        edit_.choosePage(CompositePage::SingleKey);
        break;
    case kIdPageMacro:
        edit_.choosePage(CompositePage::Macro);
        break;
    case kIdPageMedia:
        edit_.choosePage(CompositePage::Media);
        break;
    case kIdPageFunction:
        edit_.choosePage(CompositePage::Function);
        break;
    case kIdClear:
        edit_.clear();
        break;
    case kIdOnScreenKeyboard:
        startOnScreenKeyboard();
        return;
    case kIdMacroAdd:
        edit_.addMacro();
        break;
    case kIdMacroDelete:
        edit_.deleteSelectedMacro();
        break;
    case kIdRecord:
        toggleRecording();
        break;
    case kIdActionDelete:
        edit_.deleteRow();
        break;
    case kIdActionClear:
        edit_.clearRows();
        break;
    case kIdMoveTop:
        edit_.moveRow(CompositeEdit::Move::Top);
        break;
    case kIdMoveUp:
        edit_.moveRow(CompositeEdit::Move::Up);
        break;
    case kIdMoveDown:
        edit_.moveRow(CompositeEdit::Move::Down);
        break;
    case kIdMoveBottom:
        edit_.moveRow(CompositeEdit::Move::Bottom);
        break;
    // kIdTitle is wired like the other image buttons but has no case, so a click on it ends here.
    default:
        return;
    }
    refresh();
}

// False means either that nothing is open or that the assignment was refused; the OK button closes
// the dialog only on true.
bool Tavrix_DlgComposite::apply() {
    if (!edit_.isOpen()) return false;
    const bool refused = edit_.apply().refused;
    refresh();
    // The macro list was committed even when the key's assignment was refused.
    emit applied(edit_.row());
    return !refused;
}

// The start time comes from the same clock that stamps the recorded events, so the two can be
// subtracted. The filter itself is installed or removed later, when runCommand() calls refresh()
// and that reaches updateInput().
void Tavrix_DlgComposite::toggleRecording() {
    if (edit_.recording())
        edit_.stopRecording();
    else
        edit_.startRecording(input_->tickMs());
}

void Tavrix_DlgComposite::startOnScreenKeyboard() {
    if (!platform::startOnScreenKeyboard(oskProgram_))
        prompts_.message(texts_.text("COMPOSITE_OSK_MISSING"));
}

// Answers a click on the page picture. On the Macro page the focus stays where it is and only a
// repaint is asked for.
void Tavrix_DlgComposite::focusPageInput() {
    switch (edit_.page()) {
    case CompositePage::SingleKey:
        captured_->setFocus();
        break;
    case CompositePage::Media:
        mediaList_->setFocus();
        break;
    case CompositePage::Function:
        functionList_->setFocus();
        break;
    case CompositePage::Macro:
        update();
        break;
    }
}

void Tavrix_DlgComposite::onMacroNameEdited(const QString& name) {
    const int before = static_cast<int>(edit_.macros().size());
    edit_.renameSelectedMacro(name.toStdU16String());
    if (static_cast<int>(edit_.macros().size()) != before) {
        // Typing into an empty list made a macro: show it without disturbing the typing.
        const int cursor = macroList_->lineEdit()->cursorPosition();
        // refresh() rewrites the combo's text, which would move the cursor in the middle of a
        // word, so the typed text and the cursor taken before it are put back.
        refresh();
        macroList_->lineEdit()->setText(name);
        macroList_->lineEdit()->setCursorPosition(cursor);
        return;
    }
    if (edit_.selectedMacro() >= 0) {
        const QSignalBlocker block(macroList_);
        const int cursor = macroList_->lineEdit()->cursorPosition();
        // Changing the current item's text also rewrites the edit line, hence the text and cursor
        // are restored after it. The item must be renamed all the same, because
        // refreshMacroCombo() compares the items with the macros' names.
        macroList_->setItemText(edit_.selectedMacro(), name);
        macroList_->lineEdit()->setText(name);
        macroList_->lineEdit()->setCursorPosition(cursor);
    }
    // This path skips refresh(), so the Apply button has to be updated here.
    control(kIdApply)->setEnabled(edit_.applyEnabled());
}

// Opens an editor over one cell: a list for the key or the direction, a text field for the delay.
// The editor's handler writes the value to edit_, removes the widget and calls refresh(), which
// puts the new text in the cell.
void Tavrix_DlgComposite::editActionCell(int row, int column) {
    // The row indexes edit_.rows() just below, so one outside it is turned away first.
    if (row < 0 || row >= static_cast<int>(edit_.rows().size())) return;
    if (cellEditor_) cellEditor_->deleteLater();
    edit_.selectRow(row);
    const MacroAction& action = edit_.rows()[static_cast<std::size_t>(row)];
    if (column == 0 || column == 1) {
        auto* combo = new CComboBox4ListCtrl(actions_);
        if (column == 0) {
            // The ids are added in order from 0, which makes the list index equal to the KeyId;
            // the handler relies on that when it casts the index back. A key with id 110 selects
            // the last item, and one with id 111 selects none.
            for (KeyId id = 0; id <= 110; ++id)
                combo->addItem(QString::fromStdString(keyIdName(id, texts_)));
            combo->setCurrentIndex(keyIdFromCode(action.key) <= 110 ? keyIdFromCode(action.key)
                                                                    : -1);
        } else {
            // Index 0 is the press and 1 the release; the handler's test for 1 depends on this
            // order.
            combo->addItems({QStringLiteral("↓"), QStringLiteral("  ↑")});
            combo->setCurrentIndex(action.release ? 1 : 0);
        }
        // Row and column travel with the notification and come back as r and col, so the handler
        // does not depend on which cell is current by then.
        combo->setNotification(0, static_cast<quintptr>(row), column);
        connect(combo, &CComboBox4ListCtrl::messagePosted, this,
                [this, combo](quint32, quintptr r, qintptr col) {
                    if (col == 0)
                        edit_.setRowKeyId(static_cast<int>(r),
                                          static_cast<KeyId>(combo->currentIndex()));
                    else
                        edit_.setRowRelease(static_cast<int>(r), combo->currentIndex() == 1);
                    // The table disposes of a cell's widget when it is removed, so the combo's
                    // index is read before this and the combo is not used after it.
                    actions_->removeCellWidget(static_cast<int>(r), static_cast<int>(col));
                    refresh();
                });
        actions_->setCellWidget(row, column, combo);
        cellEditor_ = combo;
        combo->setFocus();
        combo->showPopup();
    } else if (column == 2) {
        // The recording lets go of the keyboard before the field takes it.
        const std::uint32_t delay = action.delayMs;
        // `action` refers into edit_'s own rows, so the delay was copied out before anything here
        // changes edit_.
        if (edit_.recording()) {
            edit_.beginDelayEdit();
            // Reaches updateInput(), which takes the recording's event filter off once edit_ has
            // stopped recording. With the filter still on, the digits typed for the delay would go
            // to recordKeystroke().
            refresh();
        }
        auto* field = new QLineEdit(QString::number(delay), actions_);
        connect(field, &QLineEdit::editingFinished, this, [this, field, row] {
            // editingFinished comes for Enter and again when the field loses the focus, which
            // hide() itself causes. The first pass hides the field, so the second one stops here
            // and the delay is written once.
            if (!field->isVisible()) return;
            field->hide();
            edit_.setRowDelayText(row, field->text().toStdString());
            actions_->removeCellWidget(row, 2);
            refresh();
        });
        actions_->setCellWidget(row, column, field);
        cellEditor_ = field;
        field->selectAll();
        field->setFocus();
    } else {
        prompts_.message(texts_.text("MACRO_ACTION_ERR_MODIFY"));
    }
}

// ---- showing the state

void Tavrix_DlgComposite::refresh() {
    // Copies edit_ into the widgets and never the other way, so it can follow any change, even one
    // that touched a single value.
    const CompositePage page = edit_.page();
    const On on = pageOf(page);
    for (const ControlRow& c : kControls) {
        QWidget* w = control(c.id);
        if (w && c.page != On::Always) w->setVisible(c.page == on);
    }
    // Has to come after the loop, which shows these labels by page alone.
    if (edit_.macroOnly())
        for (int id : {kIdSingleKeyHint, kIdMediaLabel, kIdFunctionLabel})
            control(id)->hide();

    pagePicture_->setImages(pictures_[pictureSetOf(page)]);
    const std::pair<int, CompositePage> pageButtons[] = {
        {kIdPageKey, CompositePage::SingleKey},
        {kIdPageMacro, CompositePage::Macro},
        {kIdPageMedia, CompositePage::Media},
        {kIdPageFunction, CompositePage::Function}};
    for (const auto& [id, p] : pageButtons) {
        auto* b = static_cast<CPngButton*>(control(id));
        b->setChosen(p == page);
        // With macros only, the other three page buttons are disabled, so the page cannot be left.
        b->setEnabled(!edit_.macroOnly() || p == CompositePage::Macro);
    }
    control(kIdClear)->setEnabled(!edit_.macroOnly());

    // Single-key page.
    {
        const QSignalBlocker b1(keyboardRadio_), b2(mouseRadio_), b3(mouseList_);
        // Qt does not let the checked radio of an exclusive pair be unchecked directly. On a
        // change to the mouse the first call does nothing, and checking the mouse radio then
        // clears the keyboard one.
        keyboardRadio_->setChecked(!edit_.mouseRadio());
        mouseRadio_->setChecked(edit_.mouseRadio());
        captured_->setEnabled(!edit_.mouseRadio());
        mouseList_->setEnabled(edit_.mouseRadio());
        mouseList_->setCurrentIndex(edit_.mouseItem());
        // A key code of 0 means no key has been captured. A captured key is also left out while
        // the edit is of another kind, so the field does not claim an assignment that is not
        // chosen.
        const bool shown =
            edit_.editKind() == AssignmentKind::SingleKey && edit_.capturedKey() != 0;
        captured_->setText(shown ? keyText(edit_.capturedKey()) : QString());
    }
    // Media and function pages.
    {
        const QSignalBlocker b1(mediaList_), b2(functionList_);
        mediaList_->setCurrentRow(edit_.mediaItem());
        functionList_->setCurrentRow(edit_.functionItem());
    }
    // Macro page.
    refreshMacroCombo();
    refreshActionRows();
    {
        // Unblocked, setValue() would emit valueChanged, whose handler writes to edit_ and calls
        // refresh() again from inside this one.
        const QSignalBlocker block(playCount_);
        playCount_->setValue(edit_.playCount());
    }
    const bool recording = edit_.recording();
    const bool macroChosen = edit_.rowEditsAllowed();
    // Covers ids 1020 to 1026: record, delete, clear and the four moves. The record-delay box,
    // 1027, lies just outside and stays enabled.
    for (int id = kIdRecord; id <= kIdMoveBottom; ++id)
        control(id)->setEnabled(macroChosen);
    for (int id : {kIdMacroAdd, kIdMacroDelete, kIdMacroList})
        control(id)->setEnabled(!recording);
    // Overrides the loop above for this one button: deleting needs a chosen macro besides no
    // recording.
    control(kIdMacroDelete)->setEnabled(!recording && macroChosen);
    record_->setText(text(recording ? "MACRO_ACTION_STOP_RECORD" : "MACRO_ACTION_RECORD"));
    record_->setChosen(recording);

    control(kIdApply)->setEnabled(edit_.applyEnabled());
    // Ends each refresh, so the grab and the recording filter follow a change of page or recording
    // without the callers having to think of them.
    updateInput();
}

// Refills the list only when the count or a name at some position differs, because a refill
// replaces the text in the edit line.
void Tavrix_DlgComposite::refreshMacroCombo() {
    const QSignalBlocker block(macroList_);
    const auto& macros = edit_.macros();
    bool same = macroList_->count() == static_cast<int>(macros.size());
    for (int i = 0; same && i < macroList_->count(); ++i)
        same = macroList_->itemText(i).toStdU16String() == macroName(macros[i]);
    if (!same) {
        macroList_->clear();
        for (const MacroRecord& m : macros)
            macroList_->addItem(QString::fromStdU16String(macroName(m)));
    }
    if (macroList_->currentIndex() != edit_.selectedMacro())
        macroList_->setCurrentIndex(edit_.selectedMacro());
    // If the index was already -1, the lines above changed nothing, and text left in the edit line
    // has to be cleared here.
    if (edit_.selectedMacro() < 0) macroList_->setEditText(QString());
}

// Existing cells are kept and written only where their text differs, so a recorded event costs
// little even in a long macro. setRowCount() drops surplus rows, and the table owns the items
// created here.
void Tavrix_DlgComposite::refreshActionRows() {
    const QSignalBlocker block(actions_);
    const auto& rows = edit_.rows();
    actions_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const MacroAction& a = rows[static_cast<std::size_t>(r)];
        const QString cells[3] = {keyText(a.key),
                                  a.release ? QStringLiteral("  ↑") : QStringLiteral("↓"),
                                  QString::number(a.delayMs)};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = actions_->item(r, c);
            if (!item) actions_->setItem(r, c, item = new QTableWidgetItem);
            if (item->text() != cells[c]) item->setText(cells[c]);
        }
    }
    if (edit_.selectedRow() >= 0) {
        actions_->setCurrentCell(edit_.selectedRow(), 0);
        actions_->scrollToItem(actions_->item(edit_.selectedRow(), 0));
    } else {
        actions_->clearSelection();
        // Clearing the selection leaves the current cell in place, so that is reset as well.
        actions_->setCurrentCell(-1, -1);
    }
    // The recording handlers call this method without refresh(), so the Apply button is brought up
    // to date here.
    if (edit_.recording()) control(kIdApply)->setEnabled(edit_.applyEnabled());
}

// Works out both holds from the present state and can be called at any time: setCapture() and
// setRecording() return at once when the value has not changed.
void Tavrix_DlgComposite::updateInput() {
    // The grab is held only while the single-key page waits for a key in a shown dialog.
    input_->setCapture(edit_.isOpen() && isVisible() && edit_.page() == CompositePage::SingleKey);
    input_->setRecording(edit_.isOpen() && isVisible() && edit_.recording());
}

// ---- closing and visibility

void Tavrix_DlgComposite::keyboardGone() {
    input_->releaseAll();
    // An open dialog closes as if cancelled, with nothing applied; the releases above happen even
    // when none is open.
    if (edit_.isOpen()) reject();
}

// accept() and reject() both end in done(), so the cleaning up stands here once. Input is released
// first, so that no key reaches edit_ after it is closed.
void Tavrix_DlgComposite::done(int result) {
    input_->releaseAll();
    if (cellEditor_) cellEditor_->deleteLater();
    if (edit_.isOpen()) edit_.close();
    if (counted_) {
        --s_openCount;
        counted_ = false;
    }
    {
        // Emptying the table changes its current cell; the blocker keeps that from calling
        // selectRow() on an edit_ that is already closed.
        const QSignalBlocker b1(macroList_), b2(actions_);
        macroList_->clear();
        actions_->setRowCount(0);
    }
    // Sent before the base class ends the dialog, so listeners hear it before openFor() returns.
    emit closed(buttonId_);
    CBaseDialog::done(result);
}

// Offers a key to the capture before Qt's own handling. It has to be done in event(), since
// QWidget::event() uses Tab to move the focus without calling keyPressEvent(); Enter and Escape
// can be captured here for the same reason. A key that is not taken goes the usual way.
bool Tavrix_DlgComposite::event(QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        input_->capturing()) {
        if (input_->offerCapturedKey(*static_cast<QKeyEvent*>(event))) return true;
    }
    return CBaseDialog::event(event);
}

void Tavrix_DlgComposite::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape neither close the dialog nor press a button.
    if (isEnterOrEscape(event->key())) {
        // QDialog would turn Escape into reject() and Enter into a click on the default button, so
        // the event stops before the base class.
        event->accept();
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

void Tavrix_DlgComposite::showEvent(QShowEvent* event) {
    CBaseDialog::showEvent(event);
    // prepare() refreshed while the dialog was still hidden and isVisible() was false, so this is
    // where a single-key page first gets its grab.
    updateInput();
}

void Tavrix_DlgComposite::hideEvent(QHideEvent* event) {
    // Also covers a hide that does not come from done(); after done() there is nothing left to
    // release.
    input_->releaseAll();
    CBaseDialog::hideEvent(event);
}

} // namespace tavrix
