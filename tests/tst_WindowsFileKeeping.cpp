// On Windows a save keeps what the system keeps on a file besides its text: its rights, its
// attributes, its alternate data streams; and it leaves nothing of its own beside the file. Where
// the system under the test (Wine) keeps a property on no file at all, its row says so and is
// skipped.

#include "text/Errors.h"
#include "text/LineDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

std::wstring NativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The file's access rights as SDDL ("D:P(A;;FA;;;SY)" and the like), or empty when there are none.
QString RightsOf(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL rights = nullptr;
    if (GetNamedSecurityInfoW(NativePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &rights, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {};
    LPWSTR text = nullptr;
    QString sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        sddl = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

// Gives the file rights for the system account and administrators alone, as an administrator
// sets them for the server's service.
bool SetRights(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    const bool set = SetFileSecurityW(NativePath(path).c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    LocalFree(descriptor);
    return set;
}

DWORD AttributesOf(const QString &path)
{
    return GetFileAttributesW(NativePath(path).c_str());
}

// The text of the file's alternate data stream "Zone.Identifier", as a browser leaves it on a
// downloaded file; empty when there is none.
QByteArray StreamOf(const QString &path)
{
    QFile stream(path + u":Zone.Identifier"_s);
    return stream.open(QIODevice::ReadOnly) ? stream.readAll() : QByteArray();
}

bool SetStream(const QString &path)
{
    const QString name = u":Zone.Identifier"_s;
    QFile stream(path + name);
    if (!stream.open(QIODevice::WriteOnly) || stream.write("[ZoneTransfer]\r\nZoneId=3\r\n") <= 0)
        return false;
    stream.close();
    // A system without streams (Wine) makes a file of that name beside it instead.
    const QFileInfo file(path);
    return !file.dir().entryList(QDir::Files).contains(file.fileName() + name);
}

constexpr DWORD HiddenAndSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What a row puts on the file, and reads back from it.
struct TProperty {
    std::function<bool(const QString &)> Set;
    std::function<QByteArray(const QString &)> Read;
};

} // namespace

Q_DECLARE_METATYPE(TProperty)

class TestWindowsFileKeeping : public QObject {
    Q_OBJECT

private slots:
    void saveKeepsWhatTheFileCarries_data();
    void saveKeepsWhatTheFileCarries();
    void newFileLeavesNothingBeside();
    void readOnlyFileIsRefused();
};

void TestWindowsFileKeeping::saveKeepsWhatTheFileCarries_data()
{
    QTest::addColumn<TProperty>("property");
    QTest::newRow("rights for the service's accounts alone")
        << TProperty{SetRights, [](const QString &path) { return RightsOf(path).toUtf8(); }};
    QTest::newRow("hidden and system attributes") << TProperty{
        [](const QString &path) {
            return SetFileAttributesW(NativePath(path).c_str(), AttributesOf(path) | HiddenAndSystem) != 0;
        },
        [](const QString &path) { return QByteArray::number(uint(AttributesOf(path) & HiddenAndSystem)); }};
    QTest::newRow("an alternate data stream") << TProperty{SetStream, StreamOf};
}

void TestWindowsFileKeeping::saveKeepsWhatTheFileCarries()
{
    QFETCH(TProperty, property);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"firebird.conf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("RemoteServicePort = 3050\r\n") > 0);
    file.close();
    const QByteArray plain = property.Read(path);
    if (!property.Set(path) || property.Read(path) == plain)
        QSKIP("this system keeps no such property on a file");
    const QByteArray carried = property.Read(path);

    TLineDocument document;
    document.LoadFromFile(path);
    document.Put(0, u"RemoteServicePort = 3051"_s);
    document.SaveToFile(path);

    QCOMPARE(property.Read(path), carried);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), "RemoteServicePort = 3051\r\n"_ba);
    // Neither the new file's nor the old file's passing name is left behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList(u"firebird.conf"_s));
}

void TestWindowsFileKeeping::newFileLeavesNothingBeside()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"databases.conf"_s);
    TLineDocument document;
    document.Add(u"hv_main = C:\\Daten\\main.fdb"_s);
    document.SaveToFile(path);

    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().startsWith("hv_main = C:\\Daten\\main.fdb"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList(u"databases.conf"_s));
}

// A file marked read-only is not written by a save, and nothing is left beside it.
void TestWindowsFileKeeping::readOnlyFileIsRefused()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"firebird.conf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("RemoteServicePort = 3050\r\n") > 0);
    file.close();
    TLineDocument document;
    document.LoadFromFile(path);
    QVERIFY(SetFileAttributesW(NativePath(path).c_str(), AttributesOf(path) | FILE_ATTRIBUTE_READONLY));

    document.Put(0, u"RemoteServicePort = 3051"_s);
    QVERIFY_THROWS_EXCEPTION(ETessaroError, document.SaveToFile(path));

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "RemoteServicePort = 3050\r\n"_ba);
    file.close();
    QVERIFY(AttributesOf(path) & FILE_ATTRIBUTE_READONLY);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList(u"firebird.conf"_s));
    // The folder's removal needs the file writable again.
    SetFileAttributesW(NativePath(path).c_str(), AttributesOf(path) & ~FILE_ATTRIBUTE_READONLY);
}

QTEST_GUILESS_MAIN(TestWindowsFileKeeping)
#include "tst_WindowsFileKeeping.moc"
