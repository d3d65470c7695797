// The status bar: which files Save will write and why (its field on the right, and the title's
// mark), and when the server reads what was saved (its line).

#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Expected status text once firebird.conf is saved; rows that expect a restart hint append one
// more sentence to it, so it must match the window's text exactly.
const QString ConfigSaved =
    u"firebird.conf gespeichert: Der Server übernimmt die Änderungen erst bei seinem nächsten Start."_s;
const QString AliasSaved = u"databases.conf gespeichert: Die Aliase gelten ab der nächsten Verbindung."_s;
// ConfigEdited and ConfigTyped differ only in the reason in brackets, which tells a value changed
// through the edit dialog apart from raw text typed in the file tab.
const QString ConfigEdited = u"Nicht gespeichert: firebird.conf (Wert bearbeitet)"_s;
const QString ConfigTyped = u"Nicht gespeichert: firebird.conf (Text geändert)"_s;
// Joins the parts of the status line: the server folder prefix, and both saved messages when both
// files were saved.
const QString Separator = u"   ·   "_s;

// A window on a folder with both files, driven by the steps of a row.
struct TStatusWindow {
    TWindowFixture Fixture;

    TStatusWindow()
    {
        // A title for the mark of unsaved changes; the other texts are the program's own.
        Fixture.WriteSettings("[GERMAN]\r\nMainWinTitle=Tessaro\r\n");
        // The commented line gives the edit step a DefaultDbCachePages row to select, so that step
        // changes 2048 to 4096.
        Fixture.WriteServerFile(u"firebird.conf"_s, "#DefaultDbCachePages = 2048\n");
        // One alias exists so the assign step has something to point at the new folder.
        Fixture.WriteServerFile(u"databases.conf"_s, "hv = /old/hv.db\n");
        // Both files are written before opening, so the window loads them as its unchanged
        // starting state.
        Fixture.Open(Fixture.ServerFolder());
    }

    QString Status() const { return Fixture.Control<QLabel>("lblStatus")->text(); }
    QString Unsaved() const { return Fixture.Control<QLabel>("lblUnsaved")->text(); }

    // Turns one step name of a data row into the clicks a user would make; each step picks its
    // page or tab first, so steps can follow one another in any order.
    void Run(const QString &step)
    {
        auto *pages = Fixture.Control<QTabWidget>("pcMain");
        if (step == u"edit") {
            pages->setCurrentIndex(TParvexDlg::ConfigPage);
            auto *list = Fixture.Control<QTreeWidget>("ParvexList");
            list->setCurrentItem(list->findItems(u"DefaultDbCachePages"_s, Qt::MatchExactly).constFirst());
            // The answer is queued before the click because the edit dialog opens inside click().
            AnswerEditDialog(u"4096"_s);
            Fixture.Control<QToolButton>("EditBtn")->click();
        } else if (step == u"assign" || step == u"assign none") {
            pages->setCurrentIndex(TParvexDlg::AliasPage);
            // One click of EditBtn on the alias page takes the folder answer and then the message
            // answer; mrNo makes the "assign none" step, which must leave no change behind.
            Fixture.Dialogs.FolderAnswers = {QDir::toNativeSeparators(u"/srv/db"_s)};
            Fixture.Dialogs.MessageAnswers = {step == u"assign" ? mrAll : mrNo};
            Fixture.Control<QToolButton>("EditBtn")->click();
        } else if (step == u"type") {
            pages->setCurrentIndex(TParvexDlg::ConfigPage);
            Fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
            // A single typed character is enough to make the raw text count as changed.
            QTest::keyClicks(Fixture.Control<QPlainTextEdit>("edtConfigFile"), u"x"_s);
        } else if (step == u"take over") {
            // Going back to the list tab is the step that takes the typed text over into the
            // parameter list.
            Fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::ListTab);
        } else if (step == u"save") {
            Fixture.Control<QToolButton>("SaveBtn")->click();
        } else if (step == u"load") {
            // Loading the same folder again still starts over, which the "load" rows rely on.
            Fixture.Dialogs.FolderAnswers = {Fixture.ServerFolder()};
            Fixture.Control<QToolButton>("LoadBtn")->click();
        } else {
            // QFAIL returns from Run only, but the row is already failed, so a misspelt step
            // cannot pass.
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
};

} // namespace

// Registered so TServerRestart can be a column of the data table.
Q_DECLARE_METATYPE(TServerRestart)

class TestParvexStatus : public QObject {
    Q_OBJECT

private slots:
    void statusAfterSteps_data();
    void statusAfterSteps();
    void failedSaveStaysUnsaved();
};

void TestParvexStatus::statusAfterSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<TServerRestart>("restart");
    QTest::addColumn<QString>("unsaved");
    QTest::addColumn<QString>("status");

    // none has no running server; service runs with a restart command; unknownService runs but has
    // an empty command.
    const TServerRestart none;
    const TServerRestart service{true, u"sudo systemctl restart firebird3.0"_s};
    const TServerRestart unknownService{true, QString()};

    // Each row gives the steps in order, the restart the fixture reports, the expected unsaved
    // field and the status text that follows the folder prefix.
    QTest::newRow("nothing done") << QStringList() << none << QString() << QString();
    QTest::newRow("an edit") << QStringList{u"edit"_s} << none << ConfigEdited << QString();
    QTest::newRow("both pages changed")
        << QStringList{u"edit"_s, u"assign"_s} << none
        << u"Nicht gespeichert: firebird.conf (Wert bearbeitet), databases.conf (Ordner zugewiesen)"_s << QString();
    QTest::newRow("an assignment answered No changes nothing")
        << QStringList{u"assign none"_s} << none << QString() << QString();
    QTest::newRow("saved, no server running") << QStringList{u"edit"_s, u"save"_s} << none << QString() << ConfigSaved;
    QTest::newRow("saved, the service runs") << QStringList{u"edit"_s, u"save"_s} << service << QString()
                                             << ConfigSaved + u" Neu starten mit: sudo systemctl restart firebird3.0"_s;
    QTest::newRow("saved, a server runs without a known service")
        << QStringList{u"edit"_s, u"save"_s} << unknownService << QString()
        << ConfigSaved + u" Der Server läuft: Starten Sie ihn neu, damit er sie liest."_s;
    QTest::newRow("aliases saved") << QStringList{u"assign"_s, u"save"_s} << service << QString() << AliasSaved;
    // Saving clears the unsaved field but keeps the saved message, so a later change on the other
    // page shows both fields at once.
    QTest::newRow("saved, then the other page changed")
        << QStringList{u"edit"_s, u"save"_s, u"assign"_s} << none
        << u"Nicht gespeichert: databases.conf (Ordner zugewiesen)"_s << ConfigSaved;
    QTest::newRow("both saved") << QStringList{u"edit"_s, u"assign"_s, u"save"_s} << none << QString()
                                << ConfigSaved + Separator + AliasSaved;
    // The same value again is no change of the file as saved.
    QTest::newRow("saved, then the same edit again")
        << QStringList{u"edit"_s, u"save"_s, u"edit"_s} << none << QString() << ConfigSaved;
    // Typed raw text is unsaved from the first key on, taken over or not; Save takes it over.
    QTest::newRow("typed raw text") << QStringList{u"type"_s} << none << ConfigTyped << QString();
    QTest::newRow("typed raw text taken over")
        << QStringList{u"type"_s, u"take over"_s} << none << ConfigTyped << QString();
    QTest::newRow("typed raw text taken over and saved")
        << QStringList{u"type"_s, u"take over"_s, u"save"_s} << none << QString() << ConfigSaved;
    QTest::newRow("typed raw text saved as it stands")
        << QStringList{u"type"_s, u"save"_s} << none << QString() << ConfigSaved;
    QTest::newRow("a new load forgets the saves")
        << QStringList{u"edit"_s, u"save"_s, u"load"_s} << none << QString() << QString();
    QTest::newRow("a new load forgets the changes")
        << QStringList{u"edit"_s, u"assign"_s, u"load"_s} << none << QString() << QString();
}

void TestParvexStatus::statusAfterSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(TServerRestart, restart);
    QFETCH(QString, unsaved);
    QFETCH(QString, status);

    TStatusWindow window;
    // Set before the steps run, so the save step reports this restart.
    window.Fixture.Restart = restart;
    for (const QString &step : steps)
        window.Run(step);
    // The line begins with where the server was found, until another folder is loaded.
    QStringList parts;
    // Example: for edit, save the expected line is the folder prefix, Separator, then ConfigSaved;
    // with no status only the prefix is left, and after a load with no status the line is empty.
    if (!steps.contains(u"load"_s))
        parts << u"Server im Standardordner: "_s + QDir::toNativeSeparators(window.Fixture.ServerFolder());
    if (!status.isEmpty())
        parts << status;
    const QString shown = parts.join(Separator);
    QCOMPARE(window.Unsaved(), unsaved);
    QCOMPARE(window.Status(), shown);
    // Neither is cut without a way to read it whole.
    QCOMPARE(window.Fixture.Control<QLabel>("lblStatus")->toolTip(), shown);
    QCOMPARE(window.Fixture.Control<QLabel>("lblUnsaved")->toolTip(), unsaved);
    // The title's mark is set exactly when the unsaved field is not empty.
    QCOMPARE(window.Fixture.Window().isWindowModified(), !unsaved.isEmpty());
    // The window asks about the server that reads the very file it saved.
    if (status.contains(ConfigSaved))
        QCOMPARE(window.Fixture.RestartAskedFor, window.Fixture.Window().ConfigFileName());
    // No step may have raised an error dialog, so a row cannot pass through a save that failed.
    QVERIFY(window.Fixture.Dialogs.Errors.isEmpty());
}

// A save the file system refuses leaves the change unsaved, and the line says so.
void TestParvexStatus::failedSaveStaysUnsaved()
{
    TStatusWindow window;
    window.Run(u"edit"_s);
    // The edit is already made, so a read-only firebird.conf makes only the save fail.
    QFile::setPermissions(QDir(window.Fixture.ServerFolder()).filePath(u"firebird.conf"_s),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    window.Run(u"save"_s);
    // Exactly one error is shown, and the unsaved field keeps the edit's text instead of clearing
    // it.
    QCOMPARE(window.Fixture.Dialogs.Errors.size(), 1);
    QCOMPARE(window.Unsaved(), ConfigEdited);
    QVERIFY(window.Fixture.Window().isWindowModified());
}

QTEST_MAIN(TestParvexStatus)
#include "tst_ParvexStatus.moc"
