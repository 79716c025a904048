// Widgets helpers every screen shares: the measure button's wait, combos
// filled from a list, pictures fitted into a label, the password box, the
// length of a name field.
#include "widgets/SharedWidgets.h"

#include "machines/MachineNames.h"
#include "shared/SharedStruct.h"
#include "widgets/QMessageBoxKovra.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRect>
#include <QThread>
#include <QValidator>
#include <QVariant>
#include <QWidget>

QPixmap *logo = nullptr;

void freezeMeasureButton(QWidget *w)
{
    // A null widget is allowed and only the wait is done; the repaint draws the widget now,
    // because the loop below keeps the event loop from running.
    if (w) {
        w->blockSignals(true);
        w->repaint();
    }
    QCoreApplication::processEvents();
    // Reset here, so only frames counted during this wait can take the count past 8.
    MachineSettings.frameCounter = 0;
    unsigned elapsed = 0;
    for (;;) {
        QThread::usleep(100000);
        if (unsigned(int(MachineSettings.frameCounter)) > 8u)
            break;
        // elapsed grows by one sleep after each frame check. With idleClick 250000, the wait ends
        // after the third sleep (300000 > 250000), about 300 ms.
        elapsed += 100000;
        if (unsigned(MachineSettings.idleClick) < elapsed)
            break;
    }
    if (w)
        w->blockSignals(false);
}

void populateCombo(QComboBox *combo, const QList<QPair<QString, int>> &entries)
{
    combo->clear();
    for (const auto &e : entries)
        combo->addItem(e.first, e.second);
    // With no entries, the combo is left cleared and hidden.
    combo->setVisible(combo->count() > 0);
}

void PicUpdate(const QString &file, const QString &folder, QLabel *label, const QRect &rect)
{
    const QString path = folder + QLatin1Char('/') + file;
    // Hidden first, so an empty name, a missing file or a file that is no picture leaves nothing
    // shown rather than the previous picture.
    label->hide();
    if (file.isEmpty() || !QFileInfo::exists(path))
        return;
    QPixmap pic(path);
    if (pic.isNull())
        return;
    pic = pic.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    label->setPixmap(pic);
    label->resize(pic.size());
    // Centres the scaled picture in rect: a 400×400 picture in a 200×100 rect at (10, 20) becomes
    // 100×100 and is placed at (60, 20).
    label->move(rect.x() + (rect.width() - pic.width()) / 2, rect.y() + (rect.height() - pic.height()) / 2);
    label->show();
}

bool ValidateUser(QWidget *parent, const QString &password)
{
    if (checkUser(password))
        return true;
    QMessageBoxKovra::critical(parent, QCoreApplication::translate("SharedStruct", "ERROR"),
                               QCoreApplication::translate("SharedStruct", "Invalid password"), QMessageBox::Ok);
    return false;
}

namespace {
// The field's own length limit counts halves of characters: this one counts
// them whole.
class NameLength : public QValidator
{
public:
    NameLength(int most, QObject *parent) : QValidator(parent), most(most) {}
    State validate(QString &input, int &) const override
    {
        // It never answers Intermediate, so any edit that takes the count past most is refused
        // outright.
        return MachineNames::characters(input) > most ? Invalid : Acceptable;
    }

private:
    int most;
};
}

bool isNameLimit(const QValidator *validator)
{
    // False for a null validator or one of any other class.
    return dynamic_cast<const NameLength *>(validator);
}

void limitName(QLineEdit *edit, const QString &shown)
{
    if (const QValidator *old = edit->validator()) {
        edit->setValidator(nullptr);
        // Deleted only when the field owns it; a validator with another parent is left to that
        // owner.
        if (old->parent() == edit)
            delete old;
    }
    // Lifts the field's own limit to QLineEdit's default, so the validator alone bounds the name.
    edit->setMaxLength(32767);
    edit->setValidator(new NameLength(qMax(MachineNames::kNameLength, MachineNames::characters(shown)), edit));
}
