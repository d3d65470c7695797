/*
 * Builds the German text of each exception the program throws and passes it to ETessaroError,
 * which keeps both the QString for the error box and a UTF-8 copy for what(). Paths in messages go
 * through MessagePath, and platform reasons go through TrimErrorText, so every message ends in its
 * reason without a doubled full stop.
 */
#include "text/Errors.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// The UTF-8 bytes are a member so that the pointer what() returns stays valid for as long as the
// exception lives.
ETessaroError::ETessaroError(const QString &message)
    : FMessage(message),
      FUtf8(message.toUtf8())
{}

// The multi-argument arg() replaces both markers in one pass, so a path holding "%2" stays intact.
EFOpenError::EFOpenError(const QString &path, const QString &reason)
    : ETessaroError(u"Datei %1 kann nicht geöffnet werden. %2"_s.arg(MessagePath(path), reason))
{}

EFCreateError::EFCreateError(const QString &path, const QString &reason)
    : ETessaroError(u"Datei \"%1\" kann nicht erstellt werden. %2"_s.arg(MessagePath(path), reason))
{}

EEncodingError::EEncodingError()
    : ETessaroError(u"Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden"_s)
{}

EWriteError::EWriteError()
    : ETessaroError(u"Stream-Schreibfehler"_s)
{}

EWriteError::EWriteError(const QString &detail)
    : ETessaroError(u"Stream-Schreibfehler. "_s + detail)
{}

// The version is kept because the file was written, so a caller catching this still has what a
// normal save would return.
ESavedWithNoticeError::ESavedWithNoticeError(const QString &message, const TFileVersion &version)
    : ETessaroError(message),
      FVersion(version)
{}

ESetIdBitsLostError::ESetIdBitsLostError(const QString &path, const TFileVersion &version)
    : ESavedWithNoticeError(
        u"Datei \"%1\" wurde gespeichert, doch das System hat beim Schreiben ihre Set-UID- und Set-GID-Bits gelöscht; nur ihr Eigentümer kann sie wieder setzen (chmod)"_s
            .arg(MessagePath(path)),
        version)
{}

EOtherTextKeptError::EOtherTextKeptError(const QString &path, const QString &keptPath, const TFileVersion &version)
    : ESavedWithNoticeError(
        u"Datei \"%1\" wurde gespeichert, doch ein anderes Programm hatte sie im letzten Moment geändert. Dessen Text liegt jetzt in \"%2\""_s
            .arg(MessagePath(path), MessagePath(keptPath)),
        version)
{}

EFileChangedError::EFileChangedError(const QString &path)
    : ETessaroError(
        u"Datei \"%1\" wurde während des Speicherns von einem anderen Programm geändert und nicht überschrieben"_s.arg(
            MessagePath(path)))
{}

EStringListError::EStringListError(int index)
    : ETessaroError(u"Listenindex außerhalb des gültigen Bereichs (%1)"_s.arg(index))
{}

QString SystemErrorText(int errorCode)
{
    // qt_error_string gives the platform's wording for the code, which often ends in a full stop
    // or line break.
    return TrimErrorText(qt_error_string(errorCode));
}

// The messages end in the reason, so the platform's own closing full stop or line break would
// stand twice or break the box's last line.
QString TrimErrorText(QString text)
{
    // Trailing dots are removed along with spaces and line breaks, so "Access is denied.\r\n"
    // becomes "Access is denied".
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == u'.'))
        text.chop(1);
    return text;
}

QString NotRegularFileText()
{
    return u"keine reguläre Datei"_s;
}

QString MessagePath(const QString &path)
{
    // A relative path is made absolute against the current folder; symbolic links are not
    // resolved.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
