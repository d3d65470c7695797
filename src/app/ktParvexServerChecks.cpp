#include "app/ktParvex.h"

#include "app/RawTextBinding.h"
#include "config/HostName.h"
#include "config/ParamKinds.h"
#include "text/Errors.h"
#include "text/ktStrings.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <optional>

// The whole of firebird.conf decides whether the server starts, not the catalogue's lines alone:
// the server's reader refuses a stray quote on any line, and reads the numbers and switches of its
// own parameters outside the catalogue as it reads the catalogue's. Every active line it reads is
// checked; the first line of a name is the one the server takes, so later ones count only for what
// the reader refuses whatever the name.

namespace {

const QString BindAddress = QStringLiteral("RemoteBindAddress");

struct TActiveLine {
    QString Name;
    QString Value; // the whole text after the first "="
};

// The name and value of a line the server reads as an assignment; nothing for a comment, a blank
// line or a line without "=".
std::optional<TActiveLine> ActiveLine(const QString &line)
{
    const QStringView text = Trim(line);
    if (text.isEmpty() || text.front() == u'#')
        return std::nullopt;
    const qsizetype separator = text.indexOf(u'=');
    if (separator < 0)
        return std::nullopt;
    const QStringView name = Trim(text.first(separator));
    if (name.isEmpty())
        return std::nullopt;
    return TActiveLine{name.toString(), text.sliced(separator + 1).toString()};
}

} // namespace

TParvexDlg::TValueVerdict TParvexDlg::ConfigValueVerdict(const QString &name, const QString &value)
{
    const TTextLookup text = [this](const QString &key, const QString &fallback) { return Text(key, fallback); };
    TValueVerdict verdict{UnusableValueReason(name, value, text), ValueStopsServer(name, value)};
    if (!verdict.Reason.isEmpty() || name.compare(BindAddress, Qt::CaseInsensitive) != 0)
        return verdict;
    // The server looks the name up when it starts and stops when that fails.
    const QString host = BindAddressHostName(value);
    if (host.isEmpty())
        return verdict;
    const auto known = FResolvedHosts.constFind(host);
    if (known == FResolvedHosts.cend()) {
        ResolveHost(host);
        return verdict;
    }
    if (!*known)
        verdict = {UnresolvedHostReason(host, text), true};
    return verdict;
}

void TParvexDlg::ResolveHost(const QString &host)
{
    if (FResolving.contains(host))
        return;
    FResolving.insert(host);
    const auto resolves = std::make_shared<bool>(false);
    QThread *lookup = QThread::create([host, resolves] { *resolves = HostNameResolves(host); });
    // A resolver may take seconds. Should the window close first, the thread ends on its own and
    // deletes itself; only a window still there takes the answer.
    connect(lookup, &QThread::finished, lookup, &QObject::deleteLater);
    connect(lookup, &QThread::finished, this, [this, host, resolves] {
        FResolving.remove(host);
        FResolvedHosts.insert(host, *resolves);
        HostResolved();
    });
    lookup->start();
}

void TParvexDlg::HostResolved()
{
    for (QTreeWidgetItem *row : ParvexList->findItems(BindAddress, Qt::MatchExactly)) {
        MarkConfigRow(*row);
        if (row->isSelected())
            ShowRowHelp(*row);
    }
    FCheckedRevision.reset();
    UpdateStatus();
}

void TParvexDlg::ConnectServerChecks()
{
    // A refill lays new blocks into the editor, which drops the marks; they are laid again once
    // the refill is done.
    connect(FConfigPage.Editor, &QPlainTextEdit::textChanged, this, [this] {
        if (FServerLinesMarkPending)
            return;
        FServerLinesMarkPending = true;
        QTimer::singleShot(0, this, [this] {
            FServerLinesMarkPending = false;
            MarkServerLines();
        });
    });
}

void TParvexDlg::CheckServerLines()
{
    const TLineDocument &document = FConfigPage.Document;
    if (FCheckedRevision == document.Revision())
        return;
    FCheckedRevision = document.Revision();
    FServerLines.clear();
    QSet<QString> named;
    for (int line = 0; line < document.Count(); ++line) {
        if (document.FirstChar(line) == u'#')
            continue;
        const std::optional<TActiveLine> active = ActiveLine(document.Get(line));
        if (!active)
            continue;
        const QString key = active->Name.toLower();
        const bool first = !named.contains(key);
        named.insert(key);
        // A later line of the same name is read for its syntax only: an empty name stands for that.
        const TValueVerdict verdict = ConfigValueVerdict(first ? active->Name : QString(), active->Value);
        if (!verdict.Reason.isEmpty())
            FServerLines.append({line, verdict});
    }
    MarkServerLines();
}

void TParvexDlg::MarkServerLines()
{
    // Typed text moves lines; the marks move with it until the text is taken over and checked.
    if (FConfigPage.Binding->HasTypedText())
        return;
    QList<QTextEdit::ExtraSelection> marks;
    const QTextDocument *text = FConfigPage.Editor->document();
    for (const TServerLine &line : std::as_const(FServerLines)) {
        const QTextBlock block = text->findBlockByNumber(line.Line);
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format.setBackground(line.Verdict.StopsServer ? QColor(255, 200, 200) : QColor(255, 238, 186));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks << mark;
    }
    FConfigPage.Editor->setExtraSelections(marks);
}

QString TParvexDlg::ServerLinesNote() const
{
    if (FServerLines.isEmpty())
        return {};
    // A line that keeps the server from starting comes first.
    const auto stops = std::find_if(FServerLines.cbegin(), FServerLines.cend(),
                                    [](const TServerLine &line) { return line.Verdict.StopsServer; });
    const TServerLine &shown = stops != FServerLines.cend() ? *stops : FServerLines.constFirst();
    QString note = FormatWithOneString(Text(QStringLiteral("StatusServerLine"), QStringLiteral("Zeile %s:")),
                                       QString::number(shown.Line + 1))
        + u' ' + shown.Verdict.Reason;
    if (FServerLines.size() > 1)
        note += u' '
            + FormatWithOneString(Text(QStringLiteral("StatusServerLinesMore"), QStringLiteral("(%s weitere Zeilen)")),
                                  QString::number(FServerLines.size() - 1));
    return note;
}

bool TParvexDlg::ConfirmServerStarts()
{
    CheckServerLines();
    // Save must know before it writes: a name still being looked up is looked up here, on the
    // window's thread, once.
    if (!FResolving.isEmpty()) {
        for (const QString &host : std::as_const(FResolving))
            FResolvedHosts.insert(host, HostNameResolves(host));
        FCheckedRevision.reset();
        CheckServerLines();
    }
    QStringList lines;
    for (const TServerLine &line : std::as_const(FServerLines)) {
        if (line.Verdict.StopsServer)
            lines << FormatWithOneString(Text(QStringLiteral("StatusServerLine"), QStringLiteral("Zeile %s:")),
                                         QString::number(line.Line + 1))
                    + u' ' + line.Verdict.Reason;
    }
    if (lines.isEmpty())
        return true;
    const QString question =
        FormatWithOneString(Text(QStringLiteral("MsgServerWillNotStart"),
                                 QStringLiteral("Mit dieser Fassung von „%s“ startet der Server nicht:")),
                            MessagePath(FConfigPage.FileName))
        + QStringLiteral("\n\n") + lines.join(u'\n') + QStringLiteral("\n\n")
        + Text(QStringLiteral("MsgSaveAnyway"), QStringLiteral("Trotzdem speichern?"));
    return FDialogs.ShowMessageBox(question, TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No, TMsgButton::No)
        == mrYes;
}

// On Linux the server finds an alias by its exact letter case, and the suite connects by the
// catalogue's spelling: a line written otherwise serves another name.
QString TParvexDlg::AliasSpellingReason(const QString &key) const
{
    const QString written = AliasNameAsWritten(FAliasPage.Document, key);
    if (written.isEmpty() || written == key)
        return {};
    return FormatWithOneString(
               Text(QStringLiteral("AliasOtherSpelling"),
                    QStringLiteral("Die Zeile schreibt den Alias „%s“: die Suite verbindet sich mit dem Namen der "
                                   "Liste, und den findet der Server so nicht.")),
               written)
        + u' '
        + Text(QStringLiteral("AliasSpellingAssign"),
               QStringLiteral("Zuweisen schreibt ihn, wie die Suite ihn nennt."));
}
