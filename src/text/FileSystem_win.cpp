#include "text/FileSystem.h"

#include "text/Errors.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <sddl.h>

#include <optional>
#include <string>

namespace {

std::wstring NativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A handle, closed when it goes out of scope.
class THandle {
public:
    explicit THandle(HANDLE handle)
        : FHandle(handle)
    {}
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;
    ~THandle()
    {
        if (Valid())
            CloseHandle(FHandle);
    }

    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return FHandle; }
    HANDLE Release()
    {
        const HANDLE handle = FHandle;
        FHandle = INVALID_HANDLE_VALUE;
        return handle;
    }
    bool Close() { return CloseHandle(Release()) != 0; }
    void Reset(HANDLE handle)
    {
        if (Valid())
            CloseHandle(FHandle);
        FHandle = handle;
    }

private:
    HANDLE FHandle;
};

HANDLE OpenExisting(const QString &path, DWORD access, DWORD sharing)
{
    return CreateFileW(NativePath(path).c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A pipe, a console or a device opens like a file; only a file on disk is one.
bool IsDiskFile(HANDLE handle)
{
    return GetFileType(handle) == FILE_TYPE_DISK;
}

TFileVersion VersionOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return {};
    const auto join = [](DWORD high, DWORD low) { return quint64(high) << 32 | low; };
    // File times count 100 ns steps.
    const quint64 written = join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return {true, info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
            qint64(join(info.nFileSizeHigh, info.nFileSizeLow)), qint64(written * 100)};
}

bool MoveTo(HANDLE handle, qint64 offset)
{
    LARGE_INTEGER position;
    position.QuadPart = offset;
    return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
}

bool SetSize(HANDLE handle, qint64 size)
{
    return MoveTo(handle, size) && SetEndOfFile(handle) != 0;
}

bool WriteAll(HANDLE handle, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size(), 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

} // namespace

TFileVersion FileVersionOf(const QString &path)
{
    // No access asked: the file's information only, whoever holds it open.
    const THandle file(CreateFileW(NativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.Valid() ? VersionOf(file.Get()) : TFileVersion();
}

int OpenFileForReading(const QString &path, TFileVersion &version)
{
    // Shared with other readers, not with a writer.
    THandle file(OpenExisting(path, GENERIC_READ, FILE_SHARE_READ));
    if (!file.Valid())
        throw EFOpenError(path, SystemErrorText(int(GetLastError())));
    if (!IsDiskFile(file.Get()))
        throw EFOpenError(path, NotRegularFileText());
    version = VersionOf(file.Get());
    const int descriptor = _open_osfhandle(intptr_t(file.Get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0)
        throw EFOpenError(path, SystemErrorText(int(GetLastError())));
    file.Release();
    return descriptor;
}

void CheckFileWritable(const QString &path)
{
    const THandle file(OpenExisting(path, FILE_APPEND_DATA, FILE_SHARE_READ));
    if (!file.Valid())
        throw EFCreateError(path, SystemErrorText(int(GetLastError())));
    if (!IsDiskFile(file.Get()))
        throw EFCreateError(path, NotRegularFileText());
}

namespace {

// Writes `bytes` over the existing regular file at `path` in place, as TNewFile does where no new
// file can replace it. With `expected`, writes nothing and throws EFileChangedError unless the
// opened file is still the one of that version. Gives the version of the file as written, taken from the
// handle it was written through. Throws EFCreateError when the file cannot be opened, EWriteError
// when writing fails.
TFileVersion WriteFileInPlace(const QString &path, QByteArrayView bytes, const std::optional<TFileVersion> &expected)
{
    THandle file(OpenExisting(path, GENERIC_WRITE, 0));
    if (!file.Valid())
        throw EFCreateError(path, SystemErrorText(int(GetLastError())));
    if (!IsDiskFile(file.Get()))
        throw EFCreateError(path, NotRegularFileText());
    // The opened file itself is compared: the one about to be overwritten.
    if (expected && VersionOf(file.Get()) != *expected)
        throw EFileChangedError(path);
    LARGE_INTEGER oldSize;
    if (!GetFileSizeEx(file.Get(), &oldSize))
        throw EWriteError();
    const qint64 size = bytes.size();
    // Setting the end of a file allocates its clusters: a full disk fails here, before the first
    // old byte is overwritten.
    if (size > oldSize.QuadPart && !SetSize(file.Get(), size)) {
        SetSize(file.Get(), oldSize.QuadPart);
        throw EWriteError();
    }
    if (!MoveTo(file.Get(), 0) || !WriteAll(file.Get(), bytes) || !SetSize(file.Get(), size)
        || !FlushFileBuffers(file.Get()))
        throw EWriteError();
    const TFileVersion written = VersionOf(file.Get());
    if (!file.Close())
        throw EWriteError();
    return written;
}

} // namespace

// A new file takes the old one's place through ReplaceFileW, which hands it everything of the old
// file that is not its content: its rights (an administrator's for the service account alone),
// its attributes (hidden, system, compressed), its alternate data streams and its creation time.
// The rights and the attributes a user sets are also set on the new file beforehand and read
// back, since not every system hands them on. A file of several names (hard links), which a new
// file would split up, a file in a folder that lets no new file be made, and a file whose rights
// or attributes the system does not let a new file carry are written in place, which keeps all of
// it. A file that does not exist yet is simply named.
//
// The new file is written through a handle of our own, closed before the replacement: ReplaceFileW
// opens it for itself alone, and a QTemporaryFile would still hold it after close().
struct TNewFile::TState {
    explicit TState(const QString &path)
        : Path(path)
    {}
    TState(const TState &) = delete;
    TState &operator=(const TState &) = delete;
    // A new file that did not take the name goes.
    ~TState()
    {
        NewFile.Reset(INVALID_HANDLE_VALUE);
        if (!NewPath.isEmpty())
            DeleteFileW(NativePath(NewPath).c_str());
    }

    QString Path;
    // The new file beside the old one until it takes the old one's name; empty after.
    QString NewPath;
    THandle NewFile{INVALID_HANDLE_VALUE};
    bool InPlace = false;
    QByteArray Content;
};

namespace {

// How many names the file at `path` has; 1 when that cannot be told.
DWORD LinkCount(const QString &path)
{
    const THandle file(CreateFileW(NativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    return file.Valid() && GetFileInformationByHandle(file.Get(), &info) ? info.nNumberOfLinks : 1;
}

// A name beside `path` that no file has yet: "<name>.tessaro-<counter>".
QString NameBeside(const QString &path, quint32 counter)
{
    return path + QStringLiteral(".tessaro-%1").arg(counter, 8, 16, QLatin1Char('0'));
}

// Makes a new, empty file beside `path` under a name no file has, for this program alone; gives
// its handle and sets `name`. Throws EFCreateError where the folder takes no new file.
HANDLE CreateFileBeside(const QString &path, QString &name)
{
    const quint32 start = GetTickCount() ^ GetCurrentProcessId();
    for (quint32 attempt = 0; attempt < 100; ++attempt) {
        name = NameBeside(path, start + attempt);
        const HANDLE file = CreateFileW(NativePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw EFCreateError(path, SystemErrorText(int(error)));
    }
    throw EFCreateError(path, SystemErrorText(ERROR_FILE_EXISTS));
}

enum class TReplaceResult { Replaced, Refused, OldFileMoved };

struct TReplacement {
    TReplaceResult Result = TReplaceResult::Refused;
    DWORD Error = 0;
    QString OldFile; // where the old file is, should it not be back under its name
};

// Puts the complete file `replacement` in place of `replaced` with ReplaceFileW. The old file
// passes through a name of its own: without one, a failed rename would leave neither file under
// the old name. Where ReplaceFileW moved the old file away and then failed, the old file is named
// back.
TReplacement ReplaceWith(const QString &replaced, const QString &replacement)
{
    TReplacement outcome;
    // A name no file has: the one the new file had before it was made, counted on.
    QString oldFile;
    for (quint32 attempt = 0; attempt < 100 && oldFile.isEmpty(); ++attempt) {
        const QString name = NameBeside(replaced, GetTickCount() + attempt);
        if (GetFileAttributesW(NativePath(name).c_str()) == INVALID_FILE_ATTRIBUTES)
            oldFile = name;
    }
    outcome.OldFile = oldFile;
    const std::wstring backup = NativePath(oldFile);
    if (ReplaceFileW(NativePath(replaced).c_str(), NativePath(replacement).c_str(),
                     oldFile.isEmpty() ? nullptr : backup.c_str(), 0, nullptr, nullptr)) {
        if (!oldFile.isEmpty())
            DeleteFileW(backup.c_str());
        outcome.Result = TReplaceResult::Replaced;
        return outcome;
    }
    outcome.Error = GetLastError();
    // Any other failure leaves both files under their own names.
    if (outcome.Error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && !oldFile.isEmpty()
        && !MoveFileExW(backup.c_str(), NativePath(replaced).c_str(), MOVEFILE_WRITE_THROUGH))
        outcome.Result = TReplaceResult::OldFileMoved;
    return outcome;
}

// Reasons for which ReplaceFileW refuses a file that is fine to write in place: what it would have
// to hand on (rights, streams) the system did not let it.
bool RefusedForWhatItCarries(DWORD error)
{
    return error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED
        || error == ERROR_PRIVILEGE_NOT_HELD;
}

// The attributes a user or an installer sets on a file, which a new file must carry.
constexpr DWORD CarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file's access rights (its discretionary access control list) as a self-relative security
// descriptor; none when they cannot be read.
std::optional<QByteArray> RightsOf(const std::wstring &path)
{
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    QByteArray descriptor(qsizetype(needed), '\0');
    if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        return std::nullopt;
    return descriptor;
}

// The rights in the system's own notation, so that two descriptors of the same rights compare equal
// whatever their layout in memory.
QString RightsText(const QByteArray &descriptor)
{
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(const_cast<char *>(descriptor.data()), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    const QString rights = QString::fromWCharArray(text);
    LocalFree(text);
    return rights;
}

// Gives the new file `target` the rights and attributes of the old file `source`, and reads them
// back. ReplaceFileW hands them on by itself on Windows, but not on every system that runs Windows
// programs (Wine hands on none); done beforehand, the new file carries them either way. False when
// the system did not let them be set: the old file is then written in place.
bool CarryRightsAndAttributes(const QString &source, const QString &target)
{
    const std::wstring from = NativePath(source), to = NativePath(target);
    const std::optional<QByteArray> rights = RightsOf(from);
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (!rights || attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    QByteArray descriptor = *rights;
    if (!SetFileSecurityW(to.c_str(), DACL_SECURITY_INFORMATION, descriptor.data()))
        return false;
    const DWORD own = GetFileAttributesW(to.c_str());
    if (own == INVALID_FILE_ATTRIBUTES
        || !SetFileAttributesW(to.c_str(), (own & ~CarriedAttributes) | (attributes & CarriedAttributes)))
        return false;
    const std::optional<QByteArray> carried = RightsOf(to);
    return carried && RightsText(*carried) == RightsText(*rights)
        && (GetFileAttributesW(to.c_str()) & CarriedAttributes) == (attributes & CarriedAttributes);
}

// The whole content of the file behind `handle`, read from its start.
std::optional<QByteArray> ReadAll(HANDLE handle)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size) || !MoveTo(handle, 0))
        return std::nullopt;
    QByteArray content(qsizetype(size.QuadPart), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < content.size()) {
        DWORD read = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(content.size() - done, 1 << 30));
        if (!ReadFile(handle, content.data() + done, chunk, &read, nullptr) || read == 0)
            return std::nullopt;
        done += read;
    }
    return content;
}

} // namespace

TNewFile::TNewFile(const QString &path)
    : F(std::make_unique<TState>(path))
{
    // A file of several names would lose them; a folder that only lets us write into the existing
    // file leaves no choice.
    const QFileInfo file(path);
    if (file.exists() && (LinkCount(path) > 1 || !QFileInfo(file.absolutePath()).isWritable())) {
        F->InPlace = true;
        return;
    }
    F->NewFile.Reset(CreateFileBeside(path, F->NewPath));
}

TNewFile::~TNewFile() = default;

void TNewFile::Write(QByteArrayView bytes)
{
    if (F->InPlace)
        F->Content.append(bytes);
    else if (!WriteAll(F->NewFile.Get(), bytes))
        throw EWriteError();
}

TFileVersion TNewFile::Commit(const std::optional<TFileVersion> &expected)
{
    if (F->InPlace)
        return WriteFileInPlace(F->Path, F->Content, expected);
    if (!FlushFileBuffers(F->NewFile.Get()))
        throw EWriteError();
    if (expected && FileVersionOf(F->Path) != *expected)
        throw EFileChangedError(F->Path);

    if (!QFileInfo::exists(F->Path)) {
        // Moving keeps the file's number and time of writing.
        const TFileVersion written = VersionOf(F->NewFile.Get());
        if (!F->NewFile.Close())
            throw EWriteError();
        if (!MoveFileExW(NativePath(F->NewPath).c_str(), NativePath(F->Path).c_str(), MOVEFILE_WRITE_THROUGH))
            throw EFCreateError(F->Path, SystemErrorText(int(GetLastError())));
        F->NewPath.clear();
        return written.Exists ? written : FileVersionOf(F->Path);
    }

    // Kept for the road in place, should the replacement be refused.
    const std::optional<QByteArray> content = ReadAll(F->NewFile.Get());
    if (!content || !F->NewFile.Close())
        throw EWriteError();
    // A file whose rights or attributes the new one cannot carry takes the new text itself.
    if (!CarryRightsAndAttributes(F->Path, F->NewPath))
        return WriteFileInPlace(F->Path, *content, expected);
    const TReplacement outcome = ReplaceWith(F->Path, F->NewPath);
    switch (outcome.Result) {
    case TReplaceResult::Replaced:
        F->NewPath.clear();
        // The new file took the old one's identity along with its name.
        return FileVersionOf(F->Path);
    case TReplaceResult::OldFileMoved:
        // Neither text is under the file's name now: both stay, and the message says where the old
        // one is.
        F->NewPath.clear();
        throw EFCreateError(F->Path,
                            SystemErrorText(int(outcome.Error)) + QLatin1Char(' ')
                                + QStringLiteral("Die bisherige Datei liegt jetzt unter %1.")
                                      .arg(QDir::toNativeSeparators(outcome.OldFile)));
    case TReplaceResult::Refused:
        break;
    }
    if (!RefusedForWhatItCarries(outcome.Error))
        throw EFCreateError(F->Path, SystemErrorText(int(outcome.Error)));
    // What the old file carries cannot be handed on: the old file itself takes the new text.
    return WriteFileInPlace(F->Path, *content, expected);
}

// Not checked: symbolic links among the server's files are not expected on Windows.
void CheckNoLinkLoop(const QString & /*path*/)
{}
