/*
 * Creates a temporary folder private to this run under a base folder whose every ancestor up to
 * the root is owned by root or this user, and is not writable by others unless it has the sticky
 * bit. With no such base, the object holds no folder and reports itself invalid.
 */
#include "shared/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

PrivateTempDir::PrivateTempDir()
{
    const QString folder = base();
    if (!folder.isEmpty())
        dir = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/t8a-XXXXXX"));
}

QString PrivateTempDir::base()
{
    for (const QString &folder : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        // Where it lies, so no link on the way is followed again.
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (!real.isEmpty() && !othersCanChange(real))
            return real;
    }
    return QString();
}

bool PrivateTempDir::othersCanChange(const QString &folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty())
        return true;
    // Each turn moves up one level through QFileInfo::path(), so the walk always reaches the "/"
    // check. Any entry that is not a directory, including a link, makes the answer true.
    for (QString path = real;; path = QFileInfo(path).path()) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return true;
        if (st.st_uid != 0 && st.st_uid != ::geteuid())
            return true;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return true;
        if (path == QLatin1String("/"))
            return false;
    }
}
