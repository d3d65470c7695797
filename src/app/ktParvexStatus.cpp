#include "app/ktParvex.h"

#include "text/Errors.h"
#include "text/ktStrings.h"

#include <QFileInfo>
#include <QLabel>

#include <iterator>
#include <utility>

// The status bar below the pages. The server reads firebird.conf only when it starts, but
// databases.conf at every connection: after a save the line says which applies. Its field on the
// right names the files Save will write (raw text not yet taken over included), as FChanges has
// them; the title's mark says the same.

namespace {

// Between the parts of the status line.
const QString PartSeparator = QStringLiteral("   ·   ");

} // namespace

void TParvexDlg::UpdateStatus()
{
    CheckServerLines();
    for (const TDocumentPage *page : {&FConfigPage, &FAliasPage})
        FChanges.SetTypedTextPending(page->Changes, page->Binding->HasTypedText());
    const QString text = StatusText();
    lblStatus->setText(text);
    // The line wraps, and a line longer than the window is high enough for stays whole here.
    lblStatus->setToolTip(text);
    const QString unsaved = UnsavedText();
    lblUnsaved->setText(unsaved);
    lblUnsaved->setToolTip(unsaved);
    lblUnsaved->setVisible(!unsaved.isEmpty());
    // A title left empty has no place for the mark, and stays empty.
    if (windowTitle().contains(QLatin1String("[*]")))
        setWindowModified(FChanges.AnyChanged());
}

// The files Save will write, each with what changed it.
QString TParvexDlg::UnsavedText() const
{
    static constexpr std::pair<TChangeCause, const char *> CauseTexts[] = {
        {TChangeCause::Edit, "ChangeEdit"},
        {TChangeCause::Reset, "ChangeReset"},
        {TChangeCause::Assignment, "ChangeAssignment"},
        {TChangeCause::TypedText, "ChangeTypedText"},
    };
    static const QString Fallbacks[] = {QStringLiteral("Wert bearbeitet"), QStringLiteral("zurückgesetzt"),
                                        QStringLiteral("Ordner zugewiesen"), QStringLiteral("Text geändert")};
    QStringList files;
    for (const TDocumentPage *page : {&FConfigPage, &FAliasPage}) {
        if (!FChanges.Changed(page->Changes))
            continue;
        const TChangeCauses causes = FChanges.Causes(page->Changes);
        QStringList why;
        for (std::size_t i = 0; i < std::size(CauseTexts); ++i)
            if (causes.testFlag(CauseTexts[i].first))
                why << Text(QLatin1String(CauseTexts[i].second), Fallbacks[i]);
        QString file = QFileInfo(page->FileName).fileName();
        if (!why.isEmpty())
            file += QStringLiteral(" (%1)").arg(why.join(QStringLiteral(", ")));
        files << file;
    }
    if (files.isEmpty())
        return {};
    return FormatWithOneString(Text(QStringLiteral("StatusUnsaved"), QStringLiteral("Nicht gespeichert: %s")),
                               files.join(QStringLiteral(", ")));
}

QString TParvexDlg::StatusText() const
{
    QStringList parts;
    if (!FServerFoundNote.isEmpty())
        parts << FServerFoundNote;
    if (!FSaveNotice.isEmpty())
        parts << FSaveNotice;
    for (const TDocumentPage *page : {&FConfigPage, &FAliasPage}) {
        if (page->FileName.isEmpty())
            continue;
        if (!page->LeftoverCopy.isEmpty())
            parts << FormatWithOneString(
                Text(QStringLiteral("StatusLeftoverCopy"),
                     QStringLiteral("Ein Speichern wurde unterbrochen: Der Text der Datei davor liegt in „%s“.")),
                MessagePath(page->LeftoverCopy));
        if (!FChanges.Changed(page->Changes) && page->SavedSinceLoad)
            parts << SavedNote(*page);
    }
    if (const QString note = ServerLinesNote(); !note.isEmpty())
        parts << note;
    return parts.join(PartSeparator);
}

QString TParvexDlg::SavedNote(const TDocumentPage &page) const
{
    const QString fileName = QFileInfo(page.FileName).fileName();
    if (&page == &FAliasPage)
        return FormatWithOneString(
            Text(QStringLiteral("StatusAliasSaved"),
                 QStringLiteral("%s gespeichert: Die Aliase gelten ab der nächsten Verbindung.")),
            fileName);
    QString note = FormatWithOneString(
        Text(QStringLiteral("StatusConfigSaved"),
             QStringLiteral("%s gespeichert: Der Server übernimmt die Änderungen erst bei seinem nächsten Start.")),
        fileName);
    if (FRestart.Running && !FRestart.Command.isEmpty())
        note += u' '
            + FormatWithOneString(Text(QStringLiteral("StatusRestartCommand"), QStringLiteral("Neu starten mit: %s")),
                                  FRestart.Command);
    else if (FRestart.Running)
        note += u' '
            + Text(QStringLiteral("StatusServerRunning"),
                   QStringLiteral("Der Server läuft: Starten Sie ihn neu, damit er sie liest."));
    return note;
}

QString TParvexDlg::ServerFoundNote(TServerSource source, const QString &folder) const
{
    struct TSourceText {
        TServerSource Source;
        const char *Key;
        const char *Fallback;
    };
    static constexpr TSourceText SourceTexts[] = {
        {TServerSource::Registry64, "StatusServerRegistry64", "Server aus der Registrierung (64-Bit-Ansicht): %s"},
        {TServerSource::Registry32, "StatusServerRegistry32", "Server aus der Registrierung (32-Bit-Ansicht): %s"},
        {TServerSource::Variable, "StatusServerVariable", "Server aus der Umgebungsvariablen FIREBIRD: %s"},
        {TServerSource::StandardFolder, "StatusServerStandardFolder", "Server im Standardordner: %s"},
    };
    for (const TSourceText &text : SourceTexts)
        if (text.Source == source)
            return FormatWithOneString(Text(QLatin1String(text.Key), QString::fromUtf8(text.Fallback)),
                                       MessagePath(folder));
    return {};
}
