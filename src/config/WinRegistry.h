#pragma once

// Reading the server's registry record with the Win32 API alone, so this file can be
// cross-compiled and tested without Qt.

#include <string>

// The value that names the default instance's folder.
inline constexpr char16_t DefaultInstanceValueName[] = u"DefaultInstance";

enum class TRegistryResult {
    KeyMissing, // the instances key cannot be opened
    Found, // value read (empty when "DefaultInstance" is absent)
    WrongType // "DefaultInstance" holds something other than a string
};

// The registry view a record was read from: a 64-bit server's installer writes the 64-bit one, a
// 32-bit server's the 32-bit one (Wow6432Node), on the same machine.
enum class TRegistryView { None, Bits64, Bits32 };

// Reads the string value "DefaultInstance" of HKLM\SOFTWARE\Firebird Project\Firebird
// Server\Instances, asking the 64-bit view first and then the 32-bit one, whichever bitness the
// program has: the first view whose value names a folder wins, so a 64-bit server registered
// beside a 32-bit one is the one found. Where neither names a folder, a value of the wrong type is
// reported (WrongType), else a key without the value (Found, empty), else KeyMissing. `view` tells
// which view answered; None with KeyMissing.
TRegistryResult ReadDefaultInstance(std::wstring &value, TRegistryView &view);
