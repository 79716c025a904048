#include "keyboard/myinputpanelcontext.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>

#include "keyboard/myinputpanel.h"

namespace {
// Only a field typed with keys that takes input asks for the keyboard: a tap
// on a combo box opens its list, and item views switch input-method support
// on for themselves, yet a tap on a list row is no request. A text edit takes
// its taps on its viewport. A disabled field only shows a value: its tap is
// none of the keys' business.
bool isTextField(QWidget *w)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
    QWidget *field = area && area->viewport() == w ? area : w;
    const MyInputPanel::FieldKind kind = MyInputPanel::fieldKind(field);
    return (kind == MyInputPanel::FieldKind::Numeric || kind == MyInputPanel::FieldKind::Text)
           && field->isEnabled() && field->testAttribute(Qt::WA_InputMethodEnabled);
}

// The field a tap on w is for: a text edit's viewport stands for the edit, a
// spin box's line edit for the spin box.
QWidget *fieldOf(QWidget *w)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
    QWidget *field = area && area->viewport() == w ? area : w;
    while (field->focusProxy())
        field = field->focusProxy();
    return field;
}

// A widget the operator works by a tap at global: a button, a slider, one
// that takes the focus when tapped (a list, a field, a combo box, the camera
// view), or a row of a list that takes none, picked or ticked by the tap (a
// field's label in a table of fields is neither).
bool takesTaps(QWidget *w, const QPoint &global)
{
    QWidget *control = fieldOf(w);
    if (!control->isEnabled())
        return false;
    if (qobject_cast<QAbstractButton *>(control) || qobject_cast<QAbstractSlider *>(control)
        || (control->focusPolicy() & Qt::ClickFocus))
        return true;
    auto *list = qobject_cast<QAbstractItemView *>(control);
    const QModelIndex row = list && w == list->viewport() ? list->indexAt(w->mapFromGlobal(global)) : QModelIndex();
    return row.isValid() && (row.flags() & (Qt::ItemIsSelectable | Qt::ItemIsUserCheckable));
}

// A scroll bar of a list or a text: it moves the rows, the field stays.
bool scrollsAList(const QWidget *w)
{
    if (!qobject_cast<const QScrollBar *>(w))
        return false;
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The press is handed first to the widget it lands on; its parents see it
// again only when that one ignored it.
bool landsOn(QWidget *w, const QPoint &global)
{
    QWidget *top = w->window();
    QWidget *at = top->childAt(top->mapFromGlobal(global));
    return (at ? at : top) == w;
}

bool holds(const QWidget *container, const QWidget *w)
{
    return container && (container == w || container->isAncestorOf(w));
}

// Some of the field lies within every panel around it: a panel slid to
// nothing or a row scrolled away shows none of it.
bool insideItsPanels(const QWidget *field)
{
    QRect r = field->rect();
    for (const QWidget *w = field; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        r = r.translated(w->pos()) & w->parentWidget()->rect();
        if (r.isEmpty())
            return false;
    }
    return true;
}
} // namespace

QPointer<MyInputPanelContext> MyInputPanelContext::installed;

MyInputPanelContext::MyInputPanelContext(QWidget *widget)
    : QObject(nullptr)
{
    keyPanel = new MyInputPanel(widget);
    connect(keyPanel, &MyInputPanel::characterGenerated, this,
            &MyInputPanelContext::sendCharacter, Qt::DirectConnection);
    connect(keyPanel, &MyInputPanel::characterCtrlGenerated, this,
            &MyInputPanelContext::sendCtrlCharacter, Qt::DirectConnection);
}

// The panel belongs to the main window and goes with it.
MyInputPanelContext::~MyInputPanelContext() = default;

MyInputPanel *MyInputPanelContext::panel() const
{
    return keyPanel;
}

void MyInputPanelContext::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    setParent(app);
    app->installEventFilter(this);
    installed = this;
}

// Shows the panel for field, or asks for the input box; false when a double
// spin box made it ask.
bool MyInputPanelContext::openFor(QWidget *field)
{
    // The angle box is the main window's: a double spin box of a modal
    // dialog, which blocks that window, gets the numeric pad instead.
    if (qobject_cast<QDoubleSpinBox *>(field) && !(keyPanel && keyPanel->modalDialogOf(field))) {
        emit reqInputBox();
        return false;
    }
    if (keyPanel) {
        if (field)
            keyPanel->takeField(field);
        keyPanel->showKeyboard(true);
    }
    targetWidget = field;
    return true;
}

QWidget *MyInputPanelContext::focusField() const
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return tappedWindow && tappedWindow->isVisible() ? tappedWindow->focusWidget() : nullptr;
}

void MyInputPanelContext::pressOn(QWidget *w, const QPoint &global)
{
    // The panel's keys take no activation and keep the field.
    if (keyPanel && (w == keyPanel || keyPanel->isAncestorOf(w)))
        return;
    QWidget *top = w->window();
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Window || type == Qt::Dialog) {
        tappedWindow = top;
        if (!top->isActiveWindow())
            top->activateWindow();
    }
    const bool open = keyPanel && keyPanel->size() != QSize(0, 0);
    if (!open || (targetWidget && holds(targetWidget, fieldOf(w))) || scrollsAList(w))
        return;
    // A text field takes the keys on the release.
    if (!isTextField(w) && takesTaps(w, global))
        leave();
}

bool MyInputPanelContext::filterEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::RequestSoftwareInputPanel:
        return openFor(focusField());
    case QEvent::CloseSoftwareInputPanel:
        if (keyPanel)
            keyPanel->showKeyboard(false);
        return true;
    default:
        return false;
    }
}

void MyInputPanelContext::showKeyboard(bool show)
{
    if (show)
        openFor(focusField());
    else if (keyPanel)
        keyPanel->showKeyboard(false);
}

void MyInputPanelContext::leave()
{
    if (keyPanel && keyPanel->size() != QSize(0, 0))
        keyPanel->closeAtOnce();
    targetWidget = nullptr;
}

void MyInputPanelContext::leaveIfServing(const QWidget *container)
{
    // Keys that serve no field (opened while the window had no focus, as
    // after a dialog on a display without window manager) type nowhere: the
    // first panel that closes or field that is done takes them along.
    if (!targetWidget || holds(container, targetWidget))
        leave();
}

void MyInputPanelContext::closeWith(const QWidget *container)
{
    leaveIfServing(container);
}

void MyInputPanelContext::fieldDone(const QWidget *container)
{
    if (MyInputPanelContext *context = installed)
        context->leaveIfServing(container);
}

void MyInputPanelContext::leaveFor(const QWidget *box)
{
    // The keys of a field of the box itself (the input box's own field) stay.
    if (!targetWidget || !holds(box, targetWidget))
        leave();
}

void MyInputPanelContext::boxOpens(const QWidget *box)
{
    if (MyInputPanelContext *context = installed)
        context->leaveFor(box);
}

QWidget *MyInputPanelContext::typingTarget() const
{
    QWidget *field = targetWidget;
    if (!field || !field->isVisible() || !field->isEnabled() || !insideItsPanels(field))
        return nullptr;
    // A modal window blocks every other one, whatever the key's path.
    QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == field->window() ? field : nullptr;
}

bool MyInputPanelContext::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    QWidget *w = static_cast<QWidget *>(watched);
    // A modal window (a box, an input dialog, a file chooser) is shown: the
    // keys leave before it, unless it holds their field. A field hidden (by
    // itself or with its panel) takes its keys along.
    if (event->type() == QEvent::Show && w->isWindow() && w->isModal())
        leaveFor(w);
    else if (event->type() == QEvent::Hide && w == targetWidget)
        leave();
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        if (landsOn(w, mouse->globalPos()))
            pressOn(w, mouse->globalPos());
        return false;
    }
    // The panel's own keys never ask for the panel.
    if (keyPanel && (w == keyPanel || keyPanel->isAncestorOf(w)))
        return false;
    // The field tapped, focused or not yet.
    if (isTextField(w))
        openFor(fieldOf(w));
    return false;
}

void MyInputPanelContext::sendCharacter(QChar character)
{
    QWidget *field = typingTarget();
    if (!field || !QCoreApplication::instance())
        return;
    QKeyEvent press(QEvent::KeyPress, character.unicode(), Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(field, &press);
}

void MyInputPanelContext::sendCtrlCharacter(int key)
{
    QWidget *field = typingTarget();
    if (!field || !QCoreApplication::instance())
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString());
    QCoreApplication::sendEvent(field, &press);
}
