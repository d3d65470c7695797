/*
 * Checks the configuration helpers against fixed expectations: the rows of the parameter and alias
 * catalogues, the help texts in the shipped language file, and the functions that rewrite a
 * TLineDocument. These functions normalise "name = value" lines, reactivate a commented-out key,
 * set or remove a value, add aliases with their security block, quote and unquote alias paths, and
 * move an alias to a new folder. Each editing test builds a fresh document from a list of lines
 * with DocumentOf, runs one function on it and compares the whole resulting line list, so each row
 * also shows which lines were left untouched. Every `_data` slot feeds the test slot of the same
 * name that follows it.
 */
#include "config/ktFBFunc.h"

#include "text/SettingsFile.h"

#include <QMap>
#include <QSet>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each call returns a new document holding exactly the given lines in their order, so every test
// row edits its own document.
TLineDocument DocumentOf(const QStringList &lines)
{
    TLineDocument document;
    document.AddStrings(lines);
    return document;
}

// Spelled exactly as in catalogue row 2. The letter-case row of activateCommentedKey_data only
// means something because this spelling differs from its lower-case line.
const QString CachePages = u"DefaultDbCachePages"_s;

// The help text of `name` in the language file shipped with the program.
QString ShippedHelpText(const QString &name)
{
    // Reads the GERMAN section of the file whose path the build supplies as TESSARO_LANGUAGE_FILE.
    // A missing entry yields the empty default, which the help-text tests report as a failure.
    return TSettingsFile(QString::fromUtf8(TESSARO_LANGUAGE_FILE)).ReadString(u"GERMAN"_s, name, QString());
}

// The names Firebird 3.0 and later ignore, with the name that took each one's place, if any.
const QMap<QString, QString> IgnoredNames = {
    {"RootDirectory", ""},
    {"ExternalTablesDirs", "ExternalFileAccess"},
    {"SortMemBlockSize", "TempBlockSize"},
    {"SortMemUpperLimit", "TempCacheLimit"},
    {"OldParameterOrdering", ""},
    {"CompleteBooleanEvaluation", ""},
    {"LockSemCount", ""},
    {"LockGrantOrder", ""},
    {"LockRequireSpins", "LockAcquireSpins"},
    {"PrioritySwitchDelay", ""},
    {"DeadThreadsCollection", ""},
    {"PriorityBoost", ""},
    {"IpcMapSize", ""},
    {"CreateInternalWindow", ""},
    {"LockSignal", ""},
};

// Matched as a substring, so its wording must agree with the language file character for
// character.
const QString IgnoredSentence = u"Firebird 3.0 und neuer lesen diesen Namen nicht"_s;

} // namespace

class TestKtFBFunc : public QObject {
    Q_OBJECT

private slots:
    void paramCatalogRows_data();
    void paramCatalogRows();
    void paramCatalogNames();
    void ignoredParameters();
    void shippedHelpTextsOfIgnoredParameters();
    void shippedHelpTextsGiveBothDefaults_data();
    void shippedHelpTextsGiveBothDefaults();
    void shippedHelpTextOfBindAddressWarnsOfReset();
    void aliasCatalogRows_data();
    void aliasCatalogRows();
    void aliasCatalogFileNamesFollowKeys();

    void normalizeLines_data();
    void normalizeLines();
    void normalizeLinesLeavesNormalisedLinesUntouched();

    void activateCommentedKey_data();
    void activateCommentedKey();

    void setConfigValue_data();
    void setConfigValue();
    void setConfigValueTwiceActivatesOnce();

    void addAlias_data();
    void addAlias();
    void addSecurityBlock();
    void addingEveryAliasBlocksAllButTheSecurityDatabase();

    void aliasValue_data();
    void aliasValue();
    void aliasPath_data();
    void aliasPath();

    void assignAliasFolder_data();
    void assignAliasFolder();
};

// Spot-checks rows by index, including the first (0) and the last (36). Inserting or reordering
// catalogue rows shifts a name and fails here. An empty expected default means the catalogue holds
// an empty string.
void TestKtFBFunc::paramCatalogRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("defaultValue");

    QTest::newRow("first") << 0 << u"RootDirectory"_s << u""_s;
    QTest::newRow("cache pages") << 2 << u"DefaultDbCachePages"_s << u"2048"_s;
    QTest::newRow("sort upper limit") << 4 << u"SortMemUpperLimit"_s << u"67108864"_s;
    QTest::newRow("service name") << 13 << u"RemoteServiceName"_s << u"gds_db"_s;
    QTest::newRow("service port") << 14 << u"RemoteServicePort"_s << u"3050"_s;
    QTest::newRow("bind address") << 18 << u"RemoteBindAddress"_s << u""_s;
    QTest::newRow("dummy packets") << 12 << u"DummyPacketInterval"_s << u"0"_s;
    QTest::newRow("no nagle") << 17 << u"TcpNoNagle"_s << u"1"_s;
    QTest::newRow("lock memory") << 19 << u"LockMemSize"_s << u"1048576"_s;
    QTest::newRow("lock hash slots") << 23 << u"LockHashSlots"_s << u"8191"_s;
    QTest::newRow("cpu affinity") << 24 << u"CpuAffinityMask"_s << u"0"_s;
    QTest::newRow("ipc name") << 31 << u"IpcName"_s << u"FIREBIRD"_s;
    QTest::newRow("pipe name") << 32 << u"RemotePipeName"_s << u"interbas"_s;
    QTest::newRow("last") << 36 << u"ServerMode"_s << u""_s;
}

void TestKtFBFunc::paramCatalogRows()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, defaultValue);

    // Converting from UTF-8 makes these comparisons of text rather than of character pointers.
    QCOMPARE(QString::fromUtf8(ParamCatalog.at(row).Name), name);
    QCOMPARE(QString::fromUtf8(ParamCatalog.at(row).Default), defaultValue);
}

void TestKtFBFunc::paramCatalogNames()
{
    // The table's length is fixed by its type; a row left out would show up as an empty name.
    const QStringList names = ParamCatalogNames();
    // 37 names, matching the last row index 36 in paramCatalogRows_data.
    QCOMPARE(names.size(), 37);
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY(!names.at(i).isEmpty());
        // ParamCatalogNames must keep the catalogue's order, row for row.
        QCOMPARE(names.at(i), QString::fromUtf8(ParamCatalog.at(i).Name));
    }

    // The server ignores the letter case of names, so two rows must never name one parameter.
    QSet<QString> folded;
    // Lower-casing folds names that differ only in case into one set entry. For example, 37 names
    // giving only 36 entries would reveal such a pair.
    for (const QString &name : names)
        folded.insert(name.toLower());
    QCOMPARE(folded.size(), names.size());
}

void TestKtFBFunc::ignoredParameters()
{
    QSet<QString> ignored;
    // Both the count and the exact set must match IgnoredNames. Marking a row ignored, or
    // unmarking it, without changing the map fails here.
    for (const TParamCatalogRow &row : ParamCatalog) {
        if (row.Use == TServerUse::Ignored)
            ignored.insert(QString::fromUtf8(row.Name));
    }
    // 15 is the number of entries in IgnoredNames.
    QCOMPARE(ignored.size(), 15);
    QCOMPARE(ignored, QSet<QString>(IgnoredNames.keyBegin(), IgnoredNames.keyEnd()));
}

// Every ignored name says so first, and names its successor; no other text says so.
void TestKtFBFunc::shippedHelpTextsOfIgnoredParameters()
{
    // Walks every catalogue name, not only the ignored ones, so the rule that no other help text
    // holds the sentence is checked as well.
    for (const QString &name : ParamCatalogNames()) {
        const QString help = ShippedHelpText(name);
        // The name is the failure message, so a missing help entry is identified by name.
        QVERIFY2(!help.isEmpty(), qPrintable(name));
        if (!IgnoredNames.contains(name)) {
            QVERIFY2(!help.contains(IgnoredSentence), qPrintable(name));
            continue;
        }
        // The language file stores line breaks as a backslash followed by n, so splitting on that
        // literal pair yields the first displayed line. A text without that pair is taken whole.
        const QString firstLine = help.section(u"\\n"_s, 0, 0);
        QVERIFY2(firstLine.contains(IgnoredSentence), qPrintable(name));
        // An empty successor in IgnoredNames means nothing replaced the name; its first line must
        // then announce no replacement.
        const QString successor = IgnoredNames.value(name);
        if (!successor.isEmpty())
            QVERIFY2(firstLine.contains(u"An seine Stelle trat %1."_s.arg(successor)), qPrintable(name));
        else
            QVERIFY2(!firstLine.contains(u"An seine Stelle"_s), qPrintable(name));
    }
}

void TestKtFBFunc::shippedHelpTextsGiveBothDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("otherDefault"); // the other servers' default, as the help text gives it

    // The catalogue holds Firebird 3.0's defaults; the help text names the older servers' too.
    QTest::newRow("LockHashSlots") << u"LockHashSlots"_s << u"Firebird vor 3.0: 101"_s;
    QTest::newRow("LockMemSize") << u"LockMemSize"_s << u"Firebird vor 3.0: 262144"_s;
    QTest::newRow("DummyPacketInterval") << u"DummyPacketInterval"_s << u"Firebird vor 3.0: 60"_s;
    QTest::newRow("TcpNoNagle") << u"TcpNoNagle"_s << u"Firebird vor 3.0: 0"_s;
    QTest::newRow("CpuAffinityMask") << u"CpuAffinityMask"_s << u"Firebird vor 3.0: 1"_s;
    QTest::newRow("IpcName") << u"IpcName"_s << u"Firebird vor 3.0: FirebirdIPI"_s;
    // An empty default removes the line; the help text says what the server then takes.
    QTest::newRow("ServerMode") << u"ServerMode"_s << u"Firebird 3.0 selbst nimmt ohne Eintrag Super"_s;
    // Both unflushed-write rows expect the same sentence, and each name's own help text must
    // contain it.
    QTest::newRow("MaxUnflushedWrites")
        << u"MaxUnflushedWrites"_s << u"Firebird 3.0 selbst nimmt ohne Eintrag -1 auf anderen Systemen als Windows"_s;
    QTest::newRow("MaxUnflushedWriteTime")
        << u"MaxUnflushedWriteTime"_s
        << u"Firebird 3.0 selbst nimmt ohne Eintrag -1 auf anderen Systemen als Windows"_s;
}

void TestKtFBFunc::shippedHelpTextsGiveBothDefaults()
{
    QFETCH(QString, name);
    QFETCH(QString, otherDefault);

    // A linear search by exact name. QLatin1String compares the catalogue's bytes as Latin-1,
    // which agrees with UTF-8 for the plain ASCII names used here.
    const auto row = std::find_if(ParamCatalog.begin(), ParamCatalog.end(),
                                  [&](const TParamCatalogRow &r) { return name == QLatin1String(r.Name); });
    // A name missing from the catalogue fails here rather than dereferencing end().
    QVERIFY(row != ParamCatalog.end());
    // An empty Default (first byte zero) appears as "leer" in the help text. For example,
    // ServerMode's empty default expects "Standard: leer".
    const QString catalogDefault = *row->Default ? QString::fromUtf8(row->Default) : u"leer"_s;
    const QString help = ShippedHelpText(name);
    const QString expected = u"Standard: %1"_s.arg(catalogDefault);
    // The default must be followed by ';', ' (', ',' or '.', so "Standard: 2048" cannot match
    // inside a longer number such as "Standard: 20480". LockHashSlots, for instance, expects
    // "Standard: 8191" followed by one of these.
    QVERIFY2(help.contains(expected + u';') || help.contains(expected + u" ("_s) || help.contains(expected + u',')
                 || help.contains(expected + u'.'),
             qPrintable(help));
    QVERIFY2(help.contains(otherDefault), qPrintable(help));
}

void TestKtFBFunc::shippedHelpTextOfBindAddressWarnsOfReset()
{
    // RemoteBindAddress has an empty catalogue default (row 18), so its help text must warn what a
    // reset does and show a sample line.
    const QString help = ShippedHelpText(u"RemoteBindAddress"_s);
    QVERIFY(help.contains(u"Zurücksetzen entfernt die Zeile"_s));
    QVERIFY(help.contains(u"alle Netzwerkschnittstellen"_s));
    QVERIFY(help.contains(u"RemoteBindAddress = localhost"_s));
}

void TestKtFBFunc::aliasCatalogRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("description");

    // Row 0 is the security alias, which SecurityAlias, AddAlias and AliasPaths tests depend on.
    QTest::newRow("security database") << 0 << u"hv_sec"_s << u"Anmelde-Datenbank"_s;
    QTest::newRow("main database") << 1 << u"hv"_s << u"Stamm-Datenbank"_s;
    QTest::newRow("marketplace") << 3 << u"hv_mkt"_s << u"Marktplatz-Datenbank"_s;
    QTest::newRow("last") << 7 << u"pq_pics"_s << u"Bestandteil-Abbildungen"_s;
}

void TestKtFBFunc::aliasCatalogRows()
{
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, description);

    QCOMPARE(QString::fromUtf8(AliasCatalog.at(row).Key), key);
    QCOMPARE(QString::fromUtf8(AliasCatalog.at(row).Description), description);
    // AliasCatalogKeys must list the keys in catalogue order.
    QCOMPARE(AliasCatalogKeys().at(row), key);
}

void TestKtFBFunc::aliasCatalogFileNamesFollowKeys()
{
    QCOMPARE(SecurityAlias(), u"hv_sec"_s);
    const QStringList keys = AliasCatalogKeys();
    // Eight rows, indices 0 to 7, as in aliasCatalogRows_data. Each file name is its key plus
    // ".db"; for example, hv gives hv.db.
    QCOMPARE(keys.size(), 8);
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(keys.at(i), QString::fromUtf8(AliasCatalog.at(i).Key));
        QCOMPARE(QString::fromUtf8(AliasCatalog.at(i).FileName), keys.at(i) + u".db"_s);
    }
}

// Each row gives the lines before and after NormalizeLines. Rewritten lines lose the blanks, tabs
// and control characters around the name and the value.
void TestKtFBFunc::normalizeLines_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    const QString normalised = u"DefaultDbCachePages=4096"_s;
    QTest::newRow("blanks around =") << QStringList{"DefaultDbCachePages = 4096"} << QStringList{normalised};
    QTest::newRow("tabs around =") << QStringList{"DefaultDbCachePages\t=\t4096"} << QStringList{normalised};
    QTest::newRow("blanks at the end") << QStringList{"DefaultDbCachePages = 4096   "} << QStringList{normalised};
    // The \x01 at the start and the \x1f at the end are dropped just like blanks.
    QTest::newRow("control characters trimmed")
        << QStringList{u"\x01 DefaultDbCachePages =4096\x1f"_s} << QStringList{normalised};
    QTest::newRow("already normalised") << QStringList{normalised} << QStringList{normalised};
    // A line starting with '#' is left alone. The indented-comment row below shows that blanks
    // before the '#' make it an ordinary line, which is normalised.
    QTest::newRow("comment line") << QStringList{"#DefaultDbCachePages = 2048"}
                                  << QStringList{"#DefaultDbCachePages = 2048"};
    QTest::newRow("lines without =") << QStringList{"", "{", "}", "   "} << QStringList{"", "{", "}", "   "};
    QTest::newRow("indented comment loses its blanks")
        << QStringList{"   #DefaultDbCachePages = 2048"} << QStringList{"#DefaultDbCachePages=2048"};
    // Lines with nothing after '=' are kept byte for byte, trailing blanks included.
    QTest::newRow("empty value") << QStringList{"DefaultDbCachePages =", "DefaultDbCachePages =   "}
                                 << QStringList{"DefaultDbCachePages =", "DefaultDbCachePages =   "};
    // A line with nothing before '=' is not rewritten either.
    QTest::newRow("empty name") << QStringList{" = 4096"} << QStringList{" = 4096"};
    // Everything after the first '=' counts as the value, so an inline comment stays attached to
    // it; only blanks around '=' and at the line's ends go.
    QTest::newRow("trailing comment kept")
        << QStringList{"DefaultDbCachePages = 4096 # pages"} << QStringList{"DefaultDbCachePages=4096 # pages"};
    // Block lines are normalised like any other line; the braces have no '=' and stay as they are.
    QTest::newRow("alias block line") << QStringList{"{", "    SecurityDatabase = hv_sec", "}"}
                                      << QStringList{"{", "SecurityDatabase=hv_sec", "}"};
    QTest::newRow("alias path") << QStringList{"hv = D:\\Data\\hv.db"} << QStringList{"hv=D:\\Data\\hv.db"};
    // The split is at the first '='. "P = a = b " becomes name P and value "a = b" after trimming,
    // while "P==x" already has name P and value "=x", so it stays unchanged.
    QTest::newRow("value holding =") << QStringList{"P = a=b", "P = a = b ", "P==x"}
                                     << QStringList{"P=a=b", "P=a = b", "P==x"};
    // Only lines whose text differs after normalising change; the next slot checks that the others
    // are not even replaced.
    QTest::newRow("only changed lines change") << QStringList{"# head", "A = 1", "", "B=2", "#C = 3", "D = 4"}
                                               << QStringList{"# head", "A=1", "", "B=2", "#C = 3", "D=4"};
}

void TestKtFBFunc::normalizeLines()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    TLineDocument document = DocumentOf(before);
    NormalizeLines(document);
    QCOMPARE(document.Lines(), after);
}

void TestKtFBFunc::normalizeLinesLeavesNormalisedLinesUntouched()
{
    TLineDocument document = DocumentOf({"#A = 1", "B=2", "C = 3", "", "plain text"});
    // Of the five lines, only "C = 3" needs normalising, so the revision should advance by exactly
    // one.
    const quint64 before = document.Revision();

    NormalizeLines(document);

    // One change, the one line that needed it: the others were not replaced, even by an equal copy.
    QCOMPARE(document.Revision(), before + 1);
    QCOMPARE(document.Lines(), QStringList({"#A = 1", "B=2", "C=3", "", "plain text"}));
    // A second pass finds nothing left to change, so the revision must stay where it is.
    NormalizeLines(document);
    QCOMPARE(document.Revision(), before + 1);
}

// Rows show which commented line is activated and how. The result is written normalised, with the
// '#' marks and surrounding blanks removed.
void TestKtFBFunc::activateCommentedKey_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("commented default") << QStringList{"#DefaultDbCachePages = 2048"} << CachePages
                                       << QStringList{"DefaultDbCachePages=2048"};
    QTest::newRow("blanks before #") << QStringList{"   #DefaultDbCachePages = 2048"} << CachePages
                                     << QStringList{"DefaultDbCachePages=2048"};
    // Several '#' marks are all removed, and so are blanks or tabs standing before or between
    // them.
    QTest::newRow("two #") << QStringList{"##DefaultDbCachePages = 2048"} << CachePages
                           << QStringList{"DefaultDbCachePages=2048"};
    QTest::newRow("tab and # mixed") << QStringList{"\t# #DefaultDbCachePages\t=\t2048"} << CachePages
                                     << QStringList{"DefaultDbCachePages=2048"};
    // A blank between the last '#' and the key disqualifies the line, so it stays a comment.
    QTest::newRow("blank after #") << QStringList{"# DefaultDbCachePages = 2048"} << CachePages
                                   << QStringList{"# DefaultDbCachePages = 2048"};
    // The key must match in exact letter case, unlike SetConfigValue's lookup of active lines.
    QTest::newRow("other letter case") << QStringList{"#defaultdbcachepages = 2048"} << CachePages
                                       << QStringList{"#defaultdbcachepages = 2048"};
    // Only the first matching comment is activated; later ones stay commented.
    QTest::newRow("only the first of two")
        << QStringList{"#DefaultDbCachePages = 2048", "#DefaultDbCachePages = 1024"} << CachePages
        << QStringList{"DefaultDbCachePages=2048", "#DefaultDbCachePages = 1024"};
    // A key with no '=' or value becomes an active line with an empty value.
    QTest::newRow("key alone") << QStringList{"#DefaultDbCachePages"} << CachePages
                               << QStringList{"DefaultDbCachePages="};
    QTest::newRow("key and =") << QStringList{"#DefaultDbCachePages ="} << CachePages
                               << QStringList{"DefaultDbCachePages="};
    QTest::newRow("trailing comment") << QStringList{"#DefaultDbCachePages = 2048 # pages"} << CachePages
                                      << QStringList{"DefaultDbCachePages=2048 # pages"};
    QTest::newRow("value holding =") << QStringList{"#P = a=b"} << "P" << QStringList{"P=a=b"};
    QTest::newRow("no hit") << QStringList{"#Other = 1", "P=2"} << "P" << QStringList{"#Other = 1", "P=2"};

    // "#PQ" does not count as a comment of key P, because the key must be followed by '=', blanks
    // or the line's end.
    QTest::newRow("longer name is skipped, own line taken")
        << QStringList{"#PQ = 5", "#P = 1"} << "P" << QStringList{"#PQ = 5", "P=1"};
    QTest::newRow("longer name alone") << QStringList{"#PQ = 5"} << "P" << QStringList{"#PQ = 5"};
    // The '#' must begin the line (after blanks); a '#' inside other text is not a commented-out
    // key.
    QTest::newRow("text before the #") << QStringList{"X = 1 #P = D", "#P = E"} << "P"
                                       << QStringList{"X = 1 #P = D", "P=E"};
    // Text other than '=' after the key and a blank means the line is prose, not a commented
    // setting.
    QTest::newRow("prose after the key") << QStringList{"#P sets the pages", "#P = 7"} << "P"
                                         << QStringList{"#P sets the pages", "P=7"};
    // An active line is neither activated nor normalised by this function.
    QTest::newRow("active line is no comment") << QStringList{"P = 1"} << "P" << QStringList{"P = 1"};
}

void TestKtFBFunc::activateCommentedKey()
{
    QFETCH(QStringList, before);
    QFETCH(QString, key);
    QFETCH(QStringList, after);

    TLineDocument document = DocumentOf(before);
    ActivateCommentedKey(document, key);
    QCOMPARE(document.Lines(), after);
}

// With a value, an active line is overwritten, else the first matching comment is activated, else
// a line is appended. With an empty value, the key's line is removed, whether active or commented.
void TestKtFBFunc::setConfigValue_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("after");

    // Key P throughout; D is the commented-out default, V the new value.
    QTest::newRow("active line") << QStringList{"a=1", "P=X", "b=2"} << "V" << QStringList{"a=1", "P=V", "b=2"};
    QTest::newRow("commented line") << QStringList{"a=1", "#P = D", "b=2"} << "V" << QStringList{"a=1", "P=V", "b=2"};
    QTest::newRow("no line") << QStringList{"a=1"} << "V" << QStringList{"a=1", "P=V"};
    QTest::newRow("active line, empty value") << QStringList{"a=1", "P=X", "b=2"} << "" << QStringList{"a=1", "b=2"};
    QTest::newRow("commented line, empty value")
        << QStringList{"a=1", "#P = D", "b=2"} << "" << QStringList{"a=1", "b=2"};
    QTest::newRow("no line, empty value") << QStringList{"a=1"} << "" << QStringList{"a=1"};
    // Active lines are found regardless of letter case, and the rewritten line takes the spelling
    // passed in, here P.
    QTest::newRow("other letter case") << QStringList{"p=X"} << "V" << QStringList{"P=V"};
    // When an active line exists, the commented default is left as it is, even if it comes first.
    QTest::newRow("active line wins over the comment")
        << QStringList{"#P = D", "P=X"} << "V" << QStringList{"#P = D", "P=V"};
    // An active line with an empty value still counts as active, wherever it stands relative to
    // the comment.
    QTest::newRow("empty active line before the comment")
        << QStringList{"P=", "#P = D"} << "V" << QStringList{"P=V", "#P = D"};
    QTest::newRow("empty active line after the comment")
        << QStringList{"#P = D", "P="} << "V" << QStringList{"#P = D", "P=V"};
    // "#PQ" is no comment of P, so it stays and a new line is appended.
    QTest::newRow("longer name's comment stays") << QStringList{"#PQ = 5"} << "V" << QStringList{"#PQ = 5", "P=V"};
}

void TestKtFBFunc::setConfigValue()
{
    QFETCH(QStringList, before);
    QFETCH(QString, value);
    QFETCH(QStringList, after);

    TLineDocument document = DocumentOf(before);
    SetConfigValue(document, u"P"_s, value);
    QCOMPARE(document.Lines(), after);
}

void TestKtFBFunc::setConfigValueTwiceActivatesOnce()
{
    // The first call activates the first comment. The second call then finds that active line and
    // overwrites it instead of activating the 1024 comment.
    TLineDocument document = DocumentOf({"#DefaultDbCachePages = 2048", "#DefaultDbCachePages = 1024"});

    SetConfigValue(document, CachePages, u"8192"_s);
    SetConfigValue(document, CachePages, u"8192"_s);

    QCOMPARE(document.Lines(), QStringList({"DefaultDbCachePages=8192", "#DefaultDbCachePages = 1024"}));
}

// AddAlias appends "key=path". The three-line security block follows only when the key differs
// exactly from the security alias and a security alias line is then found by the case-blind
// lookup.
void TestKtFBFunc::addAlias_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("after");

    const QString path = u"D:\\Db\\x.db"_s;
    const QStringList block{"{", "SecurityDatabase=hv_sec", "}"};

    // Without a security alias line, no block follows.
    QTest::newRow("no security line") << QStringList{"other=1"} << "hv" << QStringList{"other=1", "hv=" + path};
    QTest::newRow("security line") << QStringList{"hv_sec=S"} << "hv" << QStringList{"hv_sec=S", "hv=" + path} + block;
    QTest::newRow("security line in upper case")
        << QStringList{"HV_SEC=S"} << "hv" << QStringList{"HV_SEC=S", "hv=" + path} + block;
    // A commented-out security line is not found, so no block is added.
    QTest::newRow("security line commented out")
        << QStringList{"#hv_sec=S"} << "hv" << QStringList{"#hv_sec=S", "hv=" + path};
    // The lookup does not match the unnormalised "hv_sec = S", so no block is added.
    QTest::newRow("security line not normalised")
        << QStringList{"hv_sec = S"} << "hv" << QStringList{"hv_sec = S", "hv=" + path};
    QTest::newRow("security alias itself, empty") << QStringList{} << "hv_sec" << QStringList{"hv_sec=" + path};
    // Adding the security alias again appends a second line rather than replacing the first, and
    // adds no block.
    QTest::newRow("security alias itself, present")
        << QStringList{"hv_sec=S"} << "hv_sec" << QStringList{"hv_sec=S", "hv_sec=" + path};
    // The key is compared with the security alias exactly, while its own new line is then found
    // by the case-blind lookup.
    QTest::newRow("security alias in upper case") << QStringList{} << "HV_SEC" << QStringList{"HV_SEC=" + path} + block;
}

void TestKtFBFunc::addAlias()
{
    QFETCH(QStringList, before);
    QFETCH(QString, key);
    QFETCH(QStringList, after);

    TLineDocument document = DocumentOf(before);
    AddAlias(document, key, u"D:\\Db\\x.db"_s);
    QCOMPARE(document.Lines(), after);
}

void TestKtFBFunc::addSecurityBlock()
{
    TLineDocument document = DocumentOf({"hv=x"});
    // The block's three lines are appended after the existing ones.
    AddSecurityBlock(document);
    QCOMPARE(document.Lines(), QStringList({"hv=x", "{", "SecurityDatabase=hv_sec", "}"}));
}

// The first catalogue key is the security alias, so it goes in first as a bare line. Each of the
// other seven keys then finds it and gets its own block, giving 1 + 7 × 4 = 29 lines.
void TestKtFBFunc::addingEveryAliasBlocksAllButTheSecurityDatabase()
{
    TLineDocument document;
    for (const TAliasCatalogRow &row : AliasCatalog)
        AddAlias(document, QString::fromUtf8(row.Key), "D:\\Db\\" + QString::fromUtf8(row.FileName));

    QCOMPARE(document.Count(), 1 + 7 * 4);
    // The first nine lines are the security alias, then hv and hv_media (catalogue row 2), each
    // followed by its block.
    QCOMPARE(document.Lines().mid(0, 9),
             QStringList({"hv_sec=D:\\Db\\hv_sec.db", "hv=D:\\Db\\hv.db", "{", "SecurityDatabase=hv_sec", "}",
                          "hv_media=D:\\Db\\hv_media.db", "{", "SecurityDatabase=hv_sec", "}"}));
    QCOMPARE(document.Lines().mid(25),
             QStringList({"pq_pics=D:\\Db\\pq_pics.db", "{", "SecurityDatabase=hv_sec", "}"}));
}

// AliasValue quotes a path only when it holds a '#' or has a blank or tab at either end. Blanks
// inside, umlauts and backslashes pass through unchanged.
void TestKtFBFunc::aliasValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain path as it is") << u"/srv/db/hv.db"_s << u"/srv/db/hv.db"_s;
    QTest::newRow("Windows path as it is") << u"D:\\Db\\hv.db"_s << u"D:\\Db\\hv.db"_s;
    QTest::newRow("blank inside as it is") << u"/srv/my db/hv.db"_s << u"/srv/my db/hv.db"_s;
    QTest::newRow("umlauts as they are") << u"/srv/Datenbänke/hv.db"_s << u"/srv/Datenbänke/hv.db"_s;
    QTest::newRow("empty as it is") << u""_s << u""_s;
    QTest::newRow("# would start a comment") << u"/srv/n#1/hv.db"_s << u"\"/srv/n#1/hv.db\""_s;
    QTest::newRow("# at the end") << u"/srv/hv.db#"_s << u"\"/srv/hv.db#\""_s;
    QTest::newRow("leading blank would be trimmed") << u" x/hv.db"_s << u"\" x/hv.db\""_s;
    QTest::newRow("trailing blank would be trimmed") << u"/srv/hv.db "_s << u"\"/srv/hv.db \""_s;
    QTest::newRow("trailing tab would be trimmed") << u"/srv/hv.db\t"_s << u"\"/srv/hv.db\t\""_s;
}

void TestKtFBFunc::aliasValue()
{
    QFETCH(QString, path);
    QFETCH(QString, value);

    // Every row is checked both ways: AliasPath must undo AliasValue, so quoting round-trips.
    QCOMPARE(AliasValue(path), value);
    QCOMPARE(AliasPath(value), path);
}

void TestKtFBFunc::aliasPath_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("path");

    QTest::newRow("quoted") << u"\"/srv/n#1/hv.db\""_s << u"/srv/n#1/hv.db"_s;
    // Surrounding quotes are removed even when nothing needed them.
    QTest::newRow("quoted without need") << u"\"/srv/hv.db\""_s << u"/srv/hv.db"_s;
    QTest::newRow("empty quotes") << u"\"\""_s << u""_s;
    // A single quote character is not a quoted empty path. Neither is a quote at only one end;
    // both are kept as text.
    QTest::newRow("a lone quote") << u"\""_s << u"\""_s;
    QTest::newRow("opening quote only") << u"\"/srv/hv.db"_s << u"\"/srv/hv.db"_s;
    QTest::newRow("closing quote only") << u"/srv/hv.db\""_s << u"/srv/hv.db\""_s;
    // Quotes inside the path are ordinary characters.
    QTest::newRow("quotes inside") << u"/srv/\"a\"/hv.db"_s << u"/srv/\"a\"/hv.db"_s;
    // The server ends the path at a "#" or "{" outside quotes and trims what stands before it.
    QTest::newRow("comment after the path") << u"/x/old/hv.db   # Stammdaten"_s << u"/x/old/hv.db"_s;
    QTest::newRow("comment naming a folder")
        << u"/x/old/hv_mkt.db\t# moved here from /srv/old"_s << u"/x/old/hv_mkt.db"_s;
    QTest::newRow("comment straight after the path") << u"/x/hv.db#c"_s << u"/x/hv.db"_s;
    QTest::newRow("brace on the alias line") << u"/x/hv_media.db {"_s << u"/x/hv_media.db"_s;
    // A value holding nothing but a comment yields an empty path.
    QTest::newRow("comment only") << u"   # nothing yet"_s << u""_s;
    // Inside quotes, '#' and '{' belong to the path; a comment after the closing quote is still
    // cut off.
    QTest::newRow("# inside quotes, comment after") << u"\"/n#1/hv.db\"  # c"_s << u"/n#1/hv.db"_s;
    QTest::newRow("{ inside quotes") << u"\"/n{1/hv.db\""_s << u"/n{1/hv.db"_s;
    // Blanks inside the quotes survive the trimming.
    QTest::newRow("quoted blanks kept, comment after") << u"\"/x/hv.db \" # c"_s << u"/x/hv.db "_s;
}

void TestKtFBFunc::aliasPath()
{
    QFETCH(QString, value);
    QFETCH(QString, path);

    QCOMPARE(AliasPath(value), path);
    // AliasPaths finds "HV=" for key hv regardless of case. It returns an empty string for hv_sec,
    // which has no line, and keeps the order of the keys asked for.
    QCOMPARE(AliasPaths(DocumentOf({"x=1", "HV=" + value}), {"hv_sec", "hv"}), QStringList({QString(), path}));
}

// Each row gives the folder with its trailing separator and the separator used to split off the
// old path's file name. The returned path is the folder followed by the old file name, or by the
// catalogue's file name when the line has none.
void TestKtFBFunc::assignAliasFolder_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("after");

    // Row 1 of the catalogue: "hv", file name "hv.db".
    QTest::newRow("no line, no security alias") << QStringList{"# x"} << "D:\\Db\\" << QChar(u'\\') << "D:\\Db\\hv.db"
                                                << QStringList{"# x", "hv=D:\\Db\\hv.db"};
    QTest::newRow("no line, security alias present")
        << QStringList{"hv_sec=S"} << "D:\\" << QChar(u'\\') << "D:\\hv.db"
        << QStringList{"hv_sec=S", "hv=D:\\hv.db", "{", "SecurityDatabase=hv_sec", "}"};
    // The file name after the last separator of the old path, main.fdb here, is kept rather than
    // replaced by hv.db.
    QTest::newRow("path keeps its own file name")
        << QStringList{"hv=C:\\Old\\main.fdb", "x=1"} << "D:\\Db\\" << QChar(u'\\') << "D:\\Db\\main.fdb"
        << QStringList{"hv=D:\\Db\\main.fdb", "x=1"};
    // With '\\' as the separator, a drive colon also ends the folder, so C:main.fdb keeps
    // main.fdb.
    QTest::newRow("drive colon ends the folder")
        << QStringList{"hv=C:main.fdb"} << "D:\\" << QChar(u'\\') << "D:\\main.fdb" << QStringList{"hv=D:\\main.fdb"};
    // With '\\' as the separator, forward slashes belong to the file name, so the whole
    // "/old/main.fdb" is appended to "D:\\".
    QTest::newRow("forward slashes are no Windows separator")
        << QStringList{"hv=/old/main.fdb"} << "D:\\" << QChar(u'\\') << "D:\\/old/main.fdb"
        << QStringList{"hv=D:\\/old/main.fdb"};
    // With '/' as the separator, a colon is no split point, so a:b.fdb stays whole.
    QTest::newRow("a colon is no separator elsewhere")
        << QStringList{"hv=/old/a:b.fdb"} << "/db/" << QChar(u'/') << "/db/a:b.fdb" << QStringList{"hv=/db/a:b.fdb"};
    // An empty value has no file name, so hv.db is used. The line is filled where it stands, and
    // no block is added even though hv_sec is present.
    QTest::newRow("empty line takes the path in place") << QStringList{"hv=", "hv_sec=S"} << "/db/" << QChar(u'/')
                                                        << "/db/hv.db" << QStringList{"hv=/db/hv.db", "hv_sec=S"};
    // The server matches alias names by exact letter case and the suite connects by the
    // catalogue's spelling: the line takes it, in place, with its comment and no second line.
    QTest::newRow("name takes the suite's spelling")
        << QStringList{"HV=/old/main.fdb", "hv_sec=S"} << "/db/" << QChar(u'/') << "/db/main.fdb"
        << QStringList{"hv=/db/main.fdb", "hv_sec=S"};
    QTest::newRow("empty line takes the suite's spelling")
        << QStringList{"Hv="} << "/db/" << QChar(u'/') << "/db/hv.db" << QStringList{"hv=/db/hv.db"};
    QTest::newRow("spelling and comment")
        << QStringList{"HV=/old/hv.db   # Stammdaten", "{", "SecurityDatabase=hv_sec", "}"} << "/db/" << QChar(u'/')
        << "/db/hv.db" << QStringList{"hv=/db/hv.db   # Stammdaten", "{", "SecurityDatabase=hv_sec", "}"};
    // Only the path part is replaced; the blanks and comment after it are kept byte for byte.
    QTest::newRow("comment stays behind the new path")
        << QStringList{"hv=/x/old/hv.db   # Stammdaten"} << "/x/new/" << QChar(u'/') << "/x/new/hv.db"
        << QStringList{"hv=/x/new/hv.db   # Stammdaten"};
    QTest::newRow("a folder in the comment is no path")
        << QStringList{"hv=/x/old/main.fdb   # moved here from /srv/old"} << "/x/new/" << QChar(u'/')
        << "/x/new/main.fdb" << QStringList{"hv=/x/new/main.fdb   # moved here from /srv/old"};
    QTest::newRow("Windows path with comment") << QStringList{"hv=C:\\Old\\main.fdb # Stamm"} << "D:\\" << QChar(u'\\')
                                               << "D:\\main.fdb" << QStringList{"hv=D:\\main.fdb # Stamm"};
    QTest::newRow("brace stays on the alias line")
        << QStringList{"hv=/x/hv.db {", "SecurityDatabase=hv_sec", "}"} << "/y/" << QChar(u'/') << "/y/hv.db"
        << QStringList{"hv=/y/hv.db {", "SecurityDatabase=hv_sec", "}"};
    // A value that is only a comment has no file name, so hv.db is used and one blank is placed
    // before the kept comment.
    QTest::newRow("comment only takes the catalogue's file name")
        << QStringList{"hv=# later"} << "/db/" << QChar(u'/') << "/db/hv.db" << QStringList{"hv=/db/hv.db # later"};
    // The new path holds a '#', so it is written quoted; the two blanks before the comment are
    // kept.
    QTest::newRow("quoted path with comment, # in the new folder")
        << QStringList{"hv=\"/a#1/main.fdb\"  # c"} << "/b#2/" << QChar(u'/') << "/b#2/main.fdb"
        << QStringList{"hv=\"/b#2/main.fdb\"  # c"};
    QTest::newRow("empty quotes take the path in place") << QStringList{"hv=\"\"", "hv_sec=S"} << "/db/" << QChar(u'/')
                                                         << "/db/hv.db" << QStringList{"hv=/db/hv.db", "hv_sec=S"};
    // A new line goes through the same quoting, and the block follows because hv_sec is present.
    QTest::newRow("new line with # quoted, block behind it")
        << QStringList{"hv_sec=S"} << "/n#1/" << QChar(u'/') << "/n#1/hv.db"
        << QStringList{"hv_sec=S", "hv=\"/n#1/hv.db\"", "{", "SecurityDatabase=hv_sec", "}"};
    QTest::newRow("path with # quoted in place") << QStringList{"hv=/old/main.fdb"} << "/n#1/" << QChar(u'/')
                                                 << "/n#1/main.fdb" << QStringList{"hv=\"/n#1/main.fdb\""};
    // Quoting depends on the new path alone; without a '#' or edge blanks, the old quotes are
    // dropped.
    QTest::newRow("quoted path keeps its file name, quotes go where not needed")
        << QStringList{"hv=\"/n#1/main.fdb\""} << "/db/" << QChar(u'/') << "/db/main.fdb"
        << QStringList{"hv=/db/main.fdb"};
    QTest::newRow("quoted file name with # stays quoted")
        << QStringList{"hv=\"D:\\Old\\a#b.fdb\""} << "E:\\" << QChar(u'\\') << "E:\\a#b.fdb"
        << QStringList{"hv=\"E:\\a#b.fdb\""};
    // The file name's trailing blank is kept in both the returned path and the line, so the value
    // stays quoted.
    QTest::newRow("file name ending in a blank stays quoted")
        << QStringList{"hv=\"/old/hv.db \""} << "/db/" << QChar(u'/') << "/db/hv.db "
        << QStringList{"hv=\"/db/hv.db \""};
}

void TestKtFBFunc::assignAliasFolder()
{
    QFETCH(QStringList, before);
    QFETCH(QString, folder);
    QFETCH(QChar, separator);
    QFETCH(QString, path);
    QFETCH(QStringList, after);

    TLineDocument document = DocumentOf(before);
    // The last argument is catalogue row 1, which selects key hv and file name hv.db. The returned
    // path is checked before the rewritten lines.
    QCOMPARE(AssignAliasFolder(document, folder, separator, u"hv"_s, 1), path);
    QCOMPARE(document.Lines(), after);
}

QTEST_GUILESS_MAIN(TestKtFBFunc)
#include "tst_ktFBFunc.moc"
