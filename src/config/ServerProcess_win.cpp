#include "config/ServerProcess.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <vector>

namespace {

// The program a service runs, from its command line ("\"C:\...\firebird.exe\" -s DefaultInstance").
QString ServiceProgram(SC_HANDLE manager, const wchar_t *name)
{
    SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_CONFIG);
    if (!service)
        return {};
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    QString program;
    auto *config = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(buffer.data());
    if (needed > 0 && QueryServiceConfigW(service, config, needed, &needed) && config->lpBinaryPathName) {
        const QString commandLine = QString::fromWCharArray(config->lpBinaryPathName).trimmed();
        if (commandLine.startsWith(u'"'))
            program = commandLine.mid(1, commandLine.indexOf(u'"', 1) - 1);
        else
            program = commandLine.section(u' ', 0, 0);
    }
    CloseServiceHandle(service);
    return program;
}

// The first active service whose name begins with "FirebirdServer", as the server's installer
// names its services ("FirebirdServerDefaultInstance"), and whose program lies in `folder`, the
// installation the saved file belongs to; empty for none.
QString ActiveServerService(const QString &folder)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_CONNECT);
    if (!manager)
        return {};
    QString found;
    DWORD needed = 0;
    DWORD count = 0;
    DWORD resume = 0;
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, nullptr, 0, &needed, &count,
                          &resume, nullptr);
    std::vector<BYTE> buffer(needed);
    resume = 0;
    if (needed > 0
        && EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, buffer.data(),
                                 DWORD(buffer.size()), &needed, &count, &resume, nullptr)) {
        const auto *services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW *>(buffer.data());
        for (DWORD i = 0; i < count && found.isEmpty(); ++i) {
            const QString name = QString::fromWCharArray(services[i].lpServiceName);
            if (!name.startsWith(QStringLiteral("FirebirdServer"), Qt::CaseInsensitive))
                continue;
            const QString program = ServiceProgram(manager, services[i].lpServiceName);
            if (QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(program)).path())
                    .compare(folder, Qt::CaseInsensitive)
                == 0)
                found = name;
        }
    }
    CloseServiceHandle(manager);
    return found;
}

} // namespace

TServerRestart FindServerRestart(const QString &configFile)
{
    const QString folder = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(configFile)).path());
    const QString service = ActiveServerService(folder);
    if (service.isEmpty())
        return {};
    // The program runs with administrator rights, and so does the command it names.
    return {true, QStringLiteral("net stop %1 && net start %1").arg(service)};
}
