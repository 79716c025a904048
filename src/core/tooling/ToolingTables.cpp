/*
 * Implements the tooling-table operations on the default connection. Each new, renamed or imported
 * name passes nameRefusal first: the name rule, then a clash with the machine's other tables. Only
 * then does a CheckedStore write anything, and done turns its failure into the caller's error
 * text. Remove and import run as one begin-to-commit chain that stops at the first failed step.
 * Tool records are bound column by column under lower-case marks, so the same binding serves
 * insert, compare and update.
 */
#include "tooling/ToolingTables.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QVariant>

#include "machines/MachineNames.h"
#include "shared/CheckedStore.h"
#include "shared/QExtQuery.h"
#include "shared/SharedStruct.h"

namespace {
// Shared by insert and import so both create a table alike; import reads the new id from
// lastInsertId right after it.
const QString kInsert = QStringLiteral("INSERT INTO toolingTables (idMachine,name) VALUES (:idMachine,:name)");

// The store's error is copied only on failure, and only when the caller passed somewhere to put
// it.
bool done(const CheckedStore &store, bool ok, QString *error)
{
    if (!ok && error)
        *error = store.error();
    return ok;
}

// The refusal, if any, given as the error.
bool refused(const QString &refusal, QString *error)
{
    if (!refusal.isEmpty() && error)
        *error = refusal;
    return !refusal.isEmpty();
}

// Why a table of the machine other than exceptTable (none when null) cannot
// take the name.
QString nameRefusal(const QVariant &idMachine, const QString &name, const QVariant &exceptTable)
{
    // The rule needs no database, so a malformed name is refused before any read; a failed read
    // returns its error text, which callers treat as a refusal and stop.
    const QString rule = MachineNames::refusal(name, MachineNames::Named::ToolingTable);
    if (!rule.isEmpty())
        return rule;
    QStringList others;
    QString error;
    if (!ToolingTables::names(idMachine, others, &error, exceptTable))
        return error;
    return ToolingTables::clashRefusal(name, others);
}

// The tool's columns, each bound by its name in lower case: the column
// names, their marks and the values bound to them.
void toolColumns(const QSqlRecord &tool, QStringList &columns, QStringList &marks, QVariantMap &values)
{
    // A column "Code" gets the mark ":code", and its value is keyed by that mark, so the marks
    // bind the values whatever case the record uses.
    for (int i = 0; i < tool.count(); ++i) {
        columns << tool.fieldName(i);
        marks << QLatin1Char(':') + tool.fieldName(i).toLower();
        values.insert(marks.last(), tool.value(i));
    }
}

// "column<op>:mark" of each of the tool's columns.
QStringList toolTerms(const QSqlRecord &tool, const QString &op, QVariantMap &values)
{
    QStringList columns, marks;
    toolColumns(tool, columns, marks, values);
    // With op "=" the column "x" becomes "x=:x"; with " IS " it becomes "x IS :x".
    for (int i = 0; i < columns.size(); ++i)
        columns[i] += op + marks.at(i);
    return columns;
}
}

namespace ToolingTables {

bool exists(int idMachine, const QString &name)
{
    QExtQuery q;
    q.prepare(QStringLiteral("SELECT COUNT(*) as exist FROM toolingTables WHERE idMachine=:idMachine AND name=:name"));
    q.bindValue(QStringLiteral(":idMachine"), idMachine);
    q.bindValue(QStringLiteral(":name"), name);
    // A failed query answers false, the same as no table of that name.
    return q.exec() && q.next() && q.value(QStringLiteral("exist")).toInt() != 0;
}

bool names(const QVariant &idMachine, QStringList &names, QString *error, const QVariant &exceptTable)
{
    // A null id excepts none: no id is null.
    QExtQuery q;
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT name FROM toolingTables WHERE idMachine=:idMachine AND idTable IS NOT :idTable"));
    q.bindValue(QStringLiteral(":idMachine"), idMachine);
    q.bindValue(QStringLiteral(":idTable"), exceptTable);
    // The list is emptied before reading, so a failed read leaves no names from an earlier call.
    names.clear();
    if (q.exec())
        while (q.next())
            names << q.value(0).toString();
    // lastError covers a failure of exec and one while stepping through the rows alike.
    if (q.lastError().isValid() && error)
        *error = q.lastError().text();
    return !q.lastError().isValid();
}

QString clashRefusal(const QString &name, const QStringList &others)
{
    // Two tables of one name could not be told apart, on the line as in the
    // list; nor two the line lists alike, on the line.
    if (others.contains(name))
        return QCoreApplication::translate("cSetList", "Tooling table name already exixting");
    // The exact match is tested first, so its message wins over the listed-alike one.
    return MachineNames::listedAlike(name, others, MachineNames::Named::ToolingTable);
}

QString newNameRefusal(int idMachine, const QString &name)
{
    // A null int excepts no table, so every table of the machine counts against the name.
    return nameRefusal(idMachine, name, QVariant(QVariant::Int));
}

QString renameRefusal(int idTable, const QString &name)
{
    QExtQuery q;
    q.prepare(QStringLiteral("SELECT idMachine, name FROM toolingTables WHERE idTable=:idTable"));
    q.bindValue(QStringLiteral(":idTable"), idTable);
    if (!q.exec())
        return q.lastError().text();
    // A table that is gone is left to the store, which renames nothing then.
    if (!q.next() || q.value(1).toString() == name)
        return QString();
    // The machine id comes from the stored row, and the table itself is excepted, so its own row
    // never clashes.
    return nameRefusal(q.value(0), name, idTable);
}

bool insert(int idMachine, const QString &name, QString *error)
{
    // A refused name returns before the store is opened, so nothing is written.
    if (refused(newNameRefusal(idMachine, name), error))
        return false;
    CheckedStore store;
    const bool ok = store.run(kInsert, {{QStringLiteral(":idMachine"), idMachine}, {QStringLiteral(":name"), name}});
    return done(store, ok, error);
}

bool rename(int idTable, const QString &name, QString *error)
{
    if (refused(renameRefusal(idTable, name), error))
        return false;
    CheckedStore store;
    const bool ok = store.runOne(QStringLiteral("UPDATE toolingTables SET name=:name WHERE idTable=:idTable"),
                              {{QStringLiteral(":name"), name}, {QStringLiteral(":idTable"), idTable}});
    return done(store, ok, error);
}

bool removeTools(CheckedStore &store, Tools which, const QVariant &id)
{
    // One condition fills both deletes, and ":id" is bound the same way in each.
    const QString tools = which == Tools::One       ? QStringLiteral("idTool=:id")
                          : which == Tools::OfTable ? QStringLiteral("idTable=:id")
                                                    : QStringLiteral("idTable IN (SELECT idTable FROM toolingTables "
                                                                     "WHERE idMachine=:id)");
    const QVariantMap values{{QStringLiteral(":id"), id}};
    // A tool's DNC values go with it: no row stays of a tool that is gone.
    // An older file may have no dnc list yet.
    if (tableExists(QStringLiteral("dnc"))
        && !store.run(QStringLiteral("DELETE FROM dnc WHERE idTool IN (SELECT idTool FROM tools WHERE %1)").arg(tools),
                      values))
        return false;
    // The tools go after their DNC rows, because the DNC delete finds its rows through a subquery
    // on these tools.
    return store.run(QStringLiteral("DELETE FROM tools WHERE %1").arg(tools), values);
}

bool remove(int idTable, QString *error)
{
    CheckedStore store;
    // Tools before the table row; the && chain stops at the first failure, and commit runs only
    // when every step succeeded.
    const bool ok = store.begin() && removeTools(store, Tools::OfTable, idTable)
                    && store.run(QStringLiteral("DELETE FROM toolingTables WHERE idTable=:idTable"),
                                 {{QStringLiteral(":idTable"), idTable}})
                    && store.commit();
    return done(store, ok, error);
}

bool import(int idMachine, const QString &name, const QList<QStringList> &statements, int *imported, QString *error)
{
    if (refused(newNameRefusal(idMachine, name), error))
        return false;
    // The table and all its rows, or nothing: a half-imported table would look complete.
    CheckedStore store;
    int count = 0;
    bool ok = store.begin()
              && store.run(kInsert, {{QStringLiteral(":idMachine"), idMachine}, {QStringLiteral(":name"), name}});
    // Read even when the insert failed; the loop then runs nothing, since ok is already false.
    const QVariant idTable = store.lastInsertId();
    // Only each group's first statement runs. Empty groups are skipped and not counted; after a
    // failure the remaining groups are skipped too.
    for (const QStringList &group : statements) {
        if (!ok || group.isEmpty())
            continue;
        ok = store.run(group.first(), {{QStringLiteral(":idTable"), idTable}});
        count += ok ? 1 : 0;
    }
    if (imported)
        *imported = count;
    // Commit is tried only when every statement ran; the count still reports how many succeeded.
    return done(store, ok && store.commit(), error);
}

QSqlQuery toolList(int idTable, const QString &sortColumn)
{
    // The column is one of four fixed names, never typed text.
    const QStringList sortable{QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("code")};
    // Only a listed name reaches the SQL text: a sortColumn of "name" orders by "t". idTool as the
    // second key fixes the order among equal values.
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT * from tools where idTable=:idTable ORDER BY \"%1\", idTool")
                  .arg(sortable.contains(sortColumn) ? sortColumn : QStringLiteral("t")));
    q.bindValue(QStringLiteral(":idTable"), idTable);
    // The result of exec is not checked here; the caller reads it from the returned query.
    q.exec();
    return q;
}

bool numberTaken(int idTable, int t, int idTool)
{
    QExtQuery q;
    // The tool's own row is excluded, so a stored tool keeps its number when it is saved again.
    q.prepare(QStringLiteral("SELECT COUNT(*) as nTool FROM tools where t=:t AND idTable=:idTable AND NOT idTool=:idTool;"));
    q.bindValue(QStringLiteral(":t"), t);
    q.bindValue(QStringLiteral(":idTable"), idTable);
    q.bindValue(QStringLiteral(":idTool"), idTool);
    return q.exec() && q.next() && q.value(QStringLiteral("nTool")).toInt() != 0;
}

bool addTool(int idTable, const QSqlRecord &tool, QString *error)
{
    // idTable leads the columns, and the record's columns follow with their lower-case marks.
    QStringList columns{QStringLiteral("idTable")};
    QStringList marks{QStringLiteral(":idTable")};
    QVariantMap values{{marks.first(), idTable}};
    toolColumns(tool, columns, marks, values);
    CheckedStore store;
    const bool ok = store.run(QStringLiteral("INSERT INTO tools (%1) VALUES (%2)")
                                  .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                              values);
    return done(store, ok, error);
}

bool holdsTool(int idTool, const QSqlRecord &tool)
{
    QVariantMap values;
    // IS counts NULL as equal to NULL, so the count is 1 only when the row with that id matches
    // every column.
    const QStringList terms = toolTerms(tool, QStringLiteral(" IS "), values);
    QExtQuery q;
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM tools WHERE idTool=:idTool AND ")
              + terms.join(QStringLiteral(" AND ")));
    for (auto v = values.cbegin(); v != values.cend(); ++v)
        q.bindValue(v.key(), v.value());
    q.bindValue(QStringLiteral(":idTool"), idTool);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

bool storeTool(int idTool, const QSqlRecord &tool, QString *error)
{
    QVariantMap values{{QStringLiteral(":idTool"), idTool}};
    // idTool's mark is placed in values first, and the SET list is then built from the record's
    // columns.
    const QStringList terms = toolTerms(tool, QStringLiteral("="), values);
    CheckedStore store;
    const bool ok = store.runOne(
        QStringLiteral("UPDATE tools SET ") + terms.join(QLatin1Char(',')) + QStringLiteral(" WHERE idTool=:idTool"), values);
    return done(store, ok, error);
}

}
