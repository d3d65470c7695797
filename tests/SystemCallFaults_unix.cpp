/*
 * Replaces the system's rename, renameat, renameat2, linkat, fsync, pwrite, ftruncate, fchmod and
 * posix_fallocate with C-linkage versions that forward to the next definition in the loader's
 * search order, so that tests can make chosen calls fail. One file-scope state holds the faults,
 * the per-call counters, two one-shot hooks and an event log. The TSystemCallFaults constructor
 * resets that state and activates it, and the destructor resets it again. Each faultable call goes
 * through FaultFor, which counts the call and returns the error of the first matching fault.
 * Renames and links whose target ends in firebird.conf also run the hooks and log "named" on
 * success.
 */
#include "SystemCallFaults.h"

#include <QByteArrayView>
#include <QList>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The one state shared by every replaced call. It is inactive by default, so calls pass straight
// through when no TSystemCallFaults exists.
struct TFaultState {
    bool Active = false;
    QList<TCallFault> Faults;
    // One counter per TSystemCall, indexed by int(call), so the array covers enumerators up to
    // Fchmod.
    int Calls[int(TSystemCall::Fchmod) + 1] = {};
    // Counts every fault that fired. AllMet compares it with the number of faults that name a
    // specific call.
    int Met = 0;
    // BeforeNaming and AfterNaming each run at most once: Naming takes them out with std::exchange
    // before calling them.
    std::function<void()> BeforeNaming;
    std::function<void()> AfterNaming;
    bool EmulatedFallocate = false;
    // Ordered log that tests read through Events(): "named" for each successful naming of
    // firebird.conf, and "synced folder <inode>" for each successful fsync of a directory.
    QStringList Events;
};
// Constructing a second TSystemCallFaults resets this single state and drops the first one's
// faults.
TFaultState State;

template <typename TFunction>
TFunction *NextDefinition(const char *name)
{
    // RTLD_NEXT finds the next definition after this object, so the replacement can call the real
    // function without calling itself.
    return reinterpret_cast<TFunction *>(dlsym(RTLD_NEXT, name));
}

// The error this call of `call` is to fail with; 0 for none.
int FaultFor(TSystemCall call)
{
    if (!State.Active)
        return 0;
    // Counts start at 1 and are kept per call. With a fault {Fsync, Nth 2}, the first fsync gets
    // number 1 and passes, and the second gets 2 and fails.
    const int number = ++State.Calls[int(call)];
    for (const TCallFault &fault : std::as_const(State.Faults)) {
        // The first matching fault in list order wins. Nth 0 matches every call of that kind.
        if (fault.Call == call && (fault.Nth == 0 || fault.Nth == number)) {
            ++State.Met;
            return fault.Error;
        }
    }
    return 0;
}

// Runs `call` unless a fault is set for it; -1 with errno set when one is.
template <typename TCall>
auto Faulted(TSystemCall which, const TCall &call) -> decltype(call())
{
    if (const int error = FaultFor(which)) {
        errno = error;
        // Reports failure in the -1 and errno convention, converted to the wrapped call's result
        // type.
        return -1;
    }
    return call();
}

int Naming(const char *to, const std::function<int()> &call)
{
    // Only names onto firebird.conf are hooked or counted. Other renames pass through untouched,
    // even while active.
    if (!State.Active || !QByteArrayView(to).endsWith("firebird.conf"))
        return call();
    if (const std::function<void()> before = std::exchange(State.BeforeNaming, nullptr))
        before();
    // The hook runs before the fault check, so it runs even when this naming is made to fail.
    const int result = Faulted(TSystemCall::Naming, call);
    // AfterNaming and the "named" event only follow a naming that succeeded.
    if (result == 0) {
        State.Events.append(u"named"_s);
        if (const std::function<void()> after = std::exchange(State.AfterNaming, nullptr))
            after();
    }
    return result;
}

} // namespace

TSystemCallFaults::TSystemCallFaults(const QList<TCallFault> &faults)
{
    // Starts from a fresh state, so counts, hooks and events from an earlier instance do not carry
    // over.
    State = TFaultState();
    State.Faults = faults;
    State.Active = true;
}

TSystemCallFaults::~TSystemCallFaults()
{
    State = TFaultState();
}

void TSystemCallFaults::BeforeNaming(const std::function<void()> &action)
{
    State.BeforeNaming = action;
}

void TSystemCallFaults::AfterNaming(const std::function<void()> &action)
{
    State.AfterNaming = action;
}

void TSystemCallFaults::FallocateAsEmulated()
{
    State.EmulatedFallocate = true;
}

QStringList TSystemCallFaults::Events() const
{
    return State.Events;
}

bool TSystemCallFaults::AllMet() const
{
    // Faults with Nth 0 are not required to fire. Met counts their fires too, though: with {Fsync,
    // Nth 2} and {Pwrite, Nth 0}, wanted is 1, and two failed pwrites already make Met 2.
    int wanted = 0;
    for (const TCallFault &fault : std::as_const(State.Faults))
        wanted += fault.Nth == 0 ? 0 : 1;
    return State.Met >= wanted;
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto next = NextDefinition<int(const char *, const char *)>("rename");
    // The lambda captures by reference. It runs inside Naming, before this frame returns.
    return Naming(to, [&] { return next(from, to); });
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    static const auto next = NextDefinition<int(int, const char *, int, const char *)>("renameat");
    return Naming(to, [&] { return next(fromFolder, from, toFolder, to); });
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags) noexcept
{
    static const auto next = NextDefinition<int(int, const char *, int, const char *, unsigned)>("renameat2");
    return Naming(to, [&] { return next(fromFolder, from, toFolder, to, flags); });
}

// A hard link onto firebird.conf names it as well, so it takes the same path as the renames.
extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) noexcept
{
    static const auto next = NextDefinition<int(int, const char *, int, const char *, int)>("linkat");
    return Naming(to, [&] { return next(fromFolder, from, toFolder, to, flags); });
}

extern "C" int fsync(int descriptor)
{
    static const auto next = NextDefinition<int(int)>("fsync");
    // The fault is decided first. The directory check below only runs when fsync succeeded.
    const int result = Faulted(TSystemCall::Fsync, [&] { return next(descriptor); });
    struct stat info;
    // fstat tells a directory from a file, and the inode identifies which folder was synced.
    if (State.Active && result == 0 && fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode))
        State.Events.append(u"synced folder %1"_s.arg(info.st_ino));
    return result;
}

extern "C" ssize_t pwrite(int descriptor, const void *bytes, size_t size, off_t offset)
{
    static const auto next = NextDefinition<ssize_t(int, const void *, size_t, off_t)>("pwrite");
    return Faulted(TSystemCall::Pwrite, [&] { return next(descriptor, bytes, size, offset); });
}

extern "C" int ftruncate(int descriptor, off_t size) noexcept
{
    static const auto next = NextDefinition<int(int, off_t)>("ftruncate");
    return Faulted(TSystemCall::Ftruncate, [&] { return next(descriptor, size); });
}

extern "C" int fchmod(int descriptor, mode_t mode) noexcept
{
    static const auto next = NextDefinition<int(int, mode_t)>("fchmod");
    return Faulted(TSystemCall::Fchmod, [&] { return next(descriptor, mode); });
}

// Fails by its result, as posix_fallocate does, not by errno.
extern "C" int posix_fallocate(int descriptor, off_t offset, off_t size) noexcept
{
    static const auto next = NextDefinition<int(int, off_t, off_t)>("posix_fallocate");
    // posix_fallocate reports its error as its result, so errno is left as it was.
    if (const int error = FaultFor(TSystemCall::Fallocate))
        return error;
    // With emulation switched on, a descriptor opened write-only is refused with EBADF before the
    // real call.
    if (State.Active && State.EmulatedFallocate && (fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_WRONLY)
        return EBADF;
    return next(descriptor, offset, size);
}
