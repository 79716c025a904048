#pragma once

#include <QtGlobal>

class QProcess;
class QString;

// The second process of the single-instance tests: a test program starts
// itself again with T8A_HOLD_LOCK_IN naming a folder; that copy takes the
// instance lock there, prints "locked" and holds it until its input closes.
// With T8A_HOLD_LOCK_CHILD set it first starts a program that outlives it
// ("sleep 60") and prints that program's process id after the word.
// Returns that copy's exit code, or -1 in a process that is no such copy.
int holdLockWhenAsked(int argc, char *argv[]);

// Starts this program as such a copy holding the lock in the folder; with
// child given it also starts the program that outlives it and gives its id.
// True once the copy holds the lock.
bool startLockHolder(QProcess &p, const QString &folder, qint64 *child = nullptr);
