/*
 * Names the copy of a file's old text kept during a save, either beside the file or in the user's
 * data folder. LeftoverCopyOf looks in both places, beside the file first.
 */
#include "text/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

bool HasNoWriteBit(const QFileInfo &file)
{
    // Not WriteUser: that bit says what the current user may do, and root may do everything.
    constexpr QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !(file.permissions() & writeBits);
}

QString KeptCopyBeside(const QString &target)
{
    return target + u".tessaro-old"_s;
}

QString KeptCopyInUserFolder(const QString &target)
{
    QString name = KeptCopyBeside(target);
    // "%" is escaped before "/", so an existing "%2F" in a name stays distinct; "/a/b.conf"
    // becomes "%2Fa%2Fb.conf.tessaro-old".
    name.replace(u'%', u"%25"_s).replace(u'/', u"%2F"_s);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/tessaro-kept/"_s + name;
}

QString LeftoverCopyOf(const QString &path)
{
    const QFileInfo file(path);
    // A missing file has no canonical path, so its absolute path is used instead.
    const QString target = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    for (const QString &copy : {KeptCopyBeside(target), KeptCopyInUserFolder(target)}) {
        if (QFileInfo::exists(copy))
            return copy;
    }
    return {};
}
