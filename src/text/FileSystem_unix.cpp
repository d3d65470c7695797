#include "text/FileSystem.h"

#include "text/Errors.h"
#include "text/ExtendedAttributes_unix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QByteArray NativePath(const QString &path)
{
    return QFile::encodeName(path);
}

qint64 Nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

TFileVersion VersionOf(const struct stat &info)
{
    return {true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), Nanoseconds(info.st_mtim)};
}

// An open descriptor, closed when it goes out of scope.
class TDescriptor {
public:
    explicit TDescriptor(int descriptor = -1)
        : FDescriptor(descriptor)
    {}
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    ~TDescriptor()
    {
        if (FDescriptor >= 0)
            close(FDescriptor);
    }

    int Get() const { return FDescriptor; }
    // Gives the descriptor away; the caller closes it.
    int Release()
    {
        const int descriptor = FDescriptor;
        FDescriptor = -1;
        return descriptor;
    }
    // Closes now, where a failing close counts: on some file systems it reports a failed write.
    bool Close() { return close(Release()) == 0; }
    void Reset(int descriptor)
    {
        if (FDescriptor >= 0)
            close(FDescriptor);
        FDescriptor = descriptor;
    }

private:
    int FDescriptor;
};

// Without O_NONBLOCK, opening a FIFO waits for a program at its other end, possibly for ever. A
// regular file ignores the flag.
int OpenWithoutWaiting(const QString &path, int flags)
{
    int descriptor;
    do {
        descriptor = open(NativePath(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// The descriptor's file, when it is a regular one; the error code otherwise.
int CheckRegularFile(int descriptor, struct stat &info)
{
    if (fstat(descriptor, &info) != 0)
        return errno;
    return S_ISREG(info.st_mode) ? 0 : -1;
}

QString ReasonFor(int error)
{
    return error < 0 ? NotRegularFileText() : SystemErrorText(error);
}

// Why `path` could not be opened: a socket, for one, cannot be opened at all, and the system's
// reason for that names no socket.
QString OpenFailureReason(const QString &path, int error)
{
    struct stat info;
    const bool special =
        stat(NativePath(path).constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    return special ? NotRegularFileText() : SystemErrorText(error);
}

bool WriteAll(int descriptor, QByteArrayView bytes, off_t offset)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = pwrite(descriptor, bytes.data(), size_t(bytes.size()), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
        offset += written;
    }
    return true;
}

// Makes the file `size` bytes long with every block of it on disk, so that the writes that follow
// need no more space. A file system that cannot reserve (some network ones) gets the new tail
// written as zeros, which claims the same space.
bool Reserve(int descriptor, off_t oldSize, off_t size)
{
    int error;
    do {
        error = posix_fallocate(descriptor, 0, size);
    } while (error == EINTR);
    if (error != EOPNOTSUPP && error != EINVAL)
        return error == 0;
    static const QByteArray zeros(64 * 1024, '\0');
    for (off_t at = oldSize; at < size; at += zeros.size()) {
        if (!WriteAll(descriptor, QByteArrayView(zeros).first(qMin<off_t>(zeros.size(), size - at)), at))
            return false;
    }
    return true;
}

int SyncToDisk(int handle)
{
    int result;
    do {
        result = fsync(handle);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// The version of the file at the native `path`, through symbolic links.
TFileVersion VersionAt(const QByteArray &path)
{
    struct stat info;
    if (stat(path.constData(), &info) != 0)
        return {};
    return VersionOf(info);
}

constexpr mode_t ModeBits = 07777;

// The file attributes (chattr) a new file must carry to be the old one: no atime, no dump,
// synchronous, compressed, no copy-on-write and the like. Immutable and append-only files are
// not written at all; what the file system keeps for itself (extents, inline data) is no concern.
constexpr int CarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL
    | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_DAX_FL;

// The carried attributes of the open file; none where the file system has no attributes.
int CarriedFlagsOf(int file)
{
    int flags = 0;
    return ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 ? flags & CarriedFlags : 0;
}

// Gives the new file `file` the attributes of the old file at `oldPath`; true when it then has them.
// Set while the new file is still empty and ours: some (no copy-on-write) take only on an empty
// file, and only the owner may set them.
bool CarryFlags(int file, const QByteArray &oldPath)
{
    const int old = open(oldPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (old < 0)
        return false;
    const int wanted = CarriedFlagsOf(old);
    close(old);
    if (CarriedFlagsOf(file) == wanted)
        return true;
    int flags = 0;
    if (ioctl(file, FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    flags = (flags & ~CarriedFlags) | wanted;
    return ioctl(file, FS_IOC_SETFLAGS, &flags) == 0 && CarriedFlagsOf(file) == wanted;
}

// Gives the new file `file` what a replacement must carry of the old file at `oldPath`, whose
// state is `old`: its file attributes first, while the new file is still ours. True only when the new file's own handle
// then shows all of it: the calls that change owner and mode fail, or silently drop the set-group-ID bit, for anyone
// but an administrator wherever the owner or group is not theirs to give.
bool CarryMetadata(int file, const struct stat &old, const QByteArray &oldPath)
{
    // The file's other names would go on showing the old text.
    if (old.st_nlink > 1 || !CarryFlags(file, oldPath))
        return false;
    struct stat now;
    if (fstat(file, &now) != 0)
        return false;
    // A new owner drops the set-ID bits: the mode comes after.
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        [[maybe_unused]] const int owned = fchown(file, old.st_uid, old.st_gid);
    }
    [[maybe_unused]] const int moded = fchmod(file, old.st_mode & ModeBits);
    if (fstat(file, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid
        || (now.st_mode & ModeBits) != (old.st_mode & ModeBits))
        return false;
    // Compared rather than copied: an access control list or a security label is the system's to
    // set, and copying one is no proof it took. What the folder hands down to every new file (a
    // default list, a label) counts as well, as the old file may not have it.
    return SameExtendedAttributes(oldPath, file);
}

// A folder that only allows appending lets a name be added but none be removed or replaced: the
// new file would stay there under its temporary name, and the old one would not be replaced.
bool FolderForbidsReplacing(int folder)
{
    int flags = 0;
    return ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// A name beside `name` that no file is likely to have: `name`, ".tessaro-" and six letters or
// digits, which tells whoever finds it after a crash where it comes from.
QByteArray TemporaryNameFor(const QByteArray &name)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temporary = name + ".tessaro-";
    for (int i = 0; i < 6; ++i)
        temporary += letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
    return temporary;
}

// Gives the unnamed file `file` the name `name` in `folder`.
bool LinkUnnamed(int file, int folder, const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file);
    if (linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc only a process that may read any file can link one by its handle.
    return errno == ENOENT && linkat(file, "", folder, name.constData(), AT_EMPTY_PATH) == 0;
}

// The first `size` bytes of the open file.
bool ReadBack(int file, off_t size, QByteArray &bytes)
{
    bytes.resize(qsizetype(size));
    for (off_t at = 0; at < size;) {
        const ssize_t got = pread(file, bytes.data() + at, size_t(size - at), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
    }
    return true;
}

// The folder part and the name of a native absolute path, split at its last slash.
std::pair<QByteArray, QByteArray> SplitFolderAndName(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return {slash == 0 ? "/"_ba : path.first(slash), path.sliced(slash + 1)};
}

// Where a symbolic link finally points, as a native absolute path: the file it stands for is
// written there, made there should it be missing. The path itself, its folder resolved, when it is
// no link. Every step goes the kernel's way: a relative link target starts from the real folder
// the link lies in, so ".." in it leaves that real folder, never the folder the path's text names
// (which may itself be reached through a link, and then lies elsewhere).
QByteArray FinalTarget(const QString &path)
{
    QByteArray current = NativePath(path);
    if (!current.startsWith('/'))
        current = NativePath(QDir::currentPath()) + '/' + current;
    for (int depth = 0; depth < 40; ++depth) {
        const auto [folder, name] = SplitFolderAndName(current);
        char real[PATH_MAX];
        // A folder that does not exist is left as named: making the file there fails with its reason.
        if (!realpath(folder.constData(), real))
            return current;
        const QByteArray realFolder(real);
        current = (realFolder == "/" ? QByteArray() : realFolder) + '/' + name;
        char target[PATH_MAX];
        const ssize_t length = readlink(current.constData(), target, sizeof target);
        if (length < 0 || length == sizeof target)
            return current;
        const QByteArray linked(target, length);
        current = linked.startsWith('/') ? linked : realFolder + '/' + linked;
    }
    return current;
}

} // namespace

TFileVersion FileVersionOf(const QString &path)
{
    return VersionAt(NativePath(path));
}

int OpenFileForReading(const QString &path, TFileVersion &version)
{
    TDescriptor file(OpenWithoutWaiting(path, O_RDONLY));
    if (file.Get() < 0)
        throw EFOpenError(path, OpenFailureReason(path, errno));
    struct stat info;
    if (const int error = CheckRegularFile(file.Get(), info))
        throw EFOpenError(path, ReasonFor(error));
    version = VersionOf(info);
    return file.Release();
}

namespace {

// Opens the existing file at `path` for writing with `flags`, without waiting, and gives its
// handle and `info`, its state. Opening a FIFO without a reader or a socket fails for a reason
// that names neither, and a folder for its own: what is no regular file throws EFCreateError with
// its own reason, as does any other failure with the system's.
int OpenRegularForWriting(const QString &path, int flags, struct stat &info)
{
    TDescriptor file(OpenWithoutWaiting(path, flags));
    if (file.Get() < 0)
        throw EFCreateError(path, OpenFailureReason(path, errno));
    if (const int error = CheckRegularFile(file.Get(), info))
        throw EFCreateError(path, ReasonFor(error));
    return file.Release();
}

} // namespace

void CheckFileWritable(const QString &path)
{
    struct stat info;
    TDescriptor file(OpenRegularForWriting(path, O_WRONLY | O_APPEND, info));
}

namespace {

// Writes `bytes` as a new file `name` in `folder`: complete and on disk before it has that name,
// and the name on disk too, so that whoever finds the name finds all of it. Readable by its owner
// alone, as the text may be one that only some may read. False with errno set when it cannot be
// made; EEXIST when a file of that name is there.
bool WriteDurableFile(int folder, const QByteArray &name, QByteArrayView bytes)
{
    struct stat existing;
    if (fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    QByteArray temporary;
    TDescriptor file(openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.Get() < 0) {
        temporary = TemporaryNameFor(name);
        file.Reset(openat(folder, temporary.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
        if (file.Get() < 0)
            return false;
    }
    bool done = WriteAll(file.Get(), bytes, 0) && SyncToDisk(file.Get()) == 0;
    if (done) {
        done = temporary.isEmpty() ? LinkUnnamed(file.Get(), folder, name)
                                   : renameat(folder, temporary.constData(), folder, name.constData()) == 0;
    }
    int error = errno;
    if (done) {
        error = SyncToDisk(folder);
        done = error == 0 || error == EINVAL;
        if (!done)
            unlinkat(folder, name.constData(), 0);
    }
    if (!done && !temporary.isEmpty())
        unlinkat(folder, temporary.constData(), 0);
    errno = error;
    return done;
}

// A complete copy of a file's old text, on disk before the first old byte is overwritten in
// place, so that a process killed midway, or a machine stopped, leaves the old text whole. It lies
// beside the file where it can (FileSystem.h), else in the user's own data folder: a copy the
// folder would not let us remove again would block every later save.
class TKeptCopy {
public:
    // Throws EFCreateError for `path` when no copy can be made anywhere, and when a copy that an
    // earlier save cut short left lies there still: the file may be torn, and that copy is then
    // the only whole old text, which a new copy must not replace.
    TKeptCopy(const QString &path, const QString &target, int folder, bool beside, QByteArrayView old)
    {
        if (const QString leftover = LeftoverCopyOf(target); !leftover.isEmpty())
            throw EFCreateError(
                path,
                u"Die Sicherung \"%1\" eines abgebrochenen Speicherns liegt noch dort; sie ist zu prüfen und zu entfernen"_s
                    .arg(MessagePath(leftover)));
        int error = EACCES;
        if (beside) {
            if (WriteDurableFile(folder, NativePath(QFileInfo(KeptCopyBeside(target)).fileName()), old)) {
                FolderOwned.Reset(dup(folder));
                FPath = KeptCopyBeside(target);
                return;
            }
            error = errno;
        }
        const QFileInfo elsewhere(KeptCopyInUserFolder(target));
        if (QDir().mkpath(elsewhere.absolutePath())) {
            FolderOwned.Reset(
                open(NativePath(elsewhere.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (FolderOwned.Get() >= 0 && WriteDurableFile(FolderOwned.Get(), NativePath(elsewhere.fileName()), old)) {
                FPath = elsewhere.absoluteFilePath();
                return;
            }
        }
        throw EFCreateError(
            path,
            u"Vor dem Schreiben an Ort und Stelle lässt sich keine Sicherung des alten Inhalts anlegen: %1"_s.arg(
                SystemErrorText(error)));
    }

    const QString &Path() const { return FPath; }

    // Once the file holds a whole text again.
    void Remove()
    {
        unlinkat(FolderOwned.Get(), NativePath(QFileInfo(FPath).fileName()).constData(), 0);
        [[maybe_unused]] const int synced = SyncToDisk(FolderOwned.Get());
    }

private:
    TDescriptor FolderOwned;
    QString FPath;
};

// Writes `bytes` over the existing regular file at `path` in place, as TNewFile does where no new
// file can replace it; `target` is its final target, `folder` that target's folder and `beside`
// whether the old text's copy may be made there. With `expected`, writes nothing and throws
// EFileChangedError unless the opened file is still the one of that version. Gives the version of
// the file as written, taken from the handle it was written through. Throws EFCreateError when the
// file cannot be opened or no copy of its text be made, EWriteError when writing fails, and
// ESetIdBitsLostError after a save that cost the file its set-ID bits.
TFileVersion WriteFileInPlace(const QString &path, const QString &target, int folder, bool beside, QByteArrayView bytes,
                              const std::optional<TFileVersion> &expected)
{
    // Not cut to length zero on opening: the old content stays whole until the new one fits. Read
    // as well as written: the old text is read for its copy, and glibc's stand-in for fallocate
    // on a file system without it (FUSE, NFSv3) reads every block it reserves.
    struct stat info;
    TDescriptor file(OpenRegularForWriting(path, O_RDWR, info));
    // The opened file itself is compared: the one about to be overwritten.
    if (expected && VersionOf(info) != *expected)
        throw EFileChangedError(path);
    const off_t oldSize = info.st_size;
    QByteArray old;
    if (!ReadBack(file.Get(), oldSize, old))
        throw EFCreateError(path, SystemErrorText(errno));
    TKeptCopy kept(path, target, folder, beside, old);
    const off_t size = off_t(bytes.size());
    if (size > oldSize && !Reserve(file.Get(), oldSize, size)) {
        // What the reservation got before the disk was full lies beyond the old end.
        [[maybe_unused]] const int cut = ftruncate(file.Get(), oldSize);
        kept.Remove();
        throw EWriteError();
    }
    // The version is taken as soon as the last byte is written, leaving as little time as can be
    // for another program's write to pass for ours.
    struct stat written;
    bool done = WriteAll(file.Get(), bytes, 0) && ftruncate(file.Get(), size) == 0 && fstat(file.Get(), &written) == 0;
    // The kernel clears the set-ID bits when anyone but an administrator writes the file; only the
    // owner may set them again, for anyone else they are lost.
    bool idBitsKept = true;
    if (done && (written.st_mode & ModeBits) != (info.st_mode & ModeBits))
        idBitsKept = fchmod(file.Get(), info.st_mode & ModeBits) == 0;
    done = done && SyncToDisk(file.Get()) == 0;
    if (!done) {
        if (WriteAll(file.Get(), old, 0) && ftruncate(file.Get(), oldSize) == 0 && SyncToDisk(file.Get()) == 0) {
            kept.Remove();
            throw EWriteError(u"Der alte Inhalt der Datei wurde wiederhergestellt"_s);
        }
        throw EWriteError(u"Die Datei ist nur zum Teil geschrieben; ihr alter Inhalt liegt vollständig in \"%1\""_s.arg(
            MessagePath(kept.Path())));
    }
    if (!file.Close())
        throw EWriteError(u"Ihr alter Inhalt liegt vollständig in \"%1\""_s.arg(MessagePath(kept.Path())));
    kept.Remove();
    if (!idBitsKept)
        throw ESetIdBitsLostError(path, VersionOf(written));
    return VersionOf(written);
}

} // namespace

// QSaveFile is not used here: it carries only the permission bits to its new file, tells not why
// its rename failed, and could leave its new file behind under a temporary name in a folder that
// forbids removing one.
struct TNewFile::TState {
    QString Path;
    // The file the new one becomes, through symbolic links, its folder and its name there.
    QByteArray Target;
    TDescriptor Folder;
    QByteArray Name;
    // Without a name until it takes the old file's place, where the file system allows that.
    TDescriptor File;
    // The name the new file has in the folder before it takes its place, if any.
    QByteArray TemporaryName;
    off_t Size = 0;
    // Whether there was an old file to replace.
    bool Replacing = false;
    // The mode the new file is to have: the old file's, or a new file's as the system gives it.
    mode_t Mode = 0;
    // An old file was there that no new file can replace with nothing lost: the content is
    // gathered here and written over the old one.
    bool InPlace = false;
    QByteArray Content;
    // The old file kept the temporary name in the exchange that put the new one in its place.
    bool Exchanged = false;

    // Opens the new file; -1 with errno set when none can be made.
    int OpenFile()
    {
        int file;
        do {
            file = openat(Folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        } while (file < 0 && errno == EINTR);
        // A file system that makes no unnamed file gets a named one.
        if (file >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return file;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = TemporaryNameFor(Name);
            file = openat(Folder.Get(), name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (file >= 0)
                TemporaryName = name;
            if (file >= 0 || errno != EEXIST)
                break;
        }
        return file;
    }

    // Removes the new file, its temporary name too.
    void Discard()
    {
        File.Reset(-1);
        if (!TemporaryName.isEmpty())
            unlinkat(Folder.Get(), TemporaryName.constData(), 0);
        TemporaryName.clear();
    }

    // Gives the unnamed new file a temporary name; false with errno set when it cannot have one.
    bool LinkTemporary()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = TemporaryNameFor(Name);
            if (LinkUnnamed(File.Get(), Folder.Get(), name)) {
                TemporaryName = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // The file the exchange replaced, should another program have changed it after the check: it
    // keeps its text as "<name>.tessaro-other" (or, should that name be taken, under its
    // temporary name), whose path is given; otherwise it goes, and the path is empty. The check
    // cannot see a change that keeps size and time, a rewrite within one tick of a clock that
    // records no finer; nor, where the system exchanges no files, anything between check and
    // rename.
    QString KeepReplacedIfChanged(const std::optional<TFileVersion> &expected)
    {
        if (!Exchanged)
            return {};
        struct stat replaced;
        const bool changed = expected
            && (fstatat(Folder.Get(), TemporaryName.constData(), &replaced, AT_SYMLINK_NOFOLLOW) != 0
                || VersionOf(replaced) != *expected);
        if (!changed)
            return {};
        QByteArray keptName = TemporaryName;
        if (renameat2(Folder.Get(), TemporaryName.constData(), Folder.Get(), (Name + ".tessaro-other").constData(),
                      RENAME_NOREPLACE)
            == 0)
            keptName = Name + ".tessaro-other";
        TemporaryName.clear();
        return QFileInfo(QFile::decodeName(Target)).absolutePath() + u'/' + QFile::decodeName(keptName);
    }

    // Puts the new file in place of the old one. False when the system refuses to replace the
    // path at all, which leaves all as it was; throws EFCreateError for any other failure, and
    // EFileChangedError when a file has appeared where none was to be replaced.
    bool Replace(bool expectsNoFile)
    {
        // A file that is new takes its name at once, unless another file has taken it meanwhile.
        if (!Replacing && TemporaryName.isEmpty()) {
            if (LinkUnnamed(File.Get(), Folder.Get(), Name))
                return true;
            if (errno != EEXIST)
                throw EFCreateError(Path, SystemErrorText(errno));
            if (expectsNoFile)
                throw EFileChangedError(Path);
        }
        if (FolderForbidsReplacing(Folder.Get()))
            return false;
        if (TemporaryName.isEmpty() && !LinkTemporary())
            throw EFCreateError(Path, SystemErrorText(errno));
        // Exchanged, where the file system can, rather than renamed over: the replaced file then
        // keeps the temporary name, and what another program wrote into it in the last moment can
        // still be seen, and kept.
        if (renameat2(Folder.Get(), TemporaryName.constData(), Folder.Get(), Name.constData(), RENAME_EXCHANGE) == 0) {
            Exchanged = true;
            return true;
        }
        if ((errno == EINVAL || errno == ENOSYS || errno == ENOENT)
            && renameat(Folder.Get(), TemporaryName.constData(), Folder.Get(), Name.constData()) == 0) {
            TemporaryName.clear();
            return true;
        }
        const int error = errno;
        unlinkat(Folder.Get(), TemporaryName.constData(), 0);
        TemporaryName.clear();
        // A file that is a mount point of its own (a bind mount) cannot be renamed onto, and no
        // rename crosses from one mount to another.
        if (error == EBUSY || error == EXDEV)
            return false;
        throw EFCreateError(Path, SystemErrorText(error));
    }
};

TNewFile::TNewFile(const QString &path)
    : F(std::make_unique<TState>())
{
    F->Path = path;
    F->Target = FinalTarget(path);
    const auto [folder, name] = SplitFolderAndName(F->Target);
    F->Name = name;
    F->Folder.Reset(open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (F->Folder.Get() < 0)
        throw EFCreateError(path, SystemErrorText(errno));
    // Decided before a byte is written, so that the content is written once, either way.
    struct stat old;
    F->Replacing = fstatat(F->Folder.Get(), F->Name.constData(), &old, 0) == 0;
    // A folder that only lets us write into the existing file leaves no choice.
    if (F->Replacing && faccessat(F->Folder.Get(), ".", W_OK, AT_EACCESS) != 0) {
        F->InPlace = true;
        return;
    }
    F->File.Reset(F->OpenFile());
    if (F->File.Get() < 0)
        throw EFCreateError(path, SystemErrorText(errno));
    struct stat made;
    if (fstat(F->File.Get(), &made) != 0)
        throw EFCreateError(path, SystemErrorText(errno));
    F->Mode = (F->Replacing ? old.st_mode : made.st_mode) & ModeBits;
    if (F->Replacing && !CarryMetadata(F->File.Get(), old, F->Target)) {
        F->InPlace = true;
        F->Discard();
    }
}

TNewFile::~TNewFile()
{
    F->Discard();
}

void TNewFile::Write(QByteArrayView bytes)
{
    if (F->InPlace) {
        F->Content.append(bytes);
        return;
    }
    if (!WriteAll(F->File.Get(), bytes, F->Size))
        throw EWriteError();
    F->Size += bytes.size();
}

TFileVersion TNewFile::Commit(const std::optional<TFileVersion> &expected)
{
    const QString target = QFile::decodeName(F->Target);
    // A folder that lets a copy of the old text be made but not removed again gets none. Where
    // it lets none be made, the copy goes elsewhere all the same.
    const bool beside = !FolderForbidsReplacing(F->Folder.Get());
    if (F->InPlace)
        return WriteFileInPlace(F->Path, target, F->Folder.Get(), beside, F->Content, expected);
    // The kernel cleared the set-ID bits the new file was given as it was written: its owner, as
    // we are now or as an administrator, sets them again.
    struct stat info;
    if (fstat(F->File.Get(), &info) != 0)
        throw EWriteError();
    if ((info.st_mode & ModeBits) != F->Mode
        && (fchmod(F->File.Get(), F->Mode) != 0 || fstat(F->File.Get(), &info) != 0))
        throw EWriteError();
    if (SyncToDisk(F->File.Get()) != 0 || fstat(F->File.Get(), &info) != 0)
        throw EWriteError();
    // As late as can be: another program's change that comes after this is a change made after
    // the save, which the version given back tells apart from ours.
    if (expected && VersionAt(F->Target) != *expected)
        throw EFileChangedError(F->Path);
    if (!F->Replace(expected && !expected->Exists)) {
        // The file cannot be replaced, only written: its content goes in place of the old.
        QByteArray content;
        if (!ReadBack(F->File.Get(), F->Size, content))
            throw EWriteError();
        F->Discard();
        return WriteFileInPlace(F->Path, target, F->Folder.Get(), beside, content, expected);
    }
    const QString kept = F->KeepReplacedIfChanged(expected);
    // The new name is durable once the folder is; a file system that cannot sync a folder keeps
    // its names durable otherwise.
    if (const int error = SyncToDisk(F->Folder.Get()); error != 0 && error != EINVAL)
        throw EWriteError();
    F->Discard();
    if (!kept.isEmpty())
        throw EOtherTextKeptError(F->Path, kept, VersionOf(info));
    return VersionOf(info);
}

void CheckNoLinkLoop(const QString &path)
{
    struct stat info;
    if (stat(NativePath(path).constData(), &info) != 0 && errno == ELOOP)
        throw EFCreateError(path, SystemErrorText(ELOOP));
}
