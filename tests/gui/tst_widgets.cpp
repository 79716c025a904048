/*
 * Runs Qt Test cases for CheckBoxList and AnimatedWidgets. CheckBoxList is a combo whose items
 * keep check states in Qt::UserRole, with item i standing for bit i of an integer value.
 * AnimatedWidgets registers panels that it enlarges to their design size at a point or shrinks to
 * zero size, keeping at most one panel open per group. Helpers build a combo of named items and a
 * Panels fixture of five panels in groups 0, 2 and 4, whose statusChanged signals a QSignalSpy
 * records. Some tests also set the shared globals enableToolingup and geometryActive and reset
 * them before returning.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "widgets/CheckBoxList.h"
#include "shared/SharedStruct.h"
#include "widgets/animatedwidgets.h"

namespace {

// Items are named "bit N" after their index, so later checks can compare item text. The combo is
// owned by parent and is deleted with it.
CheckBoxList *makeCombo(QWidget *parent, int items)
{
    auto *c = new CheckBoxList(parent);
    for (int i = 0; i < items; ++i)
        c->addItem(QStringLiteral("bit %1").arg(i));
    return c;
}

// Reads the check state of each item in index order, so element i matches bit i of getValue().
QList<bool> checks(const CheckBoxList &c)
{
    QList<bool> out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemData(i, Qt::UserRole).toBool();
    return out;
}

// Repaints the combo the way the screen does.
void repaint(CheckBoxList &c)
{
    // The tests call this after a change to show that painting neither alters the value nor emits
    // checkedItemsChanged.
    c.grab();
}

// A host window with named panels registered the way the main window does:
// enlarged at a point with their design size, shrunk to nothing.
struct Panels
{
    QWidget host;
    AnimatedWidgets registry;
    QMap<QString, QWidget *> panel;
    // Members are initialised in declaration order, so registry already exists when the spy
    // connects to it.
    QSignalSpy spy{&registry, &AnimatedWidgets::statusChanged};

    explicit Panels(bool animated)
    {
        host.resize(1024, 768);
        // Groups are 2 for the "get" panels, 4 for labelPrint and toolset, and 0 for axes; groupOf
        // repeats this mapping. A design width of 300 + group gives each group a distinct open
        // size, such as 302x150 for getAngle.
        add("getAngle", 2, QPoint(700, 100));
        add("getCircle", 2, QPoint(700, 300));
        add("labelPrint", 4, QPoint(10, 10));
        add("toolset", 4, QPoint(20, 20));
        add("axes", 0, QPoint(0, 600));
        registry.enableAnimation(animated);
    }
    void add(const QString &id, int group, QPoint at)
    {
        auto *w = new QWidget(&host);
        w->resize(300 + group, 150);
        registry.addWidget(id, w, at, QRect(at, QSize(0, 0)), group);
        // Every panel starts shut, at exactly its registered zero-size rectangle.
        w->setGeometry(QRect(at, QSize(0, 0)));
        panel[id] = w;
    }
    static int groupOf(const QString &id)
    {
        return id.startsWith("get") ? 2 : id == "axes" ? 0 : 4;
    }
    // The signals so far as "id+" / "id-".
    QStringList signalLog()
    {
        // Argument 0 is the id and argument 1 is the enlarged flag. Clearing the spy means each
        // call returns only the signals sent since the previous call.
        QStringList out;
        for (const QList<QVariant> &args : qAsConst(spy))
            out << args.at(0).toString() + (args.at(1).toBool() ? "+" : "-");
        spy.clear();
        return out;
    }
};

} // namespace

class TestWidgets : public QObject
{
    Q_OBJECT
private slots:
    void checkBoxListFresh();
    void checkBoxListSetValue_data();
    void checkBoxListSetValue();
    void checkBoxListFollowsItems_data();
    void checkBoxListFollowsItems();
    void checkBoxListDelegate();
    void checkBoxListClick();

    void panelsGroups_data();
    void panelsGroups();
    void panelsToolingup_data();
    void panelsToolingup();
    void panelsGeometryReset_data();
    void panelsGeometryReset();
    void panelsAnimation();
    void panelsEnlargedBySize();
    void panelsUnknown();
};

void TestWidgets::checkBoxListFresh()
{
    QWidget w;
    CheckBoxList *c = makeCombo(&w, 3);
    QSignalSpy spy(c, &CheckBoxList::checkedItemsChanged);
    // A fresh combo holds 0 and shows "0", and a repaint emits nothing.
    QCOMPARE(c->getValue(), 0);
    QCOMPARE(c->GetDisplayText(), QString("0"));
    repaint(*c);
    QCOMPARE(c->getValue(), 0);
    QCOMPARE(spy.size(), 0);
    // With the CurrentChanged trigger, moving to an item opens its editor, which is what the click
    // test relies on.
    QCOMPARE(c->view()->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::CurrentChanged));
    // The display text is parsed as a number, so "12" gives 12 and a non-number such as "x" gives
    // 0.
    c->SetDisplayText("12");
    QCOMPARE(c->getValue(), 12);
    c->SetDisplayText("x");
    QCOMPARE(c->getValue(), 0);
}

void TestWidgets::checkBoxListSetValue_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("emitted");
    // 5 is binary 101, so items 0 and 2 are checked, and one change emits one signal.
    QTest::newRow("5 on three") << 3 << QList<int>{5} << QList<bool>{true, false, true} << 5 << 1;
    // Each value replaces the previous one: 1 after 2 is 1, not 3.
    QTest::newRow("1 after 2") << 3 << QList<int>{2, 1} << QList<bool>{true, false, false} << 1 << 2;
    QTest::newRow("0 after 7") << 3 << QList<int>{7, 0} << QList<bool>{false, false, false} << 0 << 2;
    // Setting a value equal to the current one emits nothing. That gives one signal for 6 twice,
    // and none for 0 on a fresh combo.
    QTest::newRow("same value twice") << 4 << QList<int>{6, 6} << QList<bool>{false, true, true, false} << 6 << 1;
    QTest::newRow("same as fresh") << 2 << QList<int>{0} << QList<bool>{false, false} << 0 << 0;
    // On 32 items, 0x80000001 checks item 0 and item 31 only.
    QTest::newRow("high item") << 32 << QList<int>{int(0x80000001u)}
                               << (QList<bool>{true} + QVector<bool>(30, false).toList() + QList<bool>{true})
                               << int(0x80000001u) << 1;
}

void TestWidgets::checkBoxListSetValue()
{
    QFETCH(int, items);
    QFETCH(QList<int>, values);
    QFETCH(QList<bool>, checked);
    QFETCH(int, value);
    QFETCH(int, emitted);
    QWidget w;
    CheckBoxList *c = makeCombo(&w, items);
    QSignalSpy spy(c, &CheckBoxList::checkedItemsChanged);
    for (int v : values)
        c->setValue(v);
    QCOMPARE(checks(*c), checked);
    QCOMPARE(c->getValue(), value);
    // The display text is the value printed as unsigned, so a set top bit shows as a positive
    // number.
    QCOMPARE(c->GetDisplayText(), QString::number(quint32(value)));
    QCOMPARE(spy.size(), emitted);
    // The repaint finds the items as the value says: nothing changes.
    repaint(*c);
    QCOMPARE(c->getValue(), value);
    QCOMPARE(spy.size(), emitted);
}

// The value keeps the bits no item names; toggling an item changes its bit
// alone, and a repaint changes nothing.
void TestWidgets::checkBoxListFollowsItems_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("toggled"); // items toggled, in turn
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("emitted");     // after setValue and the toggles
    // 8 sets bit 3, which has no item, so all three items stay unchecked while the value keeps 8.
    QTest::newRow("8 on three, repainted") << 3 << 8 << QList<int>{} << QList<bool>{false, false, false} << 8 << 1;
    QTest::newRow("13 on three, repainted") << 3 << 13 << QList<int>{} << QList<bool>{true, false, true} << 13 << 1;
    // Toggling item 1 on top of 8 gives 8|2 = 10. On 13 (1101), toggling item 0 gives 12, leaving
    // the unnamed bit 3 in place.
    QTest::newRow("a bit set beside one unnamed") << 3 << 8 << QList<int>{1} << QList<bool>{false, true, false} << 10
                                                  << 2;
    QTest::newRow("a bit cleared beside one unnamed") << 3 << 13 << QList<int>{0} << QList<bool>{false, false, true}
                                                      << 12 << 2;
    QTest::newRow("toggled twice, back") << 3 << 13 << QList<int>{2, 2} << QList<bool>{true, false, true} << 13 << 3;
    // On four items, toggling item 3 on top of 1 gives 1|8 = 9.
    QTest::newRow("the fourth item") << 4 << 1 << QList<int>{3} << QList<bool>{true, false, false, true} << 9 << 2;
    QTest::newRow("unnamed top bit") << 3 << int(0x80000000u) << QList<int>{0} << QList<bool>{true, false, false}
                                     << int(0x80000001u) << 2;
}

void TestWidgets::checkBoxListFollowsItems()
{
    QFETCH(int, items);
    QFETCH(int, value);
    QFETCH(QList<int>, toggled);
    QFETCH(QList<bool>, checked);
    QFETCH(int, expected);
    QFETCH(int, emitted);
    QWidget w;
    CheckBoxList *c = makeCombo(&w, items);
    QSignalSpy spy(c, &CheckBoxList::checkedItemsChanged);
    int seen = -1;
    // The lambda records the value at the moment the signal arrives. Using c as context
    // disconnects it when the combo is destroyed.
    connect(c, &CheckBoxList::checkedItemsChanged, c, [&] { seen = c->getValue(); });
    c->setValue(value);
    repaint(*c);
    QCOMPARE(c->getValue(), value);
    for (int i : toggled) {
        // Writes the check state straight into Qt::UserRole, the same role the delegate writes,
        // without opening the popup.
        c->setItemData(i, !c->itemData(i, Qt::UserRole).toBool(), Qt::UserRole);
        // Told once the value holds the change.
        QCOMPARE(seen, c->getValue());
    }
    repaint(*c);
    QCOMPARE(checks(*c), checked);
    QCOMPARE(c->getValue(), expected);
    QCOMPARE(c->GetDisplayText(), QString::number(quint32(expected)));
    QCOMPARE(spy.size(), emitted);
}

void TestWidgets::checkBoxListDelegate()
{
    QWidget w;
    CheckBoxList *c = makeCombo(&w, 2);
    // Value 2 checks item 1 only, so its editor should start checked.
    c->setValue(2);
    QAbstractItemDelegate *d = c->view()->itemDelegate();
    QVERIFY(qobject_cast<CheckBoxListDelegate *>(d));
    const QModelIndex idx = c->model()->index(1, 0);
    QStyleOptionViewItem opt;
    opt.rect = QRect(3, 4, 100, 20);
    QWidget host;
    // The delegate's editor is a QCheckBox parented to the widget it is given. setEditorData
    // copies the item's text and check state, and updateEditorGeometry places the box at the
    // option rect.
    QWidget *editor = d->createEditor(&host, opt, idx);
    auto *box = qobject_cast<QCheckBox *>(editor);
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &host);
    d->setEditorData(editor, idx);
    QCOMPARE(box->text(), QString("bit 1"));
    QVERIFY(box->isChecked());
    d->updateEditorGeometry(editor, opt, idx);
    QCOMPARE(box->geometry(), opt.rect);

    box->setChecked(false);
    // Writing the editor back changes only the check state in Qt::UserRole and leaves the item
    // text as it was.
    d->setModelData(editor, c->model(), idx);
    QCOMPARE(c->itemData(1, Qt::UserRole).toBool(), false);
    QCOMPARE(c->itemText(1), QString("bit 1"));
    repaint(*c);
    QCOMPARE(c->getValue(), 0);
}

void TestWidgets::checkBoxListClick()
{
    QWidget w;
    w.resize(300, 200);
    CheckBoxList *c = makeCombo(&w, 3);
    c->setGeometry(10, 10, 150, 30);
    w.show();
    // Real mouse clicks need an exposed window, so the test waits for it before opening the popup.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy spy(c, &CheckBoxList::checkedItemsChanged);

    c->showPopup();
    QAbstractItemView *v = c->view();
    QTRY_VERIFY(v->isVisible());
    // Touching an item opens its check box; the release keeps the popup open.
    const QModelIndex idx = c->model()->index(2, 0);
    // The click makes item 2 current, which opens its check box editor through the CurrentChanged
    // trigger. QTRY waits because the editor appears through the event loop.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(idx).center());
    QVERIFY(v->isVisible());
    QCheckBox *box = nullptr;
    QTRY_VERIFY((box = v->viewport()->findChild<QCheckBox *>()) && box->isVisible());
    QCOMPARE(box->text(), QString("bit 2"));
    // Clicks near the box's left edge, where the check indicator is drawn.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    QVERIFY(v->isVisible());

    c->hidePopup();
    QVERIFY(c->itemData(2, Qt::UserRole).toBool());
    repaint(*c);
    // Checking item 2 gives value 4, and the single click gives exactly one signal.
    QCOMPARE(c->getValue(), 4);
    QCOMPARE(spy.size(), 1);
}

void TestWidgets::panelsGroups_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("open");
    // Each call is an id followed by "+" (open) or "-" (shut). emitted lists the signals in order,
    // and open lists the open panels in QMap key order, which is alphabetical.
    QTest::newRow("second of a group shuts the first")
        << QStringList{"getAngle+", "getCircle+"} << QStringList{"getAngle+", "getAngle-", "getCircle+"}
        << QStringList{"getCircle"};
    QTest::newRow("open twice") << QStringList{"toolset+", "toolset+"} << QStringList{"toolset+"}
                                << QStringList{"toolset"};
    QTest::newRow("shut a shut panel") << QStringList{"getAngle-"} << QStringList{} << QStringList{};
    // Opening toolset shuts labelPrint, which shares group 4, while getAngle (group 2) and axes
    // (group 0) stay open.
    QTest::newRow("other groups stay") << QStringList{"getAngle+", "labelPrint+", "axes+", "toolset+"}
                                       << QStringList{"getAngle+", "labelPrint+", "axes+", "labelPrint-", "toolset+"}
                                       << QStringList{"axes", "getAngle", "toolset"};
    // Shutting one of a group still shuts the others of the group.
    QTest::newRow("shut runs the group step")
        << QStringList{"getAngle+", "getCircle-"} << QStringList{"getAngle+", "getAngle-"} << QStringList{};
    // A second shut of a shut panel emits nothing.
    QTest::newRow("open and shut") << QStringList{"axes+", "axes-", "axes-"} << QStringList{"axes+", "axes-"}
                                   << QStringList{};
}

void TestWidgets::panelsGroups()
{
    QFETCH(QStringList, calls);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, open);
    Panels p(false);
    for (const QString &c : calls)
        p.registry.setStatus(c.chopped(1), c.endsWith('+'));
    QCOMPARE(p.signalLog(), emitted);
    QStringList nowOpen;
    for (auto it = p.panel.cbegin(); it != p.panel.cend(); ++it) {
        if (p.registry.isEnlarged(it.key()))
            nowOpen << it.key();
        // Open and shut panels stand exactly at their rectangles.
        QCOMPARE(it.value()->size(), p.registry.isEnlarged(it.key())
                     ? QSize(300 + Panels::groupOf(it.key()), 150) : QSize(0, 0));
    }
    QCOMPARE(nowOpen, open);
}

void TestWidgets::panelsToolingup_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("toolingup");
    // Opening labelPrint sets enableToolingup. Opening or shutting toolset clears it, while group
    // 2 panels and unknown ids leave it as it was.
    QTest::newRow("label panel opens") << QStringList{"labelPrint+"} << false << true;
    QTest::newRow("label panel shuts") << QStringList{"labelPrint+", "labelPrint-"} << false << false;
    QTest::newRow("another large panel") << QStringList{"labelPrint+", "toolset+"} << false << false;
    QTest::newRow("shutting another large panel") << QStringList{"toolset-"} << true << false;
    QTest::newRow("camera panel leaves it") << QStringList{"getAngle+"} << true << true;
    QTest::newRow("unknown leaves it") << QStringList{"nothing+"} << true << true;
}

void TestWidgets::panelsToolingup()
{
    QFETCH(QStringList, calls);
    QFETCH(bool, before);
    QFETCH(bool, toolingup);
    Panels p(false);
    enableToolingup = before;
    for (const QString &c : calls)
        p.registry.setStatus(c.chopped(1), c.endsWith('+'));
    QCOMPARE(enableToolingup, toolingup);
    // Shrinking by group never touches it.
    enableToolingup = true;
    p.registry.shrinkByGroup(4);
    QVERIFY(enableToolingup);
    // Resets the global so later tests start from false.
    enableToolingup = false;
}

void TestWidgets::panelsGeometryReset_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("after");
    // While getCircle is open, geometryActive is set to geometryCircle. Shutting getCircle in any
    // of these ways resets it to 0. shrinkByGroup(4) and shutting labelPrint leave it at
    // geometryCircle, which these rows expect to equal 2.
    QTest::newRow("shrunk directly") << "direct" << 0;
    QTest::newRow("shrunk directly while shut") << "direct shut" << 0;
    QTest::newRow("shrunk by its group") << "group" << 0;
    QTest::newRow("shrinkByGroup 2") << "shrink 2" << 0;
    QTest::newRow("shrinkByGroup 0") << "shrink 0" << 0;
    QTest::newRow("shrinkByGroup of another group") << "shrink 4" << 2;
    QTest::newRow("another panel shrunk") << "other" << 2;
}

void TestWidgets::panelsGeometryReset()
{
    QFETCH(QString, path);
    QFETCH(int, after);
    Panels p(false);
    // For "direct shut", getCircle is never opened, showing that shutting a shut panel still
    // resets the global.
    if (path != "direct shut")
        p.registry.setStatus("getCircle", true);
    p.registry.setStatus("labelPrint", true);
    geometryActive = geometryCircle;
    if (path.startsWith("direct"))
        p.registry.setStatus("getCircle", false);
    else if (path == "group")
        p.registry.setStatus("getAngle", true);
    else if (path.startsWith("shrink"))
        p.registry.shrinkByGroup(path.mid(7).toInt());
    else
        p.registry.setStatus("labelPrint", false);
    QCOMPARE(geometryActive, after);
    // Resets the shared global for later tests.
    geometryActive = geometryNone;
}

void TestWidgets::panelsAnimation()
{
    Panels p(true);
    QWidget *w = p.panel["getAngle"];
    const QRect open(700, 100, 302, 150);
    // With animation on, the signal is sent at once but the geometry reaches its open rect later
    // through the event loop, which QTRY_COMPARE waits for.
    p.registry.setStatus("getAngle", true);
    QCOMPARE(p.signalLog(), QStringList{"getAngle+"});
    QVERIFY(w->geometry() != open);
    QTRY_COMPARE(w->geometry(), open);
    // Reopening an open panel emits nothing and leaves it in place.
    p.registry.setStatus("getAngle", true);
    QCOMPARE(p.signalLog(), QStringList{});
    QCOMPARE(w->geometry(), open);

    // Animation off: at once, but shrinkByGroup still slides.
    p.registry.enableAnimation(false);
    p.registry.setStatus("getCircle", true);
    QCOMPARE(p.panel["getCircle"]->geometry(), QRect(700, 300, 302, 150));
    QCOMPARE(w->geometry(), QRect(700, 100, 0, 0));
    QCOMPARE(p.signalLog(), (QStringList{"getAngle-", "getCircle+"}));
    p.registry.shrinkByGroup(0);
    QCOMPARE(p.panel["getCircle"]->geometry(), QRect(700, 300, 302, 150));
    // shrinkByGroup(0) animates getCircle to zero size, so it keeps its open geometry until the
    // event loop runs. It sends no signals.
    QTRY_COMPARE(p.panel["getCircle"]->geometry(), QRect(700, 300, 0, 0));
    QCOMPARE(p.signalLog(), QStringList{});

    // Animation on again: shutting slides too.
    p.registry.enableAnimation(true);
    p.registry.setStatus("axes", true);
    QTRY_VERIFY(p.registry.isEnlarged("axes"));
    // isEnlarged goes by size, so the panel still counts as open until the shrinking animation
    // finishes.
    p.registry.setStatus("axes", false);
    QVERIFY(p.registry.isEnlarged("axes"));
    QTRY_COMPARE(p.panel["axes"]->geometry(), QRect(0, 600, 0, 0));
}

void TestWidgets::panelsEnlargedBySize()
{
    Panels p(false);
    QWidget *w = p.panel["toolset"];
    // The widget overload resolves the pointer to the registered panel and acts like the id form.
    p.registry.setStatus(w, true);
    QVERIFY(p.registry.isEnlarged(w));
    QVERIFY(p.registry.isEnlarged("toolset"));
    // Only the size counts: a moved panel is still open...
    w->move(40, 40);
    QVERIFY(p.registry.isEnlarged("toolset"));
    // ...but the group step wants it exactly in place, so it is left alone.
    p.registry.setStatus("labelPrint", true);
    QCOMPARE(p.signalLog(), (QStringList{"toolset+", "labelPrint+"}));
    // No "toolset-" is sent and the moved panel keeps its place and size.
    QCOMPARE(w->geometry(), QRect(40, 40, 304, 150));
    // A panel resized by hand counts as shut.
    w->resize(100, 100);
    QVERIFY(!p.registry.isEnlarged(w));
    p.registry.shrinkByGroup(4);
    // shrinkByGroup leaves a hand-resized panel at its size.
    QCOMPARE(w->size(), QSize(100, 100));

    // A child of a panel reaches its panel.
    auto *child = new QWidget(p.panel["axes"]);
    // setParentStatus walks up from the child to the registered panel it sits in.
    p.registry.setParentStatus(child, true);
    QVERIFY(p.registry.isEnlarged("axes"));
}

void TestWidgets::panelsUnknown()
{
    Panels p(false);
    QWidget stranger;
    // An unknown id is ignored without a warning. Each ignoreMessage registers a warning that must
    // be printed, and the test fails if it is not.
    p.registry.setStatus("nothing", true);
    QTest::ignoreMessage(QtWarningMsg, "AnimatedWidgets::findWidget- widget not found");
    p.registry.setStatus(&stranger, true);
    QTest::ignoreMessage(QtWarningMsg, "AnimatedWidgets::findWidget- widget not found");
    p.registry.setParentStatus(&stranger, true);
    QTest::ignoreMessage(QtWarningMsg, "AnimatedWidgets::isEnlarged: invalid id");
    QVERIFY(!p.registry.isEnlarged("nothing"));
    QTest::ignoreMessage(QtWarningMsg, "AnimatedWidgets::findWidget- widget not found");
    // Asking about an unregistered widget prints both the lookup warning and the isEnlarged
    // warning.
    QTest::ignoreMessage(QtWarningMsg, "AnimatedWidgets::isEnlarged: invalid widget");
    QVERIFY(!p.registry.isEnlarged(&stranger));
    QCOMPARE(p.signalLog(), QStringList{});
    // None of the calls on unknown ids or widgets opened a panel.
    for (QWidget *w : qAsConst(p.panel))
        QCOMPARE(w->size(), QSize(0, 0));
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
