/*
 * Gives each window test a temporary server folder and a temporary program folder holding
 * Tessaro.ini, plus helpers to write and read files there. Open builds the main TParvexDlg on the
 * scripted dialogs and that settings path. Its server lookup reports the folder given, or nothing
 * for nullopt. Restart questions are recorded in RestartAskedFor and answered from Restart. Free
 * helpers answer the item edit dialog and build CR LF text.
 */
#include "WindowFixture.h"

#include "ModalWait.h"
#include "app/dialogs/ktParvexItemEdit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;

TWindowFixture::TWindowFixture() = default;

QString TWindowFixture::WriteServerFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(FServer.path()).filePath(name);
    // Creates the sub-folders that `name` may contain, so "a/b/c.conf" works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open or short write aborts the whole run, since no test could go on without its
    // fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QByteArray TWindowFixture::ReadServerFile(const QString &name) const
{
    QFile file(QDir(FServer.path()).filePath(name));
    // A missing file reads as empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TWindowFixture::WriteSettings(const QByteArray &bytes)
{
    QFile file(QDir(FProgram.path()).filePath(u"Tessaro.ini"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write settings fixture");
}

void TWindowFixture::EndProgram()
{
    // Closes before releasing, so the window's close handling runs as at program end, and only
    // then is it destroyed.
    FWindow->close();
    FWindow.reset();
}

QByteArray TWindowFixture::ReadSettings() const
{
    QFile file(QDir(FProgram.path()).filePath(u"Tessaro.ini"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TParvexDlg &TWindowFixture::Open(std::optional<QString> serverFolder, TServerSource source)
{
    // Captures by value, because the window keeps the lookup after Open returns. Nullopt reports
    // that no folder was found.
    auto lookup = [serverFolder, source](QString &folder, TServerSource &foundIn) {
        if (!serverFolder)
            return false;
        folder = *serverFolder;
        foundIn = source;
        return true;
    };
    FWindow = std::make_unique<TParvexDlg>(Dialogs, QDir(FProgram.path()).filePath(u"Tessaro.ini"_s), lookup);
    // Captures `this`: the window is owned by FWindow, so it cannot outlive the fixture.
    FWindow->SetRestartLookup([this](const QString &configFile) {
        RestartAskedFor = configFile;
        return Restart;
    });
    FWindow->show();
    return *FWindow;
}

QString TWindowFixture::ShownRawText(int page)
{
    auto *pages = Control<QTabWidget>("pcMain");
    if (pages->currentIndex() != page)
        pages->setCurrentIndex(page);
    // The alias and config pages each have their own inner tab widget, and the raw text sits on
    // its FileTab.
    Control<QTabWidget>(page == TParvexDlg::AliasPage ? "pcAlias" : "pcConfig")->setCurrentIndex(TParvexDlg::FileTab);
    return Control<QPlainTextEdit>(page == TParvexDlg::AliasPage ? "edtAliasFile" : "edtConfigFile")->toPlainText();
}

void AnswerShownEditDialog(TParvexItemEditDlg &dialog, const QString &value, bool pressOk)
{
    dialog.findChild<QLineEdit *>(u"edtConfigValue"_s)->setText(value);
    dialog.findChild<QPushButton *>(pressOk ? u"OkBtn"_s : u"CancelBtn"_s)->click();
}

void AnswerEditDialog(const QString &value, bool pressOk)
{
    WhenModalShown<TParvexItemEditDlg>("the edit dialog", [value, pressOk](TParvexItemEditDlg &dialog) {
        AnswerShownEditDialog(dialog, value, pressOk);
    });
}

QByteArray CrLfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}
