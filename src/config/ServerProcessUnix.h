#pragma once

#include "config/ServerProcess.h"

#include <QString>
#include <QStringList>

// What the lookup off Windows consults, so tests can reach every branch.
struct TRestartProbe {
    // The process table: one folder per process with exe, cwd, environ and cgroup.
    QString Proc;
    // Whether systemd runs this system (/run/systemd/system exists).
    bool SystemdRuns = false;
    // Where service units lie, generated ones included.
    QStringList UnitFolders;
    // Where start scripts lie.
    QString InitFolder;
    // Whether the program runs as root: otherwise the command needs sudo.
    bool Root = false;
    // The folders a server installed by the system reads when FIREBIRD is not set: the parent of
    // the program's "bin" folder (/opt/firebird), and Debian's /usr/lib/<arch>/firebird/<version>.
    QStringList SystemRoots;
};

// The probe of this machine.
TRestartProbe SystemRestartProbe();

// The lookup itself.
TServerRestart FindServerRestartIn(const TRestartProbe &probe, const QString &configFile);
