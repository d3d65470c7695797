#pragma once

#include "text/FileSystem.h"

#include <QByteArray>
#include <QString>
#include <exception>

// Every failure the program reports to the user derives from this class. The message is the
// German text shown in the error box, exactly as built here.
class ETessaroError : public std::exception {
public:
    explicit ETessaroError(const QString &message);
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// An existing file could not be opened for reading.
class EFOpenError : public ETessaroError {
public:
    EFOpenError(const QString &path, const QString &reason);
};

// A file could not be created or opened for writing; nothing was written.
class EFCreateError : public ETessaroError {
public:
    EFCreateError(const QString &path, const QString &reason);
};

// A file's bytes do not decode in the encoding its byte order mark announces.
class EEncodingError : public ETessaroError {
public:
    EEncodingError();
};

// Writing failed after the file was opened (for example a full disk). `detail`, where given,
// says what became of the file's old text.
class EWriteError : public ETessaroError {
public:
    EWriteError();
    explicit EWriteError(const QString &detail);
};

// Another program wrote, replaced or removed the file while it was being saved, after the user had
// last seen it; the save left it as that program made it.
class EFileChangedError : public ETessaroError {
public:
    explicit EFileChangedError(const QString &path);
};

// The file was saved, but something besides its new text needs the user's attention: the error
// box shows it. Carries the written file's version, as a save that throws nothing gives it back.
class ESavedWithNoticeError : public ETessaroError {
public:
    ESavedWithNoticeError(const QString &message, const TFileVersion &version);
    const TFileVersion &Version() const noexcept { return FVersion; }

private:
    TFileVersion FVersion;
};

// Saved, but the system cleared the file's set-user-ID or set-group-ID bits as it was written, and
// only its owner may set them again.
class ESetIdBitsLostError : public ESavedWithNoticeError {
public:
    ESetIdBitsLostError(const QString &path, const TFileVersion &version);
};

// Saved, but another program wrote the file in the last moment before it was replaced: that
// program's text was kept at `keptPath`.
class EOtherTextKeptError : public ESavedWithNoticeError {
public:
    EOtherTextKeptError(const QString &path, const QString &keptPath, const TFileVersion &version);
};

// A line index outside 0 .. Count - 1.
class EStringListError : public ETessaroError {
public:
    explicit EStringListError(int index);
};

// The platform's description of an error code, without trailing blanks, line breaks and full
// stops, ready to stand at the end of one of the messages above.
QString SystemErrorText(int errorCode);

// A description the platform already gave as text (for example a file's errorString()), trimmed
// like SystemErrorText.
QString TrimErrorText(QString text);

// The reason given for a path that exists but is no regular file (a FIFO, socket, device or
// folder), which the program neither reads nor replaces.
QString NotRegularFileText();

// The path as it appears in messages: absolute, with the platform's separators.
QString MessagePath(const QString &path);
