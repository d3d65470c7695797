/*
 * Qt Test suite for TWindowStateStore, run against a settings file in a fresh temporary folder.
 * Each test writes a fixture file or none, builds a window shaped like the program's main window
 * or its edit dialog, and attaches a store. It then shows and closes the window and checks both
 * what was restored (placement, show state, splitter width, list columns) and what was written
 * back. TShownMain builds the store before showing the window, so the restore runs before the
 * first showEvent; TMainWindow centres itself only when the store has not set
 * PlacementAppliedProperty. TScriptedDialogs collects error messages instead of showing them, so
 * tests compare them directly.
 */
#include "FileFixtures.h"
#include "ModalWait.h"
#include "ScriptedDialogs.h"
#include "app/dialogs/ktParvexItemEdit.h"
#include "app/ktParvex.h"
#include "app/platform/Platform.h"
#include "app/state/WindowStateValues.h"
#include "app/windowstate/CentreWindow.h"
#include "app/windowstate/WindowStateStore.h"
#include "text/Errors.h"
#include "text/SettingsFile.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Main = u"ParvexDlg"_s;
// Column sets live in subsections of the form's section, joined by a backslash; each column is a
// further "\ItemN" subsection under these.
const QString AliasColumns = u"ParvexDlg\\FBAliasList_Columns"_s;
const QString ParamColumns = u"ParvexDlg\\ParvexList_Columns"_s;

// Lines of a settings file, each ending in CR LF; bytes as written (Windows-1252 here).
QByteArray Lines(const QList<QByteArray> &lines)
{
    QByteArray bytes;
    // Every line gets the terminator, the last included, so a list ending in an empty entry yields
    // the blank line that follows each written section.
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

QString Suffix()
{
    // The store writes NormPos and MinMaxPos twice, once under this desktop-size suffix and once
    // plain, and prefers the suffixed key when reading.
    return DesktopSizeSuffix(DesktopSize());
}

// "left,top,right,bottom" as the rectangle it describes.
QRect RectOf(const QString &text)
{
    const QStringList words = PositionWords(text);
    // Stored right and bottom are exclusive: "40,30,640,530" becomes QRect from (40,30) to
    // (639,529), a 600x500 frame. Assumes PositionWords yields at least four words.
    return QRect(QPoint(words[0].toInt(), words[1].toInt()), QPoint(words[2].toInt() - 1, words[3].toInt() - 1));
}

QString TextOf(const QRect &rect)
{
    // Inverse of RectOf: QRect(40,30,600,500) has right 639 and bottom 529, so it is written as
    // "40,30,640,530".
    return PositionText(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
}

// The outer frame the window has, or will have again, in the normal state.
QRect NormalFrame(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // Frame-to-client margins on each side, taken from the current geometry; for example a frame
    // left of 32 and a client left of 40 give a left margin of 8.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    // frameGeometry of a minimized or maximized window is not its normal frame, so the normal
    // client rectangle is widened by the current margins instead.
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return window.normalGeometry().marginsAdded(margins);
    return frame;
}

QRect CentredFrame(const QWidget &window)
{
    QRect frame = NormalFrame(window);
    // Keeps the normal size and centres it on the available area of the window's own screen, which
    // is where the first show is expected to put an unplaced window.
    frame.moveCenter(window.screen()->availableGeometry().center());
    return frame;
}

QTreeWidget *MakeList(QWidget *parent, const char *name, const QStringList &captions)
{
    // The parent may be null when the list is added to a container afterwards, as the alias list
    // is by addTab.
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(3);
    list->setHeaderLabels(captions);
    return list;
}

// Built like the program's main window: the help box beside the parameter list in a splitter on
// a tab page that is not shown, the alias list on the page that is; centred when first shown
// unless a stored placement was applied.
class TMainWindow : public QWidget {
public:
    TMainWindow()
    {
        // The object name is the section name the store reads and writes for this window.
        setObjectName(u"ParvexDlg"_s);
        auto *pages = new QTabWidget(this);
        // Created without a parent; addTab below takes it in. The first two widths become the
        // stored Width of Item0 and Item1 on a first start.
        FBAliasList = MakeList(nullptr, "FBAliasList", {u"Schl\u00FCssel"_s, u"Beschreibung"_s, u"Datei"_s});
        FBAliasList->setColumnWidth(0, TParvexDlg::AliasKeyColumnWidth);
        FBAliasList->setColumnWidth(1, TParvexDlg::AliasDescriptionColumnWidth);
        auto *splitter = new QSplitter(Qt::Horizontal);
        ParvexList = MakeList(splitter, "ParvexList", {u"Parameter"_s, u"Wert"_s, u"Vorgabe"_s});
        // The alias list keeps the default stretching last section, written as AutoSize=TRUE on
        // its last column; turning it off here makes all three parameter columns keep
        // ParamColumnWidth and be written with AutoSize=FALSE.
        ParvexList->header()->setStretchLastSection(false);
        for (int column = 0; column < 3; ++column)
            ParvexList->setColumnWidth(column, TParvexDlg::ParamColumnWidth);
        ItemComment = new QPlainTextEdit(splitter);
        ItemComment->setObjectName(u"ItemComment"_s);
        // Only the parameter list grows with the splitter, so the help box keeps HelpBoxWidth,
        // which a first start stores as ItemComment_Width=250.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        splitter->setSizes({TParvexDlg::ClientSize.width() - TParvexDlg::HelpBoxWidth, TParvexDlg::HelpBoxWidth});
        // Added first, the alias page is the current one and the splitter page is never shown, so
        // its help box width must be restored and read back while hidden.
        pages->addTab(FBAliasList, u"Aliase"_s);
        pages->addTab(splitter, u"Parameter"_s);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(pages);
        resize(TParvexDlg::ClientSize);
    }

    // Public so tests reach the widgets directly; the store addresses them through their object
    // names, as the ItemComment_Width and FBAliasList_Columns keys show.
    QTreeWidget *FBAliasList;
    QTreeWidget *ParvexList;
    QPlainTextEdit *ItemComment;

protected:
    void showEvent(QShowEvent *event) override
    {
        // Centring happens at most once, on the first show, and only when the store's restore has
        // not already placed the window.
        if (!FShownOnce) {
            FShownOnce = true;
            if (!property(PlacementAppliedProperty).toBool())
                CentreWindow(*this);
        }
        QWidget::showEvent(event);
    }

private:
    bool FShownOnce = false;
};

// The main window and its store, shown. The store goes before the window.
struct TShownMain {
    // Window is declared first and so built first; the store is built next and before show(), so
    // its restore happens before the first showEvent.
    TShownMain(const QString &folder, TStdDialogs &dialogs)
        : Store(std::make_unique<TWindowStateStore>(Window, dialogs, MainWindowStateSettings(folder)))
    {
        Window.show();
    }

    void Close()
    {
        // The close comes first, while the store still exists; the reset then destroys the store,
        // which writes the file, while the window lives on for tests to compare geometry with.
        Window.close();
        Store.reset();
    }

    TMainWindow Window;
    std::unique_ptr<TWindowStateStore> Store;
};

QStringList Captions(const QTreeWidget &list)
{
    QStringList captions;
    // After a restore that changes the column set, this shows which captions the store left in the
    // header.
    for (int column = 0; column < list.columnCount(); ++column)
        captions.append(list.headerItem()->text(column));
    return captions;
}

QList<int> Widths(const QTreeWidget &list)
{
    QList<int> widths;
    for (int column = 0; column < list.columnCount(); ++column)
        widths.append(list.columnWidth(column));
    return widths;
}

// The eight keys of a stored column, in their order.
QList<QByteArray> ColumnLines(const QByteArray &section, const QByteArray &alignment, bool autoSize,
                              const QByteArray &caption, int width)
{
    // The keys in alphabetical order with a trailing blank line, the shape the store writes for
    // each column subsection.
    return {"[" + section + "]",
            "Alignment=" + alignment,
            autoSize ? "AutoSize=TRUE" : "AutoSize=FALSE",
            "Caption=" + caption,
            "ImageIndex=-1",
            "MaxWidth=0",
            "MinWidth=0",
            "Tag=0",
            "Width=" + QByteArray::number(width),
            ""};
}

} // namespace

// Qt Test runs init before every slot and feeds the rows of each _data slot to the slot of the
// same name.
class TestWindowStateStore : public QObject {
    Q_OBJECT

private slots:
    void init();

    void firstStartWritesMainSections();
    void restoresPlacementAndMaximizedState();
    void placementRules_data();
    void placementRules();
    void showStates_data();
    void showStates();
    void olderFormVersionRestoresNothing();
    void badPlacementValueStopsRestore_data();
    void badPlacementValueStopsRestore();
    void storedPropsResolution();
    void storedColumnSets();
    void malformedColumnValueEndsThatSet();
    void surplusColumnsRemoved();
    void badCountStopsSave();
    void readOnlyFileNeverWritten();
    void dialogKeepsOnlyPosition();
    void storesNeverSeeEachOther();
    void fileNameLetterCase_data();
    void fileNameLetterCase();
    void undecodableFileFailsOpen();
    void writeFailureSwallowed();

private:
    // Recreated by init, so every test starts with an empty folder and its own settings file.
    std::unique_ptr<QTemporaryDir> FFolder;
    QString SettingsPath() const { return FFolder->filePath(u"Tessaro.ini"_s); }
    QString Read(const QString &section, const QString &key) const
    {
        // "<absent>" lets a test tell a missing key apart from one stored with an empty value.
        return TSettingsFile(SettingsPath()).ReadString(section, key, u"<absent>"_s);
    }
};

void TestWindowStateStore::init()
{
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
}

void TestWindowStateStore::firstStartWritesMainSections()
{
    TScriptedDialogs dialogs;
    // With no settings file, nothing is restored: the window is centred and the property stays
    // unset.
    TShownMain run(FFolder->path(), dialogs);
    QVERIFY(!run.Window.property(PlacementAppliedProperty).toBool());
    QCOMPARE(run.Window.frameGeometry(), CentredFrame(run.Window));
    run.Close();

    const QSize frame = FrameSize(run.Window);
    // With no stored minimized position, the store writes -1,-1 followed by minus the frame size;
    // for example a 616x539 frame gives -1,-1,-616,-539.
    const QByteArray minMax = "-1,-1," + QByteArray::number(-frame.width()) + "," + QByteArray::number(-frame.height());
    const QByteArray normal = TextOf(run.Window.frameGeometry()).toLatin1();
    const QByteArray suffix = Suffix().toLatin1();
    // The whole expected file, byte for byte: the form's section with its keys in this order, then
    // each list's column subsections before the list's own section holding Count.
    QList<QByteArray> lines{"[ParvexDlg]",
                            "FormVersion=0",
                            "ShowCmd=1",
                            "Flags=0",
                            "PixelsPerInch=" + QByteArray::number(LogicalDpi(run.Window)),
                            "MinMaxPos" + suffix + "=" + minMax,
                            "MinMaxPos=" + minMax,
                            "NormPos" + suffix + "=" + normal,
                            "NormPos=" + normal,
                            "ItemComment_Width=250",
                            ""};
    // A new settings file is UTF-8 without a mark.
    lines += ColumnLines(AliasColumns.toLatin1() + "\\Item0", "taLeftJustify", false, "Schl\xC3\xBCssel", 200);
    lines += ColumnLines(AliasColumns.toLatin1() + "\\Item1", "taLeftJustify", false, "Beschreibung", 198);
    // The last alias column stretches, so its stored width is whatever the header gives it, read
    // from the widget.
    lines += ColumnLines(AliasColumns.toLatin1() + "\\Item2", "taLeftJustify", true, "Datei",
                         run.Window.FBAliasList->columnWidth(2));
    lines += {"[" + AliasColumns.toLatin1() + "]", "Count=3", ""};
    lines += ColumnLines(ParamColumns.toLatin1() + "\\Item0", "taLeftJustify", false, "Parameter", 180);
    lines += ColumnLines(ParamColumns.toLatin1() + "\\Item1", "taLeftJustify", false, "Wert", 180);
    lines += ColumnLines(ParamColumns.toLatin1() + "\\Item2", "taLeftJustify", false, "Vorgabe", 180);
    lines += {"[" + ParamColumns.toLatin1() + "]", "Count=3", ""};
    // Item sections come before their Count section and the alias set before the parameter set,
    // checked by exact bytes.
    QCOMPARE(FileBytes(SettingsPath()), Lines(lines));
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestWindowStateStore::restoresPlacementAndMaximizedState()
{
    // ShowCmd=3 asks for a maximized window over the 600x500 normal frame given by NormPos.
    WriteFixture(SettingsPath(),
                 Lines({"[ParvexDlg]", "FormVersion=0", "ShowCmd=3", "Flags=0", "PixelsPerInch=96",
                        "MinMaxPos=-1,-1,-8,-8", "NormPos=40,30,640,530", "ItemComment_Width=310"}));
    // Stored placement is applied only when PixelsPerInch matches the screen (see the "another
    // resolution" row), so on another resolution this test cannot check the restore.
    if (LogicalDpi(TMainWindow()) != 96)
        QSKIP("the screen's resolution is not 96 dots per inch");
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    QVERIFY(run.Window.property(PlacementAppliedProperty).toBool());
    QVERIFY(run.Window.isMaximized());
    // Maximized, yet the normal frame underneath is the stored one.
    QCOMPARE(NormalFrame(run.Window), QRect(40, 30, 600, 500));
    // The help box sits on the page that is never shown, so its width of 310 is restored while it
    // is hidden.
    QVERIFY(!run.Window.ItemComment->isVisible());
    run.Close();

    // After the close the stored values come back unchanged; the plain and suffixed NormPos keys
    // both get the normal frame.
    QCOMPARE(Read(Main, u"ShowCmd"_s), u"3"_s);
    QCOMPARE(Read(Main, u"NormPos"_s + Suffix()), u"40,30,640,530"_s);
    QCOMPARE(Read(Main, u"NormPos"_s), u"40,30,640,530"_s);
    // The maximized position always becomes minus the frame size; the minimized one comes back.
    const QSize frame = FrameSize(run.Window);
    QCOMPARE(Read(Main, u"MinMaxPos"_s), PositionText(-1, -1, -frame.width(), -frame.height()));
    // Restored into a splitter on a page never shown, and read back from there.
    QCOMPARE(Read(Main, u"ItemComment_Width"_s), u"310"_s);
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestWindowStateStore::placementRules_data()
{
    QTest::addColumn<QStringList>("keys");
    // An empty "applied" means the stored rectangle was rejected and the window centred.
    QTest::addColumn<QString>("applied"); // the normal rectangle placed, or empty: centred

    const QString suffix = Suffix();
    QTest::newRow("plain keys") << QStringList{u"NormPos=40,30,640,530"_s} << u"40,30,640,530"_s;
    // When both keys exist, the one with this desktop's suffix wins.
    QTest::newRow("desktop size suffix preferred")
        << QStringList{u"NormPos"_s + suffix + u"=100,50,500,450"_s, u"NormPos=40,30,640,530"_s} << u"100,50,500,450"_s;
    // A key carrying a different suffix belongs to another desktop size and is ignored in favour
    // of the plain key.
    QTest::newRow("another desktop's keys ignored")
        << QStringList{u"NormPos(1x1)=100,50,500,450"_s, u"NormPos=40,30,640,530"_s} << u"40,30,640,530"_s;
    // A different stored resolution makes the store skip the position even though it is valid.
    QTest::newRow("another resolution") << QStringList{u"PixelsPerInch=1000"_s, u"NormPos=40,30,640,530"_s}
                                        << QString();
    // Rectangles rejected for lying off every screen, having a corner off screen, or having zero
    // or negative width or height all leave the window centred.
    QTest::newRow("off every screen") << QStringList{u"NormPos=20000,20000,20600,20500"_s} << QString();
    QTest::newRow("bottom right corner off screen") << QStringList{u"NormPos=40,30,20000,530"_s} << QString();
    QTest::newRow("left not less than right") << QStringList{u"NormPos=300,30,300,530"_s} << QString();
    QTest::newRow("bottom above top") << QStringList{u"NormPos=100,500,700,100"_s} << QString();
    QTest::newRow("top not less than bottom") << QStringList{u"NormPos=100,300,700,300"_s} << QString();
    // Both corners lie on the screen, but the window cannot be 10x9: at its minimum size it would
    // reach past the screen's edge.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("smaller than the window can be, in the corner")
        << QStringList{u"NormPos=%1,%2,%3,%4"_s.arg(screen.width() - 10)
                           .arg(screen.height() - 9)
                           .arg(screen.width())
                           .arg(screen.height())}
        << QString();
    // Empty position values are ignored without an error.
    QTest::newRow("empty values") << QStringList{u"MinMaxPos="_s, u"NormPos="_s} << QString();
}

void TestWindowStateStore::placementRules()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, applied);
    // Each row's keys follow FormVersion=0, which every restore needs; all other keys are absent.
    QList<QByteArray> lines{"[ParvexDlg]", "FormVersion=0"};
    for (const QString &key : keys)
        lines.append(key.toLatin1());
    WriteFixture(SettingsPath(), Lines(lines));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    QCOMPARE(run.Window.property(PlacementAppliedProperty).toBool(), !applied.isEmpty());
    // An applied rectangle is compared to the whole frame, so NormPos is read as the outer frame,
    // not the client area.
    QCOMPARE(run.Window.frameGeometry(), applied.isEmpty() ? CentredFrame(run.Window) : RectOf(applied));
    run.Close();
    // Written under both keys, from the window as it stands.
    QCOMPARE(Read(Main, u"NormPos"_s + Suffix()), TextOf(run.Window.frameGeometry()));
    QCOMPARE(Read(Main, u"NormPos"_s), TextOf(run.Window.frameGeometry()));
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestWindowStateStore::showStates_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("stateOnShow");
    QTest::addColumn<int>("stateAfterStart");

    const int normal = Qt::WindowNoState;
    const int maximized = Qt::WindowMaximized;
    // ShowCmd 1 and 4 both give a normal window; 3 maximizes at once.
    QTest::newRow("1 normal") << QByteArray("ShowCmd=1") << true << normal << normal;
    QTest::newRow("3 maximized") << QByteArray("ShowCmd=3") << true << maximized << maximized;
    QTest::newRow("4 normal") << QByteArray("ShowCmd=4") << true << normal << normal;
    // ShowCmd=2 shows the window normal first and minimizes it through a queued call, so it is
    // minimized only after events are processed.
    QTest::newRow("2 minimized once started") << QByteArray("ShowCmd=2") << true << normal << int(Qt::WindowMinimized);
    // The embedded CR LF puts two lines into one fixture entry; with a foreign resolution the
    // position is skipped but the maximized state is still applied.
    QTest::newRow("another resolution: state still applied")
        << QByteArray("ShowCmd=3\r\nPixelsPerInch=1000") << false << maximized << maximized;
}

void TestWindowStateStore::showStates()
{
    QFETCH(QByteArray, keys);
    QFETCH(bool, applied);
    QFETCH(int, stateOnShow);
    QFETCH(int, stateAfterStart);
    // NormPos always gives the same 600x500 frame at 40,30, so each row tests only the show state.
    WriteFixture(SettingsPath(), Lines({"[ParvexDlg]", "FormVersion=0", keys, "NormPos=40,30,640,530"}));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    QCOMPARE(int(run.Window.windowState()), stateOnShow);
    QCOMPARE(NormalFrame(run.Window), applied ? QRect(40, 30, 600, 500) : CentredFrame(run.Window));
    QCoreApplication::processEvents(); // the queued minimize
    QCOMPARE(int(run.Window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)), stateAfterStart);
    run.Close();
    // The state after start maps back to a ShowCmd value: minimized 2, maximized 3, anything else
    // 1, so a stored 4 is written back as 1.
    const int written = stateAfterStart == Qt::WindowMinimized ? 2 : stateAfterStart == Qt::WindowMaximized ? 3 : 1;
    QCOMPARE(Read(Main, u"ShowCmd"_s), QString::number(written));
}

void TestWindowStateStore::olderFormVersionRestoresNothing()
{
    // FormVersion -1 is older than the current 0, so nothing is restored: no placement, no
    // maximize, no splitter width, and the Count=1 column set is ignored.
    WriteFixture(SettingsPath(),
                 Lines({"[ParvexDlg]", "FormVersion=-1", "ShowCmd=3", "NormPos=40,30,640,530", "ItemComment_Width=310",
                        "[ParvexDlg\\FBAliasList_Columns]", "Count=1"}));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    QVERIFY(!run.Window.property(PlacementAppliedProperty).toBool());
    QVERIFY(!run.Window.isMaximized());
    QCOMPARE(run.Window.frameGeometry(), CentredFrame(run.Window));
    QCOMPARE(run.Window.FBAliasList->columnCount(), 3);
    run.Close();

    // The close rewrites every value from the window as it stands, version 0 included.
    QCOMPARE(Read(Main, u"FormVersion"_s), u"0"_s);
    QCOMPARE(Read(Main, u"ShowCmd"_s), u"1"_s);
    QCOMPARE(Read(Main, u"NormPos"_s), TextOf(CentredFrame(run.Window)));
    QCOMPARE(Read(Main, u"ItemComment_Width"_s), u"250"_s);
    QCOMPARE(Read(AliasColumns, u"Count"_s), u"3"_s);
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestWindowStateStore::badPlacementValueStopsRestore_data()
{
    QTest::addColumn<QByteArray>("badKey");
    QTest::addColumn<bool>("applied"); // what comes before the bad value stays

    // A bad FormVersion, Flags or PixelsPerInch stops the restore before the position is placed; a
    // bad ShowCmd leaves the position placed but the state unapplied, so the position is read
    // before ShowCmd.
    QTest::newRow("FormVersion") << QByteArray("FormVersion") << false;
    QTest::newRow("Flags") << QByteArray("Flags") << false;
    QTest::newRow("PixelsPerInch") << QByteArray("PixelsPerInch") << false;
    QTest::newRow("ShowCmd") << QByteArray("ShowCmd") << true;
}

void TestWindowStateStore::badPlacementValueStopsRestore()
{
    QFETCH(QByteArray, badKey);
    QFETCH(bool, applied);
    QList<QByteArray> lines{"[ParvexDlg]",
                            "FormVersion=0",
                            "ShowCmd=3",
                            "Flags=0",
                            "PixelsPerInch=96",
                            "NormPos=40,30,640,530",
                            "",
                            "[ParvexDlg\\FBAliasList_Columns]",
                            "Count=1",
                            ""};
    for (QByteArray &line : lines) {
        // Only the chosen key gets a value that is not an integer; every other line is kept.
        if (line.startsWith(badKey + "="))
            line = badKey + "=x1";
    }
    WriteFixture(SettingsPath(), Lines(lines));
    if (LogicalDpi(TMainWindow()) != 96)
        QSKIP("the screen's resolution is not 96 dots per inch");

    // The message returns at every start, and the file keeps the bad value unless it is the
    // version, which the close writes anew.
    QList<QByteArray> expected = lines;
    if (badKey == "FormVersion")
        expected[1] = "FormVersion=0";
    // Two starts show that the error repeats; only a bad FormVersion is repaired by the first
    // close, so that row stops after one start.
    for (int start = 0; start < 2; ++start) {
        TScriptedDialogs dialogs;
        TShownMain run(FFolder->path(), dialogs);
        // Exactly one error message at start; the window is never maximized and Count=1 is never
        // applied, so the restore stopped at the bad value.
        QCOMPARE(dialogs.Errors, QStringList{u"'x1' ist kein gültiger Integerwert."_s});
        QCOMPARE(run.Window.property(PlacementAppliedProperty).toBool(), applied);
        QCOMPARE(NormalFrame(run.Window), applied ? QRect(40, 30, 600, 500) : CentredFrame(run.Window));
        QVERIFY(!run.Window.isMaximized());
        QCOMPARE(run.Window.FBAliasList->columnCount(), 3);
        run.Close();
        // The close reports nothing further and leaves every other byte of the file as the fixture
        // wrote it.
        QCOMPARE(dialogs.Errors.size(), 1);
        QCOMPARE(FileBytes(SettingsPath()), Lines(expected));
        if (badKey == "FormVersion")
            break; // repaired: the next start restores
    }
}

void TestWindowStateStore::storedPropsResolution()
{
    TWindowStateSettings settings = MainWindowStateSettings(FFolder->path());
    // Rejected entries: an unknown component, no dot, an empty component, an empty property and a
    // property that is not kept; the last entry is valid once its whitespace is trimmed.
    settings.StoredProps = {u"NoSuch.Width"_s, u"ItemComment"_s,        u".Width"_s,
                            u"ItemComment."_s, u"ItemComment.Colour"_s, u" ItemComment\t. Width "_s};
    TScriptedDialogs dialogs;
    TMainWindow window;
    {
        // The store lives only inside this block, so the file is written before it is read below.
        TWindowStateStore store(window, dialogs, settings);
        window.show();
        window.close();
    }
    // Only the entry that names a component and a kept property remains, its parts trimmed.
    const TSettingsFile written(SettingsPath());
    QStringList sections;
    written.ReadSections(sections);
    // With StoredProps replaced, no column sets are written; only the form's section remains.
    QCOMPARE(sections, QStringList{Main});
    QCOMPARE(written.ReadString(Main, u"ItemComment_Width"_s, QString()), u"250"_s);
    QCOMPARE(written.ReadString(Main, u"NormPos"_s, QString()), TextOf(window.frameGeometry()));
}

void TestWindowStateStore::storedColumnSets()
{
    // The alias set gives Item0 only Caption and Width, and Item1 every attribute.
    WriteFixture(
        SettingsPath(),
        Lines({"[ParvexDlg]", "FormVersion=0", "ItemComment_Width=300", "[ParvexDlg\\FBAliasList_Columns\\Item0]",
               "Caption=Name", "Width=120", "[ParvexDlg\\FBAliasList_Columns\\Item1]", "Alignment=taRightJustify",
               "AutoSize=TRUE", "Caption=Pfad", "ImageIndex=4", "MaxWidth=400", "MinWidth=20", "Tag=7", "Width=130",
               "[ParvexDlg\\FBAliasList_Columns]", "Count=2",
               // Item sections without "Count": the layout's columns stay.
               "[ParvexDlg\\ParvexList_Columns\\Item0]", "Caption=Fremd", "Width=90"}));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    QTreeWidget &aliases = *run.Window.FBAliasList;
    // The stored Count of 2 replaces the layout's three alias columns with the two stored ones.
    QCOMPARE(Captions(aliases), (QStringList{u"Name"_s, u"Pfad"_s}));
    QCOMPARE(aliases.columnWidth(0), 120);
    // taRightJustify is applied as right alignment of the header text.
    QCOMPARE(Qt::Alignment(aliases.headerItem()->textAlignment(1)) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // AutoSize=TRUE on the last column turns on stretching of the header's last section.
    QVERIFY(aliases.header()->stretchLastSection());
    // Item sections without a Count section are ignored, so the parameter list keeps its built
    // layout.
    QCOMPARE(Captions(*run.Window.ParvexList), (QStringList{u"Parameter"_s, u"Wert"_s, u"Vorgabe"_s}));
    QCOMPARE(Widths(*run.Window.ParvexList), (QList<int>{180, 180, 180}));
    run.Close();

    // Every attribute comes back as it was read.
    const TSettingsFile written(SettingsPath());
    const QString item1 = AliasColumns + u"\\Item1"_s;
    for (const auto &[key, value] : QList<std::pair<QString, QString>>{{u"Alignment"_s, u"taRightJustify"_s},
                                                                       {u"AutoSize"_s, u"TRUE"_s},
                                                                       {u"Caption"_s, u"Pfad"_s},
                                                                       {u"ImageIndex"_s, u"4"_s},
                                                                       {u"MaxWidth"_s, u"400"_s},
                                                                       {u"MinWidth"_s, u"20"_s},
                                                                       {u"Tag"_s, u"7"_s}})
        QCOMPARE(written.ReadString(item1, key, QString()), value);
    // Item0 had no AutoSize key; the column was restored without stretching, so it is written as
    // FALSE.
    QCOMPARE(written.ReadString(AliasColumns + u"\\Item0"_s, u"AutoSize"_s, QString()), u"FALSE"_s);
    QCOMPARE(written.ReadString(AliasColumns, u"Count"_s, QString()), u"2"_s);
    QCOMPARE(written.ReadString(Main, u"ItemComment_Width"_s, QString()), u"300"_s);
}

void TestWindowStateStore::malformedColumnValueEndsThatSet()
{
    // Item1's Width cannot be parsed and Item2 follows it.
    WriteFixture(
        SettingsPath(),
        Lines({"[ParvexDlg]", "FormVersion=0", "ItemComment_Width=300", "[ParvexDlg\\ParvexList_Columns\\Item0]",
               "Caption=Eins", "Width=100", "[ParvexDlg\\ParvexList_Columns\\Item1]", "Alignment=taCenter",
               "Caption=Zwei", "Tag=5", "Width=abc", "[ParvexDlg\\ParvexList_Columns\\Item2]", "Caption=Drei",
               "[ParvexDlg\\ParvexList_Columns]", "Count=3"}));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    QTreeWidget &params = *run.Window.ParvexList;
    // The set ends at the bad value: Item1 keeps the caption, alignment and tag read before it but
    // gets width 50, and Item2 is dropped without any error message.
    QCOMPARE(Captions(params), (QStringList{u"Eins"_s, u"Zwei"_s}));
    QCOMPARE(Widths(params), (QList<int>{100, 50}));
    QCOMPARE(Qt::Alignment(params.headerItem()->textAlignment(1)) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(dialogs.Errors.isEmpty());
    run.Close();
    // The close writes the shortened set: Count becomes 2 and Item1 keeps Tag 5 with its new
    // width.
    QCOMPARE(Read(ParamColumns + u"\\Item1"_s, u"Tag"_s), u"5"_s);
    QCOMPARE(Read(ParamColumns + u"\\Item1"_s, u"Width"_s), u"50"_s);
    QCOMPARE(Read(ParamColumns, u"Count"_s), u"2"_s);
    // The entries before and after are restored as usual.
    QCOMPARE(Read(Main, u"ItemComment_Width"_s), u"300"_s);
    QCOMPARE(Captions(*run.Window.FBAliasList), (QStringList{u"Schl\u00FCssel"_s, u"Beschreibung"_s, u"Datei"_s}));
}

void TestWindowStateStore::surplusColumnsRemoved()
{
    // Five stored columns, of which the third is malformed: the list ends up with three.
    WriteFixture(
        SettingsPath(),
        Lines({"[ParvexDlg]", "FormVersion=0", "[ParvexDlg\\FBAliasList_Columns\\Item2]", "Width=x",
               "[ParvexDlg\\FBAliasList_Columns\\Item3]", "Width=60", "[ParvexDlg\\FBAliasList_Columns\\Item4]",
               "Width=70", "[ParvexDlg\\FBAliasList_Columns]", "Count=5", "Item4=kept elsewhere"}));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    // Count 5 drops to 3 because the set ends at the malformed third column.
    QCOMPARE(run.Window.FBAliasList->columnCount(), 3);
    run.Close();
    QStringList sections;
    TSettingsFile(SettingsPath()).ReadSections(sections);
    // Subsections beyond the new count are deleted.
    QVERIFY(!sections.contains(AliasColumns + u"\\Item3"_s));
    // An "Item" key in the set's section is removed instead of the item's section.
    QVERIFY(sections.contains(AliasColumns + u"\\Item4"_s));
    QCOMPARE(Read(AliasColumns, u"Item4"_s), u"<absent>"_s);
    // The close writes the shortened count.
    QCOMPARE(Read(AliasColumns, u"Count"_s), u"3"_s);
}

void TestWindowStateStore::badCountStopsSave()
{
    WriteFixture(SettingsPath(),
                 Lines({"[ParvexDlg]", "FormVersion=0", "[ParvexDlg\\FBAliasList_Columns]", "Count=zz"}));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    // Malformed at the restore: the list is left without columns, silently.
    QCOMPARE(run.Window.FBAliasList->columnCount(), 0);
    QVERIFY(dialogs.Errors.isEmpty());
    run.Window.close();
    // Saving the list reads the bad Count again, and this time the error is shown and the save
    // stops.
    QCOMPARE(dialogs.Errors, QStringList{u"'zz' ist kein gültiger Integerwert."_s});
    QVERIFY(!run.Store->Saved());
    run.Store.reset(); // the release tries again
    // The second attempt at destruction fails the same way and shows a second message.
    QCOMPARE(dialogs.Errors.size(), 2);

    const TSettingsFile written(SettingsPath());
    // The form's section was written before the failure; the bad Count stays as read, and no item
    // sections are created.
    QCOMPARE(written.ReadString(Main, u"ItemComment_Width"_s, QString()), u"250"_s);
    QCOMPARE(written.ReadString(AliasColumns, u"Count"_s, QString()), u"zz"_s);
    QStringList sections;
    written.ReadSections(sections);
    QCOMPARE(sections, (QStringList{Main, AliasColumns}));
}

void TestWindowStateStore::readOnlyFileNeverWritten()
{
    // The leading comment line is there to show that a file that is never rewritten keeps it.
    const QByteArray bytes = Lines({"; kept", "[ParvexDlg]", "FormVersion=0", "NormPos=40,30,640,530"});
    WriteFixture(SettingsPath(), bytes);
    // Read-only for everyone, so the store opens the file in its read-only mode.
    QVERIFY(QFile::setPermissions(SettingsPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TScriptedDialogs dialogs;
    TShownMain run(FFolder->path(), dialogs);
    QVERIFY(run.Store->ReadOnly());
    // A read-only file is still used for restoring.
    QCOMPARE(run.Window.frameGeometry(), QRect(40, 30, 600, 500));
    run.Close();
    // The file's bytes are unchanged after the close and destruction.
    QCOMPARE(FileBytes(SettingsPath()), bytes);
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestWindowStateStore::dialogKeepsOnlyPosition()
{
    // The file opens with a language section that holds a comment, a blank line and a spaced "key
    // = value" line, followed by the dialog's section.
    WriteFixture(
        SettingsPath(),
        Lines({"; Texte", "[GERMAN]", "; Beschriftungen", "",
               "CloseBtn = Schlie\xDF"
               "en",
               "[ParvexItemEditDlg]", "FormVersion=0", "Flags=0", "MinMaxPos=5,6,7,8", "NormPos=100,80,300,150"}));
    TScriptedDialogs dialogs;
    TMainWindow owner;
    QDialog dialog(&owner);
    dialog.setObjectName(u"ParvexItemEditDlg"_s);
    // Resizable here, unlike the program's dialog, so that a stored size would show.
    dialog.resize(580, 100);
    // Filled inside the callback, while the dialog is shown modally.
    QRect shownAt;
    QSize clientSize;
    {
        // The store is built before exec and destroyed after it returns, and the file is written
        // at that destruction.
        TWindowStateStore store(dialog, dialogs, EditDialogStateSettings(FFolder->path()));
        // The callback records the geometry as shown and then accepts, so exec returns without
        // user input.
        WhenModalShown("the dialog", [&](QWidget &) {
            shownAt = dialog.frameGeometry();
            clientSize = dialog.size();
            dialog.accept();
        });
        dialog.exec();
    }
    // The position is taken, the size is the dialog's own.
    QCOMPARE(shownAt.topLeft(), QPoint(100, 80));
    QCOMPARE(clientSize, QSize(580, 100));

    const QSize frame = FrameSize(dialog);
    // The stored 5,6 is kept as the first two numbers, while the last two become minus the frame
    // size.
    const QByteArray minMax = "5,6," + QByteArray::number(-frame.width()) + "," + QByteArray::number(-frame.height());
    const QByteArray normal = TextOf(shownAt).toLatin1();
    const QByteArray suffix = Suffix().toLatin1();
    // The language section has lost its comment and blank lines, not its text.
    QCOMPARE(FileBytes(SettingsPath()),
             Lines({"[GERMAN]",
                    "CloseBtn=Schlie\xDF"
                    "en",
                    "", "[ParvexItemEditDlg]", "FormVersion=0", "Flags=0", "MinMaxPos=" + minMax, "NormPos=" + normal,
                    "PixelsPerInch=" + QByteArray::number(LogicalDpi(dialog)), "MinMaxPos" + suffix + "=" + minMax,
                    "NormPos" + suffix + "=" + normal, ""}));
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestWindowStateStore::storesNeverSeeEachOther()
{
    TScriptedDialogs dialogs;
    QStringList sections;
    {
        // The main store reads the file when it is built, before the dialog's store exists, and
        // there is no file yet.
        TShownMain run(FFolder->path(), dialogs);
        {
            QDialog dialog(&run.Window);
            dialog.setObjectName(u"ParvexItemEditDlg"_s);
            TWindowStateStore store(dialog, dialogs, EditDialogStateSettings(FFolder->path()));
            WhenModalShown("the dialog", [&](QWidget &) { dialog.reject(); });
            dialog.exec();
        }
        // After the dialog's store is destroyed, the file holds only the dialog's section.
        TSettingsFile(SettingsPath()).ReadSections(sections);
        QCOMPARE(sections, QStringList{u"ParvexItemEditDlg"_s});
        // The main store writes its own copy of the file, in which the dialog's section was never
        // present.
        run.Close();
    }
    // The main window's copy was read before the dialog wrote: the dialog's section is gone.
    TSettingsFile(SettingsPath()).ReadSections(sections);
    QCOMPARE(sections,
             (QStringList{Main, AliasColumns + u"\\Item0"_s, AliasColumns + u"\\Item1"_s, AliasColumns + u"\\Item2"_s,
                          AliasColumns, ParamColumns + u"\\Item0"_s, ParamColumns + u"\\Item1"_s,
                          ParamColumns + u"\\Item2"_s, ParamColumns}));
}

void TestWindowStateStore::fileNameLetterCase_data()
{
    // An empty "existing" means no file is written before the store is built.
    QTest::addColumn<QString>("existing"); // empty: none
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QString>("written");

    QTest::newRow("main window, no file") << QString() << true << u"Tessaro.ini"_s;
    QTest::newRow("dialog, no file") << QString() << false << u"Tessaro.ini"_s;
    QTest::newRow("main window, Tessaro.ini") << u"Tessaro.ini"_s << true << u"Tessaro.ini"_s;
    // A file whose name differs only in letter case is found and used, and its name keeps its own
    // letters.
    QTest::newRow("main window, TESSARO.INI") << u"TESSARO.INI"_s << true << u"TESSARO.INI"_s;
    QTest::newRow("dialog, Tessaro.Ini") << u"Tessaro.Ini"_s << false << u"Tessaro.Ini"_s;
}

void TestWindowStateStore::fileNameLetterCase()
{
    QFETCH(QString, existing);
    QFETCH(bool, mainWindow);
    QFETCH(QString, written);
    const QString section = mainWindow ? u"ParvexDlg"_s : u"ParvexItemEditDlg"_s;
    if (!existing.isEmpty())
        WriteFixture(FFolder->filePath(existing),
                     Lines({"[" + section.toLatin1() + "]", "FormVersion=0", "NormPos=5,5,300,300"}));
    TScriptedDialogs dialogs;
    TMainWindow window;
    // Setting the object name to the section makes the plain window stand in for either form.
    window.setObjectName(section);
    {
        const QString folder = FFolder->path();
        TWindowStateStore store(window, dialogs,
                                mainWindow ? MainWindowStateSettings(folder) : EditDialogStateSettings(folder));
        window.show();
        // FullPath names the file actually used: the existing one whatever its case, or the
        // default name.
        QCOMPARE(store.FullPath(), FFolder->filePath(written));
        window.close();
    }
    // Placement was applied only when a fixture existed, which shows it was read under its
    // differently cased name.
    QCOMPARE(window.property(PlacementAppliedProperty).toBool(), !existing.isEmpty());
    // Exactly one file: no second file under the default name was created.
    QCOMPARE(QDir(FFolder->path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(TSettingsFile(FFolder->filePath(written)).ReadString(section, u"FormVersion"_s, QString()), u"0"_s);
}

void TestWindowStateStore::undecodableFileFailsOpen()
{
    // The bytes cannot be decoded as the file's encoding.
    WriteFixture(SettingsPath(), QByteArray("\xEF\xBB\xBF[ParvexDlg]\r\nA=\xC3\r\n"));
    TScriptedDialogs dialogs;
    TMainWindow window;
    // Building the store throws, so no window state is handled.
    QVERIFY_THROWS_EXCEPTION(EEncodingError,
                             TWindowStateStore(window, dialogs, MainWindowStateSettings(FFolder->path())));
}

void TestWindowStateStore::writeFailureSwallowed()
{
    TScriptedDialogs dialogs;
    TMainWindow window;
    {
        TWindowStateStore store(window, dialogs, MainWindowStateSettings(FFolder->path()));
        window.show();
        window.close();
        // Where the file should go, a folder now stands in the way.
        QVERIFY(QDir(FFolder->path()).mkdir(u"Tessaro.ini"_s));
    }
    // The write at destruction failed and left the folder in place, with no message shown.
    QVERIFY(QFileInfo(SettingsPath()).isDir());
    QVERIFY(dialogs.Errors.isEmpty());

    // A folder that vanished is created again.
    const QString nested = FFolder->filePath(u"gone"_s);
    QVERIFY(QDir().mkpath(nested));
    {
        // The folder is removed while the store is alive, so its write at destruction must create
        // the folder again.
        TWindowStateStore store(window, dialogs, MainWindowStateSettings(nested));
        QVERIFY(QDir(nested).removeRecursively());
    }
    const TSettingsFile written(QDir(nested).filePath(u"Tessaro.ini"_s));
    // FormVersion 0 in the recreated file shows that the write happened.
    QCOMPARE(written.ReadString(Main, u"FormVersion"_s, QString()), u"0"_s);
}

// Creates the application object the widgets need and runs every test slot of the class.
QTEST_MAIN(TestWindowStateStore)
#include "tst_WindowStateStore.moc"
