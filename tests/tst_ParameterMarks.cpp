// The parameter list marks a value the server will not use as written; the help box then begins
// with the reason. The marks follow edits and resets at once. Every active line the server reads,
// in the catalogue or not, is marked in the raw text and named in the status line, and Save asks
// before it writes a file the server would not start with.

#include "FileFixtures.h"
#include "WindowFixture.h"
#include "config/ParamKinds.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// The reason as the window words it without a language file.
QString ReasonOf(const QString &name, const QString &value)
{
    // Passing FallbackText gives the expected reason in the same wording the window uses when no
    // language section was written, as in every test here. An empty result stands for a value the
    // server uses as written, so the tests compare the row's tooltip, icon and help box against
    // it.
    return UnusableValueReason(name, value, FallbackText);
}

// Each test builds its own page. The given bytes become firebird.conf in the fixture's server
// folder, the window opens on that folder, and the main tabs switch to the server configuration
// page before the parameter list is looked up, so nothing carries over between data rows.
struct TConfigPage {
    TWindowFixture Fixture;
    QTreeWidget *List = nullptr;

    explicit TConfigPage(const QByteArray &config)
    {
        Fixture.WriteServerFile(u"firebird.conf"_s, config);
        Fixture.Open(Fixture.ServerFolder());
        Fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
        List = Fixture.Control<QTreeWidget>("ParvexList");
    }

    QTreeWidgetItem *Select(const QString &name)
    {
        // The name must match a row's first column exactly, or there is no row to take. Making the
        // row current is what the help box follows, so Help then reads this row's text.
        QTreeWidgetItem *row = List->findItems(name, Qt::MatchExactly).constFirst();
        List->setCurrentItem(row);
        return row;
    }

    // The help box is read as plain text. For a marked row it must begin with the reason and a
    // line break.
    QString Help() const { return Fixture.Control<QPlainTextEdit>("ItemComment")->toPlainText(); }
};

} // namespace

class TestParameterMarks : public QObject {
    Q_OBJECT

private slots:
    void rowsAreMarked_data();
    void rowsAreMarked();
    void marksFollowEditAndReset();
    void bindAddressNameIsResolved();
    void linesOutsideTheCatalogue_data();
    void linesOutsideTheCatalogue();
    void saveAsksBeforeTheServerWouldNotStart_data();
    void saveAsksBeforeTheServerWouldNotStart();
};

// Each row gives the file's bytes, the parameter row to look at, and whether that row must be
// marked. A suffix as in 2k and a trailing comment keep a number usable. A mode in other letter
// case is accepted, while an unknown mode is not. A parameter with no active line, or a name the
// server ignores, carries no mark even when its text is not a number.
void TestParameterMarks::rowsAreMarked_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("marked");

    QTest::newRow("text for a number") << "DefaultDbCachePages = viel\n"_ba << u"DefaultDbCachePages"_s << true;
    QTest::newRow("a number with a suffix") << "DefaultDbCachePages = 2k\n"_ba << u"DefaultDbCachePages"_s << false;
    QTest::newRow("a number behind a comment")
        << "DefaultDbCachePages = 4096 # x\n"_ba << u"DefaultDbCachePages"_s << false;
    QTest::newRow("below the least") << "TcpRemoteBufferSize = 100\n"_ba << u"TcpRemoteBufferSize"_s << true;
    QTest::newRow("a switch the server reads as off") << "TcpNoNagle = on\n"_ba << u"TcpNoNagle"_s << true;
    QTest::newRow("an unknown mode") << "ServerMode = Turbo\n"_ba << u"ServerMode"_s << true;
    QTest::newRow("a mode in other letters") << "ServerMode = classic\n"_ba << u"ServerMode"_s << false;
    QTest::newRow("two addresses") << "RemoteBindAddress = 127.0.0.1, ::1\n"_ba << u"RemoteBindAddress"_s << true;
    QTest::newRow("a parameter without a line") << "# nothing\n"_ba << u"DefaultDbCachePages"_s << false;
    QTest::newRow("a name the server ignores") << "SortMemBlockSize = viel\n"_ba << u"SortMemBlockSize"_s << false;
}

void TestParameterMarks::rowsAreMarked()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, name);
    QFETCH(bool, marked);

    TConfigPage page(config);
    QTreeWidgetItem *row = page.Select(name);
    // The expected reason is worked out from the value the row shows in column 1. A marked row's
    // tooltip, icon and help must all agree with that one string, while for an unmarked row the
    // reason is empty and every tooltip must be empty too.
    const QString reason = ReasonOf(name, row->text(1));
    QCOMPARE(!reason.isEmpty(), marked);
    for (int column = 0; column < row->columnCount(); ++column)
        QCOMPARE(row->toolTip(column), reason);
    // Only column 1 carries the icon, and its presence is the mark itself.
    QCOMPARE(row->icon(1).isNull(), !marked);
    // The help box opens with the reason, and the parameter's help follows.
    QCOMPARE(page.Help().startsWith(reason + u'\n'), marked);
    // Every other row is left as it is.
    for (int other = 0; other < page.List->topLevelItemCount(); ++other) {
        // Each file here has a single active line, so an icon on any other row would be a mark
        // that no line caused. The row's name from column 0 becomes the failure message.
        if (page.List->topLevelItem(other) != row)
            QVERIFY2(page.List->topLevelItem(other)->icon(1).isNull(),
                     qPrintable(page.List->topLevelItem(other)->text(0)));
    }
}

void TestParameterMarks::marksFollowEditAndReset()
{
    // The test starts from a usable value, so the first check proves the row begins unmarked and
    // any later mark comes from the edit.
    TConfigPage page("DefaultDbCachePages = 4096\n"_ba);
    QTreeWidgetItem *row = page.Select(u"DefaultDbCachePages"_s);
    QVERIFY(row->icon(1).isNull());

    // The dialog takes the value as typed; the list then shows why the server will not use it.
    AnswerEditDialog(u"viel"_s);
    // The answer is given before the click that opens the edit dialog. The row then shows the
    // typed text as it stands, not turned into a number.
    page.Fixture.Control<QToolButton>("EditBtn")->click();
    QCOMPARE(row->text(1), u"viel"_s);
    const QString reason = ReasonOf(u"DefaultDbCachePages"_s, u"viel"_s);
    // A non-empty reason is checked first, because comparing against an empty one would also match
    // an unmarked row.
    QVERIFY(!reason.isEmpty());
    QCOMPARE(row->toolTip(0), reason);
    QVERIFY(!row->icon(1).isNull());
    QVERIFY(page.Help().startsWith(reason + u'\n'));

    // Reset brings the parameter back to its default, 2048 here. The icon, the tooltip and the
    // reason in the help box go with the old value.
    page.Fixture.Control<QToolButton>("ResetBtn")->click();
    QCOMPARE(row->text(1), u"2048"_s);
    QCOMPARE(row->toolTip(0), QString());
    QVERIFY(row->icon(1).isNull());
    QVERIFY(!page.Help().contains(reason));
}

void TestParameterMarks::bindAddressNameIsResolved()
{
    // The resolver answers off the window's thread; the mark follows its answer.
    TConfigPage page("RemoteBindAddress = nosuchhost.invalid\n"_ba);
    QTreeWidgetItem *row = page.Select(u"RemoteBindAddress"_s);
    const QString reason = UnresolvedHostReason(u"nosuchhost.invalid", FallbackText);
    // The answer arrives after the selection. QTRY_COMPARE therefore keeps the event loop running
    // until the tooltip matches or the wait times out.
    QTRY_COMPARE(row->toolTip(0), reason);
    QVERIFY(!row->icon(1).isNull());
    QVERIFY(page.Help().startsWith(reason + u'\n'));
    // The status line names the file line as Zeile with its number, followed by the same reason
    // the row shows.
    QVERIFY(page.Fixture.Control<QLabel>("lblStatus")->text().contains(u"Zeile 1: "_s + reason));

    // A name that resolves takes the mark away again.
    AnswerEditDialog(u"localhost"_s);
    page.Fixture.Control<QToolButton>("EditBtn")->click();
    // The new name is also resolved off the window's thread, so the icon clears only once that
    // answer is in. The tooltip is checked after the wait.
    QTRY_VERIFY(row->icon(1).isNull());
    QCOMPARE(row->toolTip(0), QString());
}

void TestParameterMarks::linesOutsideTheCatalogue_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("status"); // what the status line says, "" for nothing
    QTest::addColumn<QList<int>>("marked"); // the raw text's marked lines, from 1

    // Each row gives the file's bytes, a part the status line must contain, and the raw text lines
    // that must be marked. These parameters are not rows of the list, yet the reader's rules apply
    // to them too. A name in other letter case is still read, and a second line of a name stays
    // unmarked unless the reader itself cannot read it.
    QTest::newRow("number read as 0") << "# c\nTempCacheLimit = viel\n"_ba
                                      << u"Zeile 2: „viel“ ist keine ganze Zahl, also 0: Der Server nimmt 0."_s
                                      << QList<int>{2};
    QTest::newRow("name in other letter case")
        << "tempcachelimit = viel\n"_ba << u"Zeile 1: „viel“ ist keine ganze Zahl"_s << QList<int>{1};
    QTest::newRow("stray quote, unknown name")
        << "DefaultDbCachePages = 4096\nNoSuchName = a\"b\n"_ba
        << u"Zeile 2: Die Zeile mit „a\"b“ kann der Server nicht lesen: Der Server startet nicht."_s << QList<int>{2};
    // The server takes the first line of a name; a later one still counts for the reader.
    QTest::newRow("second line of a name")
        << "TempCacheLimit = 64M\nTempCacheLimit = viel\n"_ba << u""_s << QList<int>{};
    QTest::newRow("stray quote in a second line")
        << "TempCacheLimit = 64M\nTempCacheLimit = \"1\" x\n"_ba << u"Zeile 2: Die Zeile"_s << QList<int>{2};
    QTest::newRow("a line that stops the server comes first")
        << "TempCacheLimit = viel\nLockMemSize = 60000\n"_ba
        << u"Zeile 2: Unter 80000: Der Server kann beim Start abstürzen. (1 weitere Zeilen)"_s << QList<int>{1, 2};
    QTest::newRow("commented line") << "#TempCacheLimit = viel\n"_ba << u""_s << QList<int>{};
    QTest::newRow("good values") << "TempCacheLimit = 64M\nRemoteAccess = true\n"_ba << u""_s << QList<int>{};
}

void TestParameterMarks::linesOutsideTheCatalogue()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, status);
    QFETCH(QList<int>, marked);

    TConfigPage page(config);
    const QString shown = page.Fixture.Control<QLabel>("lblStatus")->text();
    // An empty expectation means the status line must name no line at all. The check therefore
    // looks for the word Zeile rather than for an empty label, which may still hold other text.
    if (status.isEmpty())
        QVERIFY2(!shown.contains(u"Zeile"_s), qPrintable(shown));
    else
        QVERIFY2(shown.contains(status), qPrintable(shown));

    // Bringing the raw text view up fills it, and the marks are the editor's extra selections.
    // Each selection's cursor gives a block number counted from 0, so adding 1 turns it into the
    // line numbers the data rows use.
    page.Fixture.ShownRawText(TParvexDlg::ConfigPage);
    auto *editor = page.Fixture.Control<QPlainTextEdit>("edtConfigFile");
    const auto markedLines = [editor] {
        QList<int> lines;
        for (const QTextEdit::ExtraSelection &mark : editor->extraSelections())
            lines << mark.cursor.blockNumber() + 1;
        return lines;
    };
    // QTRY_COMPARE calls the lambda again until the list of lines matches or the wait runs out, so
    // marks set after the view is filled are still seen.
    QTRY_COMPARE(markedLines(), marked);
}

void TestParameterMarks::saveAsksBeforeTheServerWouldNotStart_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("question"); // "" for none

    // Each row gives the file's bytes and a part of the question Save must ask, or an empty text
    // when Save must not ask. The first three rows keep the server from starting or may crash it.
    // The last three are read otherwise or clamped, but the server still starts.
    QTest::newRow("stray quote")
        << "# c\nAuthServer = Srp\"x\n"_ba
        << u"Zeile 2: Die Zeile mit „Srp\"x“ kann der Server nicht lesen: Der Server startet nicht."_s;
    QTest::newRow("unresolvable bind address")
        << "RemoteBindAddress = nosuchhost.invalid\n"_ba
        << u"Zeile 1: „nosuchhost.invalid“ lässt sich nicht in eine Adresse auflösen: Der Server startet nicht."_s;
    QTest::newRow("lock table below the boundary")
        << "LockMemSize = 60000\n"_ba << u"Zeile 1: Unter 80000: Der Server kann beim Start abstürzen."_s;
    // Read otherwise, but the server starts: marked, not asked about.
    QTest::newRow("read as 0") << "TempCacheLimit = viel\n"_ba << u""_s;
    QTest::newRow("clamped") << "TcpRemoteBufferSize = 100\n"_ba << u""_s;
    QTest::newRow("bind address that resolves") << "RemoteBindAddress = localhost\n"_ba << u""_s;
}

void TestParameterMarks::saveAsksBeforeTheServerWouldNotStart()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, question);

    TConfigPage page(config);
    // Every row first changes a value so that Save has something to write. The file's bytes are
    // read after the edit, which Save has not yet written.
    page.Select(u"DefaultDbCachePages"_s);
    AnswerEditDialog(u"4096"_s);
    page.Fixture.Control<QToolButton>("EditBtn")->click();
    const QByteArray before = page.Fixture.ReadServerFile(u"firebird.conf"_s);

    // No writes nothing and keeps the change.
    page.Fixture.Dialogs.MessageAnswers = {mrNo};
    page.Fixture.Control<QToolButton>("SaveBtn")->click();
    // With no question expected, Save must write at once: no message appears, and the file holds
    // the changed line in normalised form, without spaces around the equals sign.
    if (question.isEmpty()) {
        QCOMPARE(page.Fixture.Dialogs.Messages.size(), 0);
        QVERIFY(page.Fixture.ReadServerFile(u"firebird.conf"_s).contains("DefaultDbCachePages=4096"));
        return;
    }
    // Exactly one question is asked. It is framed by its fixed opening and its closing question,
    // and it offers Yes and No with No as the default.
    QCOMPARE(page.Fixture.Dialogs.Messages.size(), 1);
    const TScriptedDialogs::TShownMessage asked = page.Fixture.Dialogs.Messages.constFirst();
    QVERIFY2(asked.Text.contains(question), qPrintable(asked.Text));
    QVERIFY(asked.Text.startsWith(u"Mit dieser Fassung von „"_s));
    QVERIFY(asked.Text.endsWith(u"Trotzdem speichern?"_s));
    QCOMPARE(asked.Buttons, TMsgButton::Yes | TMsgButton::No);
    QCOMPARE(asked.DefaultButton, std::optional(TMsgButton::No));
    // After No the file keeps the bytes it had before Save. The window still flags the change and
    // the document still holds 4096, so the edit is not lost.
    QCOMPARE(page.Fixture.ReadServerFile(u"firebird.conf"_s), before);
    QVERIFY(page.Fixture.Window().ConfigChanged());
    QCOMPARE(page.Fixture.Window().ConfigItems().Values(u"DefaultDbCachePages"_s), u"4096"_s);

    // Yes writes it as it stands.
    page.Fixture.Dialogs.MessageAnswers = {mrYes};
    // The message list keeps every message shown, so this Save adds a second entry. With Yes the
    // changed line now reaches the file.
    page.Fixture.Control<QToolButton>("SaveBtn")->click();
    QCOMPARE(page.Fixture.Dialogs.Messages.size(), 2);
    QVERIFY(page.Fixture.ReadServerFile(u"firebird.conf"_s).contains("DefaultDbCachePages=4096"));
}

QTEST_MAIN(TestParameterMarks)
#include "tst_ParameterMarks.moc"
