/*
 * Tests the Unix server discovery. FindDefaultInstanceIn and SystemServerProbe pick the default
 * server's folder from a FIREBIRD variable and from candidate folders. VersionFoldersBelow lists
 * version-named folders, and FindServerRestartIn reports whether a server reading a given
 * firebird.conf runs and which command restarts it. The tests build their folders below one
 * temporary tree. init saves FIREBIRD; cleanup restores or unsets it and empties the tree, so
 * every row starts from the same state. The restart test starts a real process and, where a
 * control group is needed, builds a process table of its own below the tree.
 */
#include "config/ServerDiscovery.h"
#include "config/ServerDiscoveryUnix.h"
#include "config/ServerProcess.h"
#include "config/ServerProcessUnix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

class TestServerDiscovery : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findDefaultInstanceIn_data();
    void findDefaultInstanceIn();
    void versionFoldersBelow_data();
    void versionFoldersBelow();
    void versionFoldersBelowMissingFolder();
    void systemServerProbe_data();
    void systemServerProbe();
    void findDefaultInstanceReadsTheVariable();
    void registryErrorNamesTheValue();
    void restartOfTheServerThatReadsTheFile_data();
    void restartOfTheServerThatReadsTheFile();

private:
    // Creates `folder` below the temporary tree, with a "firebird.conf" when asked.
    QString MakeFolder(const QString &folder, bool withConfig);

    // One tree for the whole test object; cleanup empties it instead of replacing it, so its path
    // stays the same across rows.
    QTemporaryDir FTree;
    // Holds FIREBIRD as found by init, or nothing when it was unset, so cleanup can tell an unset
    // variable from one set to the empty string.
    std::optional<QByteArray> FSavedVariable;
};

void TestServerDiscovery::init()
{
    // A failed QVERIFY in init fails the test function about to run, so no test writes below a
    // tree that could not be made.
    QVERIFY(FTree.isValid());
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        FSavedVariable = qgetenv("FIREBIRD");
}

void TestServerDiscovery::cleanup()
{
    if (FSavedVariable)
        qputenv("FIREBIRD", *FSavedVariable);
    else
        qunsetenv("FIREBIRD");
    FSavedVariable.reset();
    // removeRecursively deletes the tree folder itself, and mkpath makes it again. The next row
    // then finds an empty tree at the same path, with none of this row's folders.
    QDir(FTree.path()).removeRecursively();
    QDir().mkpath(FTree.path());
}

QString TestServerDiscovery::MakeFolder(const QString &folder, bool withConfig)
{
    // `folder` may have several levels, such as "etc/4.0"; mkpath makes the missing parents as
    // well.
    const QString path = FTree.filePath(folder);
    QDir().mkpath(path);
    if (withConfig) {
        // An empty file is enough here: the rows expect a folder holding it to be found.
        QFile config(QDir(path).filePath(u"firebird.conf"_s));
        if (!config.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(config.fileName()));
    }
    return path;
}

void TestServerDiscovery::findDefaultInstanceIn_data()
{
    QTest::addColumn<bool>("variableSet");
    QTest::addColumn<QString>("variable");
    // Candidate folders below the tree, in probe order; a trailing "+" gives one a firebird.conf,
    // and "absent" is never created.
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<bool>("found");
    // The folder expected below the tree; for a set variable, its value as is.
    QTest::addColumn<QString>("folder");

    QTest::newRow("variable wins over a candidate") << true << "/srv/fb" << QStringList{"opt+"} << true << "/srv/fb";
    // A variable set to the empty string still wins over a candidate with a config and gives "" as
    // the folder; only an unset variable lets the candidates count.
    QTest::newRow("variable set empty") << true << "" << QStringList{"opt+"} << true << "";
    QTest::newRow("first candidate with config") << false << "" << QStringList{"opt+", "etc/4.0+"} << true << "opt";
    QTest::newRow("candidate without config skipped")
        << false << "" << QStringList{"opt", "etc/4.0+"} << true << "etc/4.0";
    // "absent" is appended as a path but never made, so the probe has to pass over a folder that
    // does not exist.
    QTest::newRow("missing candidate skipped") << false << "" << QStringList{"absent", "etc/3.0+"} << true << "etc/3.0";
    QTest::newRow("nothing holds a config") << false << "" << QStringList{"opt", "etc/4.0"} << false << "";
    QTest::newRow("no candidates") << false << "" << QStringList{} << false << "";
}

void TestServerDiscovery::findDefaultInstanceIn()
{
    QFETCH(bool, variableSet);
    QFETCH(QString, variable);
    QFETCH(QStringList, candidates);
    QFETCH(bool, found);
    QFETCH(QString, folder);

    TServerProbe probe;
    // Without this line FirebirdVariable stays an empty optional, which differs from a variable
    // set to "".
    if (variableSet)
        probe.FirebirdVariable = variable;
    // The candidate is taken by value so that chop trims the copy, not the list from the row.
    for (QString candidate : candidates) {
        const bool withConfig = candidate.endsWith(u'+');
        if (withConfig)
            candidate.chop(1);
        if (candidate == u"absent"_s)
            probe.CandidateFolders.append(FTree.filePath(candidate));
        else
            probe.CandidateFolders.append(MakeFolder(candidate, withConfig));
    }

    // The output is preset so a row that finds nothing can show the call left it unchanged.
    const QString untouched = u"untouched"_s;
    QString result = untouched;
    QCOMPARE(FindDefaultInstanceIn(probe, result), found);
    // A set variable is compared as given, with no joining. A candidate was made below the tree,
    // so its expected folder is joined the same way; for example "etc/4.0" becomes the tree path
    // plus "/etc/4.0".
    if (!found)
        QCOMPARE(result, untouched);
    else if (variableSet)
        QCOMPARE(result, folder);
    else
        QCOMPARE(result, FTree.filePath(folder));
}

void TestServerDiscovery::versionFoldersBelow_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("expected");

    // The order is numeric, not textual: sorting the text from the highest down would give "4.0",
    // "3.0", "10.0".
    QTest::newRow("numeric order, highest first")
        << QStringList{"3.0", "10.0", "4.0"} << QStringList{"10.0", "4.0", "3.0"};
    // Parts are compared one by one: "3.10" leads because 10 > 0 in the second part, and "3.0.11"
    // comes before "3.0" because it has a further part.
    QTest::newRow("minor and patch versions")
        << QStringList{"3.0", "3.0.11", "2.5", "3.10"} << QStringList{"3.10", "3.0.11", "3.0", "2.5"};
    // Names with anything besides digits and dots are dropped, while a single number such as "5"
    // still counts.
    QTest::newRow("other names left out") << QStringList{"4.0", "4.0.bak", "common", "5"} << QStringList{"5", "4.0"};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestServerDiscovery::versionFoldersBelow()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, expected);

    for (const QString &folder : folders)
        MakeFolder(u"etc/"_s + folder, false);
    // In the "none" row no folder has made "etc" yet, and the file below needs it.
    MakeFolder(u"etc"_s, false);
    // A file named like a version is no server folder.
    QFile file(FTree.filePath(u"etc/9.0"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QStringList expectedPaths;
    for (const QString &folder : expected)
        expectedPaths.append(FTree.filePath(u"etc/"_s + folder));
    // The result holds full paths, highest version first.
    QCOMPARE(VersionFoldersBelow(FTree.filePath(u"etc"_s)), expectedPaths);
}

void TestServerDiscovery::versionFoldersBelowMissingFolder()
{
    // A missing folder gives an empty list rather than an error.
    QCOMPARE(VersionFoldersBelow(FTree.filePath(u"absent"_s)), QStringList());
}

void TestServerDiscovery::systemServerProbe_data()
{
    QTest::addColumn<bool>("variableSet");
    QTest::addColumn<QByteArray>("variable");

    QTest::newRow("set") << true << QByteArray("/srv/firebird");
    // qputenv with an empty value leaves the variable set but empty, so the probe still reports it
    // as present.
    QTest::newRow("set empty") << true << QByteArray();
    QTest::newRow("unset") << false << QByteArray();
}

void TestServerDiscovery::systemServerProbe()
{
    QFETCH(bool, variableSet);
    QFETCH(QByteArray, variable);

    if (variableSet)
        qputenv("FIREBIRD", variable);
    else
        qunsetenv("FIREBIRD");

    const TServerProbe probe = SystemServerProbe();
    QCOMPARE(probe.FirebirdVariable.has_value(), variableSet);
    if (variableSet)
        QCOMPARE(*probe.FirebirdVariable, QString::fromLocal8Bit(variable));
    // Checked first so that first() below is never called on an empty list.
    QVERIFY(!probe.CandidateFolders.isEmpty());
    QCOMPARE(probe.CandidateFolders.first(), u"/opt/firebird"_s);
    // Comparing with VersionFoldersBelow on the real system keeps the test true whatever server
    // versions this machine has installed.
    QCOMPARE(probe.CandidateFolders.mid(1), VersionFoldersBelow(u"/etc/firebird"_s));
}

void TestServerDiscovery::findDefaultInstanceReadsTheVariable()
{
    const QString server = MakeFolder(u"server"_s, true);
    // FindDefaultInstance reads the real environment, unlike FindDefaultInstanceIn with a probe
    // built by hand.
    qputenv("FIREBIRD", server.toLocal8Bit());

    QString folder;
    // Preset to another value so the comparison below shows that the call set Variable.
    TServerSource source = TServerSource::StandardFolder;
    QVERIFY(FindDefaultInstance(folder, source));
    QCOMPARE(folder, server);
    QCOMPARE(source, TServerSource::Variable);
}

void TestServerDiscovery::registryErrorNamesTheValue()
{
    const ERegistryError error(u"DefaultInstance"_s);
    // The German message quotes the name of the registry value it was given.
    QCOMPARE(error.Message(), u"Ungültiger Datentyp für 'DefaultInstance'"_s);
}

void TestServerDiscovery::restartOfTheServerThatReadsTheFile_data()
{
    QTest::addColumn<QString>("program"); // the stand-in's program, below the tree
    QTest::addColumn<QString>("variable"); // FIREBIRD in its environment; "-" unset
    QTest::addColumn<QString>("saved"); // the firebird.conf saved, below the tree
    QTest::addColumn<QString>("unit"); // the service unit its control group names; "" none
    // For example "SUI" means systemd runs, the unit file and init script exist, and the program
    // does not run as root.
    QTest::addColumn<QString>("system"); // systemd, unit file, init script, root: "SUIR", "-" for none
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("command"); // {init} is the start script folder

    // Which server reads the file: FIREBIRD (relative to the working folder), else the folder
    // the program was installed with; another program's process, or another file, is no match.
    QTest::newRow("FIREBIRD names the folder")
        << u"bin/firebird"_s << u"{tree}/server"_s << u"server/firebird.conf"_s << u""_s << u"-"_s << true << u""_s;
    // The relative "server" resolves against the working folder, which the test sets to the tree.
    QTest::newRow("FIREBIRD relative to the working folder")
        << u"bin/fbguard"_s << u"server"_s << u"server/firebird.conf"_s << u""_s << u"-"_s << true << u""_s;
    // A server that reads some other file counts as not running and gets no command, even with
    // every restart means present.
    QTest::newRow("another folder") << u"bin/firebird"_s << u"{tree}/server"_s << u"other/firebird.conf"_s << u""_s
                                    << u"SUIR"_s << false << u""_s;
    QTest::newRow("another program") << u"bin/sleeper"_s << u"{tree}/server"_s << u"server/firebird.conf"_s << u""_s
                                     << u"-"_s << false << u""_s;
    // The installed folder is the parent of the program's "bin" folder, here "opt".
    QTest::newRow("the installed folder")
        << u"opt/bin/firebird"_s << u"-"_s << u"opt/firebird.conf"_s << u""_s << u"-"_s << true << u""_s;
    // Once FIREBIRD points elsewhere, the server no longer reads the installed folder's file.
    QTest::newRow("the installed folder, FIREBIRD elsewhere")
        << u"opt/bin/firebird"_s << u"{tree}/server"_s << u"opt/firebird.conf"_s << u""_s << u"-"_s << false << u""_s;
    // How it is restarted: the unit systemd runs it in, else the start script of the system's
    // server, else no command; sudo where the program does not run as root.
    QTest::newRow("systemd unit") << u"opt/bin/firebird"_s << u"-"_s << u"opt/firebird.conf"_s
                                  << u"firebird3.0.service"_s << u"SUIR"_s << true
                                  << u"systemctl restart firebird3.0"_s;
    QTest::newRow("systemd unit, not root")
        << u"opt/bin/firebird"_s << u"-"_s << u"opt/firebird.conf"_s << u"firebird3.0.service"_s << u"SUI"_s << true
        << u"sudo systemctl restart firebird3.0"_s;
    // The unit named in the control group has no file in the unit folders, so no command is given,
    // although a start script exists.
    QTest::newRow("systemd runs, no such unit") << u"opt/bin/firebird"_s << u"-"_s << u"opt/firebird.conf"_s
                                                << u"firebird3.0.service"_s << u"SIR"_s << true << u""_s;
    // Without systemd the start script is used even though a unit file exists.
    QTest::newRow("unit named, systemd does not run")
        << u"opt/bin/firebird"_s << u"-"_s << u"opt/firebird.conf"_s << u"firebird3.0.service"_s << u"UIR"_s << true
        << u"{init}/firebird3.0 restart"_s;
    QTest::newRow("start script, not root") << u"opt/bin/firebird"_s << u"-"_s << u"opt/firebird.conf"_s << u""_s
                                            << u"I"_s << true << u"sudo {init}/firebird3.0 restart"_s;
    // The row expects no command although a unit file and a start script exist: the process has no
    // unit in its control group and reads a folder of its own.
    QTest::newRow("started by hand on a folder of its own")
        << u"bin/firebird"_s << u"{tree}/server"_s << u"server/firebird.conf"_s << u""_s << u"UIR"_s << true << u""_s;
}

// Stand-in servers: a real process of a copy of sleep under a server program's name, with its
// environment and working folder; and, for the control group that only a service manager gives,
// a process table of its own whose entry points at the same program.
void TestServerDiscovery::restartOfTheServerThatReadsTheFile()
{
    QFETCH(QString, program);
    QFETCH(QString, variable);
    QFETCH(QString, saved);
    QFETCH(QString, unit);
    QFETCH(QString, system);
    QFETCH(bool, running);
    QFETCH(QString, command);

    const QString tree = FTree.path();
    MakeFolder(u"server"_s, true);
    MakeFolder(u"other"_s, true);
    MakeFolder(u"opt"_s, true);
    const QString programPath = FTree.filePath(program);
    QVERIFY(QDir().mkpath(QFileInfo(programPath).path()));
    // A copy of sleep runs under the program name the row asks for, so the process looks like that
    // program.
    QVERIFY(QFile::copy(u"/bin/sleep"_s, programPath));
    variable.replace(u"{tree}"_s, tree);

    TRestartProbe probe;
    // The real process table is used unless the row names a unit; see below.
    probe.Proc = u"/proc"_s;
    probe.SystemdRuns = system.contains(u'S');
    // The unit file exists only when the row's system letters include U.
    probe.UnitFolders = {MakeFolder(u"units"_s, false)};
    if (system.contains(u'U')) {
        QFile unitFile(FTree.filePath(u"units/firebird3.0.service"_s));
        QVERIFY(unitFile.open(QIODevice::WriteOnly));
    }
    probe.InitFolder = MakeFolder(u"init.d"_s, false);
    if (system.contains(u'I')) {
        QFile script(FTree.filePath(u"init.d/firebird3.0"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
    }
    probe.Root = system.contains(u'R');
    // The placeholder can be filled only once InitFolder is known.
    command.replace(u"{init}"_s, probe.InitFolder);

    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // "-" removes FIREBIRD from the inherited environment, so a variable set for the test run
    // cannot change the installed-folder rows.
    if (variable == u"-")
        environment.remove(u"FIREBIRD"_s);
    else
        environment.insert(u"FIREBIRD"_s, variable);
    server.setProcessEnvironment(environment);
    // The working folder is the tree, so a relative FIREBIRD such as "server" names the tree's
    // "server" folder.
    server.setWorkingDirectory(tree);
    // The argument 60 keeps sleep alive long enough; the process is killed once probed.
    server.start(programPath, {u"60"_s});
    QVERIFY(server.waitForStarted());
    // The program counts as started while the kernel still lays out its new memory, before the
    // environment can be read.
    const auto environmentReadable = [&server] {
        QFile environment(u"/proc/%1/environ"_s.arg(server.processId()));
        return environment.open(QIODevice::ReadOnly) && !environment.readAll().isEmpty();
    };
    // QTRY_VERIFY polls until the condition holds or its timeout expires.
    QTRY_VERIFY(environmentReadable());
    // Only the process table built here can carry a control group with a unit; the real process
    // inherits the test runner's group.
    if (!unit.isEmpty()) {
        // The same process as a service manager would have it.
        const QString entry = MakeFolder(u"proc/%1"_s.arg(server.processId()), false);
        const QString real = u"/proc/%1"_s.arg(server.processId());
        // exe and cwd become links to the same targets as the real entry, and environ is a copy
        // taken after it became readable.
        QVERIFY(QFile::link(QFileInfo(real + u"/exe"_s).symLinkTarget(), entry + u"/exe"_s));
        QVERIFY(QFile::link(QFileInfo(real + u"/cwd"_s).symLinkTarget(), entry + u"/cwd"_s));
        QVERIFY(QFile::copy(real + u"/environ"_s, entry + u"/environ"_s));
        QFile cgroup(entry + u"/cgroup"_s);
        QVERIFY(cgroup.open(QIODevice::WriteOnly));
        // A single control-group line in the "0::/path" form, whose last part is the unit name.
        cgroup.write("0::/system.slice/" + unit.toLatin1() + "\n");
        probe.Proc = FTree.filePath(u"proc"_s);
    }
    const TServerRestart restart = FindServerRestartIn(probe, FTree.filePath(saved));
    // The process is killed before the comparisons, because a failing QCOMPARE returns at once and
    // would leave it running.
    server.kill();
    server.waitForFinished();

    QCOMPARE(restart.Running, running);
    QCOMPARE(restart.Command, command);
}

QTEST_GUILESS_MAIN(TestServerDiscovery)
#include "tst_ServerDiscovery.moc"
