/*
 * Converts between numbers and the text of a printf Format, and between seconds and the text of a
 * strftime Format. The constructor splits the Format once into the literal text before and after
 * its conversion, the flags, the width and the precision. print and read use those parts, and
 * keeps checks that a value survives the trip through both. Dates go through the C library's
 * local-time functions and fall back to a bare count of seconds.
 */
#include "shared/ValueFormat.h"

#include <QByteArray>

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

// Latin-1 codes that print as a character: 32 to 126 and 160 to 255. Control codes and 127 to 159
// do not.
bool printable(int code)
{
    return (code >= 32 && code < 127) || (code >= 160 && code <= 255);
}

// ctime's text ("Tue Nov 14 22:13:20 2023"): its names are the C library's
// own whatever the locale.
bool readCtime(const QByteArray &text, struct tm *t)
{
    char day[4] = {0}, month[4] = {0};
    int consumed = 0;
    // %n records how far the seven fields reached, so trailing text other than blanks refuses the
    // whole string. The day name is read but never checked.
    if (std::sscanf(text.constData(), "%3s %3s %d %d:%d:%d %d%n", day, month, &t->tm_mday, &t->tm_hour, &t->tm_min,
                    &t->tm_sec, &t->tm_year, &consumed)
            != 7
        || !text.mid(consumed).trimmed().isEmpty())
        return false;
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char *m = std::strstr(months, month);
    // The offset check keeps a match that straddles two names from counting as a month, and the
    // length check keeps a shorter piece from matching.
    if (!m || std::strlen(month) != 3 || (m - months) % 3 != 0)
        return false;
    t->tm_mon = int(m - months) / 3;
    t->tm_year -= 1900;
    return true;
}

} // namespace

ValueFormat::ValueFormat(const QString &fmt, bool isInteger)
    : format(fmt)
    , integer(isInteger)
{
    // Literal characters go to before until the conversion is found, and to after from then on.
    QString *literal = &before;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('%')) {
            *literal += c;
            continue;
        }
        if (i + 1 < fmt.size() && fmt.at(i + 1) == QLatin1Char('%')) {
            *literal += c;
            ++i;
            continue;
        }
        if (!conversion.isNull()) {
            // A Format with two conversions stays invalid, with conversion null, even if more text
            // follows.
            conversion = QChar(); // a second conversion: not a Format of one number
            return;
        }
        ++i;
        while (i < fmt.size() && QStringLiteral("-+ #0").contains(fmt.at(i)))
            leftJustified = leftJustified || fmt.at(i++) == QLatin1Char('-');
        // Width and precision stop growing once they reach 1000, so they cannot overflow. The
        // digit left over then becomes the conversion, which no Conversions set holds.
        while (i < fmt.size() && fmt.at(i).isDigit() && width < 1000)
            width = width * 10 + fmt.at(i++).digitValue();
        if (i < fmt.size() && fmt.at(i) == QLatin1Char('.'))
            for (precision = 0, ++i; i < fmt.size() && fmt.at(i).isDigit() && precision < 1000;)
                precision = precision * 10 + fmt.at(i++).digitValue();
        // An "l" is only a modifier for a double argument. Before an integer conversion it becomes
        // the conversion itself and is refused later.
        lengthModifier = !integer && i < fmt.size() && fmt.at(i) == QLatin1Char('l');
        if (lengthModifier)
            ++i;
        // A "%" with flags but no conversion character at the end makes the Format invalid.
        if (i >= fmt.size()) {
            conversion = QChar();
            return;
        }
        conversion = fmt.at(i);
        literal = &after;
    }
}

int ValueFormat::clampedInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

const ValueFormat::Conversions ValueFormat::dncField = {"dioxXuc", "feEgG", false, 999, 99};
const ValueFormat::Conversions ValueFormat::tagField = {"diouxX", "fFeEgGaA", true, INT_MAX, INT_MAX};
const ValueFormat::Conversions ValueFormat::tagText = {"diouxX", "fFeEgG", true, INT_MAX, INT_MAX};

bool ValueFormat::takenBy(const Conversions &set) const
{
    // precision stays -1 when no precision was given, so it passes any maxPrecision.
    return isValid() && QString::fromLatin1(integer ? set.integer : set.floating).contains(conversion)
           && (!lengthModifier || set.longFloat) && width <= set.maxWidth && precision <= set.maxPrecision;
}

int ValueFormat::base() const
{
    if (!integer || conversion == QLatin1Char('c'))
        return 10;
    if (conversion == QLatin1Char('o'))
        return 8;
    return conversion == QLatin1Char('x') || conversion == QLatin1Char('X') ? 16 : 10;
}

QString ValueFormat::print(double value) const
{
    const QByteArray f = format.toUtf8();
    // An int Format is handed an int, never a double, because printf reads the argument by the
    // conversion's type.
    if (integer)
        return QString::asprintf(f.constData(), clampedInt(value));
    return QString::asprintf(f.constData(), value);
}

bool ValueFormat::shows(double value) const
{
    if (conversion != QLatin1Char('c'))
        return true;
    return value == std::trunc(value) && printable(int(value));
}

bool ValueFormat::keeps(double value) const
{
    double back = 0;
    // The print and read round trip: with "%.1f", the value 2.25 prints as "2.2" or "2.3" and does
    // not read back as 2.25, so it is not kept.
    return shows(value) && read(print(value), &back) && back == value;
}

double ValueFormat::lowest() const
{
    // %c covers only 32 to 255, the codes shows can accept.
    return conversion == QLatin1Char('c') ? 32 : integer ? double(INT_MIN) : -HUGE_VAL;
}

double ValueFormat::highest() const
{
    return conversion == QLatin1Char('c') ? 255 : integer ? double(INT_MAX) : HUGE_VAL;
}

bool ValueFormat::takes(double value, double low, double high) const
{
    return value >= qMax(low, lowest()) && value <= qMin(high, highest()) && shows(value);
}

bool ValueFormat::readNumber(const QString &middle, bool bare, double *value) const
{
    bool ok = false;
    if (conversion == QLatin1Char('c') && !bare) {
        // One character, padded with blanks to the width.
        const int n = qMax(width, 1);
        if (middle.size() != n)
            return false;
        const QChar c = leftJustified ? middle.at(0) : middle.at(n - 1);
        const QString pad = leftJustified ? middle.mid(1) : middle.left(n - 1);
        if (c.unicode() > 255 || !pad.trimmed().isEmpty())
            return false;
        *value = c.unicode();
        return true;
    }
    QString number = middle.trimmed();
    if (number.isEmpty())
        return false;
    if (!integer) {
        *value = number.toDouble(&ok);
        return ok;
    }
    const int b = base();
    // The "0x" prefix comes from the "#" flag.
    if (b == 16 && (number.startsWith(QLatin1String("0x")) || number.startsWith(QLatin1String("0X"))))
        number = number.mid(2);
    // Other bases and %u print the int's bits unsigned: read them back so.
    if (b != 10 || conversion == QLatin1Char('u'))
        *value = int(number.toUInt(&ok, b));
    else
        *value = number.toInt(&ok, 10);
    return ok;
}

bool ValueFormat::read(const QString &text, double *value) const
{
    if (!isValid())
        return false;
    // A Latin-1 store gives a character of the Format's text outside it back
    // as "?": both sides are compared in that form too.
    const auto latin1 = [](const QString &t) { return QString::fromLatin1(t.toLatin1()); };
    // The exact text is tried first, then the Latin-1 form, in which an unmappable character
    // becomes "?".
    for (const bool asLatin1 : {false, true}) {
        const QString head = asLatin1 ? latin1(before) : before;
        const QString tail = asLatin1 ? latin1(after) : after;
        const QString t = asLatin1 ? latin1(text) : text;
        // The size check keeps before and after from overlapping in a short text.
        if (t.size() >= head.size() + tail.size() && t.startsWith(head) && t.endsWith(tail))
            return readNumber(t.mid(head.size(), t.size() - head.size() - tail.size()), false, value);
    }
    return false;
}

bool ValueFormat::readTyped(const QString &text, double *value) const
{
    return read(text, value) || readNumber(text, true, value);
}

QString ValueFormat::printDate(const QString &fmt, qint64 seconds)
{
    const time_t t = time_t(seconds);
    // 100 bytes hold ctime's text. strftime returns 0 when its output does not fit, and the result
    // is then an empty string.
    char buf[100] = {0};
    if (fmt.isEmpty()) {
        // ctime's text, its line break included.
        if (!ctime_r(&t, buf))
            return QString();
        return QString::fromLocal8Bit(buf);
    }
    struct tm parts;
    if (!localtime_r(&t, &parts))
        return QString();
    const size_t n = strftime(buf, sizeof buf, fmt.toLocal8Bit().constData(), &parts);
    return QString::fromLocal8Bit(buf, int(n));
}

bool ValueFormat::readDate(const QString &fmt, const QString &text, qint64 *seconds)
{
    const QByteArray bytes = text.toLocal8Bit();
    struct tm t;
    std::memset(&t, 0, sizeof t);
    bool ok = false;
    if (fmt.isEmpty()) {
        ok = readCtime(bytes, &t);
    } else {
        const char *end = strptime(bytes.constData(), fmt.toLocal8Bit().constData(), &t);
        ok = end && QByteArray(end).trimmed().isEmpty();
    }
    if (ok) {
        // With -1, mktime works out daylight saving time for that date itself.
        t.tm_isdst = -1;
        const time_t when = mktime(&t);
        // mktime returns -1 both on failure and for one real second. The parsed year 1969 (tm_year
        // 69) is where that second can fall, so only then is -1 taken as a date.
        if (when != time_t(-1) || t.tm_year == 69) {
            *seconds = qint64(when);
            return true;
        }
    }
    // A count of seconds, as a date is typed or kept.
    bool isNumber = false;
    const qint64 n = text.trimmed().toLongLong(&isNumber);
    if (isNumber)
        *seconds = n;
    return isNumber;
}

bool ValueFormat::isDateFormat(const QString &fmt)
{
    const QString known = QStringLiteral("aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%");
    for (int i = 0; i < fmt.size(); ++i) {
        if (fmt.at(i) != QLatin1Char('%'))
            continue;
        // A "%" at the very end, or a modifier with nothing after it, makes the Format invalid.
        if (++i >= fmt.size())
            return false;
        if (fmt.at(i) == QLatin1Char('E') || fmt.at(i) == QLatin1Char('O'))
            if (++i >= fmt.size())
                return false;
        if (!known.contains(fmt.at(i)))
            return false;
    }
    return true;
}
