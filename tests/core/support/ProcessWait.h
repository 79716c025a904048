#pragma once

#include <QtTest>

#include <sys/types.h>

class QProcess;

// How long a test waits for another process (a spooler, a script, a display,
// a simulator, a copy of a program) to come, answer or end: far above what
// any machine needs however busy, so only one that never does fails the wait.
constexpr int kProcessWaitMs = 60000;

// Such a wait, ended by its condition or failed at the limit: QTRY's macros
// would wait twice the limit again to say how long it took, and a few failed
// rows would then outlast the test program's time.
#define PROCESS_WAIT_VERIFY(condition) \
    QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, kProcessWaitMs), #condition)
#define PROCESS_WAIT_COMPARE(actual, expected) \
    do { \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, kProcessWaitMs); \
        QCOMPARE(actual, expected); \
    } while (false)

// Ends a script started as the leader of a session of its own (setsid), with
// what it started: a TERM to its group lets its traps stop their part, the
// script is waited for, a KILL ends what the group still holds. For the way
// out of a test that failed as for the one that passed.
void endSession(QProcess &script, pid_t leader);
