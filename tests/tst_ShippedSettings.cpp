// An update of the program brings its texts as "Tessaro.ini.new" beside the user's Tessaro.ini:
// the next start takes over the keys the user's file lacks, and nothing the user changed or the
// window stored is lost.

#include "FileFixtures.h"
#include "app/state/ShippedSettings.h"
#include "text/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A user's file of an earlier version: a text the user changed, a key of the user's own and the
// stored window state.
const QByteArray UserFile = "\xEF\xBB\xBF[GERMAN]\r\n"
                            "LoadBtn=Ordner öffnen\r\n"
                            "MyNote=meine Zeile\r\n"
                            "[ParvexDlg]\r\n"
                            "ShowCmd=3\r\n"
                            "NormPos=10,20,810,620\r\n";

// The new version's texts: the changed text as shipped, and a key that is new.
const QByteArray ShippedFile = "\xEF\xBB\xBF; Tessaro\r\n"
                               "[GERMAN]\r\n"
                               "LoadBtn=Server-Ordner &laden…\r\n"
                               "StatusServerVariable=Server aus der Umgebungsvariablen FIREBIRD: %s\r\n";

} // namespace

class TestShippedSettings : public QObject {
    Q_OBJECT

private slots:
    void updateAddsNewKeysAndKeepsTheUsers();
    void nothingNewLeavesTheFileAsItWas();
    void aloneEitherFileEndsAsTheSettings_data();
    void aloneEitherFileEndsAsTheSettings();
    void unreadableShippedFileStaysForTheNextStart();
};

void TestShippedSettings::updateAddsNewKeysAndKeepsTheUsers()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(u"Tessaro.ini"_s);
    WriteFixture(settings, UserFile);
    WriteFixture(ShippedSettingsPath(settings), ShippedFile);

    TakeOverShippedSettings(settings);

    QCOMPARE(FileBytes(settings),
             "\xEF\xBB\xBF[GERMAN]\r\n"
             "LoadBtn=Ordner öffnen\r\n"
             "MyNote=meine Zeile\r\n"
             "StatusServerVariable=Server aus der Umgebungsvariablen FIREBIRD: %s\r\n"
             "\r\n"
             "[ParvexDlg]\r\n"
             "ShowCmd=3\r\n"
             "NormPos=10,20,810,620\r\n"
             "\r\n"_ba);
    QVERIFY(!QFileInfo::exists(ShippedSettingsPath(settings)));
}

// A shipped file with no key the user's lacks is removed, and the user's file is not rewritten.
void TestShippedSettings::nothingNewLeavesTheFileAsItWas()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(u"Tessaro.ini"_s);
    WriteFixture(settings, UserFile);
    WriteFixture(ShippedSettingsPath(settings), "[german]\r\nloadbtn=Laden\r\n");

    TakeOverShippedSettings(settings);

    QCOMPARE(FileBytes(settings), UserFile);
    QVERIFY(!QFileInfo::exists(ShippedSettingsPath(settings)));
}

void TestShippedSettings::aloneEitherFileEndsAsTheSettings_data()
{
    QTest::addColumn<QString>("present");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("first install: the shipped file") << u"Tessaro.ini.new"_s << ShippedFile;
    QTest::newRow("no update: the user's file") << u"Tessaro.ini"_s << UserFile;
}

// With only one of the two files there, it ends as Tessaro.ini, byte for byte, and alone.
void TestShippedSettings::aloneEitherFileEndsAsTheSettings()
{
    QFETCH(QString, present);
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    const QString settings = folder.filePath(u"Tessaro.ini"_s);
    WriteFixture(folder.filePath(present), bytes);

    TakeOverShippedSettings(settings);

    QCOMPARE(FileBytes(settings), bytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList(u"Tessaro.ini"_s));
}

void TestShippedSettings::unreadableShippedFileStaysForTheNextStart()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(u"Tessaro.ini"_s);
    WriteFixture(settings, UserFile);
    // A UTF-8 mark followed by a Latin-1 "ü": no decoding reads it.
    const QByteArray undecodable = "\xEF\xBB\xBF[GERMAN]\r\nLoadBtn=\xFC\r\n";
    WriteFixture(ShippedSettingsPath(settings), undecodable);

    QVERIFY_THROWS_EXCEPTION(ETessaroError, TakeOverShippedSettings(settings));

    QCOMPARE(FileBytes(settings), UserFile);
    QCOMPARE(FileBytes(ShippedSettingsPath(settings)), undecodable);
}

QTEST_GUILESS_MAIN(TestShippedSettings)
#include "tst_ShippedSettings.moc"
