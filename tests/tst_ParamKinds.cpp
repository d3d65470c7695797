/*
 * Checks the configuration code's rules for parameter values against what the server is expected
 * to read. ParamKindOf maps each catalogue name to the kind its value is checked as, and
 * UnusableValueReason builds a German reason for a value the server reads otherwise or refuses,
 * from pieces fetched through a lookup that takes a key and a fallback text. ValueStopsServer
 * singles out the values that keep the server from starting, BindAddressHostName picks the host
 * name out of a bind address, and HostNameResolves with UnresolvedHostReason cover names the
 * system cannot resolve. Reason pieces are also compared with the GERMAN section of the shipped
 * language file.
 */
#include "config/ParamKinds.h"

#include "FileFixtures.h"
#include "config/HostName.h"
#include "config/ktFBFunc.h"
#include "text/SettingsFile.h"

#include <QMap>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets TParamKind serve as a column type of QTest's data tables.
Q_DECLARE_METATYPE(TParamKind)

namespace {

// Reads key from the GERMAN section of the language file whose path the build gives in
// TESSARO_LANGUAGE_FILE.
QString ShippedText(const QString &key)
{
    return TSettingsFile(QString::fromUtf8(TESSARO_LANGUAGE_FILE)).ReadString(u"GERMAN"_s, key, QString());
}

// Values that each kind of reason is given for, to collect the texts the reasons are made of.
const QList<QPair<QString, QString>> MarkedValues = {
    {u"DefaultDbCachePages"_s, u"viel"_s},
    {u"DefaultDbCachePages"_s, u"\"\""_s},
    {u"DefaultDbCachePages"_s, u"10"_s},
    {u"DefaultDbCachePages"_s, u"-5"_s},
    {u"DefaultDbCachePages"_s, u"2G"_s},
    {u"DefaultDbCachePages"_s, u"\"1\" x"_s},
    {u"TcpRemoteBufferSize"_s, u"40000"_s},
    {u"LockHashSlots"_s, u"1"_s},
    {u"LockMemSize"_s, u"0"_s},
    {u"EventMemSize"_s, u"0"_s},
    {u"EventMemSize"_s, u"1"_s},
    {u"DeadlockTimeout"_s, u"-1"_s},
    {u"MaxUnflushedWrites"_s, u"x"_s},
    {u"MaxUnflushedWriteTime"_s, u"x"_s},
    {u"DummyPacketInterval"_s, u"x"_s},
    {u"CpuAffinityMask"_s, u"x"_s},
    {u"RemoteServicePort"_s, u"x"_s},
    {u"RemoteServicePort"_s, u"70000"_s},
    {u"RemoteAuxPort"_s, u"x"_s},
    {u"RemoteServiceName"_s, u"\"\""_s},
    {u"RemoteServiceName"_s, u"70000"_s},
    {u"TcpNoNagle"_s, u"on"_s},
    {u"TcpNoNagle"_s, u"1x"_s},
    {u"ServerMode"_s, u"x"_s},
    {u"RemoteBindAddress"_s, u"a,b"_s},
    {u"RemoteBindAddress"_s, u"a:1"_s},
    {u"RemoteBindAddress"_s, u"999.1.1.1"_s},
    {u"TcpRemoteBufferSize"_s, u"99999999999"_s},
    {u"DeadlockTimeout"_s, u"x"_s},
    {u"LockHashSlots"_s, u"x"_s},
    {u"DefaultDbCachePages"_s, u"99999999999"_s},
};

} // namespace

class TestParamKinds : public QObject {
    Q_OBJECT

private slots:
    void everyCatalogParameterHasItsKind_data();
    void everyCatalogParameterHasItsKind();
    void unusableValueReason_data();
    void unusableValueReason();
    void ignoredParametersAreNotMarked_data();
    void ignoredParametersAreNotMarked();
    void reasonsAreTextsOfTheLanguageFile();
    void valuesThatStopTheServer_data();
    void valuesThatStopTheServer();
    void bindAddressHostName_data();
    void bindAddressHostName();
    void unresolvedHostName();
};

// Lists all 37 catalogue parameters with their kind. The size check and the per-name check
// together fail for a catalogue name missing from the table and for a table larger than the
// catalogue.
void TestParamKinds::everyCatalogParameterHasItsKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<TParamKind>("kind");

    const QMap<QString, TParamKind> kinds = {
        {"RootDirectory", TParamKind::Path},
        {"ExternalTablesDirs", TParamKind::PathList},
        {"DefaultDbCachePages", TParamKind::Integer},
        {"SortMemBlockSize", TParamKind::Integer},
        {"SortMemUpperLimit", TParamKind::Integer},
        {"OldParameterOrdering", TParamKind::Switch},
        {"CompleteBooleanEvaluation", TParamKind::Switch},
        {"DeadlockTimeout", TParamKind::Integer},
        {"EventMemSize", TParamKind::Integer},
        {"MaxUnflushedWrites", TParamKind::Integer},
        {"MaxUnflushedWriteTime", TParamKind::Integer},
        {"ConnectionTimeout", TParamKind::Integer},
        {"DummyPacketInterval", TParamKind::Integer},
        {"RemoteServiceName", TParamKind::PortOrService},
        {"RemoteServicePort", TParamKind::Port},
        {"RemoteAuxPort", TParamKind::Port},
        {"TcpRemoteBufferSize", TParamKind::Integer},
        {"TcpNoNagle", TParamKind::Switch},
        {"RemoteBindAddress", TParamKind::Address},
        {"LockMemSize", TParamKind::Integer},
        {"LockSemCount", TParamKind::Integer},
        {"LockGrantOrder", TParamKind::Switch},
        {"LockRequireSpins", TParamKind::Integer},
        {"LockHashSlots", TParamKind::Integer},
        {"CpuAffinityMask", TParamKind::Integer},
        {"PrioritySwitchDelay", TParamKind::Integer},
        {"DeadThreadsCollection", TParamKind::Integer},
        {"PriorityBoost", TParamKind::Integer},
        {"GuardianOption", TParamKind::Integer},
        {"ProcessPriorityLevel", TParamKind::Integer},
        {"IpcMapSize", TParamKind::Integer},
        {"IpcName", TParamKind::Name},
        {"RemotePipeName", TParamKind::Name},
        {"CreateInternalWindow", TParamKind::Switch},
        {"LockSignal", TParamKind::Integer},
        {"RemoteFileOpenAbility", TParamKind::Switch},
        {"ServerMode", TParamKind::Choice},
    };
    QCOMPARE(kinds.size(), qsizetype(ParamCatalog.size()));
    for (const QString &name : ParamCatalogNames()) {
        QVERIFY2(kinds.contains(name), qPrintable(name));
        QTest::newRow(qPrintable(name)) << name << kinds.value(name);
    }
}

void TestParamKinds::everyCatalogParameterHasItsKind()
{
    QFETCH(QString, name);
    QFETCH(TParamKind, kind);

    // ParamKindOf answers with an optional: the catalogue name gives its kind, while the same name
    // with "Tessaro" in front gives none.
    QCOMPARE(ParamKindOf(name), std::optional<TParamKind>(kind));
    // A name outside the catalogue has none.
    QCOMPARE(ParamKindOf(u"Tessaro"_s + name), std::nullopt);
}

void TestParamKinds::unusableValueReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason"); // a piece of it; empty: the value is not marked

    const auto row = [](const char *tag, const QString &name, const QString &value, const QString &reason) {
        QTest::newRow(tag) << name << value << reason;
    };
    const QString pages = u"DefaultDbCachePages"_s;
    // Shared endings: DefaultDbCachePages is clamped to 50 pages, a negative count falls back to
    // the server mode's default, and a line the server's reader refuses keeps it from starting.
    const QString fifty = u"Der Server nimmt 50 Seiten."_s;
    const QString modeDefault = u"Negativ: Der Server nimmt die Vorgabe der Betriebsart (2048 Seiten bei Super"_s;
    const QString noStart = u"kann der Server nicht lesen: Der Server startet nicht."_s;

    // Integers: the server's syntax and where it reads 0.
    row("no active line", pages, u""_s, u""_s);
    // Accepted integer forms: plain digits, a k suffix in either case, blanks, a comment after '#'
    // even without a blank, one pair of quotes around the whole value, and "--3000".
    row("plain", pages, u"3000"_s, u""_s);
    row("suffix k", pages, u"2k"_s, u""_s);
    row("suffix K", pages, u"2K"_s, u""_s);
    row("blanks and comment", pages, u"  3000 # x"_s, u""_s);
    row("comment without blank", pages, u"4096# x"_s, u""_s);
    row("quoted", pages, u"\"4096\""_s, u""_s);
    row("quoted with comment", pages, u"\"3000\" # c"_s, u""_s);
    row("two minus signs", pages, u"--3000"_s, u""_s);
    // Marked forms, all read as 0: a word, a trailing letter, a '+' sign, hexadecimal, a decimal
    // point, a blank inside, a second suffix or an '='; 0 is then below 50 and the server takes 50
    // pages.
    row("word", pages, u"viel"_s, u"„viel“ ist keine ganze Zahl, also 0: "_s + fifty);
    row("trailing letter", pages, u"12x"_s, u"„12x“ ist keine ganze Zahl, also 0: "_s + fifty);
    row("plus sign", pages, u"+4096"_s, fifty);
    row("hexadecimal", pages, u"0x1000"_s, fifty);
    row("decimal point", pages, u"4096.0"_s, fifty);
    row("blank inside", pages, u"20 48"_s, fifty);
    row("blank before suffix", pages, u"3 k"_s, fifty);
    row("two suffixes", pages, u"3kk"_s, fifty);
    row("equals sign", pages, u"3000=1"_s, fifty);
    // Inside quotes '#' is no comment sign, so "3000#1" is not a whole number; a quote pair that
    // does not enclose the whole value is not a number either.
    row("comment sign in quotes", pages, u"\"3000#1\""_s, u"„3000#1“ ist keine ganze Zahl"_s);
    row("closing quote at the end", pages, u"3\"00\""_s, u"„3\"00“ ist keine ganze Zahl"_s);
    // Empty quotes and a comment alone both leave an empty value, which is marked with the 50-page
    // ending.
    row("empty quotes", pages, u"\"\""_s, u"Leerer Wert: "_s + fifty);
    row("comment only", pages, u" # nur ein Kommentar"_s, u"Leerer Wert: "_s + fifty);
    // Minimum 50: 49 and below, 0 included, are clamped; 50 is the first count left unmarked.
    row("below minimum", pages, u"10"_s, u"Unter 50: "_s + fifty);
    row("zero", pages, u"0"_s, u"Unter 50: "_s + fifty);
    row("last below minimum", pages, u"49"_s, u"Unter 50"_s);
    row("minimum", pages, u"50"_s, u""_s);
    // A minus with a blank before the digits still counts as negative.
    row("negative", pages, u"-5"_s, modeDefault);
    row("minus blank digits", pages, u"- 3000"_s, modeDefault);
    // Numbers are cut to 32 bits: 4294971392 is 2^32 + 4096 and becomes 4096; 99999999999 leaves
    // 99999999999 − 23·2^32 = 1215752191, which is above the memory limit.
    row("2^32 + 4096", pages, u"4294971392"_s,
        u"Zu groß für 32 Bit, der Server kürzt auf 4096: Der Server nimmt 4096 Seiten."_s);
    row("beyond 32 bits", pages, u"99999999999"_s,
        u"kürzt auf 1215752191: Der Server bekommt so viel Speicher nicht und kann keine Datenbank öffnen."_s);
    // 134217727 is 2^27 − 1, the largest page count not marked for memory; 134217728 is the first
    // one marked.
    row("last page count marked for memory", pages, u"134217727"_s, u""_s);
    row("page count beyond memory", pages, u"134217728"_s,
        u"Über 134217727: Der Server bekommt so viel Speicher nicht und kann keine Datenbank öffnen."_s);
    // Suffixes multiply before the cut: 2G is 2^31 and wraps to −2147483648, so the negative rule
    // applies; 1G, 1073741824, is beyond the memory limit; 100M, 104857600, fits.
    row("2G wraps negative", pages, u"2G"_s, u"kürzt auf -2147483648: Der Server nimmt die Vorgabe"_s);
    row("1G beyond memory", pages, u"1G"_s, u"Über 134217727: Der Server bekommt so viel Speicher nicht"_s);
    row("100M fits", pages, u"100M"_s, u""_s);
    // Quote errors the server's reader refuses: text after the closing quote, an unclosed quote,
    // quotes inside the value, a third quote. The reason quotes the value as written and ends with
    // the server not starting.
    row("text after closing quote", pages, u"\"4096\" x"_s, u"Die Zeile mit „\"4096\" x“ "_s + noStart);
    row("unclosed quote", pages, u"\"4096"_s, noStart);
    row("quotes inside", pages, u"3\"00\"0"_s, noStart);
    row("third quote", pages, u"\"40\"\"96\""_s, noStart);
    // Names are matched without regard to letter case, but a name the server does not know gets no
    // reason whatever its value.
    row("name unknown to the server", u"DefaultDbCachePagez"_s, u"viel"_s, u""_s);
    row("name in other letter case", u"defaultdbcachepages"_s, u"viel"_s,
        u"„viel“ ist keine ganze Zahl, also 0: "_s + fifty);
    // Names the server reads that the catalogue does not list.
    row("server-only number", u"TempCacheLimit"_s, u"viel"_s,
        u"„viel“ ist keine ganze Zahl, also 0: Der Server nimmt 0."_s);
    row("server-only number suffix", u"TempCacheLimit"_s, u"64M"_s, u""_s);
    row("server-only number 64 bits", u"DatabaseGrowthIncrement"_s, u"8G"_s, u""_s);
    row("server-only switch", u"RemoteAccess"_s, u"nein"_s,
        u"„nein“ ist kein Schalterwert: Der Server liest aus (0)."_s);
    row("server-only switch word", u"wirecompression"_s, u"true"_s, u""_s);
    row("server-only text", u"AuthServer"_s, u"Srp, Legacy_Auth"_s, u""_s);
    row("server-only stray quote", u"AuthServer"_s, u"Srp\"x"_s, noStart);

    // Buffer size range 1448 to 32767 bytes, clamped at both ends; 16k is 16384 and fits; a word
    // reads as 0 and so gets 1448.
    row("buffer below", u"TcpRemoteBufferSize"_s, u"1447"_s, u"Unter 1448: Der Server nimmt 1448 Bytes."_s);
    row("buffer minimum", u"TcpRemoteBufferSize"_s, u"1448"_s, u""_s);
    row("buffer suffix", u"TcpRemoteBufferSize"_s, u"16k"_s, u""_s);
    row("buffer maximum", u"TcpRemoteBufferSize"_s, u"32767"_s, u""_s);
    row("buffer above", u"TcpRemoteBufferSize"_s, u"32768"_s, u"Über 32767: Der Server nimmt 32767 Bytes."_s);
    row("buffer word", u"TcpRemoteBufferSize"_s, u"viel"_s, u"also 0: Der Server nimmt 1448 Bytes."_s);
    // Hash slots range 101 to 65521, clamped at both ends.
    row("hash slots below", u"LockHashSlots"_s, u"100"_s, u"Unter 101: Der Server nimmt 101 Hash-Einträge."_s);
    row("hash slots minimum", u"LockHashSlots"_s, u"101"_s, u""_s);
    row("hash slots maximum", u"LockHashSlots"_s, u"65521"_s, u""_s);
    row("hash slots above", u"LockHashSlots"_s, u"70000"_s, u"Über 65521: Der Server nimmt 65521 Hash-Einträge."_s);
    // Lock memory below 80000, including a word read as 0, 64k = 65536 and 2G wrapped negative,
    // may crash the server at start; 80000 and above pass.
    row("lock memory word", u"LockMemSize"_s, u"viel"_s, u"also 0: Der Server kann beim Start abstürzen."_s);
    row("lock memory 64k", u"LockMemSize"_s, u"64k"_s, u"Unter 80000: Der Server kann beim Start abstürzen."_s);
    row("lock memory 79999", u"LockMemSize"_s, u"79999"_s, u"Unter 80000: Der Server kann beim Start abstürzen."_s);
    row("lock memory 80000", u"LockMemSize"_s, u"80000"_s, u""_s);
    row("lock memory 99999", u"LockMemSize"_s, u"99999"_s, u""_s);
    row("lock memory 2G", u"LockMemSize"_s, u"2G"_s, u"kürzt auf -2147483648: Der Server kann beim Start abstürzen."_s);
    // Event memory: 0 means no events and below 1000 risks an abort at the first event; 4096
    // passes.
    row("event memory zero", u"EventMemSize"_s, u"0"_s, u"Unter 1: Ereignisse gehen dann nicht."_s);
    row("event memory word", u"EventMemSize"_s, u"viel"_s, u"also 0: Ereignisse gehen dann nicht."_s);
    row("event memory tiny", u"EventMemSize"_s, u"1"_s,
        u"Unter 1000: Der Server kann beim ersten Ereignis abbrechen."_s);
    row("event memory 4096", u"EventMemSize"_s, u"4096"_s, u""_s);
    // Deadlock timeout: 0 and large values pass; −5 is taken as unsigned, 2^32 − 5 = 4294967291
    // seconds.
    row("deadlock zero", u"DeadlockTimeout"_s, u"0"_s, u""_s);
    row("deadlock word", u"DeadlockTimeout"_s, u"viel"_s, u"also 0: Der Server nimmt 0 Sekunden."_s);
    row("deadlock negative", u"DeadlockTimeout"_s, u"-5"_s, u"Negativ: Der Server nimmt 4294967291 Sekunden."_s);
    row("deadlock large", u"DeadlockTimeout"_s, u"70000"_s, u""_s);
    // For MaxUnflushedWrites both 0 and −1 pass; unreadable text there and in
    // MaxUnflushedWriteTime makes the server write after each commit or each second.
    row("unflushed writes zero", u"MaxUnflushedWrites"_s, u"0"_s, u""_s);
    row("unflushed writes off", u"MaxUnflushedWrites"_s, u"-1"_s, u""_s);
    row("unflushed writes word", u"MaxUnflushedWrites"_s, u"viel"_s, u"Der Server schreibt nach jedem Commit"_s);
    row("unflushed time word", u"MaxUnflushedWriteTime"_s, u"12x"_s, u"nach jeder Sekunde auf die Platte."_s);
    // Dummy packets: a negative value gives 60 seconds, a word reads as 0 and sends none, and 0
    // itself gets no reason.
    row("dummy packets negative", u"DummyPacketInterval"_s, u"-1"_s, u"Negativ: Der Server nimmt 60 Sekunden."_s);
    row("dummy packets word", u"DummyPacketInterval"_s, u"2x"_s, u"Der Server schickt keine Leerpakete."_s);
    row("dummy packets off", u"DummyPacketInterval"_s, u"0"_s, u""_s);
    row("connection timeout word", u"ConnectionTimeout"_s, u"viel"_s, u"Der Server nimmt 0 Sekunden."_s);
    // Windows-only parameters are marked for what the Windows server reads, not for being there.
    row("affinity word", u"CpuAffinityMask"_s, u"viel"_s, u"also 0: Der Server nimmt 0."_s);
    row("affinity 64 bits", u"CpuAffinityMask"_s, u"4294967296"_s, u""_s);
    row("guardian word", u"GuardianOption"_s, u"viel"_s, u"Der Server nimmt 0."_s);
    // Values that pass: a negative priority level, a name with a blank, a pipe path that does not
    // exist.
    row("priority level", u"ProcessPriorityLevel"_s, u"-2"_s, u""_s);
    row("ipc name", u"IpcName"_s, u"bogus name"_s, u""_s);
    row("pipe name", u"RemotePipeName"_s, u"/nonexistent/x"_s, u""_s);

    // Switches: C's atoi or true, yes, y.
    for (const char *value : {"1", "0", "2", "-1", "yes", "No", "TRUE", "false", "y", "N", "off", "\"yes\"", "yes # c"})
        row(qPrintable(u"switch "_s + QLatin1StringView(value)), u"TcpNoNagle"_s, QString::fromUtf8(value), u""_s);
    // Marked switches name what the server reads: a word outside the list is off, as on, t, ja and
    // true1 are; a leading number counts, so 1x and +1 read on while 0x1 reads off.
    row("switch on", u"TcpNoNagle"_s, u"on"_s, u"„on“ ist kein Schalterwert: Der Server liest aus (0)."_s);
    row("switch t", u"TcpNoNagle"_s, u"t"_s, u"Der Server liest aus (0)."_s);
    row("switch ja", u"RemoteFileOpenAbility"_s, u"ja"_s, u"„ja“ ist kein Schalterwert: Der Server liest aus (0)."_s);
    row("switch 1x", u"TcpNoNagle"_s, u"1x"_s, u"„1x“ ist kein Schalterwert: Der Server liest ein (1)."_s);
    row("switch +1", u"TcpNoNagle"_s, u"+1"_s, u"Der Server liest ein (1)."_s);
    row("switch 0x1", u"TcpNoNagle"_s, u"0x1"_s, u"Der Server liest aus (0)."_s);
    row("switch true1", u"TcpNoNagle"_s, u"true1"_s, u"Der Server liest aus (0)."_s);
    row("switch two words", u"TcpNoNagle"_s, u"yes please"_s, u"Der Server liest aus (0)."_s);
    row("switch empty quotes", u"TcpNoNagle"_s, u"\"\""_s, u"Leerer Wert: Der Server liest aus (0)."_s);

    // The server's modes.
    for (const char *value : {"Super", "classic", "SUPERCLASSIC", "ThreadedDedicated", "ThreadedShared", "MultiProcess",
                              "\"Classic\"", "  Classic  ", "Super # c"})
        row(qPrintable(u"mode "_s + QLatin1StringView(value)), u"ServerMode"_s, QString::fromUtf8(value), u""_s);
    row("mode bogus", u"ServerMode"_s, u"bogus"_s, u"Unbekannte Betriebsart „bogus“: Der Server arbeitet als Super."_s);
    row("mode with blank", u"ServerMode"_s, u"Super Classic"_s, u"Der Server arbeitet als Super."_s);
    row("mode with semicolon", u"ServerMode"_s, u"Classic;"_s, u"„Classic;“"_s);
    row("mode empty quotes", u"ServerMode"_s, u"\"\""_s, u"Leerer Wert: Der Server arbeitet als Super."_s);

    // Ports: 16 bits; 0 has a meaning of its own.
    for (const char *value : {"3050", "0", "65535", "3k", "\"3052\""})
        row(qPrintable(u"port "_s + QLatin1StringView(value)), u"RemoteServicePort"_s, QString::fromUtf8(value), u""_s);
    // Ports are cut to 16 bits: 70000 − 65536 = 4464, 65536 becomes 0 so RemoteServiceName is
    // used, and −1 becomes 65535; a word reads as 0 with the same result.
    row("port 70000", u"RemoteServicePort"_s, u"70000"_s, u"Über 65535: Der Server nimmt Port 4464."_s);
    row("port 65536", u"RemoteServicePort"_s, u"65536"_s, u"Über 65535: Der Server nimmt RemoteServiceName."_s);
    row("port -1", u"RemoteServicePort"_s, u"-1"_s, u"Negativ: Der Server nimmt Port 65535."_s);
    row("port word", u"RemoteServicePort"_s, u"30x1"_s,
        u"„30x1“ ist keine ganze Zahl, also 0: Der Server nimmt RemoteServiceName."_s);
    // 4295037296 is 2^32 + 70000: the 32-bit cut gives 70000, the 16-bit cut then 4464.
    row("port beyond 32 bits", u"RemoteServicePort"_s, u"4295037296"_s,
        u"Zu groß für 32 Bit, der Server kürzt auf 70000: Der Server nimmt Port 4464."_s);
    // For RemoteAuxPort 0 passes, a word read as 0 means a free port each time, and 70000 also
    // turns into 4464.
    row("aux port word", u"RemoteAuxPort"_s, u"viel"_s, u"Der Server wählt jedes Mal einen freien Port."_s);
    row("aux port 70000", u"RemoteAuxPort"_s, u"70000"_s, u"Der Server nimmt Port 4464."_s);
    row("aux port zero", u"RemoteAuxPort"_s, u"0"_s, u""_s);
    // Any service name passes, known or not; a number in it follows the port rules, and empty
    // quotes, like 65536 cut to 0, leave the port to chance when RemoteServicePort is not set.
    for (const char *value : {"gds_db", "3051", "ssh", "bogusname"})
        row(qPrintable(u"service "_s + QLatin1StringView(value)), u"RemoteServiceName"_s, QString::fromUtf8(value),
            u""_s);
    row("service empty quotes", u"RemoteServiceName"_s, u"\"\""_s,
        u"Leerer Wert: Ohne RemoteServicePort wählt der Server einen Port nach Zufall."_s);
    row("service 70000", u"RemoteServiceName"_s, u"70000"_s,
        u"Über 65535: Ohne RemoteServicePort nimmt der Server Port 4464."_s);
    row("service 65536", u"RemoteServiceName"_s, u"65536"_s, u"einen Port nach Zufall."_s);

    // Addresses: what the system's lookup cannot turn into one address.
    for (const char *value :
         {"127.0.0.1", "localhost", "::1", "[::1]", "127.1", "2130706433", "127.0.0.1/3057", "localhost/3058",
          "\"127.0.0.1\"", "127.0.0.1 # comment", "0.0.0.0", "::", "10.1.2.3", "0377.0.0.1"})
        row(qPrintable(u"address "_s + QLatin1StringView(value)), u"RemoteBindAddress"_s, QString::fromUtf8(value),
            u""_s);
    // A part above 255 or a fifth part is no address; a comma or blank gives more than one; ':'
    // before a port is refused, even after an IPv4 address. Each of these stops the server.
    row("address octet 999", u"RemoteBindAddress"_s, u"999.1.1.1"_s,
        u"„999.1.1.1“ ist keine IP-Adresse: Der Server startet nicht."_s);
    row("address octet 256", u"RemoteBindAddress"_s, u"127.0.0.256"_s, u"ist keine IP-Adresse"_s);
    row("address five numbers", u"RemoteBindAddress"_s, u"1.2.3.4.5"_s, u"ist keine IP-Adresse"_s);
    row("address list comma", u"RemoteBindAddress"_s, u"127.0.0.1, 127.0.0.2"_s,
        u"„127.0.0.1, 127.0.0.2“ ist mehr als eine Adresse: Der Server startet nicht."_s);
    row("address list blank", u"RemoteBindAddress"_s, u"127.0.0.1 127.0.0.2"_s, u"ist mehr als eine Adresse"_s);
    row("address colon port", u"RemoteBindAddress"_s, u"localhost:3059"_s,
        u"„localhost:3059“ trennt den Port mit „:“ statt mit „/“ ab: Der Server startet nicht."_s);
    row("address IPv4 colon port", u"RemoteBindAddress"_s, u"127.0.0.1:3050"_s, u"statt mit „/“ ab"_s);
}

// An empty expected reason demands no reason at all; otherwise the expected piece must lie inside
// the reason given, which the failure message shows in full.
void TestParamKinds::unusableValueReason()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, reason);

    const QString given = UnusableValueReason(name, value, FallbackText);
    if (reason.isEmpty())
        QCOMPARE(given, QString());
    else
        QVERIFY2(given.contains(reason), qPrintable(given));
}

// One row per catalogue parameter whose use is Ignored.
void TestParamKinds::ignoredParametersAreNotMarked_data()
{
    QTest::addColumn<QString>("name");
    for (const TParamCatalogRow &row : ParamCatalog)
        if (row.Use == TServerUse::Ignored)
            QTest::newRow(row.Name) << QString::fromUtf8(row.Name);
}

void TestParamKinds::ignoredParametersAreNotMarked()
{
    QFETCH(QString, name);

    // Values that are marked for checked parameters, a word, a bad switch, a negative, a 32-bit
    // overflow, empty quotes and a bad address, give no reason here.
    for (const QString &value : {u"viel"_s, u"on"_s, u"-5"_s, u"99999999999"_s, u"\"\""_s, u"a, b:1"_s})
        QCOMPARE(UnusableValueReason(name, value, FallbackText), QString());
    // The server's reader refuses such a line before it looks at the name.
    QVERIFY(UnusableValueReason(name, u"\"/x\" y"_s, FallbackText).contains(u"Der Server startet nicht."_s));
}

void TestParamKinds::reasonsAreTextsOfTheLanguageFile()
{
    // Every piece of every reason goes through the lookup; the shipped file has each one as the
    // program's fallback gives it.
    QMap<QString, QString> used;
    // Lookup that records each key with its fallback and returns a marker holding the key and a
    // %s.
    const auto recording = [&used](const QString &key, const QString &fallback) {
        used.insert(key, fallback);
        return u"<"_s + key + u":%s>"_s;
    };
    for (const auto &[name, value] : MarkedValues) {
        // Each reason must begin with a piece whose key starts with Kind and end with a piece, so
        // no text outside the lookup leads or trails.
        const QString reason = UnusableValueReason(name, value, recording);
        QVERIFY2(reason.startsWith(u"<Kind"_s) && reason.endsWith(u'>'),
                 qPrintable(name + u' ' + value + u' ' + reason));
    }
    // The marked values use 34 distinct keys in all; each fallback must equal the shipped file's
    // text for its key, so built-in and file texts cannot drift apart.
    QCOMPARE(used.size(), 34);
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        QCOMPARE(ShippedText(it.key()), it.value());

    // The window's text replaces the built-in one.
    const auto english = [](const QString &key, const QString &fallback) {
        return key == u"KindBelowMin"_s ? u"Below %s:"_s : fallback;
    };
    // Only KindBelowMin is replaced here: its %s takes the minimum, giving "Below 50:", and the
    // rest of the reason keeps its fallback.
    QCOMPARE(UnusableValueReason(u"DefaultDbCachePages"_s, u"10"_s, english),
             u"Below 50: Der Server nimmt 50 Seiten."_s);
}

void TestParamKinds::valuesThatStopTheServer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stops");

    // Values that stop the server: quote errors whatever the name, more than one bind address, and
    // lock memory below 80000; 80000 itself does not.
    QTest::newRow("stray quote") << u"DefaultDbCachePages"_s << u"\"4096\" x"_s << true;
    QTest::newRow("stray quote, unknown name") << u"Whatever"_s << u"a\"b"_s << true;
    QTest::newRow("two addresses") << u"RemoteBindAddress"_s << u"a,b"_s << true;
    QTest::newRow("lock table below the boundary") << u"LockMemSize"_s << u"79999"_s << true;
    QTest::newRow("lock table at the boundary") << u"LockMemSize"_s << u"80000"_s << false;
    // Read otherwise, but the server starts.
    QTest::newRow("clamped") << u"DefaultDbCachePages"_s << u"10"_s << false;
    QTest::newRow("read as 0") << u"TempCacheLimit"_s << u"viel"_s << false;
    QTest::newRow("no database opens") << u"DefaultDbCachePages"_s << u"99999999999"_s << false;
    QTest::newRow("fine") << u"TcpNoNagle"_s << u"1"_s << false;
}

void TestParamKinds::valuesThatStopTheServer()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, stops);

    QCOMPARE(ValueStopsServer(name, value), stops);
}

// Only a host name comes back: a port after '/', quotes and a comment are stripped; an IP literal,
// a value with a syntax reason, a stray quote or no value gives an empty string.
void TestParamKinds::bindAddressHostName_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("host");

    QTest::newRow("name") << u"db.example.invalid"_s << u"db.example.invalid"_s;
    QTest::newRow("name with port") << u"localhost/3051"_s << u"localhost"_s;
    QTest::newRow("quoted name with comment") << u"\"server1\" # intern"_s << u"server1"_s;
    QTest::newRow("IPv4") << u"127.0.0.1"_s << u""_s;
    QTest::newRow("IPv4 with port") << u"10.0.0.1/3050"_s << u""_s;
    QTest::newRow("IPv6") << u"::1"_s << u""_s;
    QTest::newRow("IPv6 in brackets") << u"[::1]/3050"_s << u""_s;
    QTest::newRow("marked by its syntax") << u"a,b"_s << u""_s;
    QTest::newRow("stray quote") << u"\"host\" x"_s << u""_s;
    QTest::newRow("none") << u""_s << u""_s;
}

void TestParamKinds::bindAddressHostName()
{
    QFETCH(QString, value);
    QFETCH(QString, host);

    QCOMPARE(BindAddressHostName(value), host);
}

void TestParamKinds::unresolvedHostName()
{
    // ".invalid" never resolves (RFC 6761), with or without a network; "localhost" always does.
    QVERIFY(!HostNameResolves(u"nosuchhost.invalid"_s));
    QVERIFY(HostNameResolves(u"localhost"_s));
    // The reason fills the shipped KindUnresolved text with the name and adds that the server does
    // not start.
    QCOMPARE(UnresolvedHostReason(u"nosuchhost.invalid", FallbackText),
             u"„nosuchhost.invalid“ lässt sich nicht in eine Adresse auflösen: Der Server startet nicht."_s);
    QCOMPARE(ShippedText(u"KindUnresolved"_s), u"„%s“ lässt sich nicht in eine Adresse auflösen:"_s);
}

// Runs the tests without a GUI application, as none of them shows a window.
QTEST_GUILESS_MAIN(TestParamKinds)
#include "tst_ParamKinds.moc"
