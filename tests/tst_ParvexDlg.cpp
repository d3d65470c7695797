// The main window: start-up, pages, raw text views, Load, Save and Close, interface texts.

#include "FileFixtures.h"
#include "WindowFixture.h"
#include "text/Errors.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The language section that every German-text test loads: CRLF lines behind a fixed three-byte
// prefix, which the rewritten settings must start with again. Its entries supply the window title,
// button captions, the folder picker's title, the no-server message, the file tab's label and the
// alias list's first header, each checked word for word below.
const QByteArray Settings = QByteArray("\xEF\xBB\xBF")
    + CrLfLines({
        u"[GERMAN]"_s,
        u"MainWinTitle=Firebird-Konfiguration"_s,
        u"CloseBtn=Schließen"_s,
        u"LoadBtn=Laden"_s,
        u"EditBtn=Bearbeiten"_s,
        u"AliasEditBtn=Ordner zuweisen"_s,
        u"FolderDialogDescr=Server-Ordner wählen"_s,
        u"DbFolderDialogDescr=Datenbank-Ordner wählen"_s,
        u"FirebirdNotFound=Kein Server gefunden"_s,
        u"FileName=Datei"_s,
        u"AliasKeyLabel=Alias-Name"_s,
    });

// One commented line and two active lines. The normalised view writes active lines without spaces
// around the equals sign but leaves the commented line exactly as written, so the two forms can be
// told apart.
const QByteArray ConfigFile = "# Server settings\n"
                              "#DefaultDbCachePages = 2048\n"
                              "RemoteServicePort = 3051\n"
                              "AuthServer = Srp\n";

// An alias line followed by a block in braces. The block's indented line also comes back
// normalised, as SecurityDatabase=hv_sec.
const QByteArray AliasFile = "# Aliases\n"
                             "hv = /data/hv.db\n"
                             "{\n"
                             "    SecurityDatabase = hv_sec\n"
                             "}\n";

// Opens the window on a server folder holding both fixture files.
TParvexDlg &OpenWithServerFiles(TWindowFixture &fixture, TServerSource source = TServerSource::StandardFolder)
{
    // Both files are written before Open, since the window reads them while it starts. The source
    // only changes how the status line names the folder.
    fixture.WriteServerFile(u"firebird.conf"_s, ConfigFile);
    fixture.WriteServerFile(u"databases.conf"_s, AliasFile);
    return fixture.Open(fixture.ServerFolder(), source);
}

#ifdef Q_OS_UNIX
// The other end of a FIFO, opened again and again while it lives, so that a program blocked in
// opening the FIFO gets going and reads a line, instead of waiting for ever.
class TFifoPartner {
public:
    explicit TFifoPartner(const QString &path)
        : FThread([this, path = QFile::encodeName(path)] {
              while (!FStop) {
                  // Opening read-write and non-blocking does not wait for a reader. Each pass
                  // writes one 15-byte line, the length of the literal without its terminating
                  // zero, and closes again.
                  const int fifo = open(path.constData(), O_RDWR | O_NONBLOCK);
                  if (fifo >= 0) {
                      [[maybe_unused]] const auto written = write(fifo, "TcpNoNagle = 1\n", 15);
                      close(fifo);
                  }
                  // The 20 ms pause keeps the loop from spinning, and the stop flag is seen at the
                  // next pass.
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {}
    ~TFifoPartner()
    {
        // Setting the flag before join ends the loop after at most one more pass, so the
        // destructor returns within about one pause.
        FStop = true;
        FThread.join();
    }

private:
    // FStop is declared before FThread, and members are built in declaration order. The flag is
    // therefore initialised before the thread starts and reads it.
    std::atomic<bool> FStop = false;
    std::thread FThread;
};
#endif

} // namespace

// Declaring both enums as metatypes lets the data functions store them in columns and QFETCH read
// them back.
Q_DECLARE_METATYPE(TSpecialFile)
Q_DECLARE_METATYPE(TServerSource)

class TestParvexDlg : public QObject {
    Q_OBJECT

private slots:
    void startsWithoutServer();
    void startsWithServerFolder();
    void statusNamesWhereTheServerWasFound_data();
    void statusNamesWhereTheServerWasFound();
    void missingAliasFileDisablesUpdateOnly();
    void undecodableConfigShowsErrorAndOpens();
    void unreadableConfigShowsErrorAndKeepsLoad();
    void emptyRecordedFolderKeepsLoad();
    void specialFileShowsErrorAndOpens_data();
    void specialFileShowsErrorAndOpens();
    void specialSettingsFileStopsTheStart();
    void pageSwitchMovesButtons();
    void rawTextTakenOverOnListTab();
    void rowsFitTheirIcons();
    void modifiedEditorNotLostOnPageSwitch();
    void rawTextFilledWhenFirstShown();
    void pageSwitchWithoutEditKeepsRawText();
    void loadDropsTextTypedOnShownPage();
    void saveWritesFlaggedDocumentsInTheirEncoding();
    void saveWithoutChangesWritesNothing();
    void closeWritesNothing();
    void loadSecondFolder();
    void fallbackTextsWithoutLanguageSection();
    void saveFailureShowsErrorAndKeepsFlag();
    void windowStateWrittenAtTheEnd();
    void storedColumnsKeepTheSelectedRows();
    void saveWithoutFolderWritesNothing();
    void rawTextTakenOverExactly_data();
    void rawTextTakenOverExactly();
    void rawTextNotTakenOverWhereTypedIntoSplitLine();
    void fileTabsKeepListTabsInView_data();
    void fileTabsKeepListTabsInView();
};

void TestParvexDlg::startsWithoutServer()
{
    // Without any server folder the window still opens. It shows one information box with the
    // no-server text from the settings and only an OK button, and raises no error.
    TWindowFixture fixture;
    fixture.WriteSettings(Settings);
    TParvexDlg &window = fixture.Open(std::nullopt);

    QCOMPARE(fixture.Dialogs.Messages.size(), 1);
    QCOMPARE(fixture.Dialogs.Messages[0].Text, u"Kein Server gefunden"_s);
    QCOMPARE(fixture.Dialogs.Messages[0].Kind, TMsgKind::Information);
    QCOMPARE(fixture.Dialogs.Messages[0].Buttons, TMsgButtons(TMsgButton::OK));
    QVERIFY(fixture.Dialogs.Errors.isEmpty());

    QVERIFY(fixture.Control<QToolButton>("LoadBtn")->isVisible());
    QCOMPARE(fixture.Control<QTreeWidget>("ParvexList")->topLevelItemCount(), 0);
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->topLevelItemCount(), 0);
    // ShownRawText brings that page's raw text into view. The Edit and Reset checks that follow
    // therefore apply to the alias page, and after the next call to the server configuration page.
    QVERIFY(fixture.ShownRawText(TParvexDlg::AliasPage).isEmpty());
    QVERIFY(!fixture.Control<QToolButton>("EditBtn")->isEnabled());
    QVERIFY(!fixture.Control<QToolButton>("ResetBtn")->isEnabled());

    QVERIFY(fixture.ShownRawText(TParvexDlg::ConfigPage).isEmpty());
    QVERIFY(!fixture.Control<QToolButton>("EditBtn")->isEnabled());
    // The title's mark stands in for "[*]" while Save has something to write.
    QCOMPARE(window.windowTitle(), u"Firebird-Konfiguration[*]"_s);
    // Nothing has changed yet, so the title does not show the modified mark.
    QVERIFY(!window.isWindowModified());
}

void TestParvexDlg::startsWithServerFolder()
{
    TWindowFixture fixture;
    fixture.WriteSettings(Settings);
    TParvexDlg &window = OpenWithServerFiles(fixture);

    // With a folder found, the window asks nothing and hides Load. The folder is reported in
    // native separators with a trailing separator, and the alias page is in front.
    QVERIFY(fixture.Dialogs.Messages.isEmpty());
    QVERIFY(fixture.Dialogs.Errors.isEmpty());
    QVERIFY(!fixture.Control<QToolButton>("LoadBtn")->isVisible());
    QCOMPARE(window.FirebirdFolder(), QDir::toNativeSeparators(fixture.ServerFolder() + u'/'));
    QCOMPARE(window.CurPage(), TParvexDlg::AliasPage);
    QCOMPARE(fixture.Control<QTabWidget>("pcMain")->currentIndex(), TParvexDlg::AliasPage);

    auto *params = fixture.Control<QTreeWidget>("ParvexList");
    // The parameter list holds 37 catalogue rows whether or not the file has a line for them. Row
    // 14 shows the file's 3051, while row 2, DefaultDbCachePages, is empty because its only line
    // is commented out.
    QCOMPARE(params->topLevelItemCount(), 37);
    QCOMPARE(params->topLevelItem(14)->text(0), u"RemoteServicePort"_s);
    QCOMPARE(params->topLevelItem(14)->text(1), u"3051"_s);
    QCOMPARE(params->topLevelItem(2)->text(1), QString());
    auto *aliases = fixture.Control<QTreeWidget>("FBAliasList");
    // The alias list has 8 rows. Row 1 takes its path from the file's hv line, and the first
    // header comes from AliasKeyLabel.
    QCOMPARE(aliases->topLevelItemCount(), 8);
    QCOMPARE(aliases->topLevelItem(1)->text(2), u"/data/hv.db"_s);
    QCOMPARE(aliases->headerItem()->text(0), u"Alias-Name"_s);

    // Each view shows the normalised document once its page is current.
    QCOMPARE(fixture.ShownRawText(TParvexDlg::AliasPage),
             u"# Aliases\nhv=/data/hv.db\n{\nSecurityDatabase=hv_sec\n}"_s);
    QCOMPARE(fixture.ShownRawText(TParvexDlg::ConfigPage),
             u"# Server settings\n#DefaultDbCachePages = 2048\nRemoteServicePort=3051\nAuthServer=Srp"_s);
    // Each file tab's caption is the FileName text between spaces and a colon, followed by the
    // full native path of the file it shows.
    QCOMPARE(fixture.Control<QTabWidget>("pcConfig")->tabText(TParvexDlg::FileTab),
             u" Datei : "_s + QDir::toNativeSeparators(fixture.ServerFolder() + u"/firebird.conf"_s));
    QCOMPARE(fixture.Control<QTabWidget>("pcAlias")->tabText(TParvexDlg::FileTab),
             u" Datei : "_s + QDir::toNativeSeparators(fixture.ServerFolder() + u"/databases.conf"_s));
    QVERIFY(fixture.Control<QToolButton>("EditBtn")->isEnabled());
}

void TestParvexDlg::statusNamesWhereTheServerWasFound_data()
{
    QTest::addColumn<TServerSource>("source");
    QTest::addColumn<QString>("named");
    // Each source a server folder may come from is paired with the prefix the status line must
    // begin with.
    QTest::newRow("64-bit view") << TServerSource::Registry64 << u"Server aus der Registrierung (64-Bit-Ansicht): "_s;
    QTest::newRow("32-bit view") << TServerSource::Registry32 << u"Server aus der Registrierung (32-Bit-Ansicht): "_s;
    QTest::newRow("variable") << TServerSource::Variable << u"Server aus der Umgebungsvariablen FIREBIRD: "_s;
    QTest::newRow("standard folder") << TServerSource::StandardFolder << u"Server im Standardordner: "_s;
}

// A machine may hold a 64-bit and a 32-bit server: the status line says which record was taken,
// and keeps saying it after a save.
void TestParvexDlg::statusNamesWhereTheServerWasFound()
{
    QFETCH(TServerSource, source);
    QFETCH(QString, named);
    TWindowFixture fixture;
    fixture.WriteSettings(Settings);
    // The window opens on the alias page, so Edit here is the alias update. It takes the queued
    // folder answer, and mrAll answers any message box shown on the way. Save then writes
    // databases.conf, and the status line must still name where the server was found, ahead of the
    // saved file.
    OpenWithServerFiles(fixture, source);
    auto *status = fixture.Control<QLabel>("lblStatus");
    const QString expected = named + QDir::toNativeSeparators(fixture.ServerFolder());
    QVERIFY2(status->text().startsWith(expected), qPrintable(status->text()));

    fixture.Dialogs.FolderAnswers = {u"/srv/db"_s};
    fixture.Dialogs.MessageAnswers = {mrAll};
    fixture.Control<QToolButton>("EditBtn")->click();
    fixture.Control<QToolButton>("SaveBtn")->click();
    QVERIFY2(status->text().startsWith(expected), qPrintable(status->text()));
    QVERIFY2(status->text().contains(u"databases.conf gespeichert"_s), qPrintable(status->text()));
}

void TestParvexDlg::missingAliasFileDisablesUpdateOnly()
{
    TWindowFixture fixture;
    fixture.WriteServerFile(u"firebird.conf"_s, ConfigFile);
    // The folder is given with a trailing slash and still finds firebird.conf. Without
    // databases.conf the alias list keeps its 8 rows with empty paths and only its Edit is
    // disabled; on the configuration page the same button is enabled.
    fixture.Open(fixture.ServerFolder() + u'/');

    auto *edit = fixture.Control<QToolButton>("EditBtn");
    QVERIFY(!edit->isEnabled());
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->topLevelItemCount(), 8);
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->topLevelItem(0)->text(2), QString());
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    QVERIFY(edit->isEnabled());
}

void TestParvexDlg::undecodableConfigShowsErrorAndOpens()
{
    TWindowFixture fixture;
    // The file holds a three-byte prefix and one more byte that the decoder cannot turn into text.
    // The window must report this with the path in typographic quotes and the decoder's text, then
    // open anyway.
    fixture.WriteServerFile(u"firebird.conf"_s, QByteArray("\xEF\xBB\xBF\xFF", 4));
    fixture.WriteServerFile(u"databases.conf"_s, AliasFile);
    TParvexDlg &window = fixture.Open(fixture.ServerFolder());

    QCOMPARE(fixture.Dialogs.Errors,
             QStringList(u"Datei „"_s + QDir::toNativeSeparators(fixture.ServerFolder() + u"/firebird.conf"_s)
                         + u"“ kann nicht gelesen werden. Keine Zuordnung für Unicode-Zeichen in der "
                           "Multibyte-Zielcodeseite vorhanden."_s));
    // After the error the window is shown and Load stays visible, so another folder can be picked.
    // The alias page is in front, as after a normal start.
    QVERIFY(window.isVisible());
    QVERIFY(fixture.Control<QToolButton>("LoadBtn")->isVisible());
    QCOMPARE(window.CurPage(), TParvexDlg::AliasPage);
    QCOMPARE(fixture.Control<QTabWidget>("pcMain")->currentIndex(), TParvexDlg::AliasPage);
}

void TestParvexDlg::unreadableConfigShowsErrorAndKeepsLoad()
{
    TWindowFixture fixture;
    // The good file lands in the server folder itself, while Open is given the dir subfolder. The
    // folder named firebird.conf is therefore the only configuration the window can find.
    fixture.WriteServerFile(u"firebird.conf"_s, ConfigFile);
    // A "firebird.conf" that is a folder exists but cannot be opened.
    fixture.WriteServerFile(u"dir/firebird.conf/x"_s, "x");
    fixture.Open(fixture.ServerFolder() + u"/dir"_s);

    // Exactly one error is raised. It quotes the path without quote marks, and only its start is
    // fixed here.
    QCOMPARE(fixture.Dialogs.Errors.size(), 1);
    QVERIFY2(fixture.Dialogs.Errors[0].startsWith(
                 u"Datei "_s + QDir::toNativeSeparators(fixture.ServerFolder() + u"/dir/firebird.conf"_s)
                 + u" kann nicht geöffnet werden. "_s),
             qPrintable(fixture.Dialogs.Errors[0]));
    QVERIFY(fixture.Control<QToolButton>("LoadBtn")->isVisible());
}

void TestParvexDlg::specialFileShowsErrorAndOpens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<TSpecialFile>("kind");
    // Two kinds of special file in place of the configuration, and a FIFO in place of the alias
    // file.
    QTest::newRow("firebird.conf a FIFO") << u"firebird.conf"_s << TSpecialFile::Fifo;
    QTest::newRow("firebird.conf a socket") << u"firebird.conf"_s << TSpecialFile::Socket;
    QTest::newRow("databases.conf a FIFO") << u"databases.conf"_s << TSpecialFile::Fifo;
}

// Start-up must not wait on a FIFO for a writer: the window opens and says what is wrong.
void TestParvexDlg::specialFileShowsErrorAndOpens()
{
    QFETCH(QString, name);
    QFETCH(TSpecialFile, kind);

#ifdef Q_OS_UNIX
    TWindowFixture fixture;
    const QString folder = fixture.ServerFolder();
    // Only the other file is written normally, so the special file is the single fault the window
    // meets.
    for (const QString &file : {u"firebird.conf"_s, u"databases.conf"_s}) {
        if (file != name)
            fixture.WriteServerFile(file, file == u"firebird.conf"_s ? ConfigFile : AliasFile);
    }
    const QString path = folder + u'/' + name;
    if (!MakeSpecialFile(kind, path))
        QSKIP("This kind of file cannot be made here.");
    // A partner runs only for a FIFO; the optional lets the socket row go on without one.
    std::optional<TFifoPartner> partner;
    if (kind == TSpecialFile::Fifo)
        partner.emplace(path);

    TParvexDlg &window = fixture.Open(folder);
    // The partner is stopped right after Open and before the checks, so its thread is joined while
    // the fixture still exists.
    partner.reset();

    // The error names the path as built here, which on Unix already uses native separators. It
    // ends with the text saying the file is not a regular file.
    QCOMPARE(fixture.Dialogs.Errors,
             QStringList{u"Datei "_s + path + u" kann nicht geöffnet werden. keine reguläre Datei."_s});
    QVERIFY(window.isVisible());
    QVERIFY(fixture.Control<QToolButton>("LoadBtn")->isVisible());
#else
    Q_UNUSED(name);
    Q_UNUSED(kind);
    QSKIP("FIFOs and sockets as made here exist on Unix only.");
#endif
}

// A settings file that cannot be read stops the creation of the window, as an unreadable one
// always has; a FIFO in its place must not pass for a missing file that is later replaced.
void TestParvexDlg::specialSettingsFileStopsTheStart()
{
#ifdef Q_OS_UNIX
    TWindowFixture fixture;
    // The settings file the window reads at start is made a FIFO. The partner keeps any open of it
    // from waiting forever.
    const QString path = fixture.ProgramFolder() + u"/Tessaro.ini"_s;
    QVERIFY(MakeSpecialFile(TSpecialFile::Fifo, path));
    TFifoPartner partner(path);

    // Open must throw EFOpenError instead of showing a window. Afterwards the path must still not
    // be a regular file, so no fresh settings file was written in its place.
    QVERIFY_THROWS_EXCEPTION(EFOpenError, fixture.Open(std::nullopt));
    QVERIFY(!QFileInfo(path).isFile());
#else
    QSKIP("FIFOs exist on Unix only.");
#endif
}

void TestParvexDlg::emptyRecordedFolderKeepsLoad()
{
    TWindowFixture fixture;
    // An empty folder string differs from having none: unlike the no-server start, no message is
    // shown. The lists still stay empty and Load stays visible.
    TParvexDlg &window = fixture.Open(QString());

    QVERIFY(fixture.Dialogs.Messages.isEmpty());
    QVERIFY(window.FirebirdFolder().isEmpty());
    QVERIFY(fixture.Control<QToolButton>("LoadBtn")->isVisible());
    QCOMPARE(fixture.Control<QTreeWidget>("ParvexList")->topLevelItemCount(), 0);
}

void TestParvexDlg::pageSwitchMovesButtons()
{
    TWindowFixture fixture;
    fixture.WriteSettings(Settings);
    TParvexDlg &window = OpenWithServerFiles(fixture);
    auto *edit = fixture.Control<QToolButton>("EditBtn");
    auto *reset = fixture.Control<QToolButton>("ResetBtn");
    auto *search = fixture.Control<QToolButton>("SearchBtn");
    auto *load = fixture.Control<QToolButton>("LoadBtn");
    load->show(); // to read the folder picker's title through it

    // Edit and Search are moved into the panels of the page in front. On the alias page Edit
    // carries the AliasEditBtn caption and Reset is hidden.
    QCOMPARE(edit->parentWidget()->objectName(), u"pnlAliasList"_s);
    QCOMPARE(search->parentWidget()->objectName(), u"pnlAliasSearch"_s);
    QCOMPARE(edit->text(), u"Ordner zuweisen"_s);
    QVERIFY(!reset->isVisible());
    // No folder answer is queued for this click or the later one. Only the picker's title,
    // recorded in FolderTitles, is checked.
    load->click();

    // On the configuration page the same buttons move into its panels, Edit takes the EditBtn
    // caption and Reset appears, with the list tab in front.
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    QCOMPARE(window.CurPage(), TParvexDlg::ConfigPage);
    QCOMPARE(edit->parentWidget()->objectName(), u"pnlParamsList"_s);
    QCOMPARE(search->parentWidget()->objectName(), u"pnlConfigSearch"_s);
    QCOMPARE(edit->text(), u"Bearbeiten"_s);
    QVERIFY(reset->isVisible());
    QVERIFY(edit->isVisible());
    QCOMPARE(fixture.Control<QTabWidget>("pcConfig")->currentIndex(), TParvexDlg::ListTab);
    // The configuration view now shows the normalised document.
    QVERIFY(fixture.ShownRawText(TParvexDlg::ConfigPage).contains(u"\nRemoteServicePort=3051\n"_s));
    load->click();

    // Load asks for the server's folder whichever page is in front.
    QCOMPARE(fixture.Dialogs.FolderTitles, QStringList({u"Server-Ordner wählen"_s, u"Server-Ordner wählen"_s}));
    QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
}

// A row is as high as its icon needs, even in a small font and when the first row, which gives
// every row its height, has none.
void TestParvexDlg::rowsFitTheirIcons()
{
    TWindowFixture fixture;
    // Only DefaultDbCachePages gets a mark here. Row 0 has none, which the first check below
    // confirms.
    fixture.WriteServerFile(u"firebird.conf"_s, "DefaultDbCachePages = viel\n");
    fixture.Open(fixture.ServerFolder());
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    auto *list = fixture.Control<QTreeWidget>("ParvexList");
    QFont small = list->font();
    small.setPixelSize(6);
    list->setFont(small);
    // After the font change the layout is run again at once, so visualItemRect reflects the
    // 6-pixel font.
    list->doItemsLayout();

    QVERIFY(list->topLevelItem(0)->icon(1).isNull());
    const QTreeWidgetItem *marked = list->findItems(u"DefaultDbCachePages"_s, Qt::MatchExactly).constFirst();
    QVERIFY(!marked->icon(1).isNull());
    // The marked row must be at least as high as the style's small icon size, whatever the font
    // asks for.
    const int iconHeight = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    QVERIFY2(list->visualItemRect(marked).height() >= iconHeight,
             qPrintable(QString::number(list->visualItemRect(marked).height())));
}

void TestParvexDlg::rawTextTakenOverOnListTab()
{
    TWindowFixture fixture;
    TParvexDlg &window = OpenWithServerFiles(fixture);
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    auto *pcConfig = fixture.Control<QTabWidget>("pcConfig");
    auto *editor = fixture.Control<QPlainTextEdit>("edtConfigFile");

    // Select all followed by insert replaces the whole document with two lines, typed on the file
    // tab.
    pcConfig->setCurrentIndex(TParvexDlg::FileTab);
    editor->selectAll();
    editor->insertPlainText(u"DefaultDbCachePages = 4096\nRemoteServicePort=3052"_s);
    // Typed text is a change Save writes, taken over or not.
    QVERIFY(window.ConfigChanged());
    // Switching back to the list tab takes the typed text over. The document becomes exactly the
    // two normalised lines, rows 2 and 14 show the new values, the editor's modified flag is
    // cleared, and only the configuration counts as changed.
    pcConfig->setCurrentIndex(TParvexDlg::ListTab);

    auto *params = fixture.Control<QTreeWidget>("ParvexList");
    QCOMPARE(params->topLevelItem(2)->text(1), u"4096"_s);
    QCOMPARE(params->topLevelItem(14)->text(1), u"3052"_s);
    QCOMPARE(window.ConfigItems().Lines(), QStringList({u"DefaultDbCachePages=4096"_s, u"RemoteServicePort=3052"_s}));
    QVERIFY(!editor->document()->isModified());
    QVERIFY(window.ConfigChanged());
    QVERIFY(!window.AliasChanged());

    // The alias page the same way.
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::AliasPage);
    auto *pcAlias = fixture.Control<QTabWidget>("pcAlias");
    pcAlias->setCurrentIndex(TParvexDlg::FileTab);
    // setPlainText replaces the alias text, and the modified flag is then set explicitly, so the
    // text counts as an edit when the list tab comes back.
    fixture.Control<QPlainTextEdit>("edtAliasFile")->setPlainText(u"HV_SEC = /x/hv_sec.db"_s);
    fixture.Control<QPlainTextEdit>("edtAliasFile")->document()->setModified(true);
    pcAlias->setCurrentIndex(TParvexDlg::ListTab);
    // Row 0 now holds the new HV_SEC path. Row 1 loses the path its hv line gave, since that line
    // is gone.
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->topLevelItem(0)->text(2), u"/x/hv_sec.db"_s);
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->topLevelItem(1)->text(2), QString());
    QVERIFY(window.AliasChanged());
}

void TestParvexDlg::modifiedEditorNotLostOnPageSwitch()
{
    TWindowFixture fixture;
    TParvexDlg &window = OpenWithServerFiles(fixture);
    auto *pcMain = fixture.Control<QTabWidget>("pcMain");
    pcMain->setCurrentIndex(TParvexDlg::ConfigPage);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
    auto *editor = fixture.Control<QPlainTextEdit>("edtConfigFile");
    // A line is appended on the file tab, then the main page is switched away and back without
    // returning to the list tab first.
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(u"\nTcpNoNagle = 1"_s);

    pcMain->setCurrentIndex(TParvexDlg::AliasPage);
    pcMain->setCurrentIndex(TParvexDlg::ConfigPage);

    // The round trip takes the text over as the list tab would. The page comes back on its list
    // tab, the raw text shows the line normalised, and row 17, TcpNoNagle, shows 1.
    QCOMPARE(fixture.Control<QTabWidget>("pcConfig")->currentIndex(), TParvexDlg::ListTab);
    QVERIFY(fixture.ShownRawText(TParvexDlg::ConfigPage).endsWith(u"\nTcpNoNagle=1"_s));
    QCOMPARE(window.ConfigItems().Values(u"TcpNoNagle"), u"1"_s);
    QCOMPARE(fixture.Control<QTreeWidget>("ParvexList")->topLevelItem(17)->text(1), u"1"_s);
    QVERIFY(window.ConfigChanged());
}

// A large file's raw text costs as much to lay out as to read many times: nobody sees the views
// at start-up, so neither is filled before it is shown.
void TestParvexDlg::rawTextFilledWhenFirstShown()
{
    TWindowFixture fixture;
    OpenWithServerFiles(fixture);
    auto *configEditor = fixture.Control<QPlainTextEdit>("edtConfigFile");
    auto *aliasEditor = fixture.Control<QPlainTextEdit>("edtAliasFile");
    // After start-up both editors are still empty. Bringing the configuration page up with its
    // list tab in front does not fill its editor either.
    QVERIFY(configEditor->document()->isEmpty());
    QVERIFY(aliasEditor->document()->isEmpty());
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    QVERIFY(configEditor->document()->isEmpty());

    // Only showing a view fills it, and the alias editor stays empty until its own view is shown.
    QCOMPARE(fixture.ShownRawText(TParvexDlg::ConfigPage),
             u"# Server settings\n#DefaultDbCachePages = 2048\nRemoteServicePort=3051\nAuthServer=Srp"_s);
    QVERIFY(aliasEditor->document()->isEmpty());
    QCOMPARE(fixture.ShownRawText(TParvexDlg::AliasPage),
             u"# Aliases\nhv=/data/hv.db\n{\nSecurityDatabase=hv_sec\n}"_s);
}

// Back on a page whose document did not change, the view is not filled again, yet it is left as a
// fill leaves it: a search starts at the top.
void TestParvexDlg::pageSwitchWithoutEditKeepsRawText()
{
    TWindowFixture fixture;
    OpenWithServerFiles(fixture);
    auto *pcMain = fixture.Control<QTabWidget>("pcMain");
    auto *editor = fixture.Control<QPlainTextEdit>("edtConfigFile");
    // The revision of the filled document is kept to tell a refill from none. The cursor is then
    // left selecting the last line.
    const QString shown = fixture.ShownRawText(TParvexDlg::ConfigPage);
    const int filled = editor->document()->revision();
    editor->moveCursor(QTextCursor::End);
    editor->moveCursor(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);

    pcMain->setCurrentIndex(TParvexDlg::AliasPage);
    pcMain->setCurrentIndex(TParvexDlg::ConfigPage);
    // After leaving and returning, text and revision are unchanged, so nothing was filled again.
    // Yet the selection is gone and the cursor is back at position 0.
    QCOMPARE(fixture.ShownRawText(TParvexDlg::ConfigPage), shown);
    QCOMPARE(editor->document()->revision(), filled);
    QVERIFY(!editor->textCursor().hasSelection());
    QCOMPARE(editor->textCursor().position(), 0);

    // An edit in between fills it anew.
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::ListTab);
    fixture.Control<QTreeWidget>("ParvexList")
        ->setCurrentItem(fixture.Control<QTreeWidget>("ParvexList")->topLevelItem(14));
    // Reset on row 14 puts RemoteServicePort back from 3051 to 3050. The document has changed, so
    // the next show fills the view again and the revision moves.
    fixture.Control<QToolButton>("ResetBtn")->click();
    QVERIFY(fixture.ShownRawText(TParvexDlg::ConfigPage).contains(u"\nRemoteServicePort=3050\n"_s));
    QVERIFY(editor->document()->revision() != filled);
}

// Text typed into the view of the page on screen and not taken over is dropped when Load reads
// that page's file again, as the view then shows the file as read.
void TestParvexDlg::loadDropsTextTypedOnShownPage()
{
    TWindowFixture fixture;
    TParvexDlg &window = OpenWithServerFiles(fixture);
    // The one folder answer is the same folder, so Load reads again the files that are already
    // open.
    fixture.Dialogs.FolderAnswers = {fixture.ServerFolder()};
    auto *editor = fixture.Control<QPlainTextEdit>("edtAliasFile");
    fixture.ShownRawText(TParvexDlg::AliasPage);
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(u"\nHV_SEC = /typed"_s);

    auto *load = fixture.Control<QToolButton>("LoadBtn");
    load->show();
    load->click();

    // The view now holds the alias file's text as read, without its last line end, which
    // chopped(1) drops from AliasFile. The typed HV_SEC line is gone from view and document alike,
    // and nothing counts as changed.
    QCOMPARE(editor->toPlainText(), QString::fromLatin1(AliasFile).chopped(1));
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(window.AliasList().Values(u"HV_SEC"), QString());
    QVERIFY(!window.AliasChanged());
    // Back to the list: nothing typed is left to take over.
    fixture.Control<QTabWidget>("pcAlias")->setCurrentIndex(TParvexDlg::ListTab);
    QVERIFY(!window.AliasChanged());
}

void TestParvexDlg::saveWritesFlaggedDocumentsInTheirEncoding()
{
    TWindowFixture fixture;
    // UTF-16 big-endian with its mark, LF line ends.
    QByteArray config("\xFE\xFF", 2);
    // Each character becomes its high byte, then its low byte; '#' at 0x0023 gives 0x00, then
    // 0x23.
    for (QChar c : u"#Note\nTcpNoNagle = 0\n"_s)
        config += char(c.unicode() >> 8), config += char(c.unicode() & 0xFF);
    fixture.WriteServerFile(u"firebird.conf"_s, config);
    fixture.WriteServerFile(u"databases.conf"_s, AliasFile);
    fixture.Open(fixture.ServerFolder());
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
    auto *editor = fixture.Control<QPlainTextEdit>("edtConfigFile");
    editor->moveCursor(QTextCursor::End);
    // The typed line carries non-ASCII letters, so a wrong encoding on Save would show in the
    // bytes.
    editor->insertPlainText(u"\nIpcName = Größe"_s);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::ListTab);

    fixture.Control<QToolButton>("SaveBtn")->click();

    // The expected file keeps the big-endian mark and byte order, but every line now ends in CR
    // LF, the last included, and the active lines are normalised. The alias file was not flagged
    // and stays byte for byte as written.
    QByteArray expected("\xFE\xFF", 2);
    for (QChar c : u"#Note\r\nTcpNoNagle=0\r\nIpcName=Größe\r\n"_s)
        expected += char(c.unicode() >> 8), expected += char(c.unicode() & 0xFF);
    QCOMPARE(fixture.ReadServerFile(u"firebird.conf"_s), expected);
    QCOMPARE(fixture.ReadServerFile(u"databases.conf"_s), AliasFile);
    QVERIFY(fixture.Dialogs.Errors.isEmpty());
}

void TestParvexDlg::saveWithoutChangesWritesNothing()
{
    TWindowFixture fixture;
    OpenWithServerFiles(fixture);
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    // The files are compared with the fixtures as written, spaces around the equals sign included,
    // so any write of the normalised text would show.
    fixture.Control<QToolButton>("SaveBtn")->click();
    QCOMPARE(fixture.ReadServerFile(u"firebird.conf"_s), ConfigFile);
    QCOMPARE(fixture.ReadServerFile(u"databases.conf"_s), AliasFile);
}

void TestParvexDlg::closeWritesNothing()
{
    TWindowFixture fixture;
    TParvexDlg &window = OpenWithServerFiles(fixture);
    // Text typed into the alias view is taken over, so the alias document has an unsaved change.
    fixture.Control<QTabWidget>("pcAlias")->setCurrentIndex(TParvexDlg::FileTab);
    fixture.Control<QPlainTextEdit>("edtAliasFile")->insertPlainText(u"x = y\n"_s);
    fixture.Control<QTabWidget>("pcAlias")->setCurrentIndex(TParvexDlg::ListTab);
    QVERIFY(window.AliasChanged());

    fixture.Control<QToolButton>("CloseBtn")->click();

    // Close hides the window without any message and leaves both files as they were.
    QVERIFY(!window.isVisible());
    QVERIFY(fixture.Dialogs.Messages.isEmpty());
    QCOMPARE(fixture.ReadServerFile(u"databases.conf"_s), AliasFile);
    QCOMPARE(fixture.ReadServerFile(u"firebird.conf"_s), ConfigFile);
}

void TestParvexDlg::loadSecondFolder()
{
    TWindowFixture fixture;
    fixture.WriteServerFile(u"firebird.conf"_s, ConfigFile);
    fixture.WriteServerFile(u"databases.conf"_s, AliasFile);
    fixture.WriteServerFile(u"second/firebird.conf"_s, "TcpNoNagle = 1\n");
    TParvexDlg &window = fixture.Open(std::nullopt);
    const QString second = fixture.ServerFolder() + u"/second"_s;

    // Three answers for three Load clicks, in order: the server folder, a cancelled picker, and
    // the second folder, which holds only a firebird.conf.
    fixture.Dialogs.FolderAnswers = {fixture.ServerFolder(), std::nullopt, second};
    auto *load = fixture.Control<QToolButton>("LoadBtn");
    load->click();
    // The page in front stays the one the commands act on.
    QCOMPARE(window.CurPage(), TParvexDlg::AliasPage);
    QCOMPARE(fixture.Control<QTabWidget>("pcMain")->currentIndex(), TParvexDlg::AliasPage);
    QCOMPARE(fixture.Control<QToolButton>("EditBtn")->parentWidget()->objectName(), u"pnlAliasList"_s);
    // The first Load fills the alias list from the server folder, with hv's path in row 1.
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->topLevelItem(1)->text(2), u"/data/hv.db"_s);
    fixture.Control<QTabWidget>("pcAlias")->setCurrentIndex(TParvexDlg::FileTab);
    fixture.Control<QPlainTextEdit>("edtAliasFile")->insertPlainText(u"a = b\n"_s);
    fixture.Control<QTabWidget>("pcAlias")->setCurrentIndex(TParvexDlg::ListTab);
    QVERIFY(window.AliasChanged());

    load->click(); // cancelled: nothing changes
    QCOMPARE(window.FirebirdFolder(), QDir::toNativeSeparators(fixture.ServerFolder() + u'/'));

    load->click();
    // The second folder has no databases.conf, so the alias document is empty and row 1 loses its
    // path. The configuration holds only TcpNoNagle=1, shown in row 17.
    QCOMPARE(window.FirebirdFolder(), QDir::toNativeSeparators(second + u'/'));
    QCOMPARE(window.ConfigItems().Lines(), QStringList(u"TcpNoNagle=1"_s));
    QCOMPARE(window.AliasList().Count(), 0);
    QCOMPARE(fixture.Control<QTreeWidget>("ParvexList")->topLevelItem(17)->text(1), u"1"_s);
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->topLevelItem(1)->text(2), QString());
    // Merely loaded: the first folder's change went with it, and Save has nothing to write.
    QVERIFY(!window.AliasChanged());
    QVERIFY(!window.ConfigChanged());
}

void TestParvexDlg::fallbackTextsWithoutLanguageSection()
{
    TWindowFixture fixture;
    // The settings hold only an ENGLISH section, and even its CloseBtn entry is not used: the
    // close button shows its built-in caption.
    fixture.WriteSettings("[ENGLISH]\r\nCloseBtn=Quit\r\n");
    fixture.WriteServerFile(u"firebird.conf"_s, ConfigFile);
    TParvexDlg &window = fixture.Open(std::nullopt);

    // The no-server message still appears once, but with an empty text. The window title is empty
    // too, so neither falls back to a built-in text.
    QCOMPARE(fixture.Dialogs.Messages.size(), 1);
    QCOMPARE(fixture.Dialogs.Messages[0].Text, QString());
    QCOMPARE(window.windowTitle(), QString());
    const struct {
        const char *Name;
        const char16_t *Caption;
    } captions[] = {{"CloseBtn", u"Close"}, {"LoadBtn", u"Load"},   {"SaveBtn", u"Save"},
                    {"EditBtn", u"Update"}, {"ResetBtn", u"Reset"}, {"SearchBtn", u"Search"}};
    // Every button below falls back to its built-in English caption, and the tabs and headers do
    // the same.
    for (const auto &caption : captions)
        QCOMPARE(fixture.Control<QToolButton>(caption.Name)->text(), QString::fromUtf16(caption.Caption));
    auto *pcMain = fixture.Control<QTabWidget>("pcMain");
    QCOMPARE(pcMain->tabText(TParvexDlg::AliasPage), u"Alias Configuration"_s);
    QCOMPARE(pcMain->tabText(TParvexDlg::ConfigPage), u"Server Configuration"_s);
    QCOMPARE(fixture.Control<QTabWidget>("pcConfig")->tabText(TParvexDlg::ListTab), u"Config Parameters"_s);
    QCOMPARE(fixture.Control<QTabWidget>("pcAlias")->tabText(TParvexDlg::ListTab), u"Halvora Aliase"_s);
    auto *params = fixture.Control<QTreeWidget>("ParvexList")->headerItem();
    QCOMPARE(QStringList({params->text(0), params->text(1), params->text(2)}),
             QStringList({u"Property"_s, u"Value"_s, u"Default"_s}));
    auto *aliases = fixture.Control<QTreeWidget>("FBAliasList")->headerItem();
    QCOMPARE(QStringList({aliases->text(0), aliases->text(1), aliases->text(2)}),
             QStringList({u"Alias"_s, u"Description"_s, u"Path"_s}));

    fixture.Dialogs.FolderAnswers = {fixture.ServerFolder()};
    fixture.Control<QToolButton>("LoadBtn")->click();
    // The folder picker's title and the file tab's label also fall back to their built-in texts.
    QCOMPARE(fixture.Dialogs.FolderTitles, QStringList(u"Choice Folder Of Firebird Installation"_s));
    QCOMPARE(fixture.Control<QTabWidget>("pcConfig")->tabText(TParvexDlg::FileTab),
             u" File : "_s + QDir::toNativeSeparators(fixture.ServerFolder() + u"/firebird.conf"_s));
    // Loaded on the alias page, which stays current.
    QCOMPARE(fixture.Control<QToolButton>("EditBtn")->text(), u"Update"_s);
}

void TestParvexDlg::saveFailureShowsErrorAndKeepsFlag()
{
    TWindowFixture fixture;
    // WriteServerFile returns the written file's path. It is used both to take away write
    // permission and to build the expected error.
    const QString config = fixture.WriteServerFile(u"firebird.conf"_s, ConfigFile);
    fixture.WriteServerFile(u"databases.conf"_s, AliasFile);
    TParvexDlg &window = fixture.Open(fixture.ServerFolder());
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
    fixture.Control<QPlainTextEdit>("edtConfigFile")->insertPlainText(u"TcpNoNagle = 1\n"_s);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::ListTab);
    // Owner and group may now only read the file, so Save cannot write it.
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    fixture.Control<QToolButton>("SaveBtn")->click();

    // One error is raised, quoting the path in straight quotes and ending in a full stop. The file
    // keeps its bytes and the change stays flagged, so a later Save can try again.
    QCOMPARE(fixture.Dialogs.Errors.size(), 1);
    QVERIFY2(fixture.Dialogs.Errors[0].startsWith(u"Datei \""_s + QDir::toNativeSeparators(config)
                                                  + u"\" kann nicht erstellt werden. "_s),
             qPrintable(fixture.Dialogs.Errors[0]));
    QVERIFY(fixture.Dialogs.Errors[0].endsWith(u'.'));
    QCOMPARE(fixture.ReadServerFile(u"firebird.conf"_s), ConfigFile);
    QVERIFY(window.ConfigChanged());
}

void TestParvexDlg::windowStateWrittenAtTheEnd()
{
    TWindowFixture fixture;
    fixture.WriteSettings(Settings);
    // EndProgram writes the window's state into the same settings file the start read.
    fixture.Open(std::nullopt);
    fixture.EndProgram();

    const QByteArray bytes = fixture.ReadSettings();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // rewritten in the encoding it was read in
    const QString written = QString::fromUtf8(bytes.mid(3));
    // The language section comes first as it was read; the window's sections follow.
    QVERIFY2(written.startsWith(u"[GERMAN]\r\nMainWinTitle=Firebird-Konfiguration\r\n"_s), qPrintable(written));
    const QStringList sectionOrder = {u"[GERMAN]"_s,
                                      u"[ParvexDlg]"_s,
                                      u"[ParvexDlg\\FBAliasList_Columns\\Item0]"_s,
                                      u"[ParvexDlg\\FBAliasList_Columns\\Item2]"_s,
                                      u"[ParvexDlg\\FBAliasList_Columns]"_s,
                                      u"[ParvexDlg\\ParvexList_Columns\\Item0]"_s,
                                      u"[ParvexDlg\\ParvexList_Columns]"_s};
    // Each section is searched from where the one before it was found, so the list must appear in
    // this order, though other sections may sit between them. A missing section gives -1, which is
    // below at and fails with that section's name.
    qsizetype at = 0;
    for (const QString &section : sectionOrder) {
        const qsizetype found = written.indexOf(section, at);
        QVERIFY2(found >= at, qPrintable(section));
        at = found;
    }
    // Column entries are written with their full set of keys, for example a width of 200 for the
    // alias list's first column and 180 for the parameter list's third.
    QVERIFY(written.contains(u"\r\nItemComment_Width=250\r\n"_s));
    QVERIFY(written.contains(
        u"[ParvexDlg\\FBAliasList_Columns\\Item0]\r\nAlignment=taLeftJustify\r\nAutoSize=FALSE\r\n"
        "Caption=Alias-Name\r\nImageIndex=-1\r\nMaxWidth=0\r\nMinWidth=0\r\nTag=0\r\nWidth=200\r\n"_s));
    QVERIFY(
        written.contains(u"[ParvexDlg\\ParvexList_Columns\\Item2]\r\nAlignment=taLeftJustify\r\nAutoSize=FALSE\r\n"
                         "Caption=Default\r\nImageIndex=-1\r\nMaxWidth=0\r\nMinWidth=0\r\nTag=0\r\nWidth=180\r\n"_s));

    // The next start puts the stored captions in place of the language texts.
    fixture.WriteSettings(fixture.ReadSettings().replace("Caption=Alias-Name", "Caption=Kurzname"));
    // Reopening after the caption was changed in the file shows the stored Kurzname instead of the
    // AliasKeyLabel text.
    fixture.Open(std::nullopt);
    QCOMPARE(fixture.Control<QTreeWidget>("FBAliasList")->headerItem()->text(0), u"Kurzname"_s);
}

void TestParvexDlg::storedColumnsKeepTheSelectedRows()
{
    TWindowFixture fixture;
    fixture.WriteSettings(Settings);
    OpenWithServerFiles(fixture);
    fixture.EndProgram();

    // The second start rebuilds both lists' columns from the stored sets, after the lists were
    // filled: their top rows stay selected and current, so Edit, Reset and Update act on them.
    QVERIFY(fixture.ReadSettings().contains("[ParvexDlg\\ParvexList_Columns]"));
    // The same fixture opens again, now with stored column sets in its settings file.
    OpenWithServerFiles(fixture);
    for (const char *name : {"FBAliasList", "ParvexList"}) {
        auto *list = fixture.Control<QTreeWidget>(name);
        QCOMPARE(list->columnCount(), 3);
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(0)});
    }
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    // On the configuration page the edit answer must land in row 0, the current row.
    AnswerEditDialog(u"/opt/server"_s);
    fixture.Control<QToolButton>("EditBtn")->click();
    QCOMPARE(fixture.Control<QTreeWidget>("ParvexList")->topLevelItem(0)->text(1), u"/opt/server"_s);
}

void TestParvexDlg::saveWithoutFolderWritesNothing()
{
    TWindowFixture fixture;
    // There is no server folder, so typed text has no file to go to.
    TParvexDlg &window = fixture.Open(std::nullopt);
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
    fixture.Control<QPlainTextEdit>("edtConfigFile")->insertPlainText(u"TcpNoNagle = 1"_s);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::ListTab);
    // The typed line is taken into the document all the same.
    QCOMPARE(window.ConfigItems().Lines(), QStringList(u"TcpNoNagle=1"_s));
    // Without a folder there is no file for Save to write the change to.
    QVERIFY(!window.ConfigChanged());

    // Save raises no error and makes no file, so the server folder stays empty.
    fixture.Control<QToolButton>("SaveBtn")->click();
    QVERIFY(fixture.Dialogs.Errors.isEmpty());
    QVERIFY(QDir(fixture.ServerFolder()).isEmpty());

    // The typed text went with the Load, and a folder without the file gets none made of a
    // document nobody edited there.
    fixture.Dialogs.FolderAnswers = {fixture.ServerFolder()};
    // Loading the empty server folder drops the typed document, and a later Save still creates no
    // file there.
    fixture.Control<QToolButton>("LoadBtn")->click();
    QVERIFY(!window.ConfigChanged());
    fixture.Control<QToolButton>("SaveBtn")->click();
    QVERIFY(fixture.Dialogs.Errors.isEmpty());
    QVERIFY(QDir(fixture.ServerFolder()).isEmpty());
}

void TestParvexDlg::rawTextTakenOverExactly_data()
{
    // Each line holds characters the editor may treat in its own way. Each is tested on both
    // pages, giving two data rows per entry.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("line");
    const struct {
        const char *Name;
        const char16_t *Line;
    } lines[] = {
        {"no-break space in a comment", u"# a\u00A0b"},
        {"no-break space in a value", u"IpcName=a\u00A0b"},
        {"line separator in a comment", u"# c\u2028d = 1"},
        {"line separator in a value", u"IpcName=c\u2028RemoteServicePort=9"},
        {"both in one line", u"#\u00A0TcpNoNagle = 1\u2028RemoteServicePort = 9"},
        {"zero width no-break space, soft hyphen", u"IpcName=a\uFEFFb\u00ADc"},
        {"next line, form feed, tab", u"# a\u0085b\u000Cc\td"},
        {"noncharacters outside the editor's own", u"IpcName=a\uFDEFb\uFFFEc\U0010FFFF"},
        // The editor shows a new paragraph at these; the untouched line still comes back whole.
        {"paragraph separator", u"IpcName=x\u2029y"},
        {"the editor's frame marks", u"IpcName=x\uFDD0y\uFDD1z"},
    };
    for (const auto &entry : lines) {
        QTest::addRow("aliases, %s", entry.Name) << TParvexDlg::AliasPage << QString::fromUtf16(entry.Line);
        QTest::addRow("server configuration, %s", entry.Name)
            << TParvexDlg::ConfigPage << QString::fromUtf16(entry.Line);
    }
}

// Characters the user never touched reach the file as they were read, through the raw text view,
// the list tab that takes its lines over, and Save.
void TestParvexDlg::rawTextTakenOverExactly()
{
    QFETCH(int, page);
    QFETCH(QString, line);
    const bool aliases = page == TParvexDlg::AliasPage;
    const QString fileName = aliases ? u"databases.conf"_s : u"firebird.conf"_s;
    const QString other = aliases ? u"firebird.conf"_s : u"databases.conf"_s;
    // The file starts with a fixed three-byte prefix and has CRLF line ends; the expected saved
    // bytes keep both.
    const QByteArray bom = "\xEF\xBB\xBF"_ba;
    const QStringList lines = {u"# Kopf"_s, line, u"hv=/data/hv.db"_s};
    TWindowFixture fixture;
    fixture.WriteServerFile(fileName, bom + CrLfLines(lines));
    // The other file has content of its own, so any write to it would show.
    fixture.WriteServerFile(other, "# unberührt\n");
    TParvexDlg &window = fixture.Open(fixture.ServerFolder());
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(page);
    auto *tabSet = fixture.Control<QTabWidget>(aliases ? "pcAlias" : "pcConfig");
    auto *editor = fixture.Control<QPlainTextEdit>(aliases ? "edtAliasFile" : "edtConfigFile");

    tabSet->setCurrentIndex(TParvexDlg::FileTab);
    editor->moveCursor(QTextCursor::End);
    // A line is appended so that the takeover runs and Save has a change to write. The line under
    // test is never touched.
    editor->insertPlainText(u"\nTcpNoNagle=1"_s);
    tabSet->setCurrentIndex(TParvexDlg::ListTab);
    // The document's lines must equal the three written ones plus the new one, so even a line the
    // editor shows as several paragraphs comes back whole.
    QCOMPARE((aliases ? window.AliasList() : window.ConfigItems()).Lines(), lines + QStringList(u"TcpNoNagle=1"_s));
    fixture.Control<QToolButton>("SaveBtn")->click();

    QVERIFY(fixture.Dialogs.Errors.isEmpty());
    // The saved file is the prefix followed by CRLF lines, with the untouched line byte for byte
    // as read.
    QCOMPARE(fixture.ReadServerFile(fileName), bom + CrLfLines(lines + QStringList(u"TcpNoNagle=1"_s)));
    QCOMPARE(fixture.ReadServerFile(other), "# unberührt\n"_ba);
}

// A line the editor shows as several paragraphs cannot be told apart once the user types inside
// it: the takeover is refused with a message, and the document and the file stay as they were.
void TestParvexDlg::rawTextNotTakenOverWhereTypedIntoSplitLine()
{
    // The middle line holds a paragraph separator, so the editor shows it as two blocks. Block 0
    // holds # Kopf, block 1 holds IpcName=x, block 2 holds y, and block 3 holds the port line.
    const QStringList lines = {u"# Kopf"_s, u"IpcName=x\u2029y"_s, u"RemoteServicePort=3051"_s};
    const QByteArray bytes = "\xEF\xBB\xBF"_ba + CrLfLines(lines);
    TWindowFixture fixture;
    fixture.WriteServerFile(u"firebird.conf"_s, bytes);
    fixture.WriteServerFile(u"databases.conf"_s, AliasFile);
    TParvexDlg &window = fixture.Open(fixture.ServerFolder());
    fixture.ShownRawText(TParvexDlg::ConfigPage);
    auto *editor = fixture.Control<QPlainTextEdit>("edtConfigFile");
    // Inserting at the start of block 2 turns y into zy, inside the split line.
    QTextCursor cursor(editor->document()->findBlockByNumber(2));
    cursor.insertText(u"z"_s);

    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::ListTab);

    // The takeover fails with one error saying the text was not taken over, and the document keeps
    // the three lines as read.
    QCOMPARE(fixture.Dialogs.Errors.size(), 1);
    QVERIFY(fixture.Dialogs.Errors[0].contains(u"nicht übernommen"_s));
    QCOMPARE(window.ConfigItems().Lines(), lines);
    // The typed text stays unsaved: Save takes it over first, and is refused the same way.
    QVERIFY(window.ConfigChanged());
    // The typed text is still there to be undone, also after a trip to the other page.
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::AliasPage);
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    QVERIFY(fixture.ShownRawText(TParvexDlg::ConfigPage).contains(u"zy"_s));
    // Save tries the same takeover and adds one more error, and the file's bytes stay as written.
    const qsizetype errorsBefore = fixture.Dialogs.Errors.size();
    fixture.Control<QToolButton>("SaveBtn")->click();
    QCOMPARE(fixture.Dialogs.Errors.size(), errorsBefore + 1);
    QCOMPARE(fixture.ReadServerFile(u"firebird.conf"_s), bytes);
}

void TestParvexDlg::fileTabsKeepListTabsInView_data()
{
    QTest::addColumn<int>("width");
    // 784 is the window's default width; 520 and 1400 test a narrower and a wider window.
    QTest::newRow("default size") << 784;
    QTest::newRow("narrower") << 520;
    QTest::newRow("wider") << 1400;
}

// A deep server folder makes the file tab's caption far wider than the window: it is shortened,
// and the list tab beside it stays whole and in view, whichever of the two is in front.
void TestParvexDlg::fileTabsKeepListTabsInView()
{
    QFETCH(int, width);
    TWindowFixture fixture;
    fixture.WriteSettings(Settings);
    // Two 100-letter path segments make the file tab's caption far wider than any of the tested
    // windows.
    const QString deep = u"Programme/Firebird/Firebird_3_0/"_s + QString(100, u'o') + u'/' + QString(100, u'p');
    fixture.WriteServerFile(deep + u"/firebird.conf"_s, ConfigFile);
    fixture.WriteServerFile(deep + u"/databases.conf"_s, AliasFile);
    const QString folder = fixture.ServerFolder() + u'/' + deep;
    TParvexDlg &window = fixture.Open(folder);
    // The window opens at its default 784 by 553 before it is resized to the row's width.
    QCOMPARE(window.size(), QSize(784, 553));
    window.resize(width, 553);

    auto *pcMain = fixture.Control<QTabWidget>("pcMain");
    const struct {
        const char *TabSet;
        int MainPage;
        const char16_t *FileName;
    } pages[] = {{"pcAlias", TParvexDlg::AliasPage, u"/databases.conf"},
                 {"pcConfig", TParvexDlg::ConfigPage, u"/firebird.conf"}};
    for (const auto &page : pages) {
        pcMain->setCurrentIndex(page.MainPage);
        auto *tabSet = fixture.Control<QTabWidget>(page.TabSet);
        // The tab keeps the full caption as its text and tooltip, even though the bar draws it
        // shortened.
        const QString caption = u" Datei : "_s + QDir::toNativeSeparators(folder + QString::fromUtf16(page.FileName));
        QCOMPARE(tabSet->tabText(TParvexDlg::FileTab), caption);
        QCOMPARE(tabSet->tabToolTip(TParvexDlg::FileTab), caption);
        for (int current : {TParvexDlg::FileTab, TParvexDlg::ListTab}) {
            tabSet->setCurrentIndex(current);
            // processEvents lets the tab bar lay itself out for the new tab in front before its
            // geometry is read.
            QApplication::processEvents();
            const QTabBar *bar = tabSet->tabBar();
            const QString where = QStringLiteral("%1, tab %2 in front").arg(QLatin1String(page.TabSet)).arg(current);
            // The tab bar must lie inside the tab widget, and both tab rectangles inside the bar,
            // so no tab is clipped or scrolled out of view.
            QVERIFY2(tabSet->rect().contains(bar->geometry()), qPrintable(where));
            for (int tab = 0; tab < 2; ++tab)
                QVERIFY2(bar->rect().contains(bar->tabRect(tab)),
                         qPrintable(where + QStringLiteral(": tab %1").arg(tab)));
            // Only the file tab gives way: the list tab's whole caption fits its tab.
            QVERIFY(bar->tabRect(TParvexDlg::ListTab).width()
                    > bar->fontMetrics().horizontalAdvance(tabSet->tabText(TParvexDlg::ListTab)));
            QVERIFY(bar->tabRect(TParvexDlg::FileTab).width() < bar->fontMetrics().horizontalAdvance(caption));
        }
    }
}

QTEST_MAIN(TestParvexDlg)
#include "tst_ParvexDlg.moc"
