// The main window's skin pictures: decoded once, the faces nobody looks at yet not decoded at
// all, and a broken picture still stopping the start whether it is needed now or later.
#include "app/CTavrixDlg.h"
#include "app/EarlySkinDecode.h"
#include "app/MainWindowIds.h"
#include "app/SkinPictureSet.h"
#include "keys/widgets/KeyButtonsView.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "tests/support/MemorySettings.h"
#include "ui/LanguageTexts.h"
#include "ui/widgets/CBaseDialog.h"

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

const QString kBuiltProgram = QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/tavrix");

class Window {
public:
    explicit Window(const QString& program = kBuiltProgram)
        : paths(platform::ProgramPaths::forExecutable(program)),
          languageSettings(dir.filePath(QStringLiteral("settings.ini")), [] { return 1033u; }),
          texts(paths.programFolderPath(), languageSettings),
          window(std::make_unique<CTavrixDlg>(paths, texts, settings)) {}

    bool start() {
        QString error;
        if (!window->initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        window->handleMessage(kMsgInit, kTagInit, 0);
        MainWindowServices s;
        s.presentCount = [] { return 1; };
        window->setServices(s);
        return window->initDone();
    }
    bool open() {
        window->handleMessage(kMsgOpen, kTagOpen, 0);
        return QTest::qWaitForWindowExposed(window.get());
    }
    CPngButton* button(int id) const { return qobject_cast<CPngButton*>(window->control(id)); }

    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    std::unique_ptr<CTavrixDlg> window;
};

QString builtSkin(const QString& name) {
    return QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/Skins/") + name;
}

// The part of a full-window skin picture under a button, as the button must show it.
QImage partUnder(const QString& picture, const CPngButton& b) {
    return loadSkinImage(builtSkin(picture))
        .copy(QRect(b.imageOffset(), b.size()))
        .convertToFormat(QImage::Format_RGB32);
}

// The picture decoders (image format plugins) mapped into this process, by file name.
QStringList mappedDecoders() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(maps unreadable)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int at = line.indexOf("/imageformats/");
        if (at < 0) continue;
        const QString name = QString::fromLatin1(line.mid(at + 14));
        if (!found.contains(name)) found << name;
    }
    return found;
}

QImage asRgb32(const QPixmap& p) {
    return p.toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class SkinFacesTest : public QObject {
    Q_OBJECT
private slots:
    void startingTheWindowLoadsOnlyTheDecodersItReads();
    void pictureSetDecodesOnceAndForgets();
    void queuedPicturesComeOutWhateverTheOrderTheyAreAskedIn();
    void picturesDecodedBeforeTheWindowAreTakenOver();
    void aBrokenPictureStopsTheStart_data();
    void aBrokenPictureStopsTheStart();
    void disabledAndChosenFacesAreCutWhenFirstShown();
    void hoverFacesComeWithThePointerAndGoWhenHidden();
    void switchModeMarksShowTheirPicturesBeforeAnyChosenFace();
};

void SkinFacesTest::startingTheWindowLoadsOnlyTheDecodersItReads() {
    // Each decoder loaded stays mapped for the program's life; the skin is JPEG, BMP and PNG,
    // and only JPEG needs a plugin. Run first, while this process has read no picture yet.
    QCOMPARE(mappedDecoders(), QStringList());
    const QString layout = builtSkin(QStringLiteral("Main.ini"));
    const EarlySkinDecode early(QFileInfo(layout).absolutePath(), CTavrixDlg::firstPictures(layout));
    Window w;
    early.handTo(w.window->skinPictures());
    QVERIFY(w.start());
    QVERIFY(w.open());
    QVERIFY(!w.window->windowIcon().isNull());
    QCOMPARE(mappedDecoders(), QStringList{QStringLiteral("libqjpeg.so")});
}

void SkinFacesTest::pictureSetDecodesOnceAndForgets() {
    SkinPictureSet set(QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/Skins"));
    const char* arrow[] = {"Arrow.jpg"};
    QString error;
    QVERIFY2(set.check(arrow, error), qPrintable(error));
    set.preload(arrow);
    QVERIFY(set.holds(QStringLiteral("Arrow.jpg")));
    const QImage decoded = set.image(QStringLiteral("Arrow.jpg"));
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded, loadSkinImage(builtSkin(QStringLiteral("Arrow.jpg"))));
    // A second hand-over shares the first decode.
    QCOMPARE(set.image(QStringLiteral("Arrow.jpg")).constBits(), decoded.constBits());
    set.release(QStringLiteral("Arrow.jpg"));
    QVERIFY(!set.holds(QStringLiteral("Arrow.jpg")));
    const char* missing[] = {"Arrow.jpg", "nowhere.jpg"};
    QVERIFY(!set.check(missing, error));
    QVERIFY2(error.contains(QLatin1String("nowhere.jpg")), qPrintable(error));
    QVERIFY(set.image(QStringLiteral("nowhere.jpg")).isNull());
    QVERIFY(!set.holds(QStringLiteral("nowhere.jpg")));
}

void SkinFacesTest::queuedPicturesComeOutWhateverTheOrderTheyAreAskedIn() {
    // Queued for one decoding thread: asked for before their turn, released before or after
    // it, preloaded twice, or left queued when the set goes, each picture is the one named.
    const char* names[] = {"main_normal.jpg", "main_disable.jpg", "Arrow.jpg",
                           "main_color1.jpg", "main_over.jpg"};
    for (int round = 0; round < 2; ++round) {
        SkinPictureSet set(QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/Skins"));
        set.preload(names);
        set.preload(names); // already on their way: nothing more is queued
        // The last one queued first, then one released while (probably) still queued.
        QCOMPARE(set.image(QStringLiteral("main_over.jpg")),
                 loadSkinImage(builtSkin(QStringLiteral("main_over.jpg"))));
        set.release(QStringLiteral("main_color1.jpg"));
        QVERIFY(!set.holds(QStringLiteral("main_color1.jpg")));
        if (round == 1) continue; // the set goes with pictures still queued
        for (const char* n : {"Arrow.jpg", "main_normal.jpg", "main_disable.jpg"})
            QCOMPARE(set.image(QString::fromLatin1(n)),
                     loadSkinImage(builtSkin(QString::fromLatin1(n))));
        // Queued again after the queue ran dry: a new decoding thread takes it.
        const char* again[] = {"main_color1.jpg"};
        set.preload(again);
        QVERIFY(set.holds(QStringLiteral("main_color1.jpg")));
        QCOMPARE(set.image(QStringLiteral("main_color1.jpg")),
                 loadSkinImage(builtSkin(QStringLiteral("main_color1.jpg"))));
    }
}

void SkinFacesTest::picturesDecodedBeforeTheWindowAreTakenOver() {
    // A skin folder of our own, so a picture can vanish once its early decode has been made.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString layout = dir.filePath(QStringLiteral("Main.ini"));
    QVERIFY(QFile::copy(builtSkin(QStringLiteral("Main.ini")), layout));
    const QStringList names = CTavrixDlg::firstPictures(layout);
    // The layout's background and mask first, then the arrow sheet, each once.
    QCOMPARE(names, (QStringList{QStringLiteral("main_normal.jpg"),
                                 QStringLiteral("main_mask.bmp"), QStringLiteral("Arrow.jpg")}));
    for (const QString& name : names)
        QVERIFY(QFile::copy(builtSkin(name), dir.filePath(name)));

    const EarlySkinDecode early(dir.path(), names);
    SkinPictureSet set(dir.path() + QLatin1Char('/'));
    early.handTo(set);
    for (const QString& name : names)
        QVERIFY(set.holds(name));
    // The decodes run in order: once the last is handed over, every one is done. What the set
    // hands over after that can only be the early decode: the files are gone.
    QVERIFY(!set.image(names.last()).isNull());
    for (const QString& name : names)
        QVERIFY(QFile::remove(dir.filePath(name)));
    for (const QString& name : names)
        QCOMPARE(set.image(name), loadSkinImage(builtSkin(name)));

    // A set reading another folder decodes its own pictures.
    SkinPictureSet other(QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/Skins"));
    early.handTo(other);
    QVERIFY(!other.holds(names.first()));
}

void SkinFacesTest::aBrokenPictureStopsTheStart_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("removed"); // else overwritten with text
    // The faces decoded only when a person points at a button, or when a button is chosen,
    // count as much as those of the first paint.
    QTest::newRow("hoverMissing") << QStringLiteral("main_over.jpg") << true;
    QTest::newRow("pressedNotAPicture") << QStringLiteral("main_down.jpg") << false;
    QTest::newRow("disabledMissing") << QStringLiteral("main_disable.jpg") << true;
    QTest::newRow("colour0NotAPicture") << QStringLiteral("main_color0.jpg") << false;
    QTest::newRow("normalMissing") << QStringLiteral("main_normal.jpg") << true;
}

void SkinFacesTest::aBrokenPictureStopsTheStart() {
    QFETCH(QString, picture);
    QFETCH(bool, removed);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    QDir(program.path()).mkdir(QStringLiteral("Skins"));
    const QDir built(QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/Skins"));
    for (const QString& name : built.entryList(QDir::Files))
        QVERIFY(QFile::copy(built.filePath(name), program.filePath(QStringLiteral("Skins/") + name)));
    const QString broken = program.filePath(QStringLiteral("Skins/") + picture);
    QVERIFY(QFile::remove(broken));
    if (!removed) {
        QFile text(broken);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture\n");
    }
    Window w(program.filePath(QStringLiteral("tavrix")));
    QString error;
    QVERIFY(!w.window->initDialog(error));
    QVERIFY2(error.contains(picture), qPrintable(error));
}

void SkinFacesTest::disabledAndChosenFacesAreCutWhenFirstShown() {
    Window w;
    QVERIFY(w.start());
    CPngButton* apply = w.button(kIdApply);
    CPngButton* profile = w.button(kIdProfile2);
    QVERIFY(apply && profile);
    QVERIFY(!apply->isEnabled());
    // Laid out but never painted: no disabled or chosen face has been decoded.
    QVERIFY(apply->images().disabled.isNull());
    QVERIFY(profile->images().chosen.isNull());
    QVERIFY(!w.window->skinPictures().holds(QStringLiteral("main_disable.jpg")));

    profile->setChosen(true);
    QVERIFY(w.open());
    QTRY_VERIFY(!apply->images().disabled.isNull());
    QTRY_VERIFY(!profile->images().chosen.isNull());
    QCOMPARE(asRgb32(apply->images().disabled),
             partUnder(QStringLiteral("main_disable.jpg"), *apply));
    QCOMPARE(asRgb32(profile->images().chosen),
             partUnder(QStringLiteral("main_color1.jpg"), *profile));
    // The cut face is drawn where the button is, not shifted by the button's offset again.
    const QImage drawn = profile->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = partUnder(QStringLiteral("main_color1.jpg"), *profile);
    QCOMPARE(drawn.pixel(1, 1), expected.pixel(1, 1));
    QCOMPARE(drawn.pixel(drawn.width() - 2, drawn.height() - 2),
             expected.pixel(expected.width() - 2, expected.height() - 2));
    // The full pictures the faces came from are let go once the paint is done.
    QTRY_VERIFY(!w.window->skinPictures().holds(QStringLiteral("main_disable.jpg")));
    QTRY_VERIFY(!w.window->skinPictures().holds(QStringLiteral("main_color1.jpg")));
    // A button other than those two has no face of its own yet.
    QVERIFY(w.button(kIdProfile3)->images().chosen.isNull());
}

void SkinFacesTest::hoverFacesComeWithThePointerAndGoWhenHidden() {
    Window w;
    QVERIFY(w.start());
    QVERIFY(w.open());
    CPngButton* key = w.window->keyButton(keyButtons().front().id);
    QVERIFY(key);
    QVERIFY(!w.window->interactionFacesLoaded());
    QCOMPARE(key->images().hover.cacheKey(), key->images().normal.cacheKey());

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(key, &enter);
    QVERIFY(w.window->interactionFacesLoaded());
    const QImage over = loadSkinImage(builtSkin(QStringLiteral("main_over.jpg")));
    const QImage down = loadSkinImage(builtSkin(QStringLiteral("main_down.jpg")));
    QCOMPARE(key->images().hover.toImage(), over.convertToFormat(key->images().hover.toImage().format()));
    QCOMPARE(key->images().pressed.toImage(), down.convertToFormat(key->images().pressed.toImage().format()));
    // OK is a skin button as well; the busy indicator, with pictures of its own, is not.
    QCOMPARE(w.button(kIdOk)->images().hover.cacheKey(), key->images().hover.cacheKey());
    QVERIFY(w.button(kIdBusyIndicator)->images().hover.cacheKey() != key->images().hover.cacheKey());

    w.window->hide();
    QVERIFY(!w.window->interactionFacesLoaded());
    QCOMPARE(key->images().hover.cacheKey(), key->images().normal.cacheKey());
    QVERIFY(!w.window->skinPictures().holds(QStringLiteral("main_over.jpg")));
    QVERIFY(!w.window->skinPictures().holds(QStringLiteral("main_down.jpg")));
}

void SkinFacesTest::switchModeMarksShowTheirPicturesBeforeAnyChosenFace() {
    Window w;
    QVERIFY(w.start());
    const int marked = keyButtons().front().id;
    const int unmarked = keyButtons().back().id;
    KeyButtonsView::Window access;
    access.button = [&w](int id) { return w.window->keyButton(id); };
    KeyButtonsView view(access, w.paths.skinFolder, w.paths.mainSkinFile, w.texts);
    CPngButton* m = w.window->keyButton(marked);
    CPngButton* u = w.window->keyButton(unmarked);
    // No key has shown its chosen face yet, so none has been cut out.
    QVERIFY(m->images().chosen.isNull());
    view.showMark(marked, true, true);
    view.showMark(unmarked, true, false);
    QVERIFY(m->keyDisplayMode() && m->keyDisplayFlag());
    QVERIFY(u->keyDisplayMode() && !u->keyDisplayFlag());
    QVERIFY(w.open());
    const QImage drawnMarked = m->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage lit = partUnder(QStringLiteral("main_color1.jpg"), *m);
    // The skin draws the lit and the normal picture apart, or this would tell nothing.
    QVERIFY(lit.pixel(1, 1) != partUnder(QStringLiteral("main_normal.jpg"), *m).pixel(1, 1));
    QCOMPARE(drawnMarked.pixel(1, 1), lit.pixel(1, 1));
    // Leaving the switch mode shows the usual faces again.
    view.showMark(marked, false, true);
    QVERIFY(!m->keyDisplayMode());
    QCOMPARE(m->currentFace(), ButtonFace::Normal);
}

QTEST_MAIN(SkinFacesTest)
#include "SkinFacesTest.moc"
