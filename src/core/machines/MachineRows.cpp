/*
 * Reads and changes machine rows on the default connection, through QExtQuery for lookups and
 * through a CheckedStore for writes. Two helpers turn a query into name/id pairs or into one
 * column of texts, and a third tells whether a name is used by another row. write asks nameRefusal
 * before it runs its statement, so a refused name fails the caller's store and no row is written.
 * remove makes its three deletions in one store and commits only when each has succeeded. A query
 * that fails to execute yields an empty list, the same as one that finds no rows.
 */
#include "machines/MachineRows.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include "machines/MachineNames.h"
#include "shared/CheckedStore.h"
#include "shared/QExtQuery.h"
#include "shared/SharedStruct.h"
#include "tooling/ToolingTables.h"

namespace {
// Runs the prepared query and reads column 0 as the name and column 1 as the id. A failed exec
// gives an empty list, so callers cannot tell a failure from an empty table.
QList<MachineRows::Entry> entries(QExtQuery &q)
{
    QList<MachineRows::Entry> out;
    if (q.exec())
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toInt()});
    return out;
}

// Executes sql as it stands and collects column 0 of each row as text; on failure the list is
// empty.
QStringList texts(const QString &sql)
{
    QStringList out;
    QExtQuery q;
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

bool taken(const QString &name, const QVariant &exceptId)
{
    // A null id excepts none: no id is null.
    QExtQuery q;
    // IS NOT also matches rows whose id differs from a bound NULL, where <> would match none.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM machine WHERE name=:name AND idMachine IS NOT :id"));
    q.bindValue(QStringLiteral(":name"), name);
    q.bindValue(QStringLiteral(":id"), exceptId);
    // A failed exec or a missing count row reads as "not taken".
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}
}

namespace MachineRows {

// The tools go first, then the tooling tables, then the machine row. && stops at the first failing
// step, so the later deletions and the commit are not reached.
bool remove(int idMachine, QString *error)
{
    CheckedStore store;
    store.begin();
    const QVariantMap id{{QStringLiteral(":id"), idMachine}};
    const bool ok = ToolingTables::removeTools(store, ToolingTables::Tools::OfMachine, idMachine)
                    && store.run(QStringLiteral("DELETE FROM toolingTables WHERE idMachine=:id"), id)
                    && store.run(QStringLiteral("DELETE FROM machine WHERE idMachine=:id"), id) && store.commit();
    // The store's error is copied only when the caller passed somewhere to put it.
    if (!ok && error)
        *error = store.error();
    return ok;
}

QList<Entry> names(bool withFactoryZero)
{
    QExtQuery q;
    // entries reads name from column 0 and id from column 1, so the offered query must select them
    // in that order.
    q.prepare(MachineNames::offeredQuery(withFactoryZero));
    return entries(q);
}

QList<Entry> masters(int idMachine, eAxis axis)
{
    QExtQuery q;
    // %1 appears twice and both take the same column, so axisZ gives "(linkToMasterZ= 'false' OR
    // linkToMasterZ= 0)" and any other axis the X column. Both the text 'false' and 0 count as not
    // linked. offeredCondition(false) leaves out the factory zero, and :id leaves out the machine
    // itself.
    q.prepare(QStringLiteral("SELECT name, idMachine FROM machine WHERE idMachine<>:id AND (%1= 'false' OR %1= 0) "
                             "AND %2 ORDER BY name")
                  .arg(axis == axisZ ? QLatin1String("linkToMasterZ") : QLatin1String("linkToMasterX"),
                       MachineNames::offeredCondition(false)));
    q.bindValue(QStringLiteral(":id"), idMachine);
    return entries(q);
}

QStringList spindleTypes()
{
    return texts(QStringLiteral("SELECT DISTINCT Type FROM NFC_Spindle"));
}

bool nameTaken(const QString &name, int exceptId)
{
    return taken(name, exceptId);
}

bool nameTaken(const QString &name)
{
    // A null int binds NULL, and no id is NULL, so every machine with the name counts.
    return taken(name, QVariant(QVariant::Int));
}

QString nameRefusal(const s_machine &m, bool asNew)
{
    // For an existing row, the stored name is read first. An unchanged name passes without the
    // name rules, so a row stored under an older rule can still be saved.
    if (!asNew) {
        QExtQuery q;
        q.prepare(QStringLiteral("SELECT name FROM machine WHERE idMachine=:idMachine"));
        q.bindValue(QStringLiteral(":idMachine"), m.idMachine);
        // A failed lookup refuses the write with the driver's error text.
        if (!q.exec())
            return q.lastError().text();
        // A row that is gone is left to the store, which writes nothing then.
        if (!q.next() || q.value(0).toString() == m.name)
            return QString();
    }
    // The name rule comes before the comparison with other rows, so a badly formed name gets that
    // message rather than a clash.
    const QString rule = MachineNames::refusal(m.name, MachineNames::Named::Machine);
    if (!rule.isEmpty())
        return rule;
    // A null id excepts none: no id is null.
    QExtQuery others;
    // The rows are read once, in order, so the query need not keep them for going back.
    others.setForwardOnly(true);
    others.prepare(QStringLiteral("SELECT name FROM machine WHERE idMachine IS NOT :id"));
    // A new machine binds NULL and is compared against every stored name; an existing one is
    // compared against all rows but its own.
    others.bindValue(QStringLiteral(":id"), asNew ? QVariant(QVariant::Int) : QVariant(m.idMachine));
    QStringList names;
    if (others.exec())
        while (others.next())
            names << others.value(0).toString();
    // Checked after the loop, so a failure during exec or during iteration refuses the name rather
    // than letting a partial list pass.
    if (others.lastError().isValid())
        return others.lastError().text();
    return MachineNames::listedAlike(m.name, names, MachineNames::Named::Machine);
}

bool write(CheckedStore &store, const s_machine &m, bool asNew)
{
    const QString refusal = nameRefusal(m, asNew);
    if (!refusal.isEmpty()) {
        // fail records the refusal in the caller's store, so the whole transaction ends with that
        // message and nothing is written.
        store.fail(refusal);
        return false;
    }
    const QString sql =
        asNew ? QStringLiteral("INSERT INTO machine (name, isRadius, isMM, swapXZ, reverseX, reverseZ, Xref, "
                               "Zref, sysXref, sysZref, linkToMasterX, linkToMasterZ, idMasterX, idMasterZ, "
                               "smartX, smartZ, Balluff, PostPro, dncFormat, dncSocket, toolId, spindleType, "
                               "XrefTenths, ZrefTenths, smartXTenths, smartZTenths) "
                               "VALUES (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12, :P13, "
                               ":P14, :P15, :P16, :P17, :P18, :P19, :P20, :P21, :P22, :P23, :P24, :P25, :P26) ")
              : QStringLiteral("UPDATE machine SET name=:P1, isRadius=:P2, isMM=:P3, swapXZ=:P4, "
                               "reverseX=:P5, reverseZ=:P6, Xref=:P7, Zref=:P8, sysXref=:P9, sysZref=:P10, "
                               "linkToMasterX=:P11, linkToMasterZ=:P12, idMasterX=:P13, idMasterZ=:P14, "
                               "smartX=:P15, smartZ=:P16, Balluff=:P17, PostPro=:P18, dncFormat=:P19, "
                               "dncSocket=:P20, toolId=:P21, spindleType=:P22, XrefTenths=:P23, "
                               "ZrefTenths=:P24, smartXTenths=:P25, smartZTenths=:P26 WHERE idMachine=:idMachine");
    // The order matches :P1 to :P26 in both statements. Each length is written twice: as
    // micrometres in Xref, Zref, smartX and smartZ, and as tenths in the *Tenths columns.
    const QVariant values[] = {m.name, m.isRadius, m.IsMM, m.swapXZ, m.reverseX, m.reverseZ,
                               m.Xref.micrometres(), m.Zref.micrometres(), m.sysXref, m.sysZref,
                               m.linkToMasterX, m.linkToMasterZ, m.idMasterX, m.idMasterZ,
                               m.smartX.micrometres(), m.smartZ.micrometres(), m.Balluff, m.PostPro,
                               m.dncFormat, m.dncSocket, m.toolId, m.spindleType,
                               m.Xref.tenths, m.Zref.tenths, m.smartX.tenths, m.smartZ.tenths};
    QVariantMap bound;
    // 26 is the length of values and the number of placeholders; the three must change together.
    for (int i = 0; i < 26; ++i)
        bound.insert(QStringLiteral(":P%1").arg(i + 1), values[i]);
    // Only the UPDATE names :idMachine, so the INSERT binds nothing extra.
    if (!asNew)
        bound.insert(QStringLiteral(":idMachine"), m.idMachine);
    // runOne refuses the store when the statement writes no row, for instance an update of a row
    // that is gone.
    return store.runOne(sql, bound);
}

bool storeOutputDefaults(int idMachine, const QString &format, const QString &folder, QString *error)
{
    // A single statement in its own store, with no begin: runOne fails when no row has that id.
    CheckedStore store;
    const bool ok = store.runOne(QStringLiteral("UPDATE machine SET PostPro=:postpro, networkPath=:network "
                                             "WHERE idMachine=:idMachine"),
                              {{QStringLiteral(":postpro"), format},
                               {QStringLiteral(":network"), folder},
                               {QStringLiteral(":idMachine"), idMachine}});
    if (!ok && error)
        *error = store.error();
    return ok;
}

QStringList outputFolders()
{
    // IFNULL turns a NULL folder into the empty text, so NULL and '' come back as a single entry.
    return texts(QStringLiteral("SELECT DISTINCT IFNULL(networkPath, '') FROM machine"));
}

QStringList tagLayouts()
{
    // Both empty and NULL layouts are left out, because NULL<>'' is not true.
    return texts(QStringLiteral("SELECT DISTINCT Balluff FROM machine WHERE Balluff<>''"));
}

}
