// The find dialog on the real main window: where it opens, what it keeps, and Find Next on the
// raw text views.

#include "WindowFixture.h"
#include "app/search/FindDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// RemoteServicePort appears twice in this text, in the comment line and as a parameter, which the
// upward row needs.
const QByteArray ConfigFile = "# Ports: RemoteServicePort, RemoteAuxPort\n"
                              "RemoteServicePort = 3051\n"
                              "AuthServer = Srp\n";

// hv.db appears twice, at the end of both paths, which the alias row needs.
const QByteArray AliasFile = "# Aliases\n"
                             "hv = /data/hv.db\n"
                             "hvarchiv = /data/archiv/hv.db\n";

QByteArray SettingsWith(const QStringList &lines)
{
    // The settings file is a UTF-8 byte order mark followed by a [GERMAN] section holding the
    // given lines.
    return QByteArray("\xEF\xBB\xBF") + CrLfLines(QStringList(u"[GERMAN]"_s) + lines);
}

// The main window on a server folder holding both files (or with no server found), and the
// find dialog it keeps from the first Search on.
class TSearchFixture : public TWindowFixture {
public:
    // Writes the settings and both server files before the window opens, so the first load reads
    // them; serverFound false opens with no folder.
    explicit TSearchFixture(const QStringList &settings = {}, bool serverFound = true)
    {
        WriteSettings(SettingsWith(settings));
        WriteServerFile(u"firebird.conf"_s, ConfigFile);
        WriteServerFile(u"databases.conf"_s, AliasFile);
        Open(serverFound ? std::optional(ServerFolder()) : std::nullopt);
        // Later checks depend on the active window and focus, so the whole run stops if the window
        // never appears.
        if (!QTest::qWaitForWindowExposed(&Window()))
            qFatal("the main window is not shown");
    }

    // The dialog is looked up only after the first click, because it exists only from then on;
    // later presses reuse the same pointer.
    void PressSearchBtn()
    {
        Control<QToolButton>("SearchBtn")->click();
        if (!Dialog)
            Dialog = Control<TFindDialog>("FindDialog");
    }

    // Dialog must already be set, so PressSearchBtn has to run first.
    template <class T>
    T *DialogControl(const char *name) const
    {
        return Dialog->findChild<T *>(QLatin1String(name));
    }

    // setText sends no key events; the button click then starts Find Next.
    void Search(const QString &text)
    {
        DialogControl<QLineEdit>("edtFindText")->setText(text);
        DialogControl<QPushButton>("FindNextBtn")->click();
    }

    TFindDialog *Dialog = nullptr;
};

} // namespace

class TestFindDialog : public QObject {
    Q_OBJECT

private slots:
    void opensAtMainPagesCorner();
    void reopeningKeepsSettings();
    void openDialogFollowsWindowAndComesToFront();
    void findNextNeedsSearchText();
    void walksOccurrencesOnRawTab_data();
    void walksOccurrencesOnRawTab();
    void searchesTextAsShown();
    void searchesPageShownAfterLoad();
    void missMessage_data();
    void missMessage();
};

void TestFindDialog::opensAtMainPagesCorner()
{
    TSearchFixture fixture;
    // The window makes its find dialog at the first Search, not at its start.
    QVERIFY(!fixture.Control<TFindDialog>("FindDialog"));

    fixture.PressSearchBtn();
    QVERIFY(fixture.Dialog);
    QVERIFY(fixture.Dialog->isVisible());
    QVERIFY(!fixture.Dialog->isModal());
    QCOMPARE(fixture.Dialog->parentWidget(), &fixture.Window());
    // The dialog opens at point (100, 50) of the main tab widget, in screen coordinates.
    QCOMPARE(fixture.Dialog->pos(), fixture.Control<QTabWidget>("pcMain")->mapToGlobal(QPoint(100, 50)));

    QCOMPARE(fixture.Dialog->windowTitle(), u"Suchen"_s);
    QStringList captions;
    for (const QLabel *label : fixture.Dialog->findChildren<QLabel *>())
        captions << label->text();
    for (const QAbstractButton *button : fixture.Dialog->findChildren<QAbstractButton *>()) {
        captions << button->text();
        // Every button is enabled except Find Next, which stays disabled while the search text is
        // empty.
        QVERIFY2(button->isEnabled() || button->objectName() == u"FindNextBtn"_s, qPrintable(button->text()));
    }
    for (const QGroupBox *group : fixture.Dialog->findChildren<QGroupBox *>())
        captions << group->title();
    captions.sort();
    // Each control has an access key of its own in the dialog.
    QCOMPARE(captions,
             QStringList({u"&Aufwärts"_s, u"&Weitersuchen"_s, u"A&bwärts"_s, u"Groß-/&Kleinschreibung beachten"_s,
                          u"Nur &ganzes Wort"_s, u"Richtung"_s, u"S&chließen"_s, u"Suchen &nach:"_s}));
    QSet<QChar> letters;
    for (const QString &caption : std::as_const(captions)) {
        // Only the letter right after '&' is the access key; "Richtung" has no '&' and is skipped.
        const qsizetype at = caption.indexOf(u'&');
        if (at >= 0)
            letters.insert(caption[at + 1].toLower());
    }
    // Seven captions carry an '&', and their keys a, w, b, k, g, c, n are all different, so seven
    // means no two controls share a key, ignoring case.
    QCOMPARE(letters.size(), 7);
    QVERIFY(fixture.DialogControl<QRadioButton>("rbDown")->isChecked());
    QVERIFY(!fixture.DialogControl<QCheckBox>("chkMatchCase")->isChecked());
    QVERIFY(!fixture.DialogControl<QCheckBox>("chkWholeWord")->isChecked());
    // The search text is limited to 255 characters.
    QCOMPARE(fixture.DialogControl<QLineEdit>("edtFindText")->maxLength(), 255);
}

void TestFindDialog::reopeningKeepsSettings()
{
    TSearchFixture fixture;
    fixture.PressSearchBtn();
    // Typed key by key, so the text-change handling runs as it does for a user.
    QTest::keyClicks(fixture.DialogControl<QLineEdit>("edtFindText"), u"Port%"_s);
    fixture.DialogControl<QCheckBox>("chkMatchCase")->setChecked(true);
    fixture.DialogControl<QCheckBox>("chkWholeWord")->setChecked(true);
    fixture.DialogControl<QRadioButton>("rbUp")->setChecked(true);
    const QPoint place = fixture.Dialog->pos();

    // Each way of closing only hides the dialog.
    const std::function<void()> closings[] = {
        [&] { QTest::keyClick(fixture.Dialog, Qt::Key_Escape); },
        [&] { fixture.Dialog->close(); },
        [&] { fixture.DialogControl<QPushButton>("FindCloseBtn")->click(); },
    };
    // After each way of closing, pressing Search again must show the same object at the same
    // place, with text, options and direction kept.
    for (const auto &closeDialog : closings) {
        closeDialog();
        QVERIFY(!fixture.Dialog->isVisible());
        fixture.PressSearchBtn();
        QVERIFY(fixture.Dialog->isVisible());
        QCOMPARE(fixture.Control<TFindDialog>("FindDialog"), fixture.Dialog);
        QCOMPARE(fixture.Dialog->pos(), place);
        QCOMPARE(fixture.Dialog->FindText(), u"Port%"_s);
        QVERIFY(fixture.DialogControl<QCheckBox>("chkMatchCase")->isChecked());
        QVERIFY(fixture.DialogControl<QCheckBox>("chkWholeWord")->isChecked());
        QVERIFY(fixture.DialogControl<QRadioButton>("rbUp")->isChecked());
        // Find Next is enabled because the kept text is not empty.
        QVERIFY(fixture.DialogControl<QPushButton>("FindNextBtn")->isEnabled());
    }
}

void TestFindDialog::openDialogFollowsWindowAndComesToFront()
{
    TSearchFixture fixture;
    TParvexDlg &window = fixture.Window();
    fixture.PressSearchBtn();
    // Activation happens asynchronously, so the check is retried until it holds.
    QTRY_COMPARE(QApplication::activeWindow(), fixture.Dialog);
    fixture.DialogControl<QLineEdit>("edtFindText")->setText(u"Port"_s);

    window.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    // Moving the window moves the corner of the main tab widget; pressing Search again must put
    // the open dialog at the new corner and bring it to the front.
    window.move(window.pos() + QPoint(30, 20));
    const QPoint corner = fixture.Control<QTabWidget>("pcMain")->mapToGlobal(QPoint(100, 50));
    fixture.PressSearchBtn();
    QCOMPARE(fixture.Dialog->pos(), corner);
    QTRY_COMPARE(QApplication::activeWindow(), fixture.Dialog);
    QCOMPARE(fixture.Dialog->FindText(), u"Port"_s);

    // Where the user put the open dialog is kept while the window's corner stays where it was.
    const QPoint userPlace = corner + QPoint(200, 100);
    fixture.Dialog->move(userPlace);
    fixture.PressSearchBtn();
    QCOMPARE(fixture.Dialog->pos(), userPlace);
}

void TestFindDialog::findNextNeedsSearchText()
{
    TSearchFixture fixture;
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    fixture.PressSearchBtn();
    auto *text = fixture.DialogControl<QLineEdit>("edtFindText");
    auto *findNext = fixture.DialogControl<QPushButton>("FindNextBtn");
    auto *view = fixture.Control<QPlainTextEdit>("edtConfigFile");

    QVERIFY(!findNext->isEnabled());
    // Return with an empty text must do nothing: no message and no selection.
    QTest::keyClick(text, Qt::Key_Return);
    QVERIFY(fixture.Dialogs.Messages.isEmpty());
    QVERIFY(!view->textCursor().hasSelection());

    QTest::keyClicks(text, u"A"_s);
    QVERIFY(findNext->isEnabled());
    QTest::keyClick(text, Qt::Key_Backspace);
    // Find Next follows the text: enabled as soon as there is a character, disabled again once it
    // is erased.
    QVERIFY(!findNext->isEnabled());

    // Enter is Find Next.
    QTest::keyClicks(text, u"AuthServer"_s);
    QTest::keyClick(text, Qt::Key_Return);
    QVERIFY(fixture.Dialogs.Messages.isEmpty());
    // The hit is selected in the server file's raw view, and the dialog stays open.
    QCOMPARE(view->textCursor().selectedText(), u"AuthServer"_s);
    QVERIFY(fixture.Dialog->isVisible());
}

void TestFindDialog::walksOccurrencesOnRawTab_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("upward");
    QTest::addColumn<QString>("innerTabs");
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<QString>("otherViewName");

    // Columns: main page, pattern, direction, the page's inner tab widget, the raw view searched,
    // and the other raw view, which must stay untouched.
    QTest::newRow("alias page") << TParvexDlg::AliasPage << u"hv.db"_s << false << u"pcAlias"_s << u"edtAliasFile"_s
                                << u"edtConfigFile"_s;
    // The dialog was opened on the alias page; the page shown at Find Next decides. Upward, the
    // search begins at the end of the text and walks toward its beginning.
    QTest::newRow("server page, upward") << TParvexDlg::ConfigPage << u"RemoteServicePort"_s << true << u"pcConfig"_s
                                         << u"edtConfigFile"_s << u"edtAliasFile"_s;
}

void TestFindDialog::walksOccurrencesOnRawTab()
{
    QFETCH(int, page);
    QFETCH(QString, pattern);
    QFETCH(bool, upward);
    QFETCH(QString, innerTabs);
    QFETCH(QString, viewName);
    QFETCH(QString, otherViewName);

    // The miss message is given with a %s for the search text.
    TSearchFixture fixture({u"TextNotFound=„%s“ wurde nicht gefunden."_s});
    TParvexDlg &window = fixture.Window();
    fixture.PressSearchBtn();
    QTRY_COMPARE(QApplication::activeWindow(), fixture.Dialog);
    // The direction is set while another page may be shown; the page is switched only afterwards.
    fixture.DialogControl<QRadioButton>(upward ? "rbUp" : "rbDown")->setChecked(true);
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(page);
    auto *tabs = window.findChild<QTabWidget *>(innerTabs);
    auto *view = window.findChild<QPlainTextEdit *>(viewName);
    auto *otherView = window.findChild<QPlainTextEdit *>(otherViewName);
    // The list tab is shown before the first search.
    QCOMPARE(tabs->currentIndex(), TParvexDlg::ListTab);

    // What the view shows once looked at: the document's lines.
    const QString shown =
        (page == TParvexDlg::AliasPage ? window.AliasList() : window.ConfigItems()).Lines().join(u'\n');
    // Offsets in this joined text are the cursor positions expected in the raw view.
    const qsizetype first = shown.indexOf(pattern);
    const qsizetype second = shown.indexOf(pattern, first + 1);
    // Exactly two occurrences: first at or after 0, second after it, no third.
    QVERIFY(first >= 0 && second > first && shown.indexOf(pattern, second + 1) < 0);
    // Upward, the later occurrence is found first; for "hv.db" that would be the one in
    // /data/archiv/hv.db.
    const qsizetype firstFound = upward ? second : first;
    const qsizetype secondFound = upward ? first : second;

    fixture.Search(pattern);
    // A hit switches the page from its list to the raw file tab.
    QCOMPARE(tabs->currentIndex(), TParvexDlg::FileTab);
    QCOMPARE(view->textCursor().anchor(), firstFound);
    // The anchor sits at the start of the hit and the position at its end, whichever way the
    // search runs.
    QCOMPARE(view->textCursor().position(), firstFound + pattern.size());
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    // After a hit, the main window is active and the view has focus, while the dialog stays
    // visible.
    QCOMPARE(QApplication::focusWidget(), view);
    QVERIFY(fixture.Dialog->isVisible());

    fixture.Search(pattern);
    QCOMPARE(view->textCursor().anchor(), secondFound);
    QCOMPARE(view->textCursor().position(), secondFound + pattern.size());
    QVERIFY(fixture.Dialogs.Messages.isEmpty());

    fixture.Search(pattern);
    // The third search misses; the message shows the pattern in place of %s, and the last hit
    // stays selected, so there is no wrap-around.
    QCOMPARE(fixture.Dialogs.Messages.size(), 1);
    QCOMPARE(fixture.Dialogs.Messages[0].Text, u"„"_s + pattern + u"“ wurde nicht gefunden."_s);
    QCOMPARE(view->textCursor().anchor(), secondFound);
    QCOMPARE(view->textCursor().position(), secondFound + pattern.size());
    // Searching never selects text in the other page's raw view.
    QVERIFY(!otherView->textCursor().hasSelection());
}

void TestFindDialog::searchesTextAsShown()
{
    TSearchFixture fixture;
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
    auto *view = fixture.Control<QPlainTextEdit>("edtConfigFile");
    view->moveCursor(QTextCursor::End);
    // Typed into the raw view without being taken over into the list.
    view->insertPlainText(u"\nTypedLine"_s);
    fixture.PressSearchBtn();

    // Lower case finds "TypedLine" because match case is off by default, and the search reads the
    // view's text as it stands.
    fixture.Search(u"typedline"_s);
    QVERIFY(fixture.Dialogs.Messages.isEmpty());
    QCOMPARE(view->textCursor().selectedText(), u"TypedLine"_s);
    // characterCount counts one last paragraph separator, so count minus one is the end of the
    // text, where the typed line ends.
    QCOMPARE(view->textCursor().position(), view->document()->characterCount() - 1);
}

void TestFindDialog::searchesPageShownAfterLoad()
{
    TSearchFixture fixture({}, false);
    // The Load button's folder question will be answered with the server folder.
    fixture.Dialogs.FolderAnswers = {fixture.ServerFolder()};
    fixture.Control<QToolButton>("LoadBtn")->click();
    // After Load the alias page is the current page, and Find Next must search that page.
    QCOMPARE(fixture.Window().CurPage(), TParvexDlg::AliasPage);
    QCOMPARE(fixture.Control<QTabWidget>("pcMain")->currentIndex(), TParvexDlg::AliasPage);
    fixture.PressSearchBtn();

    fixture.Search(u"hv.db"_s);
    QCOMPARE(fixture.Control<QPlainTextEdit>("edtAliasFile")->textCursor().selectedText(), u"hv.db"_s);
    QCOMPARE(fixture.Control<QTabWidget>("pcAlias")->currentIndex(), TParvexDlg::FileTab);
    QVERIFY(!fixture.Control<QPlainTextEdit>("edtConfigFile")->textCursor().hasSelection());
}

void TestFindDialog::missMessage_data()
{
    QTest::addColumn<bool>("serverFound");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("message");

    const QStringList oneString{u"TextNotFound=„%s“ wurde nicht gefunden."_s};
    // The search text replaces %s once.
    QTest::newRow("search text in place of %s")
        << true << oneString << u"Nirgends"_s << u"„Nirgends“ wurde nicht gefunden."_s;
    // Percent signs in the search text are kept as they are and are not read as formats.
    QTest::newRow("percent in the search text kept")
        << true << oneString << u"100% %1 %s"_s << u"„100% %1 %s“ wurde nicht gefunden."_s;
    QTest::newRow("format not fitting one string shown as it stands")
        << true << QStringList{u"TextNotFound=%d Treffer für %s"_s} << u"Nirgends"_s << u"%d Treffer für %s"_s;
    QTest::newRow("two %s shown as they stand")
        << true << QStringList{u"TextNotFound=%s oder %s"_s} << u"Nirgends"_s << u"%s oder %s"_s;
    // With no TextNotFound entry, the message text is empty.
    QTest::newRow("no text in the language file") << true << QStringList() << u"Nirgends"_s << QString();
    // With no server found, the empty view still reports a miss.
    QTest::newRow("empty view of a file not found")
        << false << oneString << u"Port"_s << u"„Port“ wurde nicht gefunden."_s;
}

void TestFindDialog::missMessage()
{
    QFETCH(bool, serverFound);
    QFETCH(QStringList, settings);
    QFETCH(QString, pattern);
    QFETCH(QString, message);

    TSearchFixture fixture(settings, serverFound);
    // A selection made on the file tab stays when the user goes back to the list.
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
    auto *view = fixture.Control<QPlainTextEdit>("edtConfigFile");
    QTextCursor selection = view->textCursor();
    // The selection runs from 2 back to 0; with an empty view characterCount is 1, so both ends
    // are 0.
    selection.setPosition(std::min(2, view->document()->characterCount() - 1));
    selection.setPosition(0, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    // Going back to the list leaves the raw view's selection in place.
    fixture.Control<QTabWidget>("pcConfig")->setCurrentIndex(TParvexDlg::ListTab);
    // Earlier messages are counted so that only the one from this search is checked.
    const qsizetype shownBefore = fixture.Dialogs.Messages.size();

    fixture.PressSearchBtn();
    fixture.Search(pattern);

    QCOMPARE(fixture.Dialogs.Messages.size(), shownBefore + 1);
    const TScriptedDialogs::TShownMessage &shown = fixture.Dialogs.Messages.last();
    QCOMPARE(shown.Text, message);
    QCOMPARE(shown.Kind, TMsgKind::Information);
    QCOMPARE(shown.Buttons, TMsgButtons(TMsgButton::OK));
    QCOMPARE(view->textCursor().anchor(), selection.anchor());
    QCOMPARE(view->textCursor().position(), 0);
    // A miss leaves the selection and the shown list tab as they were, with no error.
    QCOMPARE(fixture.Control<QTabWidget>("pcConfig")->currentIndex(), TParvexDlg::ListTab);
    QVERIFY(fixture.Dialogs.Errors.isEmpty());
}

// The widgets need a full QApplication.
QTEST_MAIN(TestFindDialog)
#include "tst_FindDialog.moc"
