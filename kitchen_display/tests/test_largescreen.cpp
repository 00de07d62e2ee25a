// The enlarged panel view of the eight-panel screen: its place, its copy of the panel,
// marking lines from it, and every way it closes.
#include <QtTest>

#include "form2_fixture.h"
#include "frmdisplay.h"
#include "frmlargescreen.h"

#include <functional>
#include <vx/colour.h>
#include <vx/screenshot.h>

using form2test::Line;
using form2test::Station;
using kds::Form2;
using kds::frmLargeScreen;

namespace {

using OptInt = std::optional<int>;
using IntList = QList<int>;

// Twelve lines: main lines with a modifier after every third, the fifth picked.
QList<Line> longOrder()
{
    QList<Line> lines;
    for (int i = 1; i <= 12; ++i)
        lines << Line{i % 4 == 0 ? QStringLiteral("no ice %1").arg(i) : QStringLiteral("Item %1").arg(i), double(i % 3 + 1),
                      i % 4 == 0 ? 1 : 0, i == 5};
    return lines;
}

frmLargeScreen *view(Station &st)
{
    // Reads the view pointer held in the shared state. The result is null when no view is open or
    // when the object is not a frmLargeScreen.
    return qobject_cast<frmLargeScreen *>(st.state.frmLargeScreen.data());
}

// A screen with the long order on `panelNo` (orders of one line on the panels before it),
// placed away from the screen's corner.
struct LongOrderOnPanel {
    // The one-line "Tea" orders are added first, so the long order is the panelNo-th order added;
    // the tests rely on it landing on panel panelNo.
    explicit LongOrderOnPanel(int panelNo)
    {
        for (int n = 1; n < panelNo; ++n)
            st.add(QStringLiteral("T%1").arg(n), {{"Tea"}});
        id = st.add("12", longOrder());
        Form2 &f = st.load();
        // Moving the form off the origin makes the global-position checks depend on mapToGlobal,
        // instead of passing by coincidence at (0, 0).
        f.move(40, 30);
        // Every other order is passed to pick before the long order, so the long order is handled
        // last.
        for (int orderId : st.listIds())
            if (orderId != id)
                st.pick(orderId);
        st.pick(id);
    }
    Station st;
    // Id of the long order, set by the constructor.
    int id = 0;
};

} // namespace

// Covers the view that cmdBig opens over one panel: its position beside the panel's column,
// copying the panel's texts, marking lines through it, and each action that closes it.
class TestLargeScreen : public QObject {
    Q_OBJECT
private slots:
    void leftEdge_data();
    void leftEdge();
    void placedBesideThePanelsColumn_data();
    void placedBesideThePanelsColumn();
    void showsThePanelsTexts();
    void marking_data();
    void marking();
    void closings_data();
    void closings();
    void tenPanelScreenClosesIt_data();
    void tenPanelScreenClosesIt();
    void reopeningFollowsThePanel();
    void reopenedAtOnceThreeTimes();
    void endProgramClosesIt();
    void screenshot();
};

void TestLargeScreen::leftEdge_data()
{
    QTest::addColumn<int>("panelNo");
    QTest::addColumn<OptInt>("left");

    // Container at 237; columns at 0, 258, 516, 774, each 253 wide; view 499 wide.
    QTest::newRow("panel 1: right of column 1") << 1 << OptInt(237 + 0 + 253);
    QTest::newRow("panel 5: right of column 1") << 5 << OptInt(237 + 0 + 253);
    QTest::newRow("panel 2: right of column 2") << 2 << OptInt(237 + 258 + 253);
    QTest::newRow("panel 6: right of column 2") << 6 << OptInt(237 + 258 + 253);
    // Columns 3 and 4 place the view to the left of the column, so its right edge meets the
    // column's left: 237 + 516 − 499 = 254 for panel 3, and 237 + 774 − 499 = 512 for panel 4.
    QTest::newRow("panel 3: left of column 3") << 3 << OptInt(237 + 516 - 499);
    QTest::newRow("panel 7: left of column 3") << 7 << OptInt(237 + 516 - 499);
    QTest::newRow("panel 4: left of column 4") << 4 << OptInt(237 + 774 - 499);
    QTest::newRow("panel 8: left of column 4") << 8 << OptInt(237 + 774 - 499);
    // A panel number outside 1 to 8 yields no position at all, rather than a guess.
    QTest::newRow("panel 0: not moved") << 0 << OptInt();
    QTest::newRow("panel 9: not moved") << 9 << OptInt();
}

void TestLargeScreen::leftEdge()
{
    QFETCH(int, panelNo);
    QFETCH(OptInt, left);
    // Only the x and width of each rectangle enter the expected results. The shared top and height
    // of 326 play no part in the left edge.
    const std::array<QRect, 4> columns{QRect(0, 0, 253, 326), QRect(258, 0, 253, 326), QRect(516, 0, 253, 326),
                                       QRect(774, 0, 253, 326)};
    QCOMPARE(kds::LargeScreenLeft(panelNo, 237, columns, 499), left);
}

void TestLargeScreen::placedBesideThePanelsColumn_data()
{
    QTest::addColumn<int>("panelNo");
    QTest::addColumn<int>("column");    // Frame1..Frame4 of the first row
    QTest::addColumn<bool>("rightOf");
    // Panel n sits in column (n − 1) % 4 + 1, so panel 6 uses column 2. The view goes to the right
    // for the first two columns only.
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("panel %d", n) << n << (n - 1) % 4 + 1 << ((n - 1) % 4 < 2);
}

void TestLargeScreen::placedBesideThePanelsColumn()
{
    QFETCH(int, panelNo);
    QFETCH(int, column);
    QFETCH(bool, rightOf);

    LongOrderOnPanel screen(panelNo);
    Form2 &f = *screen.st.form;
    f.panel[panelNo].cmdBig->performClick();
    frmLargeScreen *v = view(screen.st);
    QVERIFY(v);
    // The state records which panel opened the view, as a 16-bit value.
    QCOMPARE(screen.st.state.LargeScreenPanel, std::int16_t(panelNo));

    const QPoint origin = f.mapToGlobal(QPoint(0, 0));
    const QRect frame = f.Frame(column)->geometry();
    // The expected left edge is the form's global origin, plus Frame0's x, plus either the right
    // edge of the column frame or its left edge minus the view's width. The top is aligned with
    // Frame0's top.
    const int left = origin.x() + f.Frame0->x() + (rightOf ? frame.left() + frame.width() : frame.left() - v->width());
    QCOMPARE(v->pos(), QPoint(left, origin.y() + f.Frame0->y()));
    // No caption; a one-pixel border around the inside of the design's size.
    QCOMPARE(v->contentsRect(), QRect(1, 1, vx::twips(7485), vx::twips(9375)));
    // The one-pixel border on each side makes the window two pixels wider and two pixels taller
    // than the design size.
    QCOMPARE(v->size(), QSize(vx::twips(7485) + 2, vx::twips(9375) + 2));
    QVERIFY(v->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(v->isVisible());
}

void TestLargeScreen::showsThePanelsTexts()
{
    LongOrderOnPanel screen(6);
    Station &st = screen.st;
    Form2 &f = *st.form;
    // Opening the view also selects panel 6 on the screen, as a click on its lines would.
    f.panel[6].cmdBig->performClick();
    // The bar's panel is selected first.
    QCOMPARE(vx::backColour(f.Frame(6)), vx::colours::Yellow);
    QCOMPARE(f.selectedPanel, QString("6"));

    frmLargeScreen *v = view(st);
    QVERIFY(v);
    const vx::Grid *panelGrid = f.Grid(6);
    // The view holds a header row plus the twelve lines of the long order.
    QCOMPARE(v->Grid1->rows(), 13);
    for (int r = 1; r <= 12; ++r)
        for (int c = 0; c <= 4; ++c)
            QCOMPARE(v->Grid1->cellText(r, c), panelGrid->cellText(r, c));
    // Row 4 is a modifier, and it is shown indented by two spaces in the description column.
    QCOMPARE(v->Grid1->cellText(4, Form2::ColDescription), QString("  no ice 4"));
    // Row 5 is the picked line, so it carries the mark.
    QCOMPARE(v->Grid1->cellText(5, Form2::ColMark), QString("X"));
    // Only texts are copied.
    QCOMPARE(panelGrid->cellBackColor(5, Form2::ColDescription), std::uint32_t(0x80FF80));
    QCOMPARE(v->Grid1->cellBackColor(5, Form2::ColDescription), vx::colours::White);
    QCOMPARE(v->Grid1->cellForeColor(4, Form2::ColDescription), vx::colours::Black);

    QCOMPARE(v->lblTableNo1->text(), QString("12"));
    QCOMPARE(v->lblCashier1->text(), QString("Thandi"));
    QCOMPARE(v->lblTime1->text(), QString("12:05"));
    QCOMPARE(v->lblID1->text(), QString::number(screen.id));
    QCOMPARE(v->lblCust1->text(), QString());   // the customer is not copied

    // Quantities and descriptions only, formatted from the settings.
    QCOMPARE(v->Grid1->columnWidthUnits(Form2::ColLineId), 0);
    QCOMPARE(v->Grid1->columnWidthUnits(Form2::ColQty), 50);
    QCOMPARE(v->Grid1->columnWidthUnits(Form2::ColDescription), 255);
    QCOMPARE(v->Grid1->columnWidthUnits(Form2::ColMark), 0);
    QCOMPARE(v->Grid1->columnWidthUnits(Form2::ColKind), 0);
    QCOMPARE(v->Grid1->defaultRowHeight(), 28);
    QCOMPARE(v->Grid1->rowHeightUnits(0), 0);
    QCOMPARE(v->cmdClose->caption(), QString("Close"));
    QCOMPARE(v->cmdMark->caption(), QString("Mark"));
    QCOMPARE(v->cmdMark->foreColor(), std::uint32_t(0xC00000));
    QVERIFY(st.messages.shown.empty());
}

void TestLargeScreen::marking_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<int>("stored");   // Picked of that line afterwards

    // Unpicked main lines (rows 1 and 2) are stored with Picked −1 either way. Mark on the already
    // picked row 5 stores 0. A double-click on the modifier in row 4 leaves 0.
    QTest::newRow("double-click on a main line") << 1 << false << -1;
    QTest::newRow("Mark on a main line") << 2 << true << -1;
    QTest::newRow("Mark on a picked line") << 5 << true << 0;
    QTest::newRow("double-click on a modifier line") << 4 << false << 0;
}

void TestLargeScreen::marking()
{
    QFETCH(int, row);
    QFETCH(bool, byButton);
    QFETCH(int, stored);

    LongOrderOnPanel screen(3);
    Station &st = screen.st;
    Form2 &f = *st.form;
    f.panel[3].cmdBig->performClick();
    frmLargeScreen *v = view(st);
    QVERIFY(v);
    // The view's mark before the action is kept, to show later that the view is not redrawn.
    const QString markBefore = v->Grid1->cellText(row, Form2::ColMark);

    // Mark acts on the view's active row, so the row is clicked first. The double-click path needs
    // no separate click.
    if (byButton) {
        v->Grid1->clickCell(row, Form2::ColDescription);
        v->cmdMark->performClick();
    } else {
        v->Grid1->doubleClickCell(row, Form2::ColDescription);
    }
    // Grid row 0 is the header, so grid row r corresponds to database line r − 1.
    QCOMPARE(st.lines(screen.id, "Picked").value(row - 1).toInt(), stored);
    // After a mark, the panel's grid is moved to the same row as the view.
    QCOMPARE(f.Grid(3)->activeRow(), row);
    // The panel is redrawn from the database; the view keeps what it showed.
    QCOMPARE(f.Grid(3)->cellText(row, Form2::ColMark), stored ? QString("X") : QString());
    QCOMPARE(v->Grid1->cellText(row, Form2::ColMark), markBefore);
    QCOMPARE(view(st), v);   // still open
    QVERIFY(st.messages.shown.empty());
}

void TestLargeScreen::closings_data()
{
    using Action = std::function<void(Form2 &)>;
    QTest::addColumn<Action>("action");

    // The view does not exist yet when the rows are built, so this row's action is empty and
    // closings presses the view's own Close button instead.
    QTest::newRow("view's Close") << Action([](Form2 &) {});   // handled below
    QTest::newRow("panel selection") << Action([](Form2 &f) { f.Grid(1)->clickCell(1, 2); });
    QTest::newRow("list click") << Action([](Form2 &f) { f.Grid0->clickCell(1, 2); });
    QTest::newRow("Mark as Complete") << Action([](Form2 &f) { f.cmdDone->performClick(); });
    QTest::newRow("Refresh") << Action([](Form2 &f) { f.cmdNewOrder->performClick(); });
    QTest::newRow("Clear Screen") << Action([](Form2 &f) { f.cmdClear->performClick(); });
    QTest::newRow("Menu") << Action([](Form2 &f) { f.cmdMenu->performClick(); });
    QTest::newRow("Filter") << Action([](Form2 &f) { f.cmdFilter->performClick(); });
    QTest::newRow("the screen closing") << Action([](Form2 &f) { f.CloseForm(); });
}

void TestLargeScreen::closings()
{
    using Action = std::function<void(Form2 &)>;
    QFETCH(Action, action);

    LongOrderOnPanel screen(2);
    Station &st = screen.st;
    Form2 &f = *st.form;
    f.panel[2].cmdBig->performClick();
    // A QPointer is used because it becomes null once the view is deleted, which the test needs to
    // observe.
    QPointer<frmLargeScreen> v = view(st);
    QVERIFY(v);

    if (QTest::currentDataTag() == QLatin1String("view's Close"))
        v->cmdClose->performClick();
    else
        action(f);
    QVERIFY(!st.state.frmLargeScreen);
    // The view may still exist, hidden, until deferred deletes run. The state, however, must
    // forget it at once.
    QVERIFY(v.isNull() || v->isHidden());
    form2test::runDeferredDeletes();
    QVERIFY(v.isNull());
}

// The 10-panel screen of the same station closes the view as the eight-panel screen does.
void TestLargeScreen::tenPanelScreenClosesIt_data()
{
    using Action = std::function<void(kds::frmDisplay &)>;
    QTest::addColumn<Action>("action");

    // Here a click on the header row of panel 1's first grid is expected to count as selecting a
    // panel, and so to close the view.
    QTest::newRow("panel selection") << Action([](kds::frmDisplay &d) { d.Grid(1, 0)->clickCell(0, 2); });
    QTest::newRow("Clear Screen") << Action([](kds::frmDisplay &d) { d.cmdClear->performClick(); });
    QTest::newRow("Menu") << Action([](kds::frmDisplay &d) { d.cmdMenu->performClick(); });
    QTest::newRow("Filter") << Action([](kds::frmDisplay &d) { d.cmdFilter->performClick(); });
    // The drop-down part of the Filter button closes the view as the button itself does.
    QTest::newRow("Filter drop-down") << Action([](kds::frmDisplay &d) { d.cmdFilter->performDropDownClick(); });
    QTest::newRow("Close") << Action([](kds::frmDisplay &d) { d.MyButton2->performClick(); });
    QTest::newRow("the screen closing") << Action([](kds::frmDisplay &d) { d.CloseForm(); });
    // close() is the window being closed, which is a separate path from CloseForm.
    QTest::newRow("its window closed") << Action([](kds::frmDisplay &d) { d.close(); });
}

void TestLargeScreen::tenPanelScreenClosesIt()
{
    using Action = std::function<void(kds::frmDisplay &)>;
    QFETCH(Action, action);

    LongOrderOnPanel screen(3);
    Station &st = screen.st;
    st.form->panel[3].cmdBig->performClick();
    QPointer<frmLargeScreen> v = view(st);
    QVERIFY(v);
    // The 10-panel screen is built over the same state, so it reaches the view opened from Form2
    // through st.state.
    QPointer<kds::frmDisplay> display = new kds::frmDisplay(st.state);
    display->show();

    action(*display);
    QVERIFY(!st.state.frmLargeScreen);
    QVERIFY(v.isNull() || v->isHidden());
    form2test::runDeferredDeletes();
    QVERIFY(v.isNull());
    QVERIFY(st.messages.shown.empty());
    // If the display is already gone, QPointer::data() is null, and deleting a null pointer does
    // nothing.
    delete display.data();
}

void TestLargeScreen::reopeningFollowsThePanel()
{
    Station st;
    // Three long orders, with ids[2] expected on panel 3 (see the id check below).
    const IntList ids{st.add("12", longOrder()), st.add("40", longOrder()), st.add("41", longOrder())};
    Form2 &f = st.load();
    f.move(40, 30);
    for (int id : ids)
        st.pick(id);
    f.panel[1].cmdBig->performClick();
    QPointer<frmLargeScreen> first = view(st);
    QVERIFY(first);

    // Opening the view from another panel replaces the open view with a new object. The old one
    // only disappears after deferred deletes run.
    f.panel[3].cmdBig->performClick();
    frmLargeScreen *v = view(st);
    QVERIFY(v && v != first);
    form2test::runDeferredDeletes();
    QVERIFY(first.isNull());
    QCOMPARE(v->lblID1->text(), QString::number(ids[2]));
    // Panel 3 is in column 3, so the view is placed to its left: the view's right edge meets
    // column 3's left edge in global coordinates.
    const int columnThreeLeft = f.mapToGlobal(QPoint(0, 0)).x() + f.Frame0->x() + f.Frame(3)->x();
    QCOMPARE(v->x() + v->width(), columnThreeLeft);
}

// Opened, used and closed three times in one run, each reopened before the closed one's
// deferred delete ran: a new view each time, each mark stored.
void TestLargeScreen::reopenedAtOnceThreeTimes()
{
    LongOrderOnPanel screen(2);
    Station &st = screen.st;
    Form2 &f = *st.form;
    QList<QPointer<frmLargeScreen>> closed;
    // The view is reopened before runDeferredDeletes, so each closed view still exists hidden. The
    // closed list shows that every cycle gets a distinct object.
    for (int cycle = 0; cycle < 3; ++cycle) {
        f.panel[2].cmdBig->performClick();
        const QPointer<frmLargeScreen> v = view(st);
        QVERIFY(v && !closed.contains(v));
        QVERIFY(v->isVisible());
        // Rows 1 to 3 are unpicked main lines of the long order, so each Mark must store a nonzero
        // Picked.
        const int row = 1 + cycle;   // main lines
        v->Grid1->clickCell(row, Form2::ColDescription);
        v->cmdMark->performClick();
        QVERIFY(st.lines(screen.id, "Picked").value(row - 1).toInt() != 0);
        v->cmdClose->performClick();
        QVERIFY(!st.state.frmLargeScreen);
        QVERIFY(v->isHidden());
        closed << v;
    }
    form2test::runDeferredDeletes();
    for (const QPointer<frmLargeScreen> &v : closed)
        QVERIFY(v.isNull());
    QVERIFY(st.messages.shown.empty());
}

void TestLargeScreen::endProgramClosesIt()
{
    LongOrderOnPanel screen(1);
    Station &st = screen.st;
    st.form->panel[1].cmdBig->performClick();
    QPointer<frmLargeScreen> v = view(st);
    QVERIFY(v);
    // With the seam in place, EndProgram is expected to end by throwing vx::ProgramEnded. The view
    // must be released before that happens.
    form2test::ExitSeam exitSeam;
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, kds::EndProgram(st.state));
    QVERIFY(!st.state.frmLargeScreen);
    form2test::runDeferredDeletes();
    QVERIFY(v.isNull());
}

void TestLargeScreen::screenshot()
{
    Station st;
    // Lines are given as description, quantity, item type and picked. "Fries large" is a picked
    // main line, and "No pickles" is a modifier.
    st.add("12", {{"Cheeseburger", 2}, {"No pickles", 1, 1}, {"Fries large", 2, 0, true}});
    QList<Line> lines{{"Chicken wings 12", 1}, {"BBQ sauce", 1, 1}, {"Onion rings", 1, 0, true}, {"Beef burger", 2},
                      {"Medium rare", 1, 1},  {"No tomato", 1, 1}, {"Sweet potato fries", 2, 0, true},
                      {"Coleslaw", 2},        {"Apple pie", 1},   {"Ice cream", 1, 1}, {"Vanilla shake", 2},
                      {"Still water", 1}};
    form2test::Order o;
    o.table = "Bar";
    o.cashier = "Sam";
    o.time = "11:07:02";
    o.lines = lines;
    const int id = st.add(o);
    Form2 &f = st.load();
    for (int orderId : st.listIds())
        st.pick(orderId);
    // panelIds lists the shown orders in panel order, so the order's index plus 1 is its panel
    // number.
    const int panelNo = st.panelIds().indexOf(id) + 1;
    f.panel[panelNo].cmdBig->performClick();
    frmLargeScreen *v = view(st);
    QVERIFY(v);
    // Row 4 ("Beef burger") is made active, so the screenshot shows an active line.
    v->Grid1->clickCell(4, Form2::ColDescription);
    vx::saveScreenshot(v, QStringLiteral("orderwall"), QStringLiteral("frmLargeScreen"));
    // What the picture shows: the bar's order, its table number and cashier over its twelve
    // lines, the clicked line active.
    QCOMPARE(v->lblTableNo1->text(), QString("Bar"));
    QCOMPARE(v->lblCashier1->text(), QString("Sam"));
    // Both labels must be visible and lie wholly inside the view, since the picture is meant to
    // show them.
    for (QLabel *l : {v->lblTableNo1, v->lblCashier1})
        QVERIFY(l->isVisibleTo(v) && v->rect().contains(l->geometry()));
    QCOMPARE(v->Grid1->rows(), 13);
    for (int r = 1; r <= 12; ++r)
        QCOMPARE(v->Grid1->cellText(r, Form2::ColDescription).trimmed(), QString(lines[r - 1].description));
    QCOMPARE(v->Grid1->activeRow(), 4);
}

QTEST_MAIN(TestLargeScreen)
#include "test_largescreen.moc"
