/*
 * Turns settings values, slider positions and entry text into one another for the measuring
 * controls, and derives angles and radii from the lines the camera found or from picked points.
 * Each function stands alone and keeps no state; referenceTenths reads the pair of keys that
 * referenceMicrometres and referenceTenthsKey describe.
 */
#include "app/MeasureCommands.h"

#include <cmath>

#include "camera/GeometryFunctions.h"
#include "shared/SharedStruct.h"

namespace MeasureCommands {

namespace {
const double kPi = 3.141592654;
}

int referenceMicrometres(qint64 tenths)
{
    // Integer division truncates toward zero.
    return int(tenths / 10);
}

QString referenceTenthsKey(const QString &gaugeKey)
{
    return gaugeKey + QStringLiteral("Tenths");
}

qint64 referenceTenths(const QVariant &micrometres, const QVariant &tenths)
{
    bool ok = false;
    const double um = micrometres.toString().toDouble(&ok);
    // The micrometres text is rounded to tenths (12.34 becomes 123); text that is no number, is
    // not finite or is at least 1e12 in size gives 0, which also keeps llround in range.
    const qint64 whole = ok && std::isfinite(um) && std::fabs(um) < 1e12 ? std::llround(um * 10.0) : 0;
    const qint64 t = tenths.toString().toLongLong(&ok);
    // The tenths key wins only when it truncates to the same micrometres: micrometres "12" with
    // tenths "127" gives 127, with tenths "135" gives 120.
    return ok && referenceMicrometres(t) == referenceMicrometres(whole) ? t : whole;
}

void setReference(s_machine &machine, bool x, qint64 tenths)
{
    (x ? machine.Xref : machine.Zref).tenths = tenths;
}

int snapAngleSlider(int value)
{
    // The remainder keeps the sign of value, so a negative value never snaps (-2519 leaves -9).
    const int rest = value % 10;
    if (rest == 9)
        return value + 1;
    if (rest == 1)
        return value - 1;
    return value;
}

QString angleReticleText(int sliderValue)
{
    return QString::asprintf("%.2f", snapAngleSlider(sliderValue) / 100.0);
}

QString circleReticleText(int sliderValue, bool isMM)
{
    if (isMM)
        return QString::asprintf("%.2f", sliderValue / 100.0);
    // Hundredths of a millimetre shown in inches: 2540 becomes "1.00000".
    return QString::asprintf("%.5f", sliderValue / 25.4 / 100.0);
}

double circleReticleMm(const QString &text, bool isMM)
{
    return text.toDouble() * (isMM ? 1.0 : 25.4);
}

int circleSliderValue(double mm)
{
    return int(mm * 100.0);
}

QString foundLinesAngle(const QVector<sLineParam> &lines, bool alternative, bool rotated)
{
    float angle = 0;
    if (lines.size() == 1) {
        const float m = lines[0].m;
        if (isColumnSlope(m))
            angle = 90;
        else if (std::fabs(m) <= 0.002f)
            angle = 0;
        else
            angle = float(std::atan(double(m)) * -180.0 / kPi);
        if (alternative)
            // The same edge seen from its other end, kept within -180 .. 180.
            angle = angle <= 0 ? angle + 180 : angle - 180;
        return APrn(angle);
    }
    if (lines.size() == 2) {
        float m1 = lines[0].m;
        const float m2 = lines[1].m;
        // Slopes whose product is exactly -1 are square to each other.
        if (m1 * m2 == -1.0f) {
            angle = 90;
        } else {
            if (isColumnSlope(m1))
                m1 = 999999;
            if (!isColumnSlope(m2))
                angle = float(std::fabs(std::atan(double((m2 - m1) / (m1 * m2 + 1)))) * 180.0 / kPi);
            else
                angle = float(std::atan(double(m1)) * -180.0 / kPi);
        }
        if (rotated)
            angle = angle < 0 ? angle + 90 : angle - 90;
        // The other angle is the supplement: 45 becomes 135.
        return APrn(alternative ? 180 - angle : angle);
    }
    return QString();
}

bool twoPointAngle(const QList<QPointF> &points, float &angle)
{
    // Two equal points give line_2p no direction, so they are refused before it is called.
    if (points.size() < 2 || points[0] == points[1])
        return false;
    angle = line_2p(points);
    return std::isfinite(angle);
}

bool fivePointRadius(const QList<QPointF> &points, float &radius)
{
    if (points.size() < 5)
        return false;
    radius = circle_5p(points);
    return std::isfinite(radius) && radius != 0.0f;
}

QString vacuumPicture(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral(":/img/SpindleRotation.png");
    case 1:
        return QStringLiteral(":/img/SpindleNo.png");
    case 2:
        return QStringLiteral(":/img/SpindleOk.png");
    default:
        return QString();
    }
}

} // namespace MeasureCommands
