#pragma once

#include <QString>

// The name the Windows installer gives the texts of the version it installs when the user's
// settings file is already there: "<settings file>.new" beside it.
QString ShippedSettingsPath(const QString &settingsPath);

// Takes the keys of the shipped settings file beside `settingsPath` that the user's file lacks
// into it, then removes the shipped file: an update adds its new texts, while every text the user
// changed and the stored window state stay. Does nothing where there is no shipped file; without a
// user's file the shipped one becomes it. Throws the read and write errors of the settings files;
// the shipped file then stays for the next start.
void TakeOverShippedSettings(const QString &settingsPath);
