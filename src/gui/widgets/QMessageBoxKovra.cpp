#include "QMessageBoxKovra.h"

#include "keyboard/myinputpanelcontext.h"
#include "shared/FatalExit.h"

#include "widgets/DialogStyle.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWidget>

namespace {
QMessageBoxKovra::Handler &handler()
{
    static QMessageBoxKovra::Handler h;
    return h;
}

// Gives the box to the handler when one is installed. Every box passes here
// first: the on-screen keys leave before it shows, whoever opens it.
bool intercepted(QMessageBox::Icon kind, QWidget *parent, const QString &title, const QString &text,
                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                 QMessageBox::StandardButton *answer)
{
    MyInputPanelContext::boxOpens(nullptr);
    if (!handler())
        return false;
    QMessageBoxKovra::Box box;
    box.kind = kind;
    box.parent = parent;
    box.title = title;
    box.text = text;
    box.buttons = buttons;
    box.defaultButton = defaultButton;
    *answer = handler()(box);
    return true;
}

// Without a window manager nothing is active once a box has closed: no
// widget has the focus and the on-screen keyboard's keys would reach nothing.
// The main window (or the parent's window) takes the activation back.
void reactivateWindow(QWidget *parent)
{
    QWidget *target = parent && parent->isVisible() ? parent->window() : nullptr;
    if (!target) {
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops)
            if (w->objectName() == QLatin1String("MainWindow") && w->isVisible())
                target = w;
    }
    if (target)
        target->activateWindow();
}

// The handler's answer when one is installed, else a box of that kind with
// the program's box look, its buttons and default chosen as the toolkit's
// own box of that kind chooses them.
QMessageBox::StandardButton plainBox(QMessageBox::Icon kind, QWidget *parent, const QString &title,
                                     const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    QMessageBox::StandardButton answer;
    if (intercepted(kind, parent, title, text, buttons, defaultButton, &answer))
        return answer;
    // The look first: a part the box lays out takes the sheets found then.
    QMessageBox box(parent);
    styleMessageBox(&box);
    box.setIcon(kind);
    box.setWindowTitle(title);
    box.setText(text);
    auto *buttonBox = box.findChild<QDialogButtonBox *>();
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const uint sb = uint(buttons) & mask;
        if (!sb)
            continue;
        QPushButton *button = box.addButton(QMessageBox::StandardButton(sb));
        // The first accepting button, unless another is asked for.
        if (box.defaultButton())
            continue;
        if (defaultButton == QMessageBox::NoButton ? buttonBox && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole
                                                   : sb == uint(defaultButton))
            box.setDefaultButton(button);
    }
    const int shown = box.exec();
    const QMessageBox::StandardButton pressed =
        shown == -1 ? QMessageBox::Cancel : box.standardButton(box.clickedButton());
    reactivateWindow(parent);
    return pressed;
}
}

QMessageBoxKovra::Handler QMessageBoxKovra::setHandler(Handler h)
{
    std::swap(handler(), h);
    return h;
}

bool QMessageBoxKovra::hasHandler()
{
    return bool(handler());
}

QMessageBox::StandardButton QMessageBoxKovra::critical(QWidget *parent, const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton, const QString &)
{
    return plainBox(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton QMessageBoxKovra::warning(QWidget *parent, const QString &title, const QString &text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton, const QString &)
{
    return plainBox(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton QMessageBoxKovra::question(QWidget *parent, const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton, const QString &)
{
    return plainBox(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton QMessageBoxKovra::information(QWidget *parent, const QString &title, const QString &text,
                                                          QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton defaultButton, const QString &)
{
    return plainBox(QMessageBox::Information, parent, title, text, buttons,
                    defaultButton);
}

QMessageBox::StandardButton QMessageBoxKovra::msgBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                                     const QString &text, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton, const QString &image)
{
    QMessageBox::StandardButton answer;
    if (intercepted(icon, parent, title, text, buttons, defaultButton, &answer))
        return answer;

    QMessageBox *box = new QMessageBox(parent);
    styleMessageBox(box, true);
    QString html = QStringLiteral("<h2><span style=\"color: #000080;\"><strong>%1</strong></span></h2>\n <p>%2</p>")
                       .arg(title, text);
    if (!image.isEmpty())
        html += QStringLiteral("<p align=\"center\"><img src=\"%1\"></p>").arg(image.toHtmlEscaped());
    box->setText(html);
    box->setIcon(icon);
    box->setStandardButtons(buttons);
    box->setDefaultButton(defaultButton);

    // The box is modal over everything: the main window is disabled too, as it
    // may not be the parent.
    QList<QWidget *> disabled;
    if (parent)
        disabled << parent;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->objectName() == QLatin1String("MainWindow"))
            disabled << w;
    for (QWidget *w : disabled)
        w->setEnabled(false);
    box->setEnabled(true);
    const int pressed = box->exec();
    for (QWidget *w : disabled)
        w->setEnabled(true);
    delete box;
    reactivateWindow(parent);
    return QMessageBox::StandardButton(pressed);
}

namespace {
void fatalBox(QObject *parent, const QString &title, const QString &text)
{
    QMessageBoxKovra::critical(qobject_cast<QWidget *>(parent), title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

// Every program that can show a box shows the fatal exit's text in one.
const bool fatalBoxSet = (setFatalExitBox(fatalBox), true);
}
