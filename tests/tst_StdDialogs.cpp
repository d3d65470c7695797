// The standard dialogs: message box captions, order, default and escape buttons, result codes;
// the error box's full stop; the folder picker's results.

#include "ModalWait.h"
#include "ScriptedDialogs.h"
#include "app/stddialogs/QtStdDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs `act` on the message box once it is shown.
void WhenMessageBoxShown(std::function<void(QMessageBox *)> act)
{
    // WhenModalShown hands the box over by reference; this wrapper captures `act` by value and
    // passes it the box's address, so the callbacks in this file work with the same pointer type
    // that the button helpers below take.
    WhenModalShown<QMessageBox>("the message box", [act](QMessageBox &box) { act(&box); });
}

// The box's button captions from left to right.
QStringList CaptionsLeftToRight(QMessageBox *box)
{
    // buttons() need not follow the on-screen order, so the list is sorted by each button's x
    // position. Comparing x alone works because the buttons stand in one row.
    QList<QAbstractButton *> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
    QStringList captions;
    for (QAbstractButton *button : buttons)
        captions << button->text();
    return captions;
}

// Captions compare with their & marks, so "&Ja" matches and "Ja" does not. With no match the
// result is nullptr, so a caller must name a caption the box really shows.
QAbstractButton *ButtonCaptioned(QMessageBox *box, const QString &caption)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == caption)
            return button;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first supplies the rows
// that the slot of the same name reads with QFETCH.
class TestStdDialogs : public QObject {
    Q_OBJECT

private slots:
    void errorBoxText_data();
    void errorBoxText();
    void messageBoxForm_data();
    void messageBoxForm();
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void errorBoxTitledWithProgramName();
    void folderPickerClearsDirectory();
    void browserGivesFolderWithoutTrailingSeparator();
    void browserConfirmsOnlyAChosenFolder_data();
    void browserConfirmsOnlyAChosenFolder();
};

// A full stop is added unless the message is empty or already ends in "." or ")". So "Bereich (3"
// ends in a digit and becomes "Bereich (3.", while "Fehler (3)" stays as it is.
void TestStdDialogs::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ends in a letter") << u"Stream-Schreibfehler"_s << u"Stream-Schreibfehler."_s;
    QTest::newRow("ends in a full stop") << u"Fertig."_s << u"Fertig."_s;
    QTest::newRow("ends in a bracket") << u"Fehler (3)"_s << u"Fehler (3)"_s;
    QTest::newRow("ends in a slash") << u"Ordner /tmp/"_s << u"Ordner /tmp/."_s;
    QTest::newRow("ends in a digit") << u"Bereich (3"_s << u"Bereich (3."_s;
    QTest::newRow("ends in an umlaut") << u"Größe"_s << u"Größe."_s;
}

void TestStdDialogs::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void TestStdDialogs::messageBoxForm_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("defaultCaption");
    // The button sets are flag combinations, so the order of the | operands does not matter. The
    // left-to-right order is always Ja, Nein, Alle, and when OK is present it takes the default
    // over Yes.
    QTest::newRow("information, OK") << int(TMsgKind::Information) << int(TMsgButton::OK) << u"Informationen"_s
                                     << QStringList(u"OK"_s) << u"OK"_s;
    QTest::newRow("confirmation, Yes No All")
        << int(TMsgKind::Confirmation) << int(TMsgButton::All | TMsgButton::No | TMsgButton::Yes) << u"Bestätigen"_s
        << QStringList({u"&Ja"_s, u"&Nein"_s, u"&Alle"_s}) << u"&Ja"_s;
    QTest::newRow("OK wins the default") << int(TMsgKind::Confirmation)
                                         << int(TMsgButton::All | TMsgButton::OK | TMsgButton::Yes) << u"Bestätigen"_s
                                         << QStringList({u"&Ja"_s, u"OK"_s, u"&Alle"_s}) << u"OK"_s;
}

void TestStdDialogs::messageBoxForm()
{
    QFETCH(int, kind);
    QFETCH(int, buttons);
    QFETCH(QString, title);
    QFETCH(QStringList, captions);
    QFETCH(QString, defaultCaption);

    QString shownTitle, shownText, shownDefault;
    QStringList shownCaptions;
    // The callback is registered before ShowMessageBox because that call blocks in the modal box.
    // Clicking the default button closes the box and lets the call return, after which the
    // captured values are compared.
    WhenMessageBoxShown([&](QMessageBox *box) {
        shownTitle = box->windowTitle();
        shownText = box->text();
        shownCaptions = CaptionsLeftToRight(box);
        shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        box->defaultButton()->click();
    });
    TQtStdDialogs dialogs;
    // The newline and the <b> tag must reach the box unchanged, which the comparison of shownText
    // checks character for character.
    dialogs.ShowMessageBox(u"Zeile eins\nZeile <b>zwei</b>"_s, TMsgKind(kind), TMsgButtons(buttons));

    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, u"Zeile eins\nZeile <b>zwei</b>"_s);
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(shownDefault, defaultCaption);
}

void TestStdDialogs::messageBoxAnswers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("defaultButton"); // 0: none given
    const int yesNoAll = int(TMsgButton::Yes | TMsgButton::No | TMsgButton::All);
    QTest::newRow("Yes") << yesNoAll << u"&Ja"_s << mrYes << 0;
    QTest::newRow("No") << yesNoAll << u"&Nein"_s << mrNo << 0;
    QTest::newRow("All") << yesNoAll << u"&Alle"_s << mrAll << 0;
    // Escape answers No in a Yes/No/All box, but closing the box gives mrCancel. In an OK box
    // Escape gives mrOk while closing still gives mrCancel.
    QTest::newRow("Escape presses No") << yesNoAll << u"Escape"_s << mrNo << 0;
    QTest::newRow("Enter presses Yes") << yesNoAll << u"Enter"_s << mrYes << 0;
    QTest::newRow("close box") << yesNoAll << u"close"_s << mrCancel << 0;
    QTest::newRow("OK") << int(TMsgButton::OK) << u"OK"_s << mrOk << 0;
    QTest::newRow("Escape presses OK") << int(TMsgButton::OK) << u"Escape"_s << mrOk << 0;
    QTest::newRow("OK box closed") << int(TMsgButton::OK) << u"close"_s << mrCancel << 0;
    QTest::newRow("Enter presses the default No") << yesNoAll << u"Enter"_s << mrNo << int(TMsgButton::No);
    // The Enter button asked for here is No, which the box does not show, and Enter still presses
    // OK.
    QTest::newRow("a default not shown") << int(TMsgButton::OK) << u"Enter"_s << mrOk << int(TMsgButton::No);
}

void TestStdDialogs::messageBoxAnswers()
{
    QFETCH(int, buttons);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(int, defaultButton);

    // "Escape", "Enter" and "close" are actions, not captions. Any other value is taken as the
    // caption of the button to click.
    WhenMessageBoxShown([action](QMessageBox *box) {
        if (action == u"Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (action == u"Enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == u"close")
            box->close();
        else
            ButtonCaptioned(box, action)->click();
    });
    TQtStdDialogs dialogs;
    const std::optional<TMsgButton> enterButton =
        defaultButton ? std::optional(TMsgButton(defaultButton)) : std::nullopt;
    QCOMPARE(dialogs.ShowMessageBox(u"?"_s, TMsgKind::Confirmation, TMsgButtons(buttons), enterButton), result);
}

void TestStdDialogs::errorBoxTitledWithProgramName()
{
    QString title, text;
    int buttonCount = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenMessageBoxShown([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttonCount = int(box->buttons().size());
        // The error box is expected to show a single button, so clicking the first one is what
        // ends its modal loop.
        box->buttons().constFirst()->click();
    });
    TQtStdDialogs().ShowErrorBox(u"Stream-Schreibfehler."_s);

    // This test program is named tst_StdDialogs: the first letter as it is, the rest lower case.
    QCOMPARE(ProgramName(), u"tst_stddialogs"_s);
    QCOMPARE(title, ProgramName());
    QCOMPARE(text, u"Stream-Schreibfehler."_s);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttonCount, 1);
}

void TestStdDialogs::folderPickerClearsDirectory()
{
    TScriptedDialogs dialogs;
    TFolderPicker picker(dialogs);
    picker.Title = u"Ordner wählen"_s;
    // The two scripted answers serve the two Execute calls in turn. The second call, answered with
    // nullopt, must return false and leave Directory empty rather than keep "/srv/db".
    dialogs.FolderAnswers = {u"/srv/db"_s, std::nullopt};

    QVERIFY(picker.Execute());
    QCOMPARE(picker.Directory, u"/srv/db"_s);
    QVERIFY(!picker.Execute());
    QCOMPARE(picker.Directory, QString());
    QCOMPARE(dialogs.FolderTitles, QStringList({u"Ordner wählen"_s, u"Ordner wählen"_s}));
}

void TestStdDialogs::browserGivesFolderWithoutTrailingSeparator()
{
    QTemporaryDir folder;
    // The user types the folder into the name field and confirms.
    const auto pick = [](const QString &directory, bool confirm, QString *caption, QString *startedAt) {
        // The inner lambda copies the pointers, so its writes still reach the caller's caption and
        // startedAt. The line edit is found by its Qt object name, so this needs Qt's own
        // widget-based file dialog.
        WhenModalShown<QFileDialog>("the folder browser", [=](QFileDialog &dialog) {
            *caption = dialog.windowTitle();
            *startedAt = dialog.directory().absolutePath();
            dialog.findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(directory);
            // accept and reject are invoked by name through the meta-object system.
            QMetaObject::invokeMethod(&dialog, confirm ? "accept" : "reject");
        });
        return TQtStdDialogs().BrowseForFolder(u"Datenbank-Ordner"_s);
    };

    // caption and startedAt are reused across all three picks. After the second pick they hold
    // what that pick saw.
    QString caption, startedAt;
    // The folder comes back as the system writes it.
    QCOMPARE(pick(folder.path(), true, &caption, &startedAt),
             std::optional<QString>(QDir::toNativeSeparators(folder.path())));
    QCOMPARE(caption, u"Datenbank-Ordner"_s);
    QCOMPARE(pick(QDir::rootPath(), true, &caption, &startedAt),
             std::optional<QString>(QDir::toNativeSeparators(QDir::rootPath())));
    // Nothing from the earlier pick: the browser starts at the root again.
    QCOMPARE(startedAt, QDir::rootPath());
    // Rejecting the browser must give nullopt, even though a folder was typed in.
    QCOMPARE(pick(folder.path(), false, &caption, &startedAt), std::nullopt);
}

// The browser opens at the root with nothing selected; confirming that would hand back a folder
// nobody chose. Each row is one way of choosing, after which confirming works.
void TestStdDialogs::browserConfirmsOnlyAChosenFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("typed") << u"typed"_s;
    QTest::newRow("gone into") << u"entered"_s;
    QTest::newRow("selected") << u"selected"_s;
}

void TestStdDialogs::browserConfirmsOnlyAChosenFolder()
{
    QFETCH(QString, how);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(u"db"_s));
    // The path is joined with "/" and only turned into native separators for the final comparison.
    const QString chosen = folder.path() + u"/db"_s;

    // Each flag starts at the opposite of its expected value, so the checks fail if the callback
    // never runs.
    bool enabledAtFirst = true, openAfterFirstConfirm = false, enabledWhenChosen = false;
    WhenModalShown<QFileDialog>("the folder browser", [&](QFileDialog &shown) {
        QFileDialog *dialog = &shown;
        QPushButton *confirm = dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s)->button(QDialogButtonBox::Open);
        enabledAtFirst = confirm->isEnabled();
        // Nothing is chosen yet, so both this accept and the Enter press below must leave the
        // dialog open.
        QMetaObject::invokeMethod(dialog, "accept");
        // Enter in the empty name field confirms too, or would.
        QTest::keyClick(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s), Qt::Key_Return);
        openAfterFirstConfirm = dialog->isVisible();
        if (how == u"typed"_s) {
            dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(chosen);
        } else if (how == u"entered"_s) {
            // The signal is emitted by hand next to setDirectory, so code listening to
            // directoryEntered sees what it would see when the user opens the folder.
            emit dialog->directoryEntered(chosen);
            dialog->setDirectory(chosen);
        } else {
            // A click on the folder in the list, once the list shows it.
            dialog->setDirectory(folder.path());
            auto *list = dialog->findChild<QListView *>(u"listView"_s);
            QModelIndex row;
            // The list fills from the file system in the background, so the rows are polled until
            // "db" appears or qWaitFor's default timeout runs out.
            const bool listed = QTest::qWaitFor([&] {
                const QAbstractItemModel *model = list->model();
                for (int i = 0; i < model->rowCount(list->rootIndex()); ++i)
                    if (const QModelIndex at = model->index(i, 0, list->rootIndex()); at.data() == u"db"_s)
                        row = at;
                return row.isValid();
            });
            // A failing QVERIFY here would only leave the callback with the dialog still open.
            // qFatal stops the run instead.
            if (!listed)
                qFatal("the folder browser did not list the folder db");
            // The row is scrolled into view so that its visual rectangle lies inside the viewport
            // before the click lands on its centre.
            list->scrollTo(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        }
        enabledWhenChosen = confirm->isEnabled();
        QMetaObject::invokeMethod(dialog, "accept");
        // If the second accept is refused, reject ends the modal loop so the test does not hang.
        // The result then differs from the chosen folder and the comparison below fails.
        if (dialog->isVisible())
            dialog->reject();
    });
    // BrowseForFolder blocks until the callback above has closed the dialog, and only then are the
    // flags checked.
    const std::optional<QString> result = TQtStdDialogs().BrowseForFolder(u"Datenbank-Ordner"_s);

    QVERIFY(!enabledAtFirst);
    QVERIFY(openAfterFirstConfirm);
    QVERIFY(enabledWhenChosen);
    QCOMPARE(result, std::optional<QString>(QDir::toNativeSeparators(chosen)));
}

// QTEST_MAIN creates a full QApplication, which the message boxes and file dialogs need.
QTEST_MAIN(TestStdDialogs)
#include "tst_StdDialogs.moc"
