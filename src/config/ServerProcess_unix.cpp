#include "config/ServerProcessUnix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace {

// The programs a running server consists of: Firebird 3.0 and later run as "firebird" under the
// guardian "fbguard"; older ones as "fbserver" (SuperServer), "fb_inet_server" (Classic) or
// "fb_smp_server" (SuperClassic).
bool IsServerProgram(const QString &name)
{
    static const QStringList names = {QStringLiteral("firebird"), QStringLiteral("fbguard"), QStringLiteral("fbserver"),
                                      QStringLiteral("fb_inet_server"), QStringLiteral("fb_smp_server")};
    return names.contains(name);
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of `name` in a process's environment; nothing when it is not set.
std::optional<QString> EnvironmentValue(const QByteArray &environment, const QByteArray &name)
{
    for (const QByteArray &entry : environment.split('\0')) {
        if (entry.startsWith(name + '='))
            return QString::fromLocal8Bit(entry.mid(name.size() + 1));
    }
    return std::nullopt;
}

// The same file, links followed; false when either is missing.
bool SameFile(const QString &one, const QString &other)
{
    const QString first = QFileInfo(one).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(other).canonicalFilePath();
}

// The service unit a process runs in, from its control group ("0::/system.slice/x.service").
QString ServiceUnitOf(const QByteArray &cgroup)
{
    for (const QByteArray &line : cgroup.split('\n')) {
        const QByteArray last = line.mid(line.lastIndexOf('/') + 1);
        if (last.endsWith(".service"))
            return QString::fromLocal8Bit(last);
    }
    return {};
}

// The first start script of a Firebird server in `folder`, the newest version first.
QString StartScript(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("firebird*")}, QDir::Files | QDir::System);
    std::sort(names.begin(), names.end(), std::greater<>());
    return names.isEmpty() ? QString() : QDir(folder).filePath(names.first());
}

struct TServerProcess {
    QString Folder; // the process's folder in the process table
    bool SystemRoot = false; // reads the folder it was installed with, not one FIREBIRD names
};

// The process of a server program that reads `configFile`; nothing for none.
std::optional<TServerProcess> ServerReading(const TRestartProbe &probe, const QString &configFile)
{
    const QDir proc(probe.Proc);
    const QStringList processes = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &process : processes) {
        bool isNumber = false;
        process.toUInt(&isNumber);
        if (!isNumber)
            continue;
        const QString folder = proc.filePath(process);
        // The program behind another user's process can be read only as root: such a server is
        // not known to read the file.
        const QString program = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
        if (program.isEmpty() || !IsServerProgram(QFileInfo(program).fileName()))
            continue;
        const std::optional<QString> variable =
            EnvironmentValue(ReadAll(folder + QStringLiteral("/environ")), "FIREBIRD");
        if (variable && !variable->isEmpty()) {
            const QString workingFolder = QFileInfo(folder + QStringLiteral("/cwd")).symLinkTarget();
            const QString root = QDir(workingFolder).absoluteFilePath(*variable);
            if (SameFile(QDir(root).filePath(QStringLiteral("firebird.conf")), configFile))
                return TServerProcess{folder, false};
            continue;
        }
        QStringList roots = probe.SystemRoots;
        roots.prepend(QFileInfo(QFileInfo(program).path()).path());
        for (const QString &root : std::as_const(roots)) {
            if (SameFile(QDir(root).filePath(QStringLiteral("firebird.conf")), configFile))
                return TServerProcess{folder, true};
        }
    }
    return std::nullopt;
}

} // namespace

TRestartProbe SystemRestartProbe()
{
    TRestartProbe probe;
    probe.Proc = QStringLiteral("/proc");
    probe.SystemdRuns = QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
    probe.UnitFolders = {QStringLiteral("/etc/systemd/system"), QStringLiteral("/run/systemd/generator.late"),
                         QStringLiteral("/lib/systemd/system"), QStringLiteral("/usr/lib/systemd/system")};
    probe.InitFolder = QStringLiteral("/etc/init.d");
    probe.Root = ::geteuid() == 0;
    for (const QFileInfo &arch : QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir firebird(arch.filePath() + QStringLiteral("/firebird"));
        for (const QString &version : firebird.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            probe.SystemRoots << firebird.filePath(version);
    }
    return probe;
}

TServerRestart FindServerRestartIn(const TRestartProbe &probe, const QString &configFile)
{
    const std::optional<TServerProcess> server = ServerReading(probe, configFile);
    if (!server)
        return {};
    const QString sudo = probe.Root ? QString() : QStringLiteral("sudo ");
    // systemd restarts the unit the server runs in, which may have been made from a start script.
    const QString unit = ServiceUnitOf(ReadAll(server->Folder + QStringLiteral("/cgroup")));
    if (probe.SystemdRuns && !unit.isEmpty()) {
        const bool known = std::any_of(probe.UnitFolders.cbegin(), probe.UnitFolders.cend(),
                                       [&unit](const QString &folder) { return QDir(folder).exists(unit); });
        if (known) {
            QString name = unit;
            name.chop(int(qstrlen(".service")));
            return {true, sudo + QStringLiteral("systemctl restart ") + name};
        }
    }
    // A start script starts the server on the system's folder.
    const QString script = server->SystemRoot && !probe.SystemdRuns ? StartScript(probe.InitFolder) : QString();
    if (!script.isEmpty())
        return {true, sudo + script + QStringLiteral(" restart")};
    return {true, QString()};
}

TServerRestart FindServerRestart(const QString &configFile)
{
    return FindServerRestartIn(SystemRestartProbe(), configFile);
}
