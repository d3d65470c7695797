/*
 * Keeps, for each watched document, a copy of its lines from the last load or save and compares
 * the live document with it. Loaded and Saved renew the copy and clear the causes, Acted gathers
 * causes only while the lines differ, and the queries cache each comparison by the document's
 * revision.
 */
#include "config/DocumentChanges.h"

int TDocumentChanges::Watch(const TLineDocument &document)
{
    FDocuments.append(TWatched{.Document = &document, .Loaded = document});
    // The state starts as None, so a new document counts as unchanged until a real Loaded call.
    Loaded(int(FDocuments.size()) - 1, TFileState::None);
    return int(FDocuments.size()) - 1;
}

void TDocumentChanges::Loaded(int document, TFileState state)
{
    TWatched &watched = FDocuments[document];
    watched.State = state;
    Saved(document);
}

void TDocumentChanges::Saved(int document)
{
    TWatched &watched = FDocuments[document];
    watched.Loaded = *watched.Document;
    watched.Causes = {};
    watched.ComparedRevision = watched.Document->Revision();
    watched.Differs = false;
    // After the write, a file that was missing now exists and holds these lines.
    if (watched.State == TFileState::Missing)
        watched.State = TFileState::Read;
}

void TDocumentChanges::Acted(int document, TChangeCause cause)
{
    TWatched &watched = FDocuments[document];
    // Acts undone by later ones are no reason any more.
    if (!LinesDiffer(watched))
        watched.Causes = {};
    else
        watched.Causes |= cause;
}

void TDocumentChanges::SetTypedTextPending(int document, bool pending)
{
    FDocuments[document].TypedTextPending = pending;
}

bool TDocumentChanges::Changed(int document) const
{
    const TWatched &watched = FDocuments[document];
    // State None hides even pending typed text, because with no folder there is nothing to save
    // to.
    return watched.State != TFileState::None && (watched.TypedTextPending || LinesDiffer(watched));
}

TChangeCauses TDocumentChanges::Causes(int document) const
{
    const TWatched &watched = FDocuments[document];
    if (watched.State == TFileState::None)
        return {};
    // Gathered causes count only while the lines differ; for example, an edit later undone by hand
    // leaves none.
    TChangeCauses causes = LinesDiffer(watched) ? watched.Causes : TChangeCauses();
    if (watched.TypedTextPending)
        causes |= TChangeCause::TypedText;
    return causes;
}

bool TDocumentChanges::TypedTextPending(int document) const
{
    return FDocuments[document].TypedTextPending;
}

TDocumentChanges::TFileState TDocumentChanges::FileState(int document) const
{
    return FDocuments[document].State;
}

TDocumentChanges::TSaveAction TDocumentChanges::SaveAction(int document) const
{
    const TWatched &watched = FDocuments[document];
    if (watched.State == TFileState::None || !LinesDiffer(watched))
        return TSaveAction::Keep;
    // For example, an Unreadable document whose lines differ gives Refuse, while an unchanged one
    // gives Keep.
    return watched.State == TFileState::Unreadable ? TSaveAction::Refuse : TSaveAction::Write;
}

bool TDocumentChanges::AnyChanged() const
{
    for (int document = 0; document < FDocuments.size(); ++document)
        if (Changed(document))
            return true;
    return false;
}

bool TDocumentChanges::LinesDiffer(const TWatched &watched) const
{
    const TLineDocument &now = *watched.Document;
    // With the same revision as at the last comparison, the cached answer stands and the
    // line-by-line walk is skipped.
    if (watched.ComparedRevision == now.Revision())
        return watched.Differs;
    // Differing line counts decide at once; otherwise lines are compared until the first
    // difference.
    bool differs = now.Count() != watched.Loaded.Count();
    for (int line = 0; !differs && line < now.Count(); ++line)
        differs = now.Line(line) != watched.Loaded.Line(line);
    watched.ComparedRevision = now.Revision();
    watched.Differs = differs;
    return differs;
}
