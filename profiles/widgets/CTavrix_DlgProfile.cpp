/*
 * Lets the user edit a list of profiles and tick the one to activate, in an application-modal
 * dialog. prepare() builds the widgets and has to succeed before run(), which refills the list,
 * shows it and blocks until done(). list_ holds the rows and the tick, and the table is a view of
 * it: edits reach list_ and then the table, with filling_ keeping the program's own table changes
 * from counting as the user's. Each edit marks the dialog unapplied; apply() stores the rows,
 * passes the choice to the services and clears the mark.
 */
#include "profiles/widgets/CTavrix_DlgProfile.h"

#include "base/TextFormat.h"
#include "base/TextLookup.h"
#include "platform/ProgramPaths.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileManagerState.h"
#include "profiles/widgets/DialogPictureCache.h"
#include "profiles/widgets/DialogPrompts.h"
#include "ui/IniFile.h"
#include "ui/SkinLayout.h"
#include "ui/widgets/SkinControls.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableWidget>
#include <span>

namespace tavrix {

namespace {

// Normal, hover, pressed, and the pressed picture again for disabled.
constexpr const char* kPictureFiles[] = {"Profile_normal.jpg", "Profile_over.jpg",
                                         "Profile_down.jpg"};

// Ties a button id to its key in the layout file; the key also becomes the widget's object name.
struct ButtonRow {
    int id;
    const char* skinKey;
};
constexpr ButtonRow kButtons[] = {
    {CTavrix_DlgProfile::kIdOk, "CONTROL_OK"},
    {CTavrix_DlgProfile::kIdCancel, "CONTROL_CANCEL"},
    {CTavrix_DlgProfile::kIdAdd, "FUNC_ADD"},
    {CTavrix_DlgProfile::kIdLoad, "FUNC_LOAD"},
    {CTavrix_DlgProfile::kIdDelete, "FUNC_DELETE"},
    {CTavrix_DlgProfile::kIdApply, "CONTROL2_APPLY"},
};
constexpr const char* kListSkinKey = "PROGRAM_LIST";

struct Column {
    const char* title;
    int width;
};
constexpr Column kColumns[] = {{"激活", 60}, {"名称", 120}, {"路径", 230}};
// These values index kColumns, so the two must keep the same order.
enum ColumnIndex { kTickColumn = 0, kNameColumn = 1, kFolderColumn = 2 };

// One cache serves every dialog instance and is built on the first call. Its three files fill five
// picture slots: the third picture is used twice and the first one again at the end, so the lambda
// needs all three to be present.
DialogPictureCache& buttonPictures() {
    static DialogPictureCache pictures({kPictureFiles, [](std::span<const QPixmap> p) {
                                            return ButtonPictures{p[0], p[1], p[2], p[2], p[0]};
                                        }});
    return pictures;
}

// The list in the dark colours of the dialog's card, as the assignment dialog's lists are.
const QString kListStyle = QStringLiteral(
    "QTableWidget { background: #10131a; color: #e4e4e4; border: 1px solid #2c3444;"
    " border-radius: 4px; gridline-color: #232a38; selection-background-color: #1f6feb;"
    " selection-color: #ffffff; }"
    "QHeaderView::section { background: #1a1f2b; color: #e4e4e4; border: none;"
    " padding: 3px 6px; }"
    // The tick boxes: an outlined box, filled with the accent colour when ticked.
    "QTableWidget::indicator { width: 13px; height: 13px; border: 1px solid #8b95a7;"
    " border-radius: 3px; background: #10131a; }"
    "QTableWidget::indicator:checked { background: #1f9ded; border-color: #6cc4ff; }");

QStringList profileFilters() {
    return {QStringLiteral("(*.fwc)"), QStringLiteral("(*)")};
}

} // namespace

// Makes no child widgets itself: prepare() does that, since it can report a failure. The switch
// listener set here stays until the destructor removes it.
CTavrix_DlgProfile::CTavrix_DlgProfile(const QString& layoutPath, ProfileManagerState& state,
                                       SettingsStore& settings, const TextLookup& texts,
                                       DialogPrompts& prompts, ProfileManagerServices services,
                                       QWidget* parent)
    : CBaseDialog(layoutPath, parent), state_(state), settings_(settings), texts_(texts),
      prompts_(prompts), services_(std::move(services)) {
    setObjectName(QStringLiteral("profileManager"));
    setWindowTitle(QStringLiteral("Tavrix profiles"));
    setWindowModality(Qt::ApplicationModal);
    // A switch made elsewhere while the manager is open ticks the new profile's row and
    // forgets the manager's changes. It arrives from the device worker: only queued here.
    QPointer<CTavrix_DlgProfile> self(this);
    state_.setSwitchListener([self](int profile) {
        QMetaObject::invokeMethod(
            qApp,
            [self, profile] {
                // Tested when the queued call runs, not when it is queued: the dialog may have
                // been closed or destroyed in between.
                if (!self || !self->running_) return;
                self->list_.tick(profile);
                // Rebuilding moves the visible tick to the new row without onItemChanged() taking
                // it for an edit.
                self->fillTable();
                self->setUnapplied(false);
            },
            Qt::QueuedConnection);
    });
}

CTavrix_DlgProfile::~CTavrix_DlgProfile() {
    state_.setSwitchListener(nullptr);
    // done() clears running_, so this covers only a dialog destroyed while still running, and
    // keeps opened() and closed() paired.
    if (running_) state_.closed();
}

int CTavrix_DlgProfile::pictureLoads() {
    return buttonPictures().loads();
}

QString CTavrix_DlgProfile::text(const char* key) const {
    return QString::fromStdString(texts_.text(key));
}

// Builds the widgets once; later calls return true at once. Both failure exits come before the
// first button is made and leave prepared_ false, so a failed call can be repeated without
// doubling any widget.
bool CTavrix_DlgProfile::prepare(QString& error) {
    if (prepared_) return true;
    if (!initSkin()) {
        error = QStringLiteral("cannot load the profile manager picture or its mask named in %1")
                    .arg(layoutPath());
        return false;
    }
    const ButtonPictures* pictures = buttonPictures().pictures(*this, error);
    if (!pictures) return false;

    const CIniFile layout(platform::toPath(layoutPath()));
    for (const ButtonRow& row : kButtons) {
        auto* b = new CPngButton(this);
        b->setObjectName(QString::fromLatin1(row.skinKey));
        placeImageButton(*b, layoutImageButton(layout, kSkinButtonSection, row.skinKey), *pictures);
        // The connections below use button() without a null test, so each id they name must have a
        // row in kButtons.
        buttons_[row.id] = b;
    }
    connect(button(kIdAdd), &QAbstractButton::clicked, this, &CTavrix_DlgProfile::add);
    connect(button(kIdLoad), &QAbstractButton::clicked, this, &CTavrix_DlgProfile::load);
    connect(button(kIdDelete), &QAbstractButton::clicked, this,
            &CTavrix_DlgProfile::removeSelected);
    connect(button(kIdApply), &QAbstractButton::clicked, this, &CTavrix_DlgProfile::apply);
    // Applies first, while the dialog is still running: accept() leads to done(), which clears the
    // unapplied mark and reports the manager closed.
    connect(button(kIdOk), &QAbstractButton::clicked, this, [this] {
        apply();
        accept();
    });
    connect(button(kIdCancel), &QAbstractButton::clicked, this, &QDialog::reject);

    table_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
    table_->setObjectName(QString::fromLatin1(kListSkinKey));
    placeRect(*table_, layoutRect(layout, kSkinButtonSection, kListSkinKey));
    QStringList titles;
    for (std::size_t c = 0; c < std::size(kColumns); ++c) {
        titles << QString::fromUtf8(kColumns[c].title);
        table_->setColumnWidth(static_cast<int>(c), kColumns[c].width);
    }
    table_->setHorizontalHeaderLabels(titles);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The folder column takes whatever width is left, so its 230 is only a starting value.
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setShowGrid(true);
    table_->setStyleSheet(kListStyle);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names and folders can't be edited in place; the tick boxes still respond, as they depend on
    // the item's checkable flag.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This signal also fires for changes made by code, which is why filling and re-ticking set
    // filling_.
    connect(table_, &QTableWidget::itemChanged, this, &CTavrix_DlgProfile::onItemChanged);
    prepared_ = true;
    return true;
}

// Gives nullptr for an id with no button, as for all ids before prepare() has made them.
CPngButton* CTavrix_DlgProfile::button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// Returns Rejected at once when prepare() has not succeeded or the dialog is already running, so a
// nested call can't open it twice.
int CTavrix_DlgProfile::run() {
    if (!prepared_ || running_) return QDialog::Rejected;
    running_ = true;
    state_.opened();
    const std::string cache = services_.cachePath ? services_.cachePath() : std::string();
    // Without an activeProfile service -1 is passed, the same value that stands for no tick
    // elsewhere in this dialog.
    list_.fillOnBoard(cache, services_.activeProfile ? services_.activeProfile() : -1);
    fillTable();
    setUnapplied(false);
    return exec();
}

// Accepting and rejecting both end here. Clearing running_ first means closed() is called once for
// each opened(), even if done() is called again or the destructor follows.
void CTavrix_DlgProfile::done(int result) {
    if (running_) {
        running_ = false;
        setUnapplied(false);
        state_.closed();
    }
    CBaseDialog::done(result);
}

void CTavrix_DlgProfile::cancelFromOutside() {
    if (running_ && state_.isOpen()) reject();
}

// Rebuilds the table from list_, so a table row's number is also its index in list_; ticking and
// removing depend on that.
void CTavrix_DlgProfile::fillTable() {
    filling_ = true;
    table_->setRowCount(0);
    for (const ProfileListRow& row : list_.rows())
        appendTableRow(row);
    filling_ = false;
}

void CTavrix_DlgProfile::appendTableRow(const ProfileListRow& row) {
    // The old value is restored rather than set to false: fillTable() calls this in a loop with
    // the flag already on, and it must stay on until the last row, while appendChosen() calls it
    // with the flag off.
    const bool wasFilling = filling_;
    filling_ = true;
    const int r = table_->rowCount();
    table_->insertRow(r);
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Compares the new row's index with the ticked one, so rows must be added in list order. With
    // row 1 ticked, the third row gets r = 2 and stays clear.
    tick->setCheckState(list_.ticked() == r ? Qt::Checked : Qt::Unchecked);
    table_->setItem(r, kTickColumn, tick);
    table_->setItem(r, kNameColumn, new QTableWidgetItem(QString::fromStdString(row.name)));
    table_->setItem(r, kFolderColumn, new QTableWidgetItem(QString::fromStdString(row.folder)));
    filling_ = wasFilling;
}

void CTavrix_DlgProfile::onItemChanged(QTableWidgetItem* item) {
    if (filling_ || item->column() != kTickColumn) return;
    const int r = item->row();
    // Ticking one row clears the others; clearing the ticked row leaves none.
    if (item->checkState() == Qt::Checked)
        list_.tick(r);
    else if (list_.ticked() == r)
        list_.tick(-1);
    // setCheckState() emits itemChanged again, so the guard stops this method from re-entering
    // itself. If row 2 was ticked and the user ticks row 0, list_ moves to 0 and the loop then
    // clears row 2.
    filling_ = true;
    for (int i = 0; i < table_->rowCount(); ++i)
        if (QTableWidgetItem* t = table_->item(i, kTickColumn))
            t->setCheckState(i == list_.ticked() ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    setUnapplied(true);
}

// Keeps three things in step: the dialog's own flag, the shared state and whether Apply is
// enabled. The button is tested because it may not exist yet.
void CTavrix_DlgProfile::setUnapplied(bool on) {
    unapplied_ = on;
    state_.setUnapplied(on);
    if (CPngButton* b = button(kIdApply)) b->setEnabled(on);
}

void CTavrix_DlgProfile::appendChosen(const QString& path) {
    const ProfileListRow row = profileRowFromPath(path.toStdString());
    // list_ grows before the table, so both give the new row the same index.
    list_.append(row);
    appendTableRow(row);
    setUnapplied(true);
}

// Writes a new default profile file at the chosen path, then lists it. An empty path or a failed
// write leaves the list and the unapplied mark as they were.
void CTavrix_DlgProfile::add() {
    const QString folder =
        QString::fromStdString(services_.dataFolder ? services_.dataFolder() : std::string());
    FileChoice choice;
    choice.save = true;
    // Folder and name are joined with nothing between them, so the folder must bring its own
    // trailing separator.
    choice.proposed = folder + text("PROFILE_NEW");
    choice.filters = profileFilters();
    choice.defaultSuffix = QStringLiteral("fwc");
    QString path = prompts_.chooseFile(this, choice);
    if (path.isEmpty()) return;
    // Only a name with no suffix gets the extension: "game" is extended, while "game.v2" already
    // counts as having the suffix "v2" and is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += QString::fromLatin1(kProfileFileExtension);
    // A row for a file that was never written would name nothing a later Apply could use.
    if (writeDefaultProfileFile(platform::toPath(path).string()) != 1) {
        prompts_.message(this, QString::fromStdString(formatWithString(
                                   texts_.text("PROFILE_NEW_ERROR"), path.toStdString(),
                                   static_cast<std::size_t>(path.size()) + 1024)));
        return;
    }
    appendChosen(path);
}

void CTavrix_DlgProfile::load() {
    const QString folder =
        QString::fromStdString(services_.dataFolder ? services_.dataFolder() : std::string());
    FileChoice choice;
    choice.proposed = folder + QStringLiteral("*.fwc");
    choice.filters = profileFilters();
    choice.defaultSuffix = QStringLiteral("fwc");
    const QString path = prompts_.chooseFile(this, choice);
    if (path.isEmpty()) return;
    appendChosen(path); // the file is not opened: it is only named
}

void CTavrix_DlgProfile::removeSelected() {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) return;
    // A selected row yields an item for each of its columns, so the items are reduced to one row
    // number, the lowest.
    int first = selected.constFirst()->row();
    for (QTableWidgetItem* item : selected)
        first = std::min(first, item->row());
    list_.remove(first);
    // Rows after the removed one move up: with row 1 gone, the old row 2 becomes row 1. Refilling
    // brings the table's numbers and tick back in line with list_.
    fillTable();
    setUnapplied(true);
}

// Stores the rows before looking at the tick, so the list is kept even when the ticked profile
// can't be activated. applyChoice gets the ticked index for an on-board profile, such as 1 for row
// 1, and -1 both for no tick and for a row that is not on board.
void CTavrix_DlgProfile::apply() {
    storeProfileList(settings_, list_.rows());
    int profile = -1;
    switch (classifyProfileChoice(list_.ticked())) {
    case ProfileChoice::None:
        break;
    case ProfileChoice::OnBoard:
        profile = list_.ticked();
        break;
    case ProfileChoice::NotOnBoard:
        // The keyboard refuses any position but 0..2; sending one would only fail there.
        prompts_.message(this, text("PROFILE_NOT_ON_BOARD"));
        break;
    }
    setUnapplied(false);
    if (!services_.applyChoice) return;
    QPointer<CTavrix_DlgProfile> self(this);
    // The completion callback only queues the signal to the application object's thread. By then
    // the dialog may be gone, hence the test of self before emitting.
    services_.applyChoice(profile, [self] {
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self) emit self->applyFinished();
            },
            Qt::QueuedConnection);
    });
}

void CTavrix_DlgProfile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        if (services_.help) services_.help();
        // F1 is consumed even when there is no help service, so the base dialog doesn't see it.
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

} // namespace tavrix
