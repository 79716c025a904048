#pragma once

#include <QObject>

#include <algorithm>
#include <atomic>

struct sqlite3;

// The turns of the event loop of the thread that made it, and how that
// thread reads the default database connection between two of them: the
// rows its statements return and the work they do (in steps of kOpsPerStep
// machine instructions). Counts, not times: a busy machine does not change
// them.
class TurnProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr int kOpsPerStep = 1000;

    TurnProbe();
    ~TurnProbe() override;

    // False when the connection cannot be watched.
    bool start();
    // Read from any thread.
    qint64 turns() const { return turnCount; }
    qint64 rows() const { return totalRows; }
    qint64 mostRows() const { return std::max(mostRowsInTurn, rowsInTurn); }
    qint64 steps() const { return totalSteps; }

private:
    void turn();
    static int onTrace(unsigned type, void *self, void *, void *);
    static int onProgress(void *self);

    sqlite3 *db = nullptr;
    std::atomic<qint64> turnCount{0};
    qint64 totalRows = 0;
    qint64 rowsInTurn = 0;
    qint64 mostRowsInTurn = 0;
    qint64 totalSteps = 0;
};
