#pragma once

#include "text/LineDocument.h"

#include <QFlags>
#include <QList>

#include <optional>

// What the user did to a document since it was loaded or saved.
enum class TChangeCause : unsigned {
    Edit = 1, // a value set in the edit dialog
    Reset = 2, // a value reset to its default
    Assignment = 4, // a database folder assigned to aliases
    TypedText = 8, // raw text typed and taken over
};
Q_DECLARE_FLAGS(TChangeCauses, TChangeCause)
Q_DECLARE_OPERATORS_FOR_FLAGS(TChangeCauses)

// The one answer to "which documents will Save write, and why". A document is changed when its
// lines differ from the lines it had once loaded and normalised, or last saved: a command that
// changed no line, or a Load, changes nothing. Raw text typed and not yet taken over counts as a
// change too, since Save takes it over first.
//
// Each watched document is known by the index Watch gave it. The documents must outlive this.
class TDocumentChanges {
public:
    // What became of a document's file at its last load.
    enum class TFileState {
        None, // no file loaded yet: nothing to save to
        Missing, // there was no file: Save creates it
        Read, // the document holds the file's lines
        Unreadable, // it could not be read or decoded: Save never replaces it
    };
    // What Save does with a document.
    enum class TSaveAction {
        Keep, // nothing: the file is as the document is
        Write, // writes the document to its file
        Refuse, // changed, but its file could not be read at load: Save leaves it and says so
    };

    int Watch(const TLineDocument &document);

    // The document was loaded (and normalised): its lines as they are now are the file's.
    void Loaded(int document, TFileState state);
    // The document was written: its lines as they are now are the file's.
    void Saved(int document);
    // A command or taken-over text acted on the document; it counts only while the lines differ.
    void Acted(int document, TChangeCause cause);
    // Whether raw text typed into the document's view waits to be taken over.
    void SetTypedTextPending(int document, bool pending);

    // Never for a document loaded from no folder yet: it has no file to be saved to.
    bool Changed(int document) const;
    // Why the document is changed; none when it is not.
    TChangeCauses Causes(int document) const;
    bool TypedTextPending(int document) const;
    TFileState FileState(int document) const;
    TSaveAction SaveAction(int document) const;
    // Whether Save has anything to do or to say: some document is changed.
    bool AnyChanged() const;

private:
    struct TWatched {
        const TLineDocument *Document;
        TLineDocument Loaded; // shares its lines with the document until either changes
        TFileState State = TFileState::None;
        TChangeCauses Causes{};
        bool TypedTextPending = false;
        // The revision last compared with Loaded and its answer: a status shown after every
        // act would otherwise compare a large document's lines each time.
        mutable std::optional<quint64> ComparedRevision{};
        mutable bool Differs = false;
    };

    bool LinesDiffer(const TWatched &watched) const;

    QList<TWatched> FDocuments;
};
