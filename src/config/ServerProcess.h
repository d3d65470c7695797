#pragma once

#include <QString>

// What the program can tell about the database server running on this machine, so that it can
// say how a saved firebird.conf comes into effect: the server reads that file only when it starts.
struct TServerRestart {
    // A server that reads the saved file runs (on Windows: the service of that installation).
    bool Running = false;
    // The command that restarts it, as the administrator types it; empty when no command is known
    // to restart that very server.
    QString Command;
};

// Looks for a running server that reads `configFile`, the firebird.conf just saved. Windows: the
// active server service whose program lies in the file's folder. Elsewhere: a process of the
// server's programs whose root folder (its FIREBIRD variable, relative to its working folder, or
// the folder its program was installed with) holds that very file; its service unit when systemd
// runs it, else the system's start script for a server on the system's folder.
TServerRestart FindServerRestart(const QString &configFile);
