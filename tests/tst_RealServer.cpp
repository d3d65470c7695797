// Debian's Firebird 3.0 server reads the two files as the program writes them. The server is
// started by hand from a private copy of its folder (its own root, lock and temporary folders) on
// a free loopback port; the program's window, offscreen, writes both files through its commands;
// the server's own client then creates and opens every database through its alias over TCP.
// And the server does with a value what the program's mark of it says: the page buffers a
// database gets, the port it listens on, whether it starts at all, the socket option it sets.

#include "FileFixtures.h"
#include "WindowFixture.h"
#include "config/HostName.h"
#include "config/ParamKinds.h"
#include "config/ServerProcess.h"
#include "config/ktFBFunc.h"
#include "text/LineDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString ServerBinary = u"/usr/sbin/firebird"_s;
const QString ClientBinary = u"/usr/bin/isql-fb"_s;
// Debian's server folder: links to the configuration files beside the server's own parts.
const QString SystemRoot = u"/usr/lib/x86_64-linux-gnu/firebird/3.0"_s;

// The private server's administrator, kept in its own security database, and the same name with
// another password in the suite's security database "hv_sec".
const QString ServerPassword = u"masterkey"_s;
const QString SuitePassword = u"hv-secret"_s;

// A loopback port that nothing listens on now.
int FreeLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

bool Listening(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool connected = ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// The private server folder: its own configuration files, the server's other parts linked.
bool MakeServerFolder(const QString &root)
{
    const QDir system(SystemRoot);
    for (const QFileInfo &entry : system.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = QDir(root).filePath(entry.fileName());
        QFile::remove(target);
        // The configuration files are links to /etc: copied, they follow the links.
        const bool ok = entry.fileName().endsWith(u".conf") ? QFile::copy(entry.filePath(), target)
                                                            : QFile::link(entry.canonicalFilePath(), target);
        if (!ok)
            return false;
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

// The server's processes see this folder as their root, with lock and temporary files of their
// own, and the locale of a Debian system.
QProcessEnvironment ServerEnvironment(const QString &root, const QString &work)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"FIREBIRD"_s, root);
    environment.insert(u"FIREBIRD_LOCK"_s, work + u"/lock"_s);
    environment.insert(u"FIREBIRD_TMP"_s, work + u"/tmp"_s);
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    environment.remove(u"LC_ALL"_s);
    environment.remove(u"ISC_USER"_s);
    environment.remove(u"ISC_PASSWORD"_s);
    return environment;
}

// Runs the server's SQL client on `script`; gives what it printed, errors included.
QString RunClient(const QProcessEnvironment &environment, const QStringList &arguments, const QString &script)
{
    QProcess client;
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(ClientBinary, QStringList{u"-q"_s} + arguments);
    client.write(script.toUtf8() + "\nquit;\n");
    client.closeWriteChannel();
    if (!client.waitForFinished(30000)) {
        client.kill();
        client.waitForFinished();
        return u"<the client did not finish>"_s;
    }
    return QString::fromUtf8(client.readAll());
}

// The server process, stopped by its process id when this ends, whatever happened; should this
// test process die first, the system stops the server too. A `tracer` (a command before the
// server's) runs the server as its child; the server is then stopped by its own process id.
class TServerProcess {
public:
    TServerProcess(const QProcessEnvironment &environment, const QStringList &tracer = {})
        : FTraced(!tracer.isEmpty())
    {
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        if (FTraced)
            // The server's parent is the tracer: it dies with the tracer, as the tracer with this test.
            FProcess.start(tracer.first(),
                           tracer.mid(1) + QStringList{u"setpriv"_s, u"--pdeathsig"_s, u"KILL"_s, ServerBinary});
        else
            FProcess.start(ServerBinary, {});
        FProcess.waitForStarted();
    }
    ~TServerProcess() { Stop(); }

    bool WaitListening(int port)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (FProcess.state() == QProcess::NotRunning)
                return false;
            if (Listening(port))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Whether the server ended by itself within 10 seconds.
    bool WaitEnded() { return FProcess.waitForFinished(10000); }

    QString Output() { return QString::fromLocal8Bit(FProcess.readAll()); }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        const pid_t server = ServerId();
        ::kill(server, SIGTERM);
        if (!FProcess.waitForFinished(10000)) {
            ::kill(server, SIGKILL);
            FProcess.waitForFinished();
        }
    }

private:
    pid_t ServerId() const
    {
        const pid_t started = pid_t(FProcess.processId());
        if (!FTraced)
            return started;
        QFile children(u"/proc/%1/task/%1/children"_s.arg(started));
        if (!children.open(QIODevice::ReadOnly))
            return started;
        const pid_t child = pid_t(children.readAll().trimmed().split(' ').value(0).toInt());
        return child > 0 ? child : started;
    }

    QProcess FProcess;
    bool FTraced;
};

// Sets every "name=value" of `settings` in the server folder's firebird.conf with the program's
// routine, in order: a later one for the same name wins, and "name=" removes the name's line.
void SetServerConfig(const QString &root, const QStringList &settings)
{
    TLineDocument config;
    config.LoadFromFile(root + u"/firebird.conf"_s);
    NormalizeLines(config);
    for (const QString &setting : settings)
        SetConfigValue(config, setting.section(u'=', 0, 0), setting.section(u'=', 1));
    config.SaveToFile(root + u"/firebird.conf"_s);
}

QString CatalogDefault(const QString &name)
{
    const auto row = std::find_if(ParamCatalog.begin(), ParamCatalog.end(),
                                  [&name](const TParamCatalogRow &row) { return name == QLatin1StringView(row.Name); });
    return row == ParamCatalog.end() ? QString() : QString::fromLatin1(row->Default);
}

// What the server's lock manager says of its lock table in the server folder's lock folder:
// "Length" (its bytes) and "Hash slots". -1 when there is none.
int LockTableFigure(const QString &lockFolder, const QString &figure)
{
    const QStringList tables = QDir(lockFolder).entryList({u"fb_lock_*"_s}, QDir::Files);
    if (tables.isEmpty())
        return -1;
    QProcess print;
    print.setProcessChannelMode(QProcess::MergedChannels);
    print.start(u"/usr/bin/fb_lock_print"_s, {u"-f"_s, QDir(lockFolder).filePath(tables.first())});
    print.waitForFinished(30000);
    const QRegularExpression line(figure + u":\\s*(\\d+)"_s);
    const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(print.readAll()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The timeouts, in milliseconds, of the server's waits for a single socket (strace's "poll" lines):
// -1 waits for good, without dummy packets in between.
QList<int> SocketWaits(const QByteArray &trace)
{
    QList<int> waits;
    static const QRegularExpression call(u"poll\\(\\[\\{fd=\\d+, events=POLLIN\\}\\], 1, (-?\\d+)\\)"_s);
    for (QRegularExpressionMatchIterator it = call.globalMatch(QString::fromLatin1(trace)); it.hasNext();)
        waits << it.next().captured(1).toInt();
    return waits;
}

// The private server's own administrator, in a security database of its own at `path`, which the
// server folder's firebird.conf names first. Gives what the client said: nothing when all went well.
QString CreateSecurityDatabase(const QProcessEnvironment &environment, const QString &root, const QString &path)
{
    SetServerConfig(root, {u"SecurityDatabase="_s + path});
    return RunClient(environment, {u"-user"_s, u"SYSDBA"_s},
                     u"create database '%1';\ncreate user SYSDBA password '%2' using plugin Srp;\ncommit;"_s.arg(
                         path, ServerPassword));
}

const char *const NotInstalled = "Debian's firebird3.0-server and firebird3.0-utils are not installed "
                                 "(scripts/setup.sh test installs them): the real-server test is skipped.";

bool ServerInstalled()
{
    return QFileInfo(ServerBinary).isExecutable() && QFileInfo(ClientBinary).isExecutable()
        && QFileInfo::exists(SystemRoot + u"/firebird.conf"_s);
}

// Lines "DB|<file>|<security database kind>" of every database the client opened.
QStringList OpenedDatabases(const QString &output)
{
    QStringList opened;
    static const QRegularExpression line(u"DB\\|[^\\n]*\\|\\w+"_s);
    for (QRegularExpressionMatchIterator it = line.globalMatch(output); it.hasNext();)
        opened << it.next().captured();
    return opened;
}

} // namespace

class TestRealServer : public QObject {
    Q_OBJECT

private slots:
    void serverReadsWhatTheProgramWrote();
    void serverTreatsValuesAsTheirMarkSays_data();
    void serverTreatsValuesAsTheirMarkSays();
    void catalogueDefaultIsWhatTheServerDoesWithoutTheLine_data();
    void catalogueDefaultIsWhatTheServerDoesWithoutTheLine();

private:
    // Makes the shared folder and security database on the first call.
    void PrepareWork();
    // A server folder for the row, on `port`, with `settings` after the shared ones.
    QString RowServerFolder(const QString &name, int port, const QStringList &settings);

    // A folder for the servers of the rows, with one security database that all of them name.
    std::unique_ptr<QTemporaryDir> FWork;
    QString FSecurityDatabase;
};

void TestRealServer::serverReadsWhatTheProgramWrote()
{
    if (!ServerInstalled())
        QSKIP(NotInstalled);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkpath(u"lock"_s) && QDir(work.path()).mkpath(u"tmp"_s));
    TWindowFixture fixture;
    const QString root = fixture.ServerFolder();
    QVERIFY(MakeServerFolder(root));
    const QProcessEnvironment environment = ServerEnvironment(root, work.path());

    // The private server's own administrator, in a security database of its own: the first
    // setting of the copied firebird.conf, made by the program's routines.
    const QString securityDatabase = root + u"/security3.fdb"_s;
    const QString created = CreateSecurityDatabase(environment, root, securityDatabase);
    QVERIFY2(QFileInfo::exists(securityDatabase) && created.trimmed().isEmpty(), qPrintable(created));

    // Aliases as an administrator writes them by hand: a comment after the path, one that names a
    // folder itself, and a block opened on the alias line of an alias spelled in capitals, which
    // the server would not find by the suite's spelling. The program must point the server at
    // the new folder's files, not at names cut out of the comments.
    {
        QFile aliases(root + u"/databases.conf"_s);
        QVERIFY(aliases.open(QIODevice::Append));
        aliases.write("\nhv = /x/old/hv.db   # Stammdaten\n{\n    SecurityDatabase = hv_sec\n}\n"
                      "hv_mkt = /x/old/hv_mkt.db   # moved here from /srv/old\n{\n    SecurityDatabase = hv_sec\n}\n"
                      "HV_MEDIA = /x/old/hv_media.db {\n    SecurityDatabase = hv_sec\n}\n");
    }

    // The port, set through the edit dialog.
    const int port = FreeLoopbackPort();
    QVERIFY(port > 0 && port != 3050);
    fixture.Open(root);
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::ConfigPage);
    auto *parameters = fixture.Control<QTreeWidget>("ParvexList");
    parameters->setCurrentItem(parameters->findItems(u"RemoteServicePort"_s, Qt::MatchExactly).value(0));
    AnswerEditDialog(QString::number(port));
    fixture.Control<QToolButton>("EditBtn")->click();
    fixture.Control<QTabWidget>("pcMain")->setCurrentIndex(TParvexDlg::AliasPage);

    const QStringList keys = AliasCatalogKeys();
    const QString server = u"localhost/%1:"_s.arg(port);
    // "#" would start a comment and umlauts must reach a UTF-8 system as UTF-8; each folder takes
    // over the aliases the one before it wrote.
    for (const QString &name : {u"plain"_s, u"n#1"_s, u"Datenbänke"_s}) {
        const QString folder = work.path() + u"/databases/"_s + name;
        QVERIFY(QDir().mkpath(folder));
        fixture.Dialogs.FolderAnswers = {folder};
        fixture.Dialogs.MessageAnswers = {mrAll};
        fixture.Control<QToolButton>("EditBtn")->click();
        fixture.Control<QToolButton>("SaveBtn")->click();
        QVERIFY2(fixture.Dialogs.Errors.isEmpty(), qPrintable(fixture.Dialogs.Errors.join(u'\n')));

        TServerProcess process(environment);
        QVERIFY2(process.WaitListening(port),
                 qPrintable(u"The server is not listening on port %1, its firebird.conf's port. It said:\n"_s.arg(port)
                            + process.Output()));
        // The program finds the running server, as the status line needs after a save.
        const TServerRestart restart = FindServerRestart(root + u"/firebird.conf"_s);
        QVERIFY(restart.Running);
        // Started by hand, it belongs to no service and no start script.
        QCOMPARE(restart.Command, QString());
        // A copy of the file elsewhere is not what it reads.
        const QString copy = work.filePath(u"firebird.conf"_s);
        QFile::remove(copy);
        QVERIFY(QFile::copy(root + u"/firebird.conf"_s, copy));
        QVERIFY(!FindServerRestart(copy).Running);

        // The suite's security database first, by the server's administrator; then its own
        // administrator, put in by a local attachment through an alias that names it.
        QString output = RunClient(
            environment, {}, u"create database '%1hv_sec' user 'SYSDBA' password '%2';"_s.arg(server, ServerPassword));
        QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));
        output = RunClient(
            environment, {u"-user"_s, u"SYSDBA"_s},
            u"create database 'hv';\ncreate user SYSDBA password '%1' using plugin Srp;\ncommit;\ndrop database;"_s.arg(
                SuitePassword));
        QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));

        QString script;
        for (const QString &key : keys.mid(1))
            script += u"create database '%1%2' user 'SYSDBA' password '%3';\n"_s.arg(server, key, SuitePassword);
        for (const QString &key : keys) {
            const QString password = key == SecurityAlias() ? ServerPassword : SuitePassword;
            script += u"connect '%1%2' user 'SYSDBA' password '%3';\n"_s.arg(server, key, password)
                + u"select 'DB|' || trim(mon$database_name) || '|' || trim(mon$sec_database) from mon$database;\n"_s;
        }
        output = RunClient(environment, {}, script);
        QVERIFY2(!output.contains(u"Statement failed"_s), qPrintable(output));
        QStringList expected;
        for (const QString &key : keys) {
            const QString kind = key == SecurityAlias() ? u"Default"_s : u"Other"_s;
            expected << u"DB|%1/%2.db|%3"_s.arg(folder, key, kind);
            QVERIFY2(QFileInfo::exists(folder + u'/' + key + u".db"_s), qPrintable(key));
        }
        QCOMPARE(OpenedDatabases(output), expected);

        // "Other" is hv_sec: the server's administrator is unknown there.
        output =
            RunClient(environment, {}, u"connect '%1hv' user 'SYSDBA' password '%2';"_s.arg(server, ServerPassword));
        QVERIFY2(output.contains(u"Your user name and password are not defined"_s), qPrintable(output));

        process.Stop();
        QVERIFY(!Listening(port));
    }
}

void TestRealServer::serverTreatsValuesAsTheirMarkSays_data()
{
    QTest::addColumn<QString>("setting"); // "name=value"; {port} is the row's free port
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("observed"); // what is looked at: pages, listening, refused, nodelay
    QTest::addColumn<int>("expected"); // the page buffers, or whether TCP_NODELAY is set

    QTest::newRow("pages word") << u"DefaultDbCachePages=viel"_s << true << u"pages"_s << 50;
    QTest::newRow("pages trailing letter") << u"DefaultDbCachePages=12x"_s << true << u"pages"_s << 50;
    QTest::newRow("pages negative") << u"DefaultDbCachePages=-5"_s << true << u"pages"_s << 2048;
    QTest::newRow("pages below minimum") << u"DefaultDbCachePages=10"_s << true << u"pages"_s << 50;
    QTest::newRow("pages suffix") << u"DefaultDbCachePages=2k"_s << false << u"pages"_s << 2048;
    QTest::newRow("pages commented and quoted") << u"DefaultDbCachePages= \"300\" # c"_s << false << u"pages"_s << 300;
    QTest::newRow("mode unknown") << u"ServerMode=bogus"_s << true << u"pages"_s << 2048;
    QTest::newRow("mode classic") << u"ServerMode=classic"_s << false << u"pages"_s << 256;
    QTest::newRow("port wraps") << u"RemoteServicePort={port+65536}"_s << true << u"listening"_s << 0;
    QTest::newRow("address octet 999") << u"RemoteBindAddress=999.1.1.1"_s << true << u"refused"_s << 0;
    QTest::newRow("address colon port") << u"RemoteBindAddress=127.0.0.1:{port}"_s << true << u"refused"_s << 0;
    QTest::newRow("text after quote") << u"DefaultDbCachePages=\"4096\" x"_s << true << u"refused"_s << 0;
    // The reader refuses the line before it looks at the name, which the server does not know.
    QTest::newRow("ignored name, text after quote") << u"RootDirectory=\"/x\" y"_s << true << u"refused"_s << 0;
    // TCP_NODELAY is seen only in the server's system calls: on the listening socket, which the
    // accepted ones take it from.
    QTest::newRow("switch on") << u"TcpNoNagle=on"_s << true << u"nodelay"_s << 0;
    QTest::newRow("switch yes") << u"TcpNoNagle=yes"_s << false << u"nodelay"_s << 1;
    // The server looks the name up when it starts and stops when that fails.
    QTest::newRow("address unresolvable") << u"RemoteBindAddress=nosuchhost.invalid"_s << true << u"refused"_s << 0;
    QTest::newRow("address name resolves") << u"RemoteBindAddress=localhost"_s << false << u"listening"_s << 0;
    // The server starts, but cannot get the cache's memory for any database, its security
    // database included: the client gets no page count, whether it fails or waits.
    QTest::newRow("pages beyond memory") << u"DefaultDbCachePages=99999999999"_s << true << u"nodatabase"_s << 0;
    // Below the boundary some starts crash, others do not; from it on every start succeeded.
    QTest::newRow("lock table below the boundary") << u"LockMemSize=60000"_s << true << u"somecrash"_s << 0;
    // From the boundary on the server started every time; a table this small still grows (to
    // twice its size) as it starts.
    QTest::newRow("lock table at the boundary")
        << u"LockMemSize=%1"_s.arg(LockMemStartsFrom) << false << u"listening"_s << 0;
    QTest::newRow("lock table 99999") << u"LockMemSize=99999"_s << false << u"lockbytes"_s << 99999;
    // Lines outside the catalogue: a number the server reads as 0, and the line reader's refusal.
    QTest::newRow("server-only number word") << u"TempCacheLimit=viel"_s << true << u"listening"_s << 0;
    QTest::newRow("server-only number") << u"TempCacheLimit=64M"_s << false << u"listening"_s << 0;
    QTest::newRow("unknown name, stray quote") << u"NoSuchParameter=a\"b"_s << true << u"refused"_s << 0;
}

void TestRealServer::PrepareWork()
{
    if (FWork)
        return;
    FWork = std::make_unique<QTemporaryDir>();
    QVERIFY(FWork->isValid());
    const QString root = FWork->filePath(u"security"_s);
    QVERIFY(QDir().mkpath(root) && MakeServerFolder(root));
    QVERIFY(QDir(root).mkpath(u"lock"_s) && QDir(root).mkpath(u"tmp"_s));
    FSecurityDatabase = root + u"/security3.fdb"_s;
    const QString created = CreateSecurityDatabase(ServerEnvironment(root, root), root, FSecurityDatabase);
    QVERIFY2(QFileInfo::exists(FSecurityDatabase) && created.trimmed().isEmpty(), qPrintable(created));
}

QString TestRealServer::RowServerFolder(const QString &name, int port, const QStringList &settings)
{
    const QString root = FWork->filePath(name);
    QDir(root).removeRecursively();
    if (!QDir().mkpath(root) || !MakeServerFolder(root) || !QDir(root).mkpath(u"lock"_s)
        || !QDir(root).mkpath(u"tmp"_s))
        return {};
    SetServerConfig(root,
                    QStringList{u"SecurityDatabase="_s + FSecurityDatabase, u"RemoteBindAddress=127.0.0.1"_s,
                                u"RemoteServicePort=%1"_s.arg(port)}
                        + settings);
    return root;
}

namespace {

// Creates a database through the server on `port` and keeps it; gives what the client said.
QString CreateDatabase(const QProcessEnvironment &environment, int port, const QString &root)
{
    return RunClient(environment, {},
                     u"create database '127.0.0.1/%1:%2/pages.fdb' user 'SYSDBA' password '%3';\n"
                     "select 'PAGES|' || mon$page_buffers from mon$database;"_s.arg(port)
                         .arg(root, ServerPassword));
}

} // namespace

void TestRealServer::serverTreatsValuesAsTheirMarkSays()
{
    QFETCH(QString, setting);
    QFETCH(bool, marked);
    QFETCH(QString, observed);
    QFETCH(int, expected);

    if (!ServerInstalled())
        QSKIP(NotInstalled);
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (observed == u"nodelay" && strace.isEmpty())
        QSKIP("strace is not installed: a switch's effect is seen only in the server's system calls.");
    PrepareWork();
    if (QTest::currentTestFailed())
        return;

    const int port = FreeLoopbackPort();
    QVERIFY(port > 0);
    setting.replace(u"{port+65536}"_s, QString::number(port + 65536)).replace(u"{port}"_s, QString::number(port));
    const QString name = setting.section(u'=', 0, 0);
    const QString value = setting.section(u'=', 1);
    // The window marks a bind address whose name does not resolve as well; it asks the resolver
    // off its thread, this asks it here.
    QString reason = UnusableValueReason(name, value, FallbackText);
    const QString host = name == u"RemoteBindAddress" ? BindAddressHostName(value) : QString();
    if (reason.isEmpty() && !host.isEmpty() && !HostNameResolves(host))
        reason = UnresolvedHostReason(host, FallbackText);
    QVERIFY2(reason.isEmpty() != marked, qPrintable(u"„%1“: „%2“"_s.arg(setting, reason)));
    QCOMPARE(ValueStopsServer(name, value) || (!host.isEmpty() && !reason.isEmpty()),
             observed == u"refused" || observed == u"somecrash");

    const QString root =
        RowServerFolder(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'), port, {setting});
    QVERIFY(!root.isEmpty());
    const QProcessEnvironment environment = ServerEnvironment(root, root);

    if (observed == u"somecrash") {
        // Each start on a fresh lock folder; one that crashed ends the row.
        for (int start = 0; start < 10; ++start) {
            QDir(root + u"/lock"_s).removeRecursively();
            QVERIFY(QDir(root).mkpath(u"lock"_s));
            TServerProcess process(environment);
            if (!process.WaitListening(port))
                return;
        }
        QFAIL("The server started ten times in a row.");
    }

    const QString trace = root + u"/strace.txt"_s;
    QStringList tracer;
    if (observed == u"nodelay")
        tracer = {strace, u"-f"_s, u"-e"_s, u"trace=setsockopt"_s, u"-o"_s, trace};
    // A cache beyond the machine's memory is simulated by a limit on the server's address space:
    // without it the server takes the whole machine's memory first.
    if (observed == u"nodatabase")
        tracer = {u"prlimit"_s, u"--as=%1"_s.arg(qint64(4) << 30), u"--"_s};
    TServerProcess process(environment, tracer);
    if (observed == u"refused") {
        QVERIFY2(process.WaitEnded(), "The server kept running.");
        QVERIFY(!Listening(port));
        return;
    }
    QVERIFY2(process.WaitListening(port),
             qPrintable(u"The server is not listening on port %1. It said:\n"_s.arg(port) + process.Output()));
    if (observed == u"nodelay") {
        process.Stop();
        QFile calls(trace);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QCOMPARE(int(calls.readAll().contains("TCP_NODELAY, [1]")), expected);
    } else if (observed == u"pages") {
        const QString output =
            RunClient(environment, {},
                      u"create database '127.0.0.1/%1:%2/pages.fdb' user 'SYSDBA' password '%3';\n"
                      "select 'PAGES|' || mon$page_buffers from mon$database;\ndrop database;"_s.arg(port)
                          .arg(root, ServerPassword));
        static const QRegularExpression pages(u"PAGES\\|(\\d+)"_s);
        const QRegularExpressionMatch match = pages.match(output);
        QVERIFY2(match.hasMatch(), qPrintable(output));
        QCOMPARE(match.captured(1).toInt(), expected);
    } else if (observed == u"nodatabase") {
        const QString output = CreateDatabase(environment, port, root);
        QVERIFY2(!output.contains(u"PAGES|"_s), qPrintable(output));
    } else if (observed == u"lockbytes") {
        const QString output = CreateDatabase(environment, port, root);
        QVERIFY2(output.contains(u"PAGES|"_s), qPrintable(output));
        QCOMPARE(LockTableFigure(root + u"/lock"_s, u"Length"_s), expected);
    }
}

void TestRealServer::catalogueDefaultIsWhatTheServerDoesWithoutTheLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("observed"); // nodelay, hashslots, lockbytes, wait
    QTest::addColumn<int>("expected"); // TCP_NODELAY set; the figure; the wait in ms

    // IpcName, RemotePipeName and CpuAffinityMask act on Windows only (the server here binds to no
    // CPU even with a mask of 1): tst_StockServerFiles holds their defaults to the server's own
    // firebird.conf.
    QTest::newRow("TcpNoNagle") << u"TcpNoNagle"_s << u"nodelay"_s << 1;
    QTest::newRow("LockHashSlots") << u"LockHashSlots"_s << u"hashslots"_s << 8191;
    QTest::newRow("LockMemSize") << u"LockMemSize"_s << u"lockbytes"_s << 1048576;
    // Without dummy packets the server waits for a client's next request for good.
    QTest::newRow("DummyPacketInterval") << u"DummyPacketInterval"_s << u"wait"_s << -1;
    // The observation tells values apart: dummy packets every 7 seconds.
    QTest::newRow("DummyPacketInterval 7") << u"DummyPacketInterval=7"_s << u"wait"_s << 7000;
}

// Reset writes the catalogue's default; the server must do with it what it did before the line
// was there. Each row starts the server twice, without the line and with the catalogue's default
// (a row "name=value" once, with that value), and looks at the same thing both times.
void TestRealServer::catalogueDefaultIsWhatTheServerDoesWithoutTheLine()
{
    QFETCH(QString, name);
    QFETCH(QString, observed);
    QFETCH(int, expected);

    if (!ServerInstalled())
        QSKIP(NotInstalled);
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if ((observed == u"nodelay" || observed == u"wait") && strace.isEmpty())
        QSKIP("strace is not installed: this is seen only in the server's system calls.");
    PrepareWork();
    if (QTest::currentTestFailed())
        return;

    QStringList settings;
    if (name.contains(u'='))
        settings << name;
    else
        settings << name + u'=' << name + u'=' + CatalogDefault(name);
    for (const QString &setting : settings) {
        const int port = FreeLoopbackPort();
        QVERIFY(port > 0);
        const QString root = RowServerFolder(
            u"default-"_s + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-'), port, {setting});
        QVERIFY(!root.isEmpty());
        const QProcessEnvironment environment = ServerEnvironment(root, root);
        const QString trace = root + u"/strace.txt"_s;
        const bool traced = observed == u"nodelay" || observed == u"wait";
        TServerProcess process(
            environment,
            traced ? QStringList{strace, u"-f"_s, u"-e"_s, u"trace=setsockopt,poll"_s, u"-o"_s, trace} : QStringList{});
        QVERIFY2(process.WaitListening(port), qPrintable(setting + u": "_s + process.Output()));
        const QString output = CreateDatabase(environment, port, root);
        QVERIFY2(output.contains(u"PAGES|"_s), qPrintable(setting + u": "_s + output));

        int seen = 0;
        if (observed == u"hashslots") {
            seen = LockTableFigure(root + u"/lock"_s, u"Hash slots"_s);
        } else if (observed == u"lockbytes") {
            seen = LockTableFigure(root + u"/lock"_s, u"Length"_s);
        } else {
            process.Stop();
            QFile calls(trace);
            QVERIFY(calls.open(QIODevice::ReadOnly));
            const QByteArray syscalls = calls.readAll();
            if (observed == u"nodelay") {
                seen = int(syscalls.contains("TCP_NODELAY, [1]"));
            } else {
                const QList<int> waits = SocketWaits(syscalls);
                seen = waits.contains(expected) ? expected : waits.value(0, -2);
            }
        }
        QVERIFY2(seen == expected, qPrintable(u"%1: %2 instead of %3"_s.arg(setting).arg(seen).arg(expected)));
    }
}

QTEST_MAIN(TestRealServer)
#include "tst_RealServer.moc"
