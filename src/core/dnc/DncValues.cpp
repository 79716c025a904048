/*
 * Converts DNC field values between stored, typed and shown forms, and reads and writes the tool's
 * rows on the default SQL connection. textValue is the hub: format, collected, fromStore, number
 * and check all parse through it, and a text that does not parse comes back as its string, which
 * each caller handles its own way. format shows such a text as it is, number reads it as 0, and
 * collected sends it unchanged. storeValues runs the optional insert and the update between one
 * CheckedStore begin and commit.
 */
#include "dnc/DncValues.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

#include <climits>
#include <cmath>

#include "dnc/DncLayout.h"
#include "shared/CheckedStore.h"
#include "shared/SharedStruct.h"

namespace {
// Binds :idTool into the given SQL and returns the first record. The result is an empty QSqlRecord
// both when the query fails and when no row matches, so a caller cannot tell the two apart.
QSqlRecord firstRow(const QString &sql, int idTool)
{
    QSqlQuery q;
    q.prepare(sql);
    q.bindValue(QStringLiteral(":idTool"), idTool);
    if (q.exec() && q.next())
        return q.record();
    return QSqlRecord();
}


// The number a value stands for; no value and texts that are no number read as 0.
double number(const DatiDnc &f, const QVariant &value)
{
    const QVariant v = DncValues::textValue(f, value);
    // textValue hands back a string only when the text did not parse, so "abc", like an invalid
    // value, reads as 0.0.
    return v.type() == QVariant::String ? 0.0 : v.toDouble();
}

} // namespace

namespace DncValues {

QString format(const DatiDnc &f, const QVariant &value, bool isMM)
{
    // Masks are tested first so that a bit field never goes through number or Format printing.
    if (f.BitField)
        return QString::number(FieldValues::bitMask(value));
    if (f.isNumber()) {
        const double n = number(f, value);
        if (f.isInt())
            return FieldValues::intText(f, n);
        // The field's Format is used only when it can show n; otherwise the bare number is printed
        // through MPrnExact.
        if (f.formatted() && f.format.shows(n))
            return f.format.print(n);
        return MPrnExact(n, isMM);
    }
    if (f.kind == FieldValues::Kind::Date) {
        const QVariant seconds = textValue(f, value);
        // The raw value is tested, not the parsed one: a missing or empty date shows as empty text
        // rather than as epoch zero.
        if (!value.isValid() || (value.type() == QVariant::String && value.toString().isEmpty()))
            return QString();
        // A date text that did not parse to seconds is shown as it was typed.
        if (seconds.type() == QVariant::String)
            return seconds.toString();
        return ValueFormat::printDate(f.Format, seconds.toLongLong());
    }
    return value.toString();
}

QVariant textValue(const DatiDnc &f, const QVariant &stored)
{
    // A mask is its decimal text, whatever FieldType and Format say.
    if (f.BitField)
        return uint(FieldValues::bitMask(stored));
    // Values that are not strings are taken as already typed and pass through unchanged.
    if (stored.type() != QVariant::String)
        return stored;
    const QVariant value = FieldValues::fromText(f, stored.toString());
    // On a failed parse the original stored value is returned, so callers detect failure by the
    // String type.
    return value.type() == QVariant::String ? stored : value;
}

QVariant collected(const DatiDnc &f, const QString &text)
{
    const bool date = f.kind == FieldValues::Kind::Date;
    if (f.Format.isEmpty() && !date)
        return text;
    if (!f.isNumber() && !date)
        return text;
    const QVariant value = textValue(f, text);
    // A text that does not parse is sent as typed, so check can still report it.
    if (value.type() == QVariant::String)
        return text;
    // Reprinting with isMM true makes every send of the same value carry the same text.
    return format(f, value, true);
}

QVariant fromStore(const DatiDnc &f, const QVariant &stored)
{
    // The store holds Latin-1 bytes; they become a QString before parsing.
    return textValue(f, stored.type() == QVariant::ByteArray ? QString::fromLatin1(stored.toByteArray()) : stored);
}

QByteArray storeBytes(const DatiDnc &f)
{
    // QString::toLatin1 turns each character outside Latin-1 into "?".
    return f.value.toString().toLatin1();
}

bool storable(const DatiDnc &f)
{
    const QString text = f.value.toString();
    // Number fields are always accepted. Any other text is accepted only when its Latin-1 round
    // trip is unchanged, so "Ł" is refused.
    return f.isNumber() || QString::fromLatin1(text.toLatin1()) == text;
}

bool storeValues(int idTool, const QList<DatiDnc> &fields, const QSet<int> &which, bool addRow, QString *error)
{
    QString sql = QStringLiteral("UPDATE dnc SET ");
    QVariantMap params;
    for (int i = 0; i < fields.size(); ++i) {
        const DatiDnc &f = fields.at(i);
        if (f.SqlTable != QLatin1String("dnc") || !which.contains(i))
            continue;
        if (!params.isEmpty())
            sql += QLatin1Char(',');
        // Parameter names follow the count already inserted. For example, two fields give "UPDATE
        // dnc SET a=:param0,b=:param1 WHERE idTool=7;".
        const QString param = QStringLiteral(":param%1").arg(params.size());
        sql += f.SqlField + QLatin1Char('=') + param;
        params.insert(param, storeBytes(f));
    }
    // Returning before begin means that nothing, not even the added row, is written when no field
    // qualifies.
    if (params.isEmpty())
        return true;
    sql += QStringLiteral(" WHERE idTool=%1;").arg(idTool);
    CheckedStore store;
    // A row added for values the update then refuses is not left behind.
    store.begin();
    if (addRow) {
        if (!store.runOne(QStringLiteral("INSERT INTO dnc(idTool) VALUES(:idTool);"),
                          {{QStringLiteral(":idTool"), idTool}})) {
            *error = store.error().trimmed();
            return false;
        }
    }
    if (!store.runOne(sql, params)) {
        *error = store.error().trimmed() + QStringLiteral("\n\n") + sql;
        return false;
    }
    if (!store.commit()) {
        *error = store.error().trimmed();
        return false;
    }
    return true;
}

QSet<QString> storeColumns()
{
    QSet<QString> columns;
    QSqlQuery q;
    if (q.exec(QStringLiteral("PRAGMA table_info(dnc)")))
        while (q.next())
            columns.insert(q.value(QStringLiteral("name")).toString());
    return columns;
}

bool storeRowMissing(int idTool)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT COUNT(*) as num FROM dnc WHERE idTool=:idTool;"));
    q.bindValue(QStringLiteral(":idTool"), idTool);
    // A query that fails gives false, so a read error is never reported as a missing row.
    return q.exec() && q.next() && q.value(QStringLiteral("num")).toInt() == 0;
}

QString toolCode(int idTool)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT code from tools WHERE idTool=:idTool;"));
    q.bindValue(QStringLiteral(":idTool"), idTool);
    return q.exec() && q.next() ? q.value(QStringLiteral("code")).toString() : QString();
}

QSqlRecord storeRow(int idTool)
{
    return firstRow(QStringLiteral("SELECT * FROM dnc WHERE idTool=:idTool;"), idTool);
}

QSqlRecord toolRow(int idTool)
{
    return firstRow(QStringLiteral("SELECT * FROM tools WHERE idTool=:idTool;"), idTool);
}

QString itemKey(const QString &itemText)
{
    // For example, "12 - Drill" gives "12", and a text without " -" is returned whole.
    const int p = itemText.indexOf(QLatin1String(" -"));
    return p < 0 ? itemText : itemText.left(p);
}

QStringList check(const DatiDnc &f, bool isMM)
{
    QStringList out;
    const QString text = f.value.toString();
    // A mask is checked as the int its bits are, as the tag editor holds it.
    const double v = f.BitField ? double(qint32(FieldValues::bitMask(f.value))) : number(f, f.value);
    const QString line = FieldValues::boundsLine(f, f.Label, v, MPrnExact(v, isMM), text);
    if (!line.isEmpty())
        out << line;
    // An empty value in a list field means no list item was chosen.
    if (f.isList && text.isEmpty())
        out << f.Label + QStringLiteral(" value not in list");
    if (!f.RegExp.isEmpty()) {
        // anchoredPattern requires the whole text to match, so RegExp "[0-9]+" refuses "12a".
        const QRegularExpression re(QRegularExpression::anchoredPattern(f.RegExp));
        if (!re.match(text).hasMatch())
            out << f.Label + QStringLiteral(" contains invalid chars [") + text + QLatin1Char(']');
    }
    return out;
}

} // namespace DncValues
