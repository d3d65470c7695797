#include "config/ParamKinds.h"

#include "config/ktFBFunc.h"
#include "text/ktStrings.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

// What the server does with a value is Firebird 3.0.11's behaviour as measured on Debian's server:
// it never refuses a value nor logs one, it reads every text outside its syntax as 0 and clamps a
// few parameters where it uses them. A reason therefore names the value the server takes, so that
// the administrator sees the effect, not just a fault.

namespace {

using enum TParamKind;

// A text of the language file: its key and the German text for a file without it. A reason is a
// cause, which ends in a colon, and an effect, which names what the server does; each holds at most
// one "%s".
struct TText {
    const char *Key;
    const char *Fallback;
};

// Causes.
constexpr TText NotInteger{"KindNotInteger", "„%s“ ist keine ganze Zahl, also 0:"};
constexpr TText EmptyValue{"KindEmptyValue", "Leerer Wert:"};
constexpr TText BelowMin{"KindBelowMin", "Unter %s:"};
constexpr TText AboveMax{"KindAboveMax", "Über %s:"};
constexpr TText Negative{"KindNegative", "Negativ:"};
constexpr TText Beyond32Bit{"KindBeyond32Bit", "Zu groß für 32 Bit, der Server kürzt auf %s:"};
constexpr TText NotSwitch{"KindNotSwitch", "„%s“ ist kein Schalterwert:"};
constexpr TText UnknownMode{"KindUnknownMode", "Unbekannte Betriebsart „%s“:"};
constexpr TText AddressList{"KindAddressList", "„%s“ ist mehr als eine Adresse:"};
constexpr TText AddressColonPort{"KindAddressColonPort", "„%s“ trennt den Port mit „:“ statt mit „/“ ab:"};
constexpr TText AddressBadNumber{"KindAddressBadNumber", "„%s“ ist keine IP-Adresse:"};
constexpr TText Unresolved{"KindUnresolved", "„%s“ lässt sich nicht in eine Adresse auflösen:"};
constexpr TText IllegalLine{"KindIllegalLine", "Die Zeile mit „%s“ kann der Server nicht lesen:"};

// Effects.
constexpr TText TakesNumber{"KindTakesNumber", "Der Server nimmt %s."};
constexpr TText TakesPages{"KindTakesPages", "Der Server nimmt %s Seiten."};
constexpr TText TakesBytes{"KindTakesBytes", "Der Server nimmt %s Bytes."};
constexpr TText TakesSeconds{"KindTakesSeconds", "Der Server nimmt %s Sekunden."};
constexpr TText TakesSlots{"KindTakesSlots", "Der Server nimmt %s Hash-Einträge."};
constexpr TText TakesPort{"KindTakesPort", "Der Server nimmt Port %s."};
constexpr TText ModeDefaultPages{
    "KindModeDefaultPages",
    "Der Server nimmt die Vorgabe der Betriebsart (2048 Seiten bei Super, 256 bei Classic und SuperClassic)."};
constexpr TText NoStart{"KindNoStart", "Der Server startet nicht."};
constexpr TText CrashAtStart{"KindCrashAtStart", "Der Server kann beim Start abstürzen."};
constexpr TText NoDatabase{"KindNoDatabase",
                           "Der Server bekommt so viel Speicher nicht und kann keine Datenbank öffnen."};
constexpr TText EventsFail{"KindEventsFail", "Ereignisse gehen dann nicht."};
constexpr TText EventsCrash{"KindEventsCrash", "Der Server kann beim ersten Ereignis abbrechen."};
constexpr TText FlushEveryCommit{"KindFlushEveryCommit", "Der Server schreibt nach jedem Commit auf die Platte."};
constexpr TText FlushEverySecond{"KindFlushEverySecond",
                                 "Der Server schreibt beim ersten Commit nach jeder Sekunde auf die Platte."};
constexpr TText NoDummyPackets{"KindNoDummyPackets", "Der Server schickt keine Leerpakete."};
constexpr TText TakesServiceName{"KindTakesServiceName", "Der Server nimmt RemoteServiceName."};
constexpr TText RandomAuxPort{"KindRandomAuxPort", "Der Server wählt jedes Mal einen freien Port."};
constexpr TText ServiceRandomPort{"KindServiceRandomPort",
                                  "Ohne RemoteServicePort wählt der Server einen Port nach Zufall."};
constexpr TText ServiceTakesPort{"KindServiceTakesPort", "Ohne RemoteServicePort nimmt der Server Port %s."};
constexpr TText SwitchOff{"KindSwitchOff", "Der Server liest aus (0)."};
constexpr TText SwitchOn{"KindSwitchOn", "Der Server liest ein (1)."};
constexpr TText ModeSuper{"KindModeSuper", "Der Server arbeitet als Super."};

// The server compares parameter names with letter case ignored.
bool SameName(QStringView name, const char *known)
{
    return QLatin1StringView(known).compare(name, Qt::CaseInsensitive) == 0;
}

struct TPart {
    TText Text;
    QString Argument;
};

struct TReason {
    TPart Cause;
    TPart Effect;
};

QString Compose(const std::optional<TReason> &reason, const TTextLookup &text)
{
    if (!reason)
        return {};
    const auto part = [&text](const TPart &part) {
        return FormatWithOneString(text(QString::fromUtf8(part.Text.Key), QString::fromUtf8(part.Text.Fallback)),
                                   part.Argument);
    };
    return part(reason->Cause) + u' ' + part(reason->Effect);
}

// The value as the server's line reader gives it: the text up to a "#" outside double quotes,
// without the blanks around it and without the double quotes at its ends. No value for a line the
// reader refuses: a quote after a closing one, other text after it, or a quote left open.
std::optional<QString> ServerReadValue(QStringView value)
{
    int quotes = 0;
    qsizetype end = value.size();
    for (qsizetype at = 0; at < value.size() && end == value.size(); ++at) {
        const QChar c = value[at];
        if (c == u'"') {
            if (quotes >= 2)
                return std::nullopt;
            ++quotes;
        } else if (c == u'#') {
            if (quotes != 1)
                end = at;
        } else if (c != u' ' && c != u'\t' && c != u'\r' && quotes >= 2) {
            return std::nullopt;
        }
    }
    if (quotes == 1)
        return std::nullopt;
    QStringView read = value.first(end);
    const auto trimEnds = [&read](auto isTrimmed) {
        while (!read.isEmpty() && isTrimmed(read.front()))
            read = read.sliced(1);
        while (!read.isEmpty() && isTrimmed(read.back()))
            read.chop(1);
    };
    trimEnds([](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; });
    trimEnds([](QChar c) { return c == u'"'; });
    return read.toString();
}

// The number the server reads from an integer's text: any number of "-" signs (blanks between
// them and the digits allowed), digits, at most one suffix k, m or g. No number for any other text,
// which the server reads as 0. Digits beyond 64 bits wrap as they do in the server.
std::optional<qint64> ServerInteger(QStringView text)
{
    quint64 number = 0;
    bool negative = false;
    enum { Sign, Digits, Suffix } state = Sign;
    for (const QChar c : text) {
        const char16_t letter = QChar::toLower(c.unicode());
        if (c >= u'0' && c <= u'9' && state != Suffix) {
            state = Digits;
            number = number * 10 + quint64(c.unicode() - u'0');
        } else if (c == u'-' && state == Sign) {
            negative = !negative;
        } else if ((c == u' ' || c == u'\t') && state == Sign) {
        } else if ((letter == u'k' || letter == u'm' || letter == u'g') && state == Digits) {
            state = Suffix;
            number <<= letter == u'k' ? 10 : letter == u'm' ? 20 : 30;
        } else {
            return std::nullopt;
        }
    }
    if (state == Sign)
        return std::nullopt;
    return qint64(negative ? quint64(0) - number : number);
}

// The int the server's getters make of a number: its low 32 bits.
qint64 Low32Bits(qint64 number)
{
    return qint32(quint32(quint64(number)));
}

// A range of numbers the server does not take as written, and what it does with them.
struct TBand {
    qint64 Low;
    qint64 High;
    TText Cause; // BelowMin takes High + 1, AboveMax Low - 1
    TText Effect;
    qint64 Takes; // the effect's number; for a negative number the number as unsigned 32 bits
};

constexpr qint64 IntMin = std::numeric_limits<qint32>::min();
constexpr qint64 IntMax = std::numeric_limits<qint32>::max();
constexpr qint64 AsUnsigned = -1;
constexpr qint64 CachePagesBeyondMemory = qint64(1) << 27;

struct TIntegerRule {
    const char *Name;
    TText Unit; // the server taking a number as written
    std::vector<TBand> Bands; // the numbers it does not take as written
    std::optional<TText> Zero{}; // what 0 means where the server takes it as written
    bool Wide = false; // read as 64 bits
};

const std::vector<TIntegerRule> &IntegerRules()
{
    static const std::vector<TIntegerRule> rules = {
        // A cache beyond the memory of the machine leaves the server unable to open any database,
        // its own security database included: 4000000 pages did on a machine with 23 GB, the 32 bits
        // of 99999999999 too. Marked from 2^27 pages on, a terabyte at the 8 KB pages of 3.0.
        {"DefaultDbCachePages",
         TakesPages,
         {{IntMin, -1, Negative, ModeDefaultPages, 0},
          {0, 49, BelowMin, TakesPages, 50},
          {CachePagesBeyondMemory, IntMax, AboveMax, NoDatabase, 0}}},
        {"DeadlockTimeout", TakesSeconds, {{IntMin, -1, Negative, TakesSeconds, AsUnsigned}}},
        // 0 leaves the event manager no memory; 1 crashed it on the first event, 1000 did not.
        {"EventMemSize", TakesBytes, {{IntMin, 0, BelowMin, EventsFail, 0}, {1, 999, BelowMin, EventsCrash, 0}}},
        {"MaxUnflushedWrites", TakesNumber, {}, FlushEveryCommit},
        {"MaxUnflushedWriteTime", TakesSeconds, {}, FlushEverySecond},
        {"ConnectionTimeout", TakesSeconds, {}},
        {"DummyPacketInterval", TakesSeconds, {{IntMin, -1, Negative, TakesSeconds, 60}}, NoDummyPackets},
        {"TcpRemoteBufferSize",
         TakesBytes,
         {{IntMin, 1447, BelowMin, TakesBytes, 1448}, {32768, IntMax, AboveMax, TakesBytes, 32767}}},
        // The server raises less than 64 KB to 64 KB. With the 8191 default hash slots a table below
        // LockMemStartsFrom must grow while the server starts, and that crashed it at some starts
        // and not at others; from there on it started every time.
        {"LockMemSize", TakesBytes, {{IntMin, LockMemStartsFrom - 1, BelowMin, CrashAtStart, 0}}},
        {"LockHashSlots",
         TakesSlots,
         {{IntMin, 100, BelowMin, TakesSlots, 101}, {65522, IntMax, AboveMax, TakesSlots, 65521}}},
        {"CpuAffinityMask", TakesNumber, {}, std::nullopt, true},
        {"GuardianOption", TakesNumber, {}},
        {"ProcessPriorityLevel", TakesNumber, {}},
    };
    return rules;
}

const TIntegerRule *IntegerRuleOf(QStringView name)
{
    const auto &rules = IntegerRules();
    const auto rule =
        std::find_if(rules.begin(), rules.end(), [name](const TIntegerRule &row) { return SameName(name, row.Name); });
    return rule == rules.end() ? nullptr : &*rule;
}

// What the server does with `number` where it is not taken as written; or, with `asWritten`, also
// how it takes a number as written.
std::optional<TReason> IntegerEffect(const TIntegerRule &rule, qint64 number, const TPart &cause, bool asWritten)
{
    for (const TBand &band : rule.Bands) {
        if (number < band.Low || number > band.High)
            continue;
        const qint64 takes = band.Takes == AsUnsigned ? qint64(quint32(qint32(number))) : band.Takes;
        TPart bandCause{band.Cause, {}};
        if (band.Cause.Key == BelowMin.Key)
            bandCause.Argument = QString::number(band.High + 1);
        else if (band.Cause.Key == AboveMax.Key)
            bandCause.Argument = QString::number(band.Low - 1);
        return TReason{cause.Text.Key ? cause : bandCause, {band.Effect, QString::number(takes)}};
    }
    if (!asWritten)
        return std::nullopt;
    if (number == 0 && rule.Zero)
        return TReason{cause, {*rule.Zero, {}}};
    return TReason{cause, {rule.Unit, QString::number(number)}};
}

std::optional<TReason> IntegerReason(const TIntegerRule &rule, const QString &read)
{
    const std::optional<qint64> number = ServerInteger(read);
    if (!number)
        return IntegerEffect(rule, 0, {read.isEmpty() ? EmptyValue : NotInteger, read}, true);
    if (!rule.Wide && Low32Bits(*number) != *number) {
        const qint64 low = Low32Bits(*number);
        return IntegerEffect(rule, low, {Beyond32Bit, QString::number(low)}, true);
    }
    return IntegerEffect(rule, *number, {{nullptr, nullptr}, {}}, false);
}

std::optional<TReason> PortReason(QStringView name, const QString &read)
{
    const TText zero = SameName(name, "RemoteAuxPort") ? RandomAuxPort : TakesServiceName;
    const std::optional<qint64> number = ServerInteger(read);
    TPart cause;
    if (!number)
        cause = {read.isEmpty() ? EmptyValue : NotInteger, read};
    else if (Low32Bits(*number) != *number)
        cause = {Beyond32Bit, QString::number(Low32Bits(*number))};
    else if (*number < 0)
        cause = {Negative, {}};
    else if (*number > 65535)
        cause = {AboveMax, QStringLiteral("65535")};
    else
        return std::nullopt;
    // The server keeps the port in 16 bits.
    const quint16 port = quint16(number.value_or(0));
    if (port == 0)
        return TReason{cause, {zero, {}}};
    return TReason{cause, {TakesPort, QString::number(port)}};
}

// Whether `text` is digits with an optional "-" before them.
bool PlainInteger(QStringView text)
{
    if (text.startsWith(u'-'))
        text = text.sliced(1);
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<TReason> ServiceReason(const QString &read)
{
    if (read.isEmpty())
        return TReason{{EmptyValue, {}}, {ServiceRandomPort, {}}};
    if (!PlainInteger(read) || read.startsWith(u'-'))
        return std::nullopt;
    // The system's name lookup reads a numeric service as C's strtoul does, up to its largest
    // number, and keeps it in 16 bits.
    bool fits = false;
    const quint64 number = read.toULongLong(&fits);
    if (fits && number <= 65535)
        return std::nullopt;
    const quint16 port = fits ? quint16(number) : quint16(65535);
    const TPart cause{AboveMax, QStringLiteral("65535")};
    if (port == 0)
        return TReason{cause, {ServiceRandomPort, {}}};
    return TReason{cause, {ServiceTakesPort, QString::number(port)}};
}

std::optional<TReason> SwitchReason(const QString &read)
{
    static const QStringList known = {QStringLiteral("yes"),   QStringLiteral("no"), QStringLiteral("true"),
                                      QStringLiteral("false"), QStringLiteral("y"),  QStringLiteral("n"),
                                      QStringLiteral("off")};
    // "off" is no word of the server's either, but it reads it as the 0 it stands for.
    if (known.contains(read, Qt::CaseInsensitive) || PlainInteger(read))
        return std::nullopt;
    // The server takes a value for on when C's atoi gives a number other than 0.
    QStringView rest = Trim(read);
    if (rest.startsWith(u'+') || rest.startsWith(u'-'))
        rest = rest.sliced(1);
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    const bool on = std::any_of(rest.begin(), rest.begin() + digits, [](QChar c) { return c != u'0'; });
    return TReason{{read.isEmpty() ? EmptyValue : NotSwitch, read}, {on ? SwitchOn : SwitchOff, {}}};
}

std::optional<TReason> ModeReason(const QString &read)
{
    static const QStringList modes = {QStringLiteral("Super"),        QStringLiteral("ThreadedDedicated"),
                                      QStringLiteral("SuperClassic"), QStringLiteral("ThreadedShared"),
                                      QStringLiteral("Classic"),      QStringLiteral("MultiProcess")};
    if (modes.contains(read, Qt::CaseInsensitive))
        return std::nullopt;
    return TReason{{read.isEmpty() ? EmptyValue : UnknownMode, read}, {ModeSuper, {}}};
}

// Whether the system's address parser (inet_aton) refuses dotted decimal numbers, which the server
// then looks up as a host name in vain. Parts with a leading 0 are octal to it: left to the system.
bool BadDottedNumber(QStringView host)
{
    const QList<QStringView> parts = host.split(u'.');
    if (parts.size() > 4)
        return true;
    for (qsizetype at = 0; at < parts.size(); ++at) {
        const QStringView part = parts[at];
        if (part.isEmpty())
            return true;
        if (part.size() > 1 && part.front() == u'0')
            return false;
        const int bits = at + 1 < parts.size() ? 8 : 8 * int(5 - parts.size());
        if (part.size() > 10 || part.toULongLong() >= (quint64(1) << bits))
            return true;
    }
    return false;
}

// The address part of a bind address: "/port" after it sets the port.
QStringView AddressHost(QStringView read)
{
    return read.first(read.contains(u'/') ? read.indexOf(u'/') : read.size());
}

bool DottedNumbers(QStringView host)
{
    return std::all_of(host.begin(), host.end(), [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

std::optional<TReason> AddressReason(const QString &read)
{
    // Brackets enclose an IPv6 address.
    const QStringView host = AddressHost(read);
    if (host.isEmpty() || host.startsWith(u'['))
        return std::nullopt;
    const TPart noStart{NoStart, {}};
    if (host.contains(u',') || host.contains(u' ') || host.contains(u'\t'))
        return TReason{{AddressList, read}, noStart};
    if (host.count(u':') == 1)
        return TReason{{AddressColonPort, read}, noStart};
    if (DottedNumbers(host) && BadDottedNumber(host))
        return TReason{{AddressBadNumber, read}, noStart};
    return std::nullopt;
}

const TParamCatalogRow *CatalogRowOf(QStringView name)
{
    const auto row = std::find_if(ParamCatalog.begin(), ParamCatalog.end(),
                                  [name](const TParamCatalogRow &row) { return SameName(name, row.Name); });
    return row == ParamCatalog.end() ? nullptr : &*row;
}

// Parameters of Firebird 3.0 outside the catalogue whose value the server reads as a number or a
// switch, as its stock firebird.conf types them. The server reads them as it reads the
// catalogue's, and a bad value there is as much the administrator's concern. Numbers of 3.0's own
// parameters are 64 bits wide.
struct TServerOnlyParam {
    const char *Name;
    TParamKind Kind;
};
constexpr std::array<TServerOnlyParam, 17> ServerOnlyParams = {{
    {"MaxUserTraceLogSize", Integer},
    {"DatabaseGrowthIncrement", Integer},
    {"FileSystemCacheThreshold", Integer},
    {"FileSystemCacheSize", Integer},
    {"TempBlockSize", Integer},
    {"TempCacheLimit", Integer},
    {"LockAcquireSpins", Integer},
    {"RemoteAccess", Switch},
    {"AllowEncryptedSecurityDatabase", Switch},
    {"BugcheckAbort", Switch},
    {"ClearGTTAtRetaining", Switch},
    {"RelaxedAliasChecking", Switch},
    {"WireCompression", Switch},
    {"TcpLoopbackFastPath", Switch},
    {"IPv6V6Only", Switch},
    {"LegacyDatabaseFileId", Switch},
    {"Redirection", Switch},
}};

const TServerOnlyParam *ServerOnlyParamOf(QStringView name)
{
    const auto row = std::find_if(ServerOnlyParams.begin(), ServerOnlyParams.end(),
                                  [name](const TServerOnlyParam &row) { return SameName(name, row.Name); });
    return row == ServerOnlyParams.end() ? nullptr : &*row;
}

std::optional<TReason> ServerOnlyReason(const TServerOnlyParam &param, const QString &read)
{
    if (param.Kind == Switch)
        return SwitchReason(read);
    const TIntegerRule rule{param.Name, TakesNumber, {}, std::nullopt, true};
    return IntegerReason(rule, read);
}

std::optional<TReason> ValueReason(QStringView name, QStringView value)
{
    if (value.isEmpty())
        return std::nullopt;
    const std::optional<QString> read = ServerReadValue(value);
    // The reader parses every line before it looks at the name, so this stops the server whatever
    // the parameter.
    if (!read)
        return TReason{{IllegalLine, Trim(value).toString()}, {NoStart, {}}};
    const TParamCatalogRow *row = CatalogRowOf(name);
    if (!row) {
        const TServerOnlyParam *param = ServerOnlyParamOf(name);
        return param ? ServerOnlyReason(*param, *read) : std::nullopt;
    }
    if (row->Use == TServerUse::Ignored)
        return std::nullopt;
    switch (row->Kind) {
    case Integer: {
        const TIntegerRule *rule = IntegerRuleOf(name);
        return rule ? IntegerReason(*rule, *read) : std::nullopt;
    }
    case Switch:
        return SwitchReason(*read);
    case Choice:
        return ModeReason(*read);
    case Port:
        return PortReason(name, *read);
    case PortOrService:
        return ServiceReason(*read);
    case Address:
        return AddressReason(*read);
    case Name:
    case Path:
    case PathList:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<TParamKind> ParamKindOf(QStringView name)
{
    const TParamCatalogRow *row = CatalogRowOf(name);
    return row ? std::optional(row->Kind) : std::nullopt;
}

QString UnusableValueReason(QStringView name, QStringView value, const TTextLookup &text)
{
    return Compose(ValueReason(name, value), text);
}

bool ValueStopsServer(QStringView name, QStringView value)
{
    const std::optional<TReason> reason = ValueReason(name, value);
    return reason && (reason->Effect.Text.Key == NoStart.Key || reason->Effect.Text.Key == CrashAtStart.Key);
}

QString BindAddressHostName(QStringView value)
{
    const std::optional<QString> read = ServerReadValue(value);
    if (!read || AddressReason(*read))
        return {};
    const QStringView host = AddressHost(*read);
    // Numbers and IPv6 addresses need no resolver; the syntax check above judged them.
    if (host.isEmpty() || host.startsWith(u'[') || host.contains(u':') || DottedNumbers(host))
        return {};
    return host.toString();
}

QString UnresolvedHostReason(QStringView host, const TTextLookup &text)
{
    return Compose(TReason{{Unresolved, host.toString()}, {NoStart, {}}}, text);
}
