#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A temporary folder of this run's own (mode 0700, removed with the object),
// made in the temporary folder (TMPDIR) only where no other user can change
// what lies there, else in /tmp where so, else nowhere: no other user can
// rename it away, nor put a file of theirs where the program reads its own.
class PrivateTempDir
{
public:
    PrivateTempDir();

    bool isValid() const { return dir && dir->isValid(); }
    QString path() const { return isValid() ? dir->path() : QString(); }
    QString filePath(const QString &name) const { return isValid() ? dir->filePath(name) : QString(); }

    // The folder such folders are made in, followed to where it lies; empty
    // when none fits.
    static QString base();
    // Another user could rename or replace what is made in the folder: the
    // folder, or one above it, belongs to a user other than this one and the
    // system's administrator, or others may write into it without the sticky
    // bit that keeps their hands off what is not theirs. So is a folder that
    // is not there.
    static bool othersCanChange(const QString &folder);

private:
    std::unique_ptr<QTemporaryDir> dir;
};
