// What the window says Save will write (the model behind its status bar and title mark) against
// what Save then writes, byte for byte, over sequences of the user's acts on two server folders.

#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Files in a form Save never writes (blanks around "=", LF line ends): any write shows.
const QByteArray ConfigFile = "# A\n"
                              "RemoteServicePort = 3051\n"
                              "DefaultDbCachePages = 2048\n";
// Like ConfigFile, this starts with "# A" so that the constructor can stamp each folder's letter
// into it.
const QByteArray AliasFile = "# A\n"
                             "hv = /old/hv.db\n";

// Paths relative to the server folder; within a folder this order matches the order in which
// Announced lists names, so the two lists compare equal.
const QStringList Files = {u"A/firebird.conf"_s, u"A/databases.conf"_s, u"B/firebird.conf"_s, u"B/databases.conf"_s};

// A window opened on folder A with folders A and B written out; Run performs one named step and
// checks it, and Saves collects what each Save wrote.
struct TTwoFolderWindow {
    TWindowFixture Fixture;
    // Updated by the load steps, because the status field names files without their folder.
    QString Folder = u"A"_s; // the folder loaded

    TTwoFolderWindow()
    {
        // A title for the mark of unsaved changes; the other texts are the program's own.
        Fixture.WriteSettings("[GERMAN]\r\nMainWinTitle=Tessaro\r\n");
        for (const QString &folder : {u"A"_s, u"B"_s}) {
            // The constant is copied first because replace changes the array it is called on.
            Fixture.WriteServerFile(folder + u"/firebird.conf"_s,
                                    QByteArray(ConfigFile).replace("# A", "# " + folder.toLatin1()));
            Fixture.WriteServerFile(folder + u"/databases.conf"_s,
                                    QByteArray(AliasFile).replace("# A", "# " + folder.toLatin1()));
        }
        // This opens A, which matches Folder's starting value.
        Fixture.Open(Fixture.ServerFolder() + u"/A"_s);
    }

    QMap<QString, QByteArray> Bytes() const
    {
        // This is a snapshot of all four files, taken before and after a Save to find the ones
        // whose bytes changed.
        QMap<QString, QByteArray> bytes;
        for (const QString &file : Files)
            bytes.insert(file, Fixture.ReadServerFile(file));
        return bytes;
    }

    // The files the window says Save will write, as the status bar's field names them.
    QStringList Announced() const
    {
        QStringList files;
        const QString unsaved = Fixture.Control<QLabel>("lblUnsaved")->text();
        // A file counts as announced if its bare name appears anywhere in the label's text.
        for (const QString &name : {u"firebird.conf"_s, u"databases.conf"_s})
            if (unsaved.contains(name))
                files << Folder + u'/' + name;
        return files;
    }

    void SelectParameter(const QString &name)
    {
        Fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
        auto *list = Fixture.Control<QTreeWidget>("ParvexList");
        // An exact name match selects the parameter row that the Edit and Reset buttons act on.
        list->setCurrentItem(list->findItems(name, Qt::MatchExactly).constFirst());
    }

    void Type(int page, const QString &text)
    {
        Fixture.ShownRawText(page);
        auto *editor =
            Fixture.Control<QPlainTextEdit>(page == TParvexDlg::AliasPage ? "edtAliasFile" : "edtConfigFile");
        editor->setFocus();
        // Ctrl+End puts the caret at the end of the raw text; with empty text the caller then
        // sends its own keys from there.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        if (text.isEmpty())
            return;
        // Return starts a new line, so the typed entry does not join the file's last line.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, text);
    }

    // Returns what went wrong, if anything.
    QString Run(const QString &step)
    {
        auto *pages = Fixture.Control<QTabWidget>("pcMain");
        // "edit same" answers 2048, the value the file already has, so its rows expect nothing to
        // be written.
        if (step == u"edit" || step == u"edit same") {
            SelectParameter(u"DefaultDbCachePages"_s);
            // The answer is set before EditBtn is clicked, because the edit is answered during the
            // click.
            AnswerEditDialog(step == u"edit" ? u"4096"_s : u"2048"_s);
            Fixture.Control<QToolButton>("EditBtn")->click();
        } else if (step == u"reset port" || step == u"reset pages") {
            SelectParameter(step == u"reset port" ? u"RemoteServicePort"_s : u"DefaultDbCachePages"_s);
            Fixture.Control<QToolButton>("ResetBtn")->click();
        } else if (step.startsWith(u"assign ")) {
            pages->setCurrentIndex(TParvexDlg::AliasPage);
            auto *list = Fixture.Control<QTreeWidget>("FBAliasList");
            list->setCurrentItem(list->findItems(u"hv"_s, Qt::MatchExactly).constFirst());
            Fixture.Dialogs.FolderAnswers = {QDir::toNativeSeparators(u"/srv/db"_s)};
            // Any suffix other than Ja or Alle answers mrNo, which covers "assign Nein".
            Fixture.Dialogs.MessageAnswers = {step == u"assign Ja" ? mrYes : step == u"assign Alle" ? mrAll : mrNo};
            Fixture.Control<QToolButton>("EditBtn")->click();
        } else if (step == u"type config") {
            Type(TParvexDlg::ConfigPage, u"TcpNoNagle = 1"_s);
        } else if (step == u"type alias") {
            Type(TParvexDlg::AliasPage, u"hv_sec = /srv/sec.db"_s);
        } else if (step == u"type blank") {
            // A blank at the end of the comment line: the file's line is "# A " then, a change.
            Type(TParvexDlg::ConfigPage, QString());
            auto *editor = Fixture.Control<QPlainTextEdit>("edtConfigFile");
            QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClick(editor, Qt::Key_Space);
        } else if (step == u"type and undo") {
            // Typing "x" and deleting it leaves the text as loaded, so the row expects no write.
            Type(TParvexDlg::ConfigPage, QString());
            auto *editor = Fixture.Control<QPlainTextEdit>("edtConfigFile");
            QTest::keyClicks(editor, u"x"_s);
            QTest::keyClick(editor, Qt::Key_Backspace);
        } else if (step == u"take over") {
            // Switching both raw-text tab widgets to the list tab takes the typed text over, as
            // the user does.
            for (const char *tabs : {"pcConfig", "pcAlias"})
                Fixture.Control<QTabWidget>(tabs)->setCurrentIndex(TParvexDlg::ListTab);
        } else if (step == u"load A" || step == u"load B") {
            // Folder is set before the click so that Announced after this step prefixes the folder
            // now loaded.
            Folder = step.right(1);
            Fixture.Dialogs.FolderAnswers = {Fixture.ServerFolder() + u'/' + Folder};
            Fixture.Control<QToolButton>("LoadBtn")->click();
        } else if (step == u"save") {
            // The announcement is read before the click, since after a Save the field names
            // nothing.
            const QStringList announced = Announced();
            const QMap<QString, QByteArray> before = Bytes();
            Fixture.Control<QToolButton>("SaveBtn")->click();
            const QMap<QString, QByteArray> after = Bytes();
            QStringList written;
            for (const QString &file : Files)
                if (before[file] != after[file])
                    written << file;
            if (written != announced)
                return u"Save announced %1 and wrote %2"_s.arg(announced.join(u", "), written.join(u", "));
            // An empty list is recorded when Save wrote nothing, so each Save has one entry.
            Saves << written;
        } else {
            return u"unknown step "_s + step;
        }
        // The title's mark and the status bar's field say the same.
        if (Fixture.Window().isWindowModified() != !Announced().isEmpty())
            return u"after %1 the title's mark and the status bar disagree"_s.arg(step);
        // An empty string means the step went as expected.
        return {};
    }

    QList<QStringList> Saves; // the files each Save wrote
};

} // namespace

class TestWhatSaveWrites : public QObject {
    Q_OBJECT

private slots:
    void saveWritesWhatIsAnnounced_data();
    void saveWritesWhatIsAnnounced();
};

// Each row is a list of steps run in order on one window, plus the files each of its Saves wrote.
void TestWhatSaveWrites::saveWritesWhatIsAnnounced_data()
{
    QTest::addColumn<QStringList>("steps");
    // The files each Save wrote, one entry a Save, "+" between files.
    QTest::addColumn<QStringList>("saves");

    const auto row = [](const char *name, const QString &steps, const QStringList &saves) {
        // The steps are given as one string and split on ", " into the step list.
        QTest::newRow(name) << steps.split(u", "_s) << saves;
    };
    const QString config = u"A/firebird.conf"_s, alias = u"A/databases.conf"_s;
    // {QString()} stands for one Save that wrote nothing; the test turns it into an empty list.
    row("nothing done", u"save"_s, {QString()});
    row("an edit", u"edit, save"_s, {config});
    row("an edit to the value the file has", u"edit same, save"_s, {QString()});
    row("an edit reset to the loaded value", u"edit, reset pages, save"_s, {QString()});
    row("a reset", u"reset port, save"_s, {config});
    row("a reset of a value that is its default already", u"reset pages, save"_s, {QString()});
    row("an assignment, Ja", u"assign Ja, save"_s, {alias});
    row("an assignment, Alle", u"assign Alle, save"_s, {alias});
    row("an assignment, Nein", u"assign Nein, save"_s, {QString()});
    row("typed text, taken over", u"type config, take over, save"_s, {config});
    row("typed text, saved as it stands", u"type config, save"_s, {config});
    row("typed alias text, saved as it stands", u"type alias, save"_s, {alias});
    row("a blank typed", u"type blank, take over, save"_s, {config});
    row("typed and undone", u"type and undo, take over, save"_s, {QString()});
    row("both pages", u"edit, assign Ja, save"_s, {config + u'+' + alias});
    row("saved twice", u"edit, save, save"_s, {config, QString()});
    // After 4096 was saved, going back to 2048 differs from the file on disk, so the second Save
    // writes again.
    row("saved, changed back, saved", u"edit, save, edit same, save"_s, {config, config});
    // After loading B the edit made in A is not written, and B itself is unchanged.
    row("an edit, then B loaded", u"edit, load B, save"_s, {QString()});
    row("typed text, then B loaded", u"type config, load B, save"_s, {QString()});
    row("B loaded, then edited", u"load B, edit, save"_s, {u"B/firebird.conf"_s});
    // Loading A again drops the assignment, so nothing is left to write.
    row("an assignment, then A loaded again", u"assign Alle, load A, save"_s, {QString()});
    row("edits in both folders", u"edit, save, load B, assign Ja, save"_s, {config, u"B/databases.conf"_s});
}

void TestWhatSaveWrites::saveWritesWhatIsAnnounced()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, saves);

    // Each row gets a fresh window and fresh files.
    TTwoFolderWindow window;
    for (const QString &step : steps) {
        const QString fault = window.Run(step);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    QList<QStringList> expected;
    for (const QString &save : saves)
        expected << (save.isEmpty() ? QStringList() : save.split(u'+'));
    QCOMPARE(window.Saves, expected);
    // No step may have raised an error box.
    QVERIFY(window.Fixture.Dialogs.Errors.isEmpty());
    // Whatever was saved is the normalised document; the rest keeps the bytes it had.
    for (const QString &file : Files) {
        // A file counts as written if any Save in the row listed it.
        const bool written = std::any_of(window.Saves.begin(), window.Saves.end(),
                                         [&file](const QStringList &save) { return save.contains(file); });
        // Written files end in CR LF, while files never written, which were created with LF only,
        // contain no CR.
        if (written)
            QVERIFY(window.Fixture.ReadServerFile(file).endsWith("\r\n"));
        else
            QVERIFY(!window.Fixture.ReadServerFile(file).contains('\r'));
    }
}

QTEST_MAIN(TestWhatSaveWrites)
#include "tst_WhatSaveWrites.moc"
