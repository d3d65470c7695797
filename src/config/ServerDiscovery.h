#pragma once

#include "config/RegistryTypeError.h"
#include "text/Errors.h"

#include <QString>

// Where the server's folder was found. A machine can hold a 64-bit and a 32-bit server side by
// side, so the window names the record it took.
enum class TServerSource { Registry64, Registry32, Variable, StandardFolder };

// Looks up the folder of the server's default instance where the platform records it. Gives
// false (and leaves `folder` and `source` alone) when nothing is recorded; true with the folder,
// possibly empty, and where it was found, when the record exists. Windows: the registry;
// elsewhere: the FIREBIRD environment variable, then the standard installation folders.
bool FindDefaultInstance(QString &folder, TServerSource &source);

// The registry record exists but holds something other than text under `valueName`.
class ERegistryError : public ETessaroError {
public:
    explicit ERegistryError(const QString &valueName)
        : ETessaroError(QString::fromStdU16String(RegistryTypeErrorText(valueName.toStdU16String())))
    {}
};
