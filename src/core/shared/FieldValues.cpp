/*
 * Reads a layout field's FieldType, Format, Min and Max into a Rule once, then uses it to turn
 * texts into values, pass values to scripts and back, and build the failure lines of bounds
 * checks. Int checks chain intBounds into boundText, intBoundsText and intBoundsLine; boundsLine
 * picks that line, the float line or the length line by the field's kind.
 */
#include "shared/FieldValues.h"

#include <QLocale>

#include <cfloat>
#include <climits>
#include <cmath>

namespace FieldValues {

Kind kindOf(const QString &t)
{
    if (t == QLatin1String("int"))
        return Kind::Int;
    if (t == QLatin1String("float"))
        return Kind::Float;
    if (t == QLatin1String("date"))
        return Kind::Date;
    if (t == QLatin1String("string"))
        return Kind::String;
    if (t == QLatin1String("counter"))
        return Kind::Counter;
    return Kind::Other;
}

Rule::Rule(const QString &fieldType, const QString &fmt, bool usable, double low, double high)
    : FieldType(fieldType)
    , Format(fmt)
    , Min(float(low))
    , Max(float(high))
    , kind(kindOf(fieldType))
{
    takeFormat(usable);
}

void Rule::takeFormat(bool usable)
{
    formatUsable = usable;
    // An unusable Format is dropped here as well as in usableFormat(): the ValueFormat is built
    // from empty text.
    format = ValueFormat(usable ? Format : QString(), isInt());
}

QVariant fromText(const Rule &r, const QString &text)
{
    if (r.kind == Kind::Date) {
        qint64 seconds = 0;
        // A date that reads yields its seconds as a qint64; one that does not stays the text it
        // was.
        return ValueFormat::readDate(r.usableFormat(), text, &seconds) ? QVariant(seconds) : QVariant(text);
    }
    if (!r.isNumber())
        return text;
    double value = 0;
    // The Format is tried first, so a text it shows in another base reads in that base; a plain
    // decimal is the fallback.
    if (r.formatted() && r.format.readTyped(text, &value))
        return value;
    // A decimal number from a server or a script, whatever the field's base.
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok ? QVariant(value) : QVariant(text);
}

quint32 bitMask(const QVariant &v)
{
    bool ok = false;
    qint64 n = 0;
    switch (v.userType()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        n = v.toString().trimmed().toLongLong(&ok, 10);
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // A double counts only when whole and under 1e10 in size; the range test below still
        // applies, so 4294967296.0 passes here and is then refused as 0.
        ok = std::trunc(d) == d && std::fabs(d) < 1e10;
        n = ok ? qint64(d) : 0;
        break;
    }
    case QMetaType::ULongLong:
        ok = v.toULongLong() <= UINT_MAX;
        n = ok ? qint64(v.toULongLong()) : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        n = v.toLongLong(&ok);
        break;
    default:
        break;
    }
    // Negative ints down to INT_MIN keep their bits through the unsigned cast; above UINT_MAX or
    // below INT_MIN the mask is 0.
    if (!ok || n < INT_MIN || n > qint64(UINT_MAX))
        return 0;
    return quint32(n);
}

namespace {

// A number as a script prints it: fixed notation, as few digits as read
// back as the number, exponents only where scripts use them too.
QString scriptNumber(double n)
{
    const double size = std::fabs(n);
    // Fixed notation from 1e-7 up to below 1e21, and for zero; 1e21 itself prints in 'g' form as
    // 1e+21.
    const bool fixed = size == 0 || (size >= 1e-7 && size < 1e21);
    return QString::number(n, fixed ? 'f' : 'g', QLocale::FloatingPointShortest);
}

// A single-precision value (an IEEE field read from a tag) as the fewest
// digits that give it back, not the digits of its double.
double shortestFloat(float f)
{
    // Tries 1 to 8 significant digits and keeps the first whose double rounds back to f: 0.1f is
    // 0.100000001490116 as a double, and one digit, 0.1, already gives 0.1f back.
    for (int digits = 1; digits < 9; ++digits) {
        const double d = QString::number(double(f), 'g', digits).toDouble();
        if (float(d) == f)
            return d;
    }
    return double(f);
}

} // namespace

QVariant scriptInput(const Rule &r, bool line, const QVariant &held)
{
    if (!line || !r.isNumber())
        return held;
    if (held.userType() == QMetaType::Float)
        return scriptNumber(shortestFloat(held.toFloat()));
    const QVariant value = held.type() == QVariant::String ? fromText(r, held.toString()) : held;
    // A text that reads as no number, or a value no double takes, goes to the script as held.
    if (value.type() == QVariant::String || !value.canConvert<double>())
        return held;
    return scriptNumber(value.toDouble());
}

QVariant scriptValue(const Rule &r, bool line, const QString &text)
{
    if (!line)
        return text;
    if (r.isNumber()) {
        bool ok = false;
        // A plain decimal wins before the Format: "10" under %x stays ten; only a text that is no
        // decimal, such as "ff", goes through fromText.
        const double value = text.trimmed().toDouble(&ok);
        if (ok)
            return value;
    }
    return fromText(r, text);
}

QString shownInt(const Rule &r, double n)
{
    // Outside the int range the truncated number is shown whole, 3e9 as "3000000000", before the
    // Format is consulted and even for a field without Format.
    if (std::isfinite(n) && (std::trunc(n) > INT_MAX || std::trunc(n) < INT_MIN))
        return QString::number(std::trunc(n), 'f', 0);
    const int v = ValueFormat::clampedInt(n);
    // Within range, a field without Format shows nothing; intText then prints the number itself.
    if (!r.formatted())
        return QString();
    if (r.format.shows(v))
        return r.format.print(v);
    // The bare number must not read as the Format's own text of another
    // value: code 5 under %c is "05", as "5" is the character 5 (code 53).
    QString bare = QString::number(v);
    double other = 0;
    if (r.format.read(bare, &other) && other != v)
        bare.prepend(QLatin1Char('0'));
    return bare;
}

QString intText(const Rule &r, double n)
{
    const QString shown = shownInt(r, n);
    return shown.isEmpty() ? QString::number(ValueFormat::clampedInt(n)) : shown;
}

void intBounds(const Rule &r, int *low, int *high)
{
    // Min and Max both 0 mean the whole int range; the Format may then narrow it to what it can
    // print.
    const bool limited = bounded(r.Min, r.Max);
    *low = limited ? ValueFormat::clampedInt(r.Min) : INT_MIN;
    *high = limited ? ValueFormat::clampedInt(r.Max) : INT_MAX;
    if (!r.formatted())
        return;
    *low = qMax(*low, ValueFormat::clampedInt(r.format.lowest()));
    *high = qMin(*high, ValueFormat::clampedInt(r.format.highest()));
}

namespace {

// A bound or value of an int field as its bounds line shows it.
QString boundText(const Rule &r, double k)
{
    const bool codes = r.formatted() && r.format.conversion == QLatin1Char('c');
    const QString t = codes ? QString() : shownInt(r, k);
    return t.isEmpty() ? QString::number(k, 'f', 0) : t;
}

} // namespace

QString intBoundsText(const Rule &r)
{
    int low = 0, high = 0;
    intBounds(r, &low, &high);
    return QLatin1Char('[') + boundText(r, low) + QLatin1Char(',') + boundText(r, high) + QLatin1Char(']');
}

QString intBoundsLine(const Rule &r, const QString &label, double value)
{
    // NaN checks as 0 and fractions are cut toward zero, so 7.9 is tested as 7.
    const double v = std::isnan(value) ? 0.0 : std::trunc(value);
    int low = 0, high = 0;
    intBounds(r, &low, &high);
    // A code %c shows no character for is refused as one below its bounds.
    if (r.formatted() ? r.format.takes(v, low, high) : v >= low && v <= high)
        return QString();
    return label + QLatin1Char(' ') + boundText(r, v) + QLatin1Char(' ') + intBoundsText(r);
}

void floatBounds(const Rule &r, double unboundedFloor, double *low, double *high)
{
    const bool limited = bounded(r.Min, r.Max);
    *low = limited ? r.Min : unboundedFloor;
    *high = limited ? r.Max : DBL_MAX;
}

QString floatBoundsLine(const Rule &r, const QString &label, double value, const QString &valueText)
{
    if (!bounded(r.Min, r.Max) || (value >= r.Min && value <= r.Max))
        return QString();
    // The %f form prints six decimals: Min 1.5 shows as 1.500000.
    return label + QLatin1Char(' ') + valueText + QString::asprintf(" [%f,%f]", r.Min, r.Max);
}

QString lengthLine(const Rule &r, const QString &label, int n)
{
    // A length of 12 with Min 3 and Max 10 fails; Min and Max both 0 mean no bound, so any length
    // passes.
    if (!bounded(r.Min, r.Max) || (double(n) >= r.Min && double(n) <= r.Max))
        return QString();
    return label + QStringLiteral(" length ")
           + QString::asprintf("%d [min length %d,max lenght %d]", n, ValueFormat::clampedInt(r.Min),
                               ValueFormat::clampedInt(r.Max));
}

QString boundsLine(const Rule &r, const QString &label, double number, const QString &numberText,
                   const QString &text)
{
    switch (r.kind) {
    case Kind::Float:
        return floatBoundsLine(r, label, number, numberText);
    case Kind::Int:
        return intBoundsLine(r, label, number);
    case Kind::String:
        return lengthLine(r, label, int(text.size()));
    default:
        return QString();
    }
}

QString rangeText(const Rule &r)
{
    return QLatin1Char('[') + QString::number(r.Min, 'g', 6) + QLatin1Char(',') + QString::number(r.Max, 'g', 6)
           + QLatin1Char(']');
}

QString measureQuestion(const Rule &r, const QString &label, double value, const QString &outOfBounds,
                        const QString &overwrite)
{
    // Either bound at 0 skips the question, stricter than bounded(), which needs both at 0: Min 0
    // and Max 50 never question 80.
    if (r.Min == 0 || r.Max == 0 || (value >= r.Min && value <= r.Max))
        return QString();
    return label + QLatin1Char(' ') + outOfBounds + QLatin1Char(' ') + rangeText(r) + QLatin1Char('\n') + overwrite;
}

} // namespace FieldValues
