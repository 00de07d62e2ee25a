// The eight-panel order screen's load, its order list and the filling of its panels.
#include <QtTest>

#include "form2_fixture.h"

#include <vx/colour.h>

using form2test::ColourList;
using form2test::IntList;
using form2test::Line;
using form2test::Order;
using form2test::Station;
using kds::Form2;
using namespace form2test::colours;

// Qt Test cases for loading the order screen, building its order list and filling its eight panels
// from list clicks.
class TestForm2List : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void orderList_data();
    void orderList();
    void filter_data();
    void filter();
    void listScrollButtons_data();
    void listScrollButtons();
    void listClickPutsOrdersOnPanels();
    void headerRowLoadsNothing();
    void sameTableSelectsItsPanel();
    void ninthOrderClearsThePanels();
    void refreshHidesThePanels();
    void warningBar_data();
    void warningBar();
    void panelLines();
};

// ---- load and list ----------------------------------------------------------------------

void TestForm2List::load_data()
{
    // location is the station location handed to Station, settings are the station's setting
    // lines, area is the expected area caption, and importing is whether the import timer runs.
    QTest::addColumn<int>("location");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("importing");

    // Picking stations run the 300 ms import timer. Dispatch stations do not.
    QTest::newRow("picking") << 1 << QStringList() << "PICKING" << true;
    QTest::newRow("picking, named area") << 1 << QStringList{"PICKING_AREA=HOT KITCHEN"} << "HOT KITCHEN" << true;
    QTest::newRow("dispatch") << 2 << QStringList() << "DISPATCH" << false;
    // Location 5 reads DISPATCH_AREA and runs no import, just like location 2.
    QTest::newRow("dispatch, named area") << 5 << QStringList{"DISPATCH_AREA=PASS"} << "PASS" << false;
}

void TestForm2List::load()
{
    QFETCH(int, location);
    QFETCH(QStringList, settings);
    QFETCH(QString, area);
    QFETCH(bool, importing);

    Station st(location, settings);
    Form2 &f = st.load();

    QCOMPARE(f.windowTitle(), QString());
    QCOMPARE(vx::backColour(&f), std::uint32_t(0x808080));
    QCOMPARE(st.state.StationLocation, std::int16_t(location));
    QCOMPARE(f.lblArea->text(), area);
    QCOMPARE(f.Timer1.isActive(), importing);
    QCOMPARE(f.Timer1.interval(), 300);
    // Loading creates KDSorders even at a dispatch station.
    QVERIFY(st.folder.exists("KDSorders"));
    for (int n = 1; n <= Form2::PanelCount; ++n) {
        QVERIFY(f.Frame(n)->isHidden());
        QCOMPARE(vx::backColour(f.Frame(n)), vx::colours::White);
        QCOMPARE(f.Grid(n)->columnWidthUnits(Form2::ColQty), 50);
        QCOMPARE(f.Grid(n)->columnWidthUnits(Form2::ColDescription), 255);
        // A width of 0 hides the mark column; the list's ColOrderId and ColTime are hidden the
        // same way.
        QCOMPARE(f.Grid(n)->columnWidthUnits(Form2::ColMark), 0);
        QCOMPARE(f.Grid(n)->defaultRowHeight(), 28);
    }
    QCOMPARE(f.Grid0->cellText(0, Form2::ColTime), QString("ORDERS"));
    QCOMPARE(f.Grid0->columnWidthUnits(Form2::ColOrderId), 0);
    QCOMPARE(f.Grid0->columnWidthUnits(Form2::ColTime), 0);
    // With no orders in the database, the list has only its header row.
    QCOMPARE(f.Grid0->rows(), 1);
    // The list reaches down to the window's foot; the area name stays 300 twips from the right.
    QCOMPARE(f.Frame10->height(), f.height() - vx::twips(200));
    QCOMPARE(f.lblArea->x() + f.lblArea->width(), f.width() - vx::twips(300));
    QCOMPARE(f.Picture2->y() + f.Picture2->height(), f.height());
    QVERIFY(st.messages.shown.empty());
}

// At picking, the open orders are 0, 1, 2 and 5. The new ones, 1 and 5, come first in LightRed,
// then viewed 0 in White and picked 2 in LightCyan. At dispatch, the completed but uncollected
// orders are 3 and 6; 6 was added later, so it comes first.
void TestForm2List::orderList_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<IntList>("listed");          // indexes of the orders below, in list order
    QTest::addColumn<ColourList>("colours");      // back colour of each listed row
    QTest::addColumn<bool>("timeShown");

    // 0 open viewed, 1 open new, 2 open picked, 3 completed picked, 4 completed collected,
    // 5 open new, 6 completed not picked.
    QTest::newRow("picking: open orders, new ones first") << 1 << IntList{1, 5, 0, 2}
                                                          << ColourList{LightRed, LightRed, vx::colours::White, LightCyan}
                                                          << true;
    QTest::newRow("dispatch: completed, uncollected, newest first") << 2 << IntList{6, 3}
                                                                    << ColourList{vx::colours::White, LightCyan} << false;
}

void TestForm2List::orderList()
{
    QFETCH(int, location);
    QFETCH(IntList, listed);
    QFETCH(ColourList, colours);
    QFETCH(bool, timeShown);

    Station st(location);
    const auto order = [](const QString &table, bool viewed, bool picked, bool completed, bool collected) {
        Order o;
        o.table = table;
        o.viewed = viewed;
        o.picked = picked;
        o.completed = completed;
        o.collected = collected;
        o.lines = {{"Burger"}};
        return o;
    };
    Order newWithCompany = order("2", false, false, false, false);
    newWithCompany.company = "Uber Eats";
    // Orders are added in index order, so ids[i] belongs to table i + 1, which the loop below
    // relies on.
    const IntList ids{st.add(order("1", true, false, false, false)), st.add(newWithCompany),
                      st.add(order("3", true, true, false, false)), st.add(order("4", true, true, true, false)),
                      st.add(order("5", true, true, true, true)), st.add(order("6", false, false, false, false)),
                      st.add(order("7", true, false, true, false))};
    Form2 &f = st.load();

    IntList expected;
    for (int i : listed)
        expected << ids[i];
    QCOMPARE(st.listIds(), expected);
    for (int r = 1; r <= listed.size(); ++r) {
        const int i = listed[r - 1];
        QCOMPARE(f.Grid0->cellText(r, Form2::ColTableNo), QString::number(i + 1));
        QCOMPARE(f.Grid0->cellText(r, Form2::ColCompany), i == 1 ? QString("Uber Eats") : QString());
        // Picking rows show the fixture's time with seconds; dispatch rows leave it blank.
        QCOMPARE(f.Grid0->cellText(r, Form2::ColTime), timeShown ? QString("12:05:00") : QString());
        for (int c = Form2::ColTime; c <= Form2::ColCompany; ++c)
            QCOMPARE(f.Grid0->cellBackColor(r, c), colours[r - 1]);
    }
}

// At picking, the open Uber Eats orders are 5 (new) and 2 (picked), and the new one comes first.
// The unfiltered reload lists new 1 and 5 ahead of viewed 2 and 3. At dispatch the filtered load
// also shows 5 and 2, but its reload lists only the completed order 4.
void TestForm2List::filter_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QStringList>("tables");        // listed by the filtered load
    QTest::addColumn<QStringList>("tablesAfter");   // listed by the next load

    // Orders: table 1 "Bob's Deli" new, 2 "Uber Eats" picked, 3 no company, 4 "Uber Eats"
    // completed, 5 "Uber Eats" new.
    QTest::newRow("picking, company") << 1 << "Uber Eats" << QStringList{"5", "2"} << QStringList{"1", "5", "2", "3"};
    QTest::newRow("picking, quote in the name") << 1 << "Bob's Deli" << QStringList{"1"}
                                                << QStringList{"1", "5", "2", "3"};
    // Choosing the empty company gives the same list as the unfiltered load.
    QTest::newRow("picking, no company: every open order") << 1 << "" << QStringList{"1", "5", "2", "3"}
                                                           << QStringList{"1", "5", "2", "3"};
    QTest::newRow("dispatch lists the open orders of the company once") << 2 << "Uber Eats" << QStringList{"5", "2"}
                                                                        << QStringList{"4"};
}

// cmdFilter opens the company list. Clicking an entry reloads the list filtered to that company
// and sets listMode back to 0, and cmdNewOrder reloads it without the filter.
void TestForm2List::filter()
{
    QFETCH(int, location);
    QFETCH(QString, company);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, tablesAfter);

    Station st(location);
    const auto order = [](const QString &table, const QString &company, bool viewed, bool picked, bool completed) {
        Order o;
        o.table = table;
        o.company = company;
        o.viewed = viewed;
        o.picked = picked;
        o.completed = completed;
        return o;
    };
    st.add(order("1", "Bob's Deli", false, false, false));
    st.add(order("2", "Uber Eats", true, true, false));
    st.add(order("3", QString(), true, false, false));
    st.add(order("4", "Uber Eats", true, true, true));
    st.add(order("5", "Uber Eats", false, false, false));
    Form2 &f = st.load();
    const auto tablesListed = [&f] {
        QStringList t;
        for (int r = 1; r < f.Grid0->rows(); ++r)
            t << f.Grid0->cellText(r, Form2::ColTableNo);
        return t;
    };

    f.cmdFilter->performClick();
    QVERIFY(!f.GridMenu->isHidden());
    QCOMPARE(f.listMode, std::int16_t(2));
    // The companies of the open orders, the empty one included, once each.
    QCOMPARE(f.GridMenu->rows(), 4);
    QStringList offered;
    for (int r = 1; r < f.GridMenu->rows(); ++r)
        offered << f.GridMenu->cellText(r, 1);
    QCOMPARE(offered, (QStringList{"", "Bob's Deli", "Uber Eats"}));
    QCOMPARE(f.GridMenu->x(), f.cmdFilter->x());
    QCOMPARE(f.GridMenu->width(), f.cmdFilter->width());

    // Adding 1 skips the header row of the menu.
    f.GridMenu->clickCell(int(offered.indexOf(company)) + 1, 1);
    QVERIFY(f.GridMenu->isHidden());
    QCOMPARE(tablesListed(), tables);
    QCOMPARE(f.listMode, std::int16_t(0));
    QVERIFY(st.messages.shown.empty());

    f.cmdNewOrder->performClick();
    QCOMPARE(tablesListed(), tablesAfter);
}

// The list's scroll buttons appear from twelve orders on. With thirty orders, a down step moves
// the top row to 13 and an up step moves it back to 1.
void TestForm2List::listScrollButtons_data()
{
    QTest::addColumn<int>("orders");
    QTest::addColumn<bool>("shown");
    QTest::newRow("eleven orders") << 11 << false;
    QTest::newRow("twelve orders") << 12 << true;
    QTest::newRow("thirty orders") << 30 << true;
}

void TestForm2List::listScrollButtons()
{
    QFETCH(int, orders);
    QFETCH(bool, shown);

    Station st;
    for (int i = 1; i <= orders; ++i)
        st.add(QString::number(i), {{"Tea"}});
    Form2 &f = st.load();
    QCOMPARE(!f.cmdUP0->isHidden(), shown);
    QCOMPARE(!f.cmdDOWN0->isHidden(), shown);
    if (orders < 30)
        return;
    f.show();
    f.cmdDOWN0->performClick();
    QCOMPARE(f.Grid0->topRow(), 13);
    f.cmdUP0->performClick();
    QCOMPARE(f.Grid0->topRow(), 1);
    f.hide();
}

// ---- panels -----------------------------------------------------------------------------

void TestForm2List::listClickPutsOrdersOnPanels()
{
    Station st;
    Order first;
    first.table = "12";
    first.customer = "Mr Naidoo";
    first.lines = {{"Burger", 2}, {"No onion", 1, 1}};
    const int a = st.add(first);
    const int b = st.add("4", {{"Pizza"}});
    Form2 &f = st.load();

    st.pick(a);
    QCOMPARE(st.panelIds(), (IntList{a, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(f.currentPanel, std::int16_t(1));
    const kds::Form2Panel &p = f.panel[1];
    QCOMPARE(p.lblTableNo->text(), QString("12"));
    QCOMPARE(p.lblCashier->text(), QString("Thandi"));
    // The panel shows the time as hours and minutes, while the list also shows seconds.
    QCOMPARE(p.lblTime->text(), QString("12:05"));
    QCOMPARE(p.lblCust->text(), QString("Mr Naidoo"));
    QCOMPARE(p.lblID->text(), QString::number(a));
    // The customer caption keeps its right edge whatever its length.
    QCOMPARE(p.lblCust->x() + p.lblCust->width(), vx::twips(3750));
    QCOMPARE(vx::backColour(p.Frame), vx::colours::White);
    QCOMPARE(st.order(a, "Viewed").toInt(), -1);
    QCOMPARE(st.order(a, "ViewedTime").toString(), form2test::FixedTime);
    // The list is rebuilt: the viewed order goes after the new one.
    QCOMPARE(st.listIds(), (IntList{b, a}));
    QCOMPARE(f.Grid0->cellBackColor(2, Form2::ColTableNo), vx::colours::White);

    st.pick(b);
    QCOMPARE(st.panelIds(), (IntList{a, b, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(f.currentPanel, std::int16_t(2));
    QVERIFY(f.selectedPanel.isEmpty());   // loading a panel does not select it
    QCOMPARE(st.order(b, "Viewed").toInt(), -1);
    QVERIFY(st.messages.shown.empty());
}

// Clicking header row 0 loads no panel, marks nothing viewed and leaves currentPanel at 0. It
// still rebuilds the list, which shows an order added after the load.
void TestForm2List::headerRowLoadsNothing()
{
    Station st;
    st.add("12", {{"Burger"}});
    Form2 &f = st.load();
    const int later = st.add("7", {{"Soup"}});

    f.Grid0->clickCell(0, Form2::ColTableNo);
    QCOMPARE(st.panelIds(), (IntList{0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder WHERE Viewed <> 0"), 0);
    QCOMPARE(f.currentPanel, std::int16_t(0));
    QVERIFY(st.listIds().contains(later));   // the list was rebuilt
}

// A second order for table 12 does not take a new panel. Instead, the panel already showing table
// 12 turns Yellow and becomes both selected and current, while the second order is still marked
// viewed.
void TestForm2List::sameTableSelectsItsPanel()
{
    Station st;
    const int first = st.add("12", {{"Burger"}});
    const int other = st.add("4", {{"Tea"}});
    const int second = st.add("12", {{"Cake"}});
    Form2 &f = st.load();
    st.pick(first);
    st.pick(other);

    st.pick(second);
    QCOMPARE(st.panelIds(), (IntList{first, other, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(vx::backColour(f.Frame(1)), vx::colours::Yellow);
    QCOMPARE(vx::backColour(f.Frame(2)), vx::colours::White);
    QCOMPARE(f.selectedPanel, QString("1"));
    QCOMPARE(f.currentPanel, std::int16_t(1));
    QCOMPARE(st.order(second, "Viewed").toInt(), -1);
}

// With all eight panels full, a ninth pick empties panels 2 to 8 back to 30 rows and puts the new
// order on panel 1.
void TestForm2List::ninthOrderClearsThePanels()
{
    Station st;
    IntList ids;
    for (int i = 1; i <= 9; ++i)
        ids << st.add(QString::number(i), {{"Tea"}});
    Form2 &f = st.load();
    for (int i = 0; i < 8; ++i)
        st.pick(ids[i]);
    QCOMPARE(st.panelIds(), ids.mid(0, 8));

    st.pick(ids[8]);
    QCOMPARE(st.panelIds(), (IntList{ids[8], 0, 0, 0, 0, 0, 0, 0}));
    for (int n = 2; n <= 8; ++n) {
        QCOMPARE(f.panel[n].lblTableNo->text(), QString());
        QCOMPARE(f.panel[n].lblID->text(), QString());
        QCOMPARE(f.Grid(n)->rows(), 30);
    }
}

// cmdNewOrder empties every panel and reloads the list, which then includes a later order. An
// order that was on a panel can afterwards be picked onto panel 1 again.
void TestForm2List::refreshHidesThePanels()
{
    Station st;
    const int a = st.add("12", {{"Burger"}});
    const int b = st.add("4", {{"Tea"}});
    Form2 &f = st.load();
    st.pick(a);
    st.pick(b);
    const int later = st.add("9", {{"Soup"}});

    f.cmdNewOrder->performClick();
    QCOMPARE(st.panelIds(), (IntList{0, 0, 0, 0, 0, 0, 0, 0}));
    QVERIFY(st.listIds().contains(later));
    // Order 12 is no longer shown, so a click puts it on a panel again.
    st.pick(a);
    QCOMPARE(st.panelIds(), (IntList{a, 0, 0, 0, 0, 0, 0, 0}));
}

// A negative count means the same number of lines with every second one a modifier. Five lines
// give no warning bar, six lines do, and modifiers count toward the six.
void TestForm2List::warningBar_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("bar");
    QTest::newRow("5 lines") << 5 << false;
    QTest::newRow("6 lines") << 6 << true;
    QTest::newRow("6 lines with modifiers") << -6 << true;
}

void TestForm2List::warningBar()
{
    QFETCH(int, lines);
    QFETCH(bool, bar);

    Station st;
    QList<Line> items;
    for (int i = 0; i < qAbs(lines); ++i)
        items << Line{QStringLiteral("Item %1").arg(i), 1, lines < 0 && i % 2 ? 1 : 0};
    const int small = st.add("1", {{"Tea"}});
    const int id = st.add("2", items);
    Form2 &f = st.load();
    st.pick(small);
    st.pick(id);
    QCOMPARE(!f.panel[2].frmWarn->isHidden(), bar);
    QVERIFY(f.panel[1].frmWarn->isHidden());
    // The grid holds one row per line plus the header row.
    QCOMPARE(f.Grid(2)->rows(), qAbs(lines) + 1);
}

// Shows how each stored line is drawn in its grid row. A modifier gets two leading spaces, red
// text and kind "2", where a main line has kind "1". A picked line shows "X" on LightGreen, and a
// comment shows a bold red "!". Quantities print without trailing zeros, so 2 appears as "2" and
// 1.5 as "1.5".
void TestForm2List::panelLines()
{
    Station st;
    const int id = st.add("12", {{"Burger", 2}, {"No onion", 1, 1}, {"Chips", 1.5, 0, true}, {"Cola", 1, 0, false, "Low Stock"}});
    const int empty = st.add("3", {});
    Form2 &f = st.load();
    st.pick(id);
    st.pick(empty);

    const vx::Grid *g = f.Grid(1);
    QCOMPARE(g->rows(), 5);
    const QStringList descriptions{"Burger", "  No onion", "Chips", "Cola"};
    const QStringList quantities{"2", "1", "1.5", "1"};
    const QStringList marks{"", "", "X", "!"};
    const QStringList kinds{"1", "2", "1", "1"};
    const QVariantList lineIds = st.lines(id, "ID");
    for (int r = 1; r <= 4; ++r) {
        QCOMPARE(g->cellText(r, Form2::ColLineId), lineIds[r - 1].toString());
        QCOMPARE(g->cellText(r, Form2::ColQty), quantities[r - 1]);
        QCOMPARE(g->cellText(r, Form2::ColDescription), descriptions[r - 1]);
        QCOMPARE(g->cellText(r, Form2::ColMark), marks[r - 1]);
        QCOMPARE(g->cellText(r, Form2::ColKind), kinds[r - 1]);
        const std::uint32_t back = r == 3 ? LightGreen : vx::colours::White;
        QCOMPARE(g->cellBackColor(r, Form2::ColQty), back);
        QCOMPARE(g->cellBackColor(r, Form2::ColDescription), back);
    }
    QCOMPARE(g->cellForeColor(2, Form2::ColDescription), vx::colours::Red);
    QCOMPARE(g->cellForeColor(1, Form2::ColDescription), vx::colours::Black);
    QVERIFY(g->cellFontBold(4, Form2::ColMark));
    QCOMPARE(g->cellForeColor(4, Form2::ColMark), vx::colours::Red);
    QCOMPARE(g->rowHeightUnits(0), 0);

    // An order without lines shows one empty modifier row.
    const vx::Grid *e = f.Grid(2);
    // One header row plus the single placeholder row.
    QCOMPARE(e->rows(), 2);
    QCOMPARE(e->cellText(1, Form2::ColDescription), QString("  "));
    QCOMPARE(e->cellText(1, Form2::ColKind), QString("2"));
    QCOMPARE(f.panel[2].lblTableNo->text(), QString("3"));
}

QTEST_MAIN(TestForm2List)
#include "test_form2_list.moc"
