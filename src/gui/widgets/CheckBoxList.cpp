/*
 * Keeps a bit mask as decimal text in m_DisplayText and ties each popup item's check state, held
 * in Qt::UserRole, to bit i of that mask. The model's change signals drive the link: dataChanged
 * carries a toggled item into the mask through itemsToggled, and rowsInserted gives new items
 * their state from the mask through itemsAdded. The busy flag keeps the writes made by setValue
 * and itemsAdded from coming back as toggles. CheckBoxListDelegate draws and edits each item as a
 * check box, and both delegates take their font from the popup view of the combo that owns them.
 */
#include "widgets/CheckBoxList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

CheckBoxList::CheckBoxList(QWidget *parent)
    : QComboBox(parent), m_DisplayText(QStringLiteral("0"))
{
    // The combo must be the delegate's parent, because popupFont casts parent() to a QComboBox.
    view()->setItemDelegate(new CheckBoxListDelegate(this));
    // Moving to an item opens its check box at once.
    view()->setEditTriggers(QAbstractItemView::CurrentChanged);
    // This filter swallows mouse releases on the list, as eventFilter below does.
    view()->viewport()->installEventFilter(this);
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QVector<int> &roles) {
                // An empty role list means any role may have changed; a change to other roles
                // alone leaves the mask as it is.
                if (roles.isEmpty() || roles.contains(Qt::UserRole))
                    itemsToggled(from.row(), to.row());
            });
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { itemsAdded(first, last); });
}

void CheckBoxList::itemsToggled(int first, int last)
{
    // When setValue or itemsAdded writes the check states, the mask already holds the result, so
    // rebuilding it here is skipped.
    if (busy)
        return;
    // Bits outside rows first..last, and bits above the item count, are kept. For example, with
    // value 5 (bits 0 and 2), unchecking row 2 gives 5 & ~4 = 1. Rows from 32 on have no bit.
    quint32 bits = quint32(getValue());
    for (int i = qMax(first, 0); i <= last && i < count() && i < 32; ++i) {
        const quint32 bit = quint32(1) << i;
        bits = itemData(i, Qt::UserRole).toBool() ? bits | bit : bits & ~bit;
    }
    SetDisplayText(QString::number(bits));
}

void CheckBoxList::itemsAdded(int first, int last)
{
    // The old flag is restored rather than cleared, so a nested call leaves an outer busy section
    // busy.
    const bool wasBusy = busy;
    busy = true;
    // For example, with value 6, items 0 to 2 added at once come out unchecked, checked, checked.
    const quint32 bits = quint32(getValue());
    for (int i = qMax(first, 0); i <= last && i < count(); ++i)
        setItemData(i, i < 32 && (bits & (quint32(1) << i)) != 0, Qt::UserRole);
    busy = wasBusy;
}

bool CheckBoxList::eventFilter(QObject *object, QEvent *event)
{
    // Keep the popup open while items are toggled.
    if (event->type() == QEvent::MouseButtonRelease && object == view()->viewport())
        return true;
    return QComboBox::eventFilter(object, event);
}

int CheckBoxList::getValue() const
{
    // The top bit of a 32-bit field reads back as the int it was set from.
    bool ok = false;
    // Both signed and unsigned text read back the same: "4294967295" and "-1" both give -1. Text
    // that is not a number gives 0.
    const qlonglong v = m_DisplayText.toLongLong(&ok);
    return ok ? int(quint32(quint64(v))) : 0;
}

void CheckBoxList::setValue(int mask)
{
    busy = true;
    // The mask is shown unsigned, so setValue(-1) shows "4294967295".
    const quint32 bits = quint32(mask);
    for (int i = 0; i < count(); ++i)
        setItemData(i, i < 32 && (bits & (quint32(1) << i)) != 0, Qt::UserRole);
    busy = false;
    // The top bit of a 32-bit field as the unsigned number the field shows.
    SetDisplayText(QString::number(bits));
}

void CheckBoxList::SetDisplayText(const QString &text)
{
    // Equal text emits nothing, so checkedItemsChanged always means a real change.
    if (text == m_DisplayText)
        return;
    m_DisplayText = text;
    update();
    emit checkedItemsChanged();
}

QString CheckBoxList::GetDisplayText() const
{
    return m_DisplayText;
}

void CheckBoxList::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);

    // Null text is drawn as "0".
    opt.currentText = m_DisplayText.isNull() ? QStringLiteral("0") : m_DisplayText;
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

namespace {
// The font a combo's pop-up list shows its entries in.
QFont popupFont(const QObject *combo)
{
    // The cast relies on the object being a QComboBox.
    return static_cast<const QComboBox *>(combo)->view()->font();
}
} // namespace

void CheckBoxListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionButton box;
    box.rect = option.rect;
    box.fontMetrics = QFontMetrics(popupFont(parent()));
    painter->setFont(popupFont(parent()));
    box.text = index.data(Qt::DisplayRole).toString();
    // Checked when UserRole holds true; the box is always drawn enabled.
    box.state = (index.data(Qt::UserRole).toBool() ? QStyle::State_On : QStyle::State_Off)
        | QStyle::State_Enabled;
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}

QSize CheckBoxListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem own = option;
    own.font = popupFont(parent());
    own.fontMetrics = QFontMetrics(own.font);
    return QItemDelegate::sizeHint(own, index);
}

QWidget *CheckBoxListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
    // The editor is a plain check box; setEditorData fills it and setModelData writes it back.
    return new QCheckBox(parent);
}

void CheckBoxListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QCheckBox *>(editor);
    box->setFont(popupFont(parent()));
    box->setText(index.data(Qt::DisplayRole).toString());
    box->setChecked(index.data(Qt::UserRole).toBool());
}

void CheckBoxListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *box = static_cast<QCheckBox *>(editor);
    QMap<int, QVariant> roles;
    roles.insert(Qt::DisplayRole, box->text());
    roles.insert(Qt::UserRole, box->isChecked());
    // The text and the check state are written together, and the resulting dataChanged reaches
    // itemsToggled.
    model->setItemData(index, roles);
}

void CheckBoxListDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    // The editor covers the item's rectangle, so it lies exactly over the box that paint draws.
    editor->setGeometry(option.rect);
}

void PopupItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->font = popupFont(parent());
    // The base class fills the option first, then the font and metrics are replaced so rows are
    // sized for the popup font.
    option->fontMetrics = QFontMetrics(option->font);
}
