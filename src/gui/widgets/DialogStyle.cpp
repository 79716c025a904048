#include "DialogStyle.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

namespace {

const char kSheet[] =
    "QDialog { background-color: rgb(240, 240, 240); }\n"
    "QLabel, QCheckBox, QRadioButton { color: black; background: transparent; font-size: 16px; }\n"
    "QPushButton { color: black; background-color: white; font-size: 20px; border: 1px solid gray;"
    " border-radius: 6px; padding: 5px 10px; }\n"
    "QPushButton:pressed { background-color: rgb(255, 198, 51); }\n"
    "QPushButton:disabled { color: gray; }\n"
    "QToolButton { background: transparent; border: none; }\n"
    "QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox { color: black; background-color: white;"
    " font-size: 16px; border: 1px solid gray; border-radius: 4px; min-height: 28px;"
    " selection-background-color: rgb(6, 81, 2); selection-color: white; }\n"
    "QAbstractItemView { color: black; background-color: white; font-size: 14px;"
    " selection-background-color: rgb(6, 81, 2); selection-color: white; }\n"
    // Rows a finger can pick, as high as the program's own table rows.
    "QAbstractItemView::item { min-height: 30px; }\n"
    "QHeaderView::section { background-color: rgb(70, 70, 70); color: white; font-size: 12pt; height: 22px;"
    " border: none; border-radius: 0px; padding-left: 4px; }\n";

// The box's text in the application's font size, as over the main window; its
// buttons as big as a finger needs.
const char kBoxSheet[] =
    "QMessageBox { background-color: %1; border: %2; }\n"
    "QMessageBox QLabel { color: black; background: %1; font-size: %3; font-weight: normal; }\n"
    "QMessageBox QPushButton { color: %4; background-color: %5; font-size: %6; font-weight: normal;"
    " border: %7; border-radius: 6px; padding: %8; min-width: 60px; }\n"
    "QMessageBox QPushButton:pressed { background-color: rgb(255, 198, 51); color: black; }\n";

// The sheet's least width is a floor, yet the toolkit takes a floor set on a
// button for the least width it lays it out at, and a box sizes itself to
// its least width when it shows: each button is given the width its text
// needs in the font it is painted in, once the sheets have given it that font.
class ButtonsFitTheirText : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            for (QPushButton *b : watched->findChildren<QPushButton *>()) {
                b->ensurePolished();
                b->setMinimumWidth(qMax(b->minimumWidth(), b->sizeHint().width()));
            }
        return false;
    }
};

QString appFontSize()
{
    const QFont font = QApplication::font();
    return font.pointSizeF() > 0 ? QString::number(font.pointSizeF()) + QLatin1String("pt")
                                 : QString::number(font.pixelSize()) + QLatin1String("px");
}

} // namespace

void styleMessageBox(QMessageBox *box, bool styled)
{
    if (!box)
        return;
    box->installEventFilter(new ButtonsFitTheirText(box));
    const QString sheet = QLatin1String(kBoxSheet);
    if (styled)
        box->setStyleSheet(sheet.arg(QStringLiteral("rgb(255, 246, 160)"), QStringLiteral("2px solid black"),
                                     appFontSize(), QStringLiteral("white"), QStringLiteral("rgb(90, 90, 90)"),
                                     QStringLiteral("14pt"), QStringLiteral("0px solid white"),
                                     QStringLiteral("10px")));
    else
        box->setStyleSheet(sheet.arg(QStringLiteral("palette(window)"), QStringLiteral("none"), appFontSize(),
                                     QStringLiteral("black"), QStringLiteral("white"), QStringLiteral("20px"),
                                     QStringLiteral("1px solid gray"), QStringLiteral("5px")));
}

void styleStandardDialog(QDialog *dialog)
{
    if (!dialog)
        return;
    dialog->setStyleSheet(QLatin1String(kSheet));
    // A file chooser's side bar shows its places' names whole.
    if (auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"))) {
        places->ensurePolished();
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth());
    }
}
