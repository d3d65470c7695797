#pragma once

#include "config/ktFBFunc.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <functional>
#include <optional>

// The kind of a catalogue parameter (its ParamCatalog row); no kind for a name outside the catalogue.
std::optional<TParamKind> ParamKindOf(QStringView name);

// Looks up a text of the language file by key; the fallback is the German text for a file that
// lacks the key. The window passes its own lookup.
using TTextLookup = std::function<QString(const QString &key, const QString &fallback)>;

// The smallest LockMemSize with which the server started every time, with the default hash slots;
// below it, it crashed at some starts.
constexpr qint64 LockMemStartsFrom = 80000;

// Why the server will not use `value` (the whole text after the first "=" of the parameter's
// active line) of parameter `name` as written, and what it does instead: one line, built from the
// texts `text` gives. Empty when the server uses the value as it stands, when the value is empty
// (no active line), and when the server does not read the parameter (TServerUse::Ignored) - except
// for a line the server's reader refuses whatever its name (text after a closing double quote, an
// unclosed quote): with such a line the server does not start. Names outside the catalogue that the
// server reads as a number or a switch are judged as the server reads them; other names are not.
QString UnusableValueReason(QStringView name, QStringView value, const TTextLookup &text);

// Whether the server does not start, or may crash while starting, with this value: the cases
// UnusableValueReason names so. Values the server only reads otherwise (clamped, read as 0) do not
// stop it.
bool ValueStopsServer(QStringView name, QStringView value);

// The host name the server looks up for a RemoteBindAddress value (the whole text after "="):
// empty for a value without one (an IP address, no value) and for one the syntax check marks
// already.
QString BindAddressHostName(QStringView value);

// Why the server does not start with a bind address whose host name does not resolve.
QString UnresolvedHostReason(QStringView host, const TTextLookup &text);
