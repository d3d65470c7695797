/*
 * Merges the shipped settings file into the user's file: with no user's file it is renamed into
 * place; otherwise the missing keys are copied over and the shipped file is removed.
 */
#include "app/state/ShippedSettings.h"

#include "text/Errors.h"
#include "text/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

QString ShippedSettingsPath(const QString &settingsPath)
{
    return settingsPath + QStringLiteral(".new");
}

void TakeOverShippedSettings(const QString &settingsPath)
{
    const QString shippedPath = ShippedSettingsPath(settingsPath);
    if (!QFileInfo::exists(shippedPath))
        return;
    QFile shippedFile(shippedPath);
    if (!QFileInfo::exists(settingsPath)) {
        if (!shippedFile.rename(settingsPath))
            throw EFCreateError(settingsPath, TrimErrorText(shippedFile.errorString()));
        return;
    }
    const TSettingsFile shipped(shippedPath);
    TSettingsFile settings(settingsPath);
    // The file is written only when a key was added. Removal comes last, so a step that throws
    // leaves the shipped file in place.
    if (settings.AddMissingKeys(shipped))
        settings.UpdateFile();
    if (!shippedFile.remove())
        throw EFCreateError(shippedPath, TrimErrorText(shippedFile.errorString()));
}
