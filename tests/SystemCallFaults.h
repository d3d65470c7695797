#pragma once

#include <QList>
#include <QStringList>

#include <functional>

// System calls of the test program failed and watched at will, as a full disk, a failing device,
// a busy mount or a file system without fallocate would make them fail, for the code under test
// and for Qt alike. Linux only (SystemCallFaults_unix.cpp): the test program's own definitions of
// the calls come before the C library's, and pass every call on that is not to fail.

// The calls that can fail. Naming: rename, renameat, renameat2 or linkat of a file to a name that
// ends in "firebird.conf". The others: every call of pwrite, ftruncate, fsync, posix_fallocate and
// fchmod.
enum class TSystemCall { Naming, Pwrite, Ftruncate, Fsync, Fallocate, Fchmod };

// The `Nth` call of `Call` (counted from 1 since the faults were set; 0 for every one) fails with
// `Error`.
struct TCallFault {
    TSystemCall Call;
    int Nth;
    int Error;
};

// Sets faults and watches the calls while it lives; one at a time.
class TSystemCallFaults {
public:
    explicit TSystemCallFaults(const QList<TCallFault> &faults = {});
    ~TSystemCallFaults();
    TSystemCallFaults(const TSystemCallFaults &) = delete;
    TSystemCallFaults &operator=(const TSystemCallFaults &) = delete;

    // Runs once, right before a file is named "firebird.conf": another program's last moment.
    void BeforeNaming(const std::function<void()> &action);
    // Runs once, right after a file was named "firebird.conf".
    void AfterNaming(const std::function<void()> &action);
    // posix_fallocate as glibc has it on a file system without fallocate (FUSE, NFSv3): it writes
    // every block it reserves after reading it, and fails with EBADF on a handle open for writing
    // only.
    void FallocateAsEmulated();
    // In order: "named" for each file named "firebird.conf", "synced folder <file number>" for
    // each folder made durable.
    QStringList Events() const;
    // Whether every fault set has been met by its call.
    bool AllMet() const;
};
