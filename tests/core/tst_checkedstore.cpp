/*
 * Runs CheckedStore against an in-memory SQLite database with a table t, a table c whose key check
 * is deferred to commit, and a trigger that refuses the value 13. Each data row feeds a list of
 * inserts and one-row updates through one store, with or without a commit. It then checks
 * failed(), error(), the summed result, the rows kept and that no transaction stays open. init()
 * rolls back and empties both tables before each row.
 */
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "shared/CheckedStore.h"

// The store's checked statements: a refusal anywhere leaves nothing of the
// run, says the store's own error, and leaves no transaction open behind it.
class tst_checkedstore : public QObject
{
    Q_OBJECT

    QSqlDatabase db;

    int rows()
    {
        QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM t"), db);
        // -1 when the count cannot be read.
        return q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("checkedstore"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_keys=ON")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (v INTEGER PRIMARY KEY)")));
        // Checked at the commit: the way to a refused commit.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE c (p INTEGER REFERENCES t(v) DEFERRABLE INITIALLY DEFERRED)")));
        // Any insert of 13 into t fails with this message.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t WHEN NEW.v=13 "
                                      "BEGIN SELECT RAISE(ABORT, 'thirteen refused'); END")));
    }

    void init()
    {
        db.rollback(); // what a failed row left open
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM c")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM t")));
    }

    void refusalLeavesNothing_data()
    {
        QTest::addColumn<bool>("callerHolds");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("kept");
        // "t n" inserts n into t and "c n" inserts n into c. "c 99" points at no row of t, so only
        // the commit is refused.
        QTest::newRow("all kept") << false << QStringList{"t 1", "t 2"} << true << QString() << 2;
        QTest::newRow("statement refused") << false << QStringList{"t 1", "t 13", "t 3"} << true
                                           << "thirteen refused" << 0;
        QTest::newRow("commit refused") << false << QStringList{"t 1", "c 99"} << true << "FOREIGN KEY" << 0;
        QTest::newRow("left without commit") << false << QStringList{"t 1", "t 2"} << false << QString() << 0;
        // The caller's own row and the one run before the refusal: the
        // caller's transaction is the caller's to end.
        // "u": a write of one row by its key.
        QTest::newRow("one-row write, row there") << false << QStringList{"t 1", "u 1"} << true << QString() << 1;
        // "u 2" finds no row, so runOne reports that no row changed and the whole run is dropped.
        QTest::newRow("one-row write, row gone") << false << QStringList{"t 1", "u 2", "t 3"} << true
                                                 << "The store changed no row" << 0;
        // The store joins the caller's transaction. The caller's 7 and the 1 run before the
        // refusal survive the caller's commit: 2 rows.
        QTest::newRow("caller's transaction") << true << QStringList{"t 1", "t 13"} << true << "thirteen refused" << 2;
    }
    void refusalLeavesNothing()
    {
        QFETCH(bool, callerHolds);
        QFETCH(QStringList, values);
        QFETCH(bool, commit);
        QFETCH(QString, error);
        QFETCH(int, kept);
        if (callerHolds) {
            QVERIFY(db.transaction());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO t VALUES (7)")));
        }
        bool ok = true;
        {
            CheckedStore store(db);
            // begin() is true only when the store opens the transaction itself.
            QCOMPARE(store.begin(), !callerHolds);
            for (const QString &v : values) {
                const QStringList p = v.split(QLatin1Char(' '));
                const QVariantMap bound{{":v", p.at(1).toInt()}};
                // The call comes before && ok, so every statement still runs after a failure.
                ok = (p.at(0) == "u" ? store.runOne(QStringLiteral("UPDATE t SET v=:v WHERE v=:v"), bound)
                                     : store.run(QStringLiteral("INSERT INTO %1 VALUES (:v)").arg(p.at(0)), bound))
                     && ok;
            }
            if (commit)
                ok = store.commit() && ok;
            // The store's error must contain the expected text; an empty one matches anything.
            QCOMPARE(store.failed(), !error.isEmpty());
            QVERIFY2(store.error().contains(error), qPrintable(store.error()));
        }
        QCOMPARE(ok, error.isEmpty());
        if (callerHolds)
            QVERIFY(db.commit());
        // Counted after the store is destroyed and any caller's commit, so it shows what stayed.
        QCOMPARE(rows(), kept);
        // Nothing left open: a new transaction starts.
        QVERIFY(db.transaction());
        QVERIFY(db.rollback());
    }
};

QTEST_MAIN(tst_checkedstore)
#include "tst_checkedstore.moc"
