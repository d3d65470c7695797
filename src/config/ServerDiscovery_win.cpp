/*
 * Reads the default instance's folder from the registry and tells which registry view held it.
 */
#include "config/ServerDiscovery.h"
#include "config/WinRegistry.h"

#include <string>

bool FindDefaultInstance(QString &folder, TServerSource &source)
{
    std::wstring value;
    TRegistryView view = TRegistryView::None;
    // A missing key gives false with the outputs untouched; a value that is not text throws.
    switch (ReadDefaultInstance(value, view)) {
    case TRegistryResult::KeyMissing:
        return false;
    case TRegistryResult::WrongType:
        throw ERegistryError(QString::fromUtf16(DefaultInstanceValueName));
    case TRegistryResult::Found:
        break;
    }
    folder = QString::fromStdWString(value);
    // Any view but Bits64 counts as the 32-bit record.
    source = view == TRegistryView::Bits64 ? TServerSource::Registry64 : TServerSource::Registry32;
    return true;
}
