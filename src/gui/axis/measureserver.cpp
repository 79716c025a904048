/*
 * Hands an X or Z value to a caller only after a fixed series of checks. getX and getZ go through
 * getMeasure, which first refuses when the axis board is silent or the camera delivers nothing,
 * then asks about display modes, and then, depending on geometryActive, offers the line
 * intersection, the circle centre or the live value. Every path that stores a value first waits in
 * settle() with the button frozen and then checks the devices again, so a device that failed
 * during the wait stops the measure. takeSettledGeometry applies the same wait and checks to a
 * reading supplied by the caller. The readers are virtual wrappers around cAxisInterface, so the
 * rules do not depend on where the values come from.
 */
#include "axis/measureserver.h"

#include "axis/cAxisInterface.h"
#include "widgets/animatedwidgets.h"
#include "widgets/QMessageBoxKovra.h"
#include "shared/SharedStruct.h"
#include "widgets/SharedWidgets.h"

#include <QPushButton>

MeasureServer::MeasureServer(cAxisInterface *axis, AnimatedWidgets *panels, QWidget *widget, QObject *parent)
    : QObject(parent), axis(axis), panels(panels)
{
    // The widget argument is accepted but not kept.
    Q_UNUSED(widget);
}

MeasureServer::~MeasureServer() = default;

bool MeasureServer::getX(QString &value, QPushButton *button)
{
    return getMeasure(X, value, button);
}

bool MeasureServer::getZ(QString &value, QPushButton *button)
{
    return getMeasure(Z, value, button);
}

bool MeasureServer::refusedForSilence(cAxisInterface *axis, QWidget *parent)
{
    // With no axis there is nothing to ask, so nothing is refused.
    if (!axis)
        return false;
    if (axis->confirmAnswering())
        return false;
    QMessageBoxKovra::warning(parent, tr("Axis board"),
                              tr("No answer from the axis board: the values shown are not current"),
                              QMessageBox::Ok, QMessageBox::NoButton, QString());
    return true;
}

bool MeasureServer::refusedForDevices(cAxisInterface *axis, QWidget *parent)
{
    // Silence is tested first and returns at once, so the operator sees at most one box.
    if (refusedForSilence(axis, parent))
        return true;
    if (!axis || axis->cameraDelivers())
        return false;
    QMessageBoxKovra::warning(parent, tr("Camera"),
                              tr("The camera delivers no image: nothing can be measured on it"),
                              QMessageBox::Ok, QMessageBox::NoButton, QString());
    return true;
}

bool MeasureServer::modesAccepted(eAxisType axisType)
{
    QStringList warnings;
    // Only X warns about a radius/diameter mismatch; each axis warns only about its own
    // incremental mode. For example, an X measure with the mode changed and xIncr set shows two
    // warning lines followed by "Save anyway?".
    if (axisType == X && CurrentMachine.isRadius != CurrentMachine.isRadiusStored)
        warnings << tr("Current radius/diameter mode different from machine setting");
    if (axisType == X && CurrentMachine.xIncr)
        warnings << tr("X axis is in incremental mode");
    if (axisType == Z && CurrentMachine.zIncr)
        warnings << tr("Z axis is in incremental mode");
    if (warnings.isEmpty())
        return true;
    const QString text = warnings.join('\n') + '\n' + tr("Save anyway?");
    // The default button is No, so closing the box declines the measure.
    return QMessageBoxKovra::warning(nullptr, tr("Warning"), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No, QString())
           == QMessageBox::Yes;
}

bool MeasureServer::getMeasure(eAxisType axisType, QString &value, QPushButton *button)
{
    // Cleared first so that every false return leaves value empty.
    value.clear();
    if (refusedForDevices(axis))
        return false;

    if (!modesAccepted(axisType))
        return false;

    // Only an automatic spindle has this panel: without one the registry is not
    // asked, as it would report an invalid id on every measure.
    if (isPanelEnlarged(QStringLiteral("autospindle")))
        return true;

    // geometryAngle offers the intersection, geometryCircle the centre, and any other state takes
    // the live value after the wait.
    switch (geometryActive) {
    case geometryAngle:
        return takeGeometry(axisType, value, button, false);
    case geometryCircle:
        return takeGeometry(axisType, value, button, true);
    default:
        if (!settleWhileAnswered(button))
            return false;
        value = liveValue(axisType);
        return true;
    }
}

bool MeasureServer::takeSettledGeometry(QPushButton *button, const std::function<bool(QString &)> &found,
                                        QString &value)
{
    value.clear();
    // The short-circuit skips the wait when a device already refused, and the wait itself rechecks
    // the devices afterwards.
    if (refusedForDevices(axis) || !settleWhileAnswered(button))
        return false;
    QString settled;
    // found runs only on the settled image; value changes only when it reports true.
    if (!found(settled))
        return false;
    value = settled;
    return true;
}

bool MeasureServer::takeGeometry(eAxisType axisType, QString &value, QPushButton *button, bool circle)
{
    QString found;
    // This first test on the live image only decides which question is asked; the string it finds
    // is not used.
    const bool available = circle ? hasCenter(axisType, found) : hasIntersection(axisType, found);
    if (!available)
        return offerLiveValue(axisType, value, button, circle, false);

    QString title;
    QString text;
    if (circle) {
        title = tr("Circle");
        text = (axisType == X ? tr("Insert center X value?") : tr("Insert center Z value?")) + '\n'
               + (axisType == X ? tr("[NO] will insert current X") : tr("[NO] will insert current Z"));
    } else {
        title = tr("Lines intersection");
        text = (axisType == X ? tr("Insert intersection X value?") : tr("Insert intersection Z value?")) + '\n'
               + (axisType == X ? tr("[NO] will insert current X") : tr("[NO] will insert current Z"));
    }
    // Abort is the default, so Escape or closing the box ends the measure with nothing taken.
    const QMessageBox::StandardButton answer = QMessageBoxKovra::question(
        nullptr, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort, QMessageBox::Abort, QString());
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return false;

    // The wait begins only after the operator has answered, so the value is read on the image that
    // follows the answer.
    if (!settleWhileAnswered(button))
        return false;
    if (answer == QMessageBox::No) {
        value = liveValue(axisType);
        return true;
    }
    // Read on the settled image. When the geometry was lost meanwhile there
    // is nothing to store: say so and offer the live value instead.
    const QString settled = circle ? center(axisType) : intersection(axisType);
    // settled is passed as true because the wait already happened, so offerLiveValue does not wait
    // a second time.
    if (settled.isEmpty())
        return offerLiveValue(axisType, value, button, circle, true);
    value = settled;
    return true;
}

bool MeasureServer::offerLiveValue(eAxisType axisType, QString &value, QPushButton *button, bool circle,
                                   bool settled)
{
    const QString title = circle ? tr("No circle detected") : tr("No lines detected");
    const QString text = (circle ? tr("Impossible to find center") : tr("Impossible to find intersection")) + '\n'
                         + (axisType == X ? tr("Save current X?") : tr("Save current Z?"));
    if (QMessageBoxKovra::warning(nullptr, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                  QString())
        != QMessageBox::Yes)
        return false;
    // A caller that has not yet waited gets the wait and the device recheck here, before the live
    // value is read.
    if (!settled && !settleWhileAnswered(button))
        return false;
    value = liveValue(axisType);
    return true;
}

QString MeasureServer::liveValue(eAxisType axisType) const
{
    return axisType == X ? axis->ReadXString() : axis->ReadZString();
}

bool MeasureServer::hasIntersection(eAxisType axisType, QString &text) const
{
    return axisType == X ? axis->hasIntersectionX(text) : axis->hasIntersectionZ(text);
}

QString MeasureServer::intersection(eAxisType axisType) const
{
    return axisType == X ? axis->getIntersectionX() : axis->getIntersectionZ();
}

bool MeasureServer::hasCenter(eAxisType axisType, QString &text) const
{
    return axisType == X ? axis->hasCenterX(text) : axis->hasCenterZ(text);
}

QString MeasureServer::center(eAxisType axisType) const
{
    return axisType == X ? axis->getCircleCenterX() : axis->getCircleCenterZ();
}

bool MeasureServer::isPanelEnlarged(const QString &id) const
{
    // A null panels object, or an id it does not know, counts as not enlarged.
    return panels && panels->hasPanel(id) && panels->isEnlarged(id);
}

void MeasureServer::settle(QPushButton *button)
{
    freezeMeasureButton(button);
}

bool MeasureServer::settleWhileAnswered(QPushButton *button)
{
    settle(button);
    // The board may have gone silent, or the camera stopped, during the wait.
    return !refusedForDevices(axis);
}
