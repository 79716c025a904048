/*
 * Hooks the default SQLite connection and this thread's event dispatcher. Each wake-up or block of
 * the dispatcher calls turn(), which closes the current turn's row tally into mostRowsInTurn.
 * SQLite's row trace and progress handler count rows and steps. Nothing is counted before start()
 * succeeds.
 */
#include "support/TurnProbe.h"

#include <QAbstractEventDispatcher>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

TurnProbe::TurnProbe() = default;

TurnProbe::~TurnProbe()
{
    if (db) {
        // Both hooks are removed so SQLite never calls back into a destroyed probe.
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
}

bool TurnProbe::start()
{
    const QVariant handle = QSqlDatabase::database().driver()->handle();
    QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    // Refused when already started, without an event dispatcher, or when the driver handle is not
    // a sqlite3 pointer.
    if (db || !loop || !handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // The variant holds the connection pointer itself, read out through its data.
    db = *static_cast<sqlite3 *const *>(handle.data());
    if (!db)
        return false;
    // Every pass of the loop says so, waiting or not.
    connect(loop, &QAbstractEventDispatcher::awake, this, &TurnProbe::turn);
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &TurnProbe::turn);
    sqlite3_trace_v2(db, SQLITE_TRACE_ROW, &TurnProbe::onTrace, this);
    sqlite3_progress_handler(db, kOpsPerStep, &TurnProbe::onProgress, this);
    return true;
}

void TurnProbe::turn()
{
    ++turnCount;
    mostRowsInTurn = std::max(mostRowsInTurn, rowsInTurn);
    rowsInTurn = 0;
}

int TurnProbe::onTrace(unsigned, void *self, void *, void *)
{
    auto *probe = static_cast<TurnProbe *>(self);
    ++probe->totalRows;
    ++probe->rowsInTurn;
    return 0;
}

int TurnProbe::onProgress(void *self)
{
    ++static_cast<TurnProbe *>(self)->totalSteps;
    return 0;
}
