// The eight-panel order screen: load, order list, panels, line marking, "Mark as Complete",
// the pop-up menu and the import of order files from the program folder.
#include <QtTest>

#include "form2_fixture.h"

#include <QDir>
#include <QFile>
#include <vx/colour.h>
#include <vx/screenshot.h>

using form2test::Line;
using form2test::Order;
using form2test::Station;
using kds::Form2;

namespace {

constexpr std::uint32_t LightRed = 0xC0C0FF;
constexpr std::uint32_t LightCyan = 0xFFFF80;
constexpr std::uint32_t LightGreen = 0x80FF80;

using IntList = QList<int>;
using ColourList = QList<std::uint32_t>;

// One line of an order file: 16 fields, the header fields table 12, cashier C07, an empty
// customer, transaction 1045 and order number 77.
QString orderLine(const QString &description, const QString &qty, const QString &type)
{
    return QStringList{description, qty, "", type, "12", "C07", "", "1045", "", "", "", "77", "", "", "", "501"}.join(',');
}

// The order files of the import tests: dropped into the program folder's KDSOrders.
struct Files {
    explicit Files(Station &s) : st(s) {}
    Station &st;
    QString orders = QStringLiteral("KDSorders");   // as CheckForDtabase spells it

    void drop(const QString &name, const QStringList &lines, bool old = true) const
    {
        st.folder.writeLines(orders + "/" + name, lines);
        if (old)
            age(orders + "/" + name);
    }
    void dropBytes(const QString &name, const QByteArray &bytes) const
    {
        st.folder.writeBytes(orders + "/" + name, bytes);
        age(orders + "/" + name);
    }
    void age(const QString &relative) const
    {
        QFile f(st.folder.file(relative));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QStringList pending() const { return QDir(st.folder.file(orders)).entryList(QDir::Files, QDir::Name); }
    QStringList failed() const { return QDir(st.folder.file(orders + "/Failed")).entryList(QDir::Files, QDir::Name); }
};

} // namespace

class TestForm2 : public QObject {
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

    void markingALine_data();
    void markingALine();
    void orderPickedThroughItsMainLines();
    void markingNeedsASelection();
    void markGoesToTheClickedPanel();
    void failedMarkIsReported();
    void menuComments_data();
    void menuComments();
    void menuOpensAndCloses();
    void closeApp();

    void markJobDone();
    void markJobDoneTakesThePanelsOrder();
    void markJobDoneWithoutAnOrderDoesNothing();
    void markJobDoneFailures_data();
    void markJobDoneFailures();
    void clearScreen();

    void importStoresTheFileAsWritten();
    void importReadsTheProgramFolder();
    void badFiles_data();
    void badFiles();
    void importWaitsForTheWriterAndIsRecorded();
    void refusedRowRollsBackTheWholeFile();
    void lockedDatabaseKeepsTheFiles();
    void missingDatabaseEndsTheProgramAndRestoresTheTimer();

    void screenshot();
};

// ---- load and list ----------------------------------------------------------------------

void TestForm2::load_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("importing");

    QTest::newRow("picking") << 1 << QStringList() << "PICKING" << true;
    QTest::newRow("picking, named area") << 1 << QStringList{"PICKING_AREA=HOT KITCHEN"} << "HOT KITCHEN" << true;
    QTest::newRow("dispatch") << 2 << QStringList() << "DISPATCH" << false;
    QTest::newRow("dispatch, named area") << 5 << QStringList{"DISPATCH_AREA=PASS"} << "PASS" << false;
}

void TestForm2::load()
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
    QVERIFY(st.folder.exists("KDSorders"));
    for (int n = 1; n <= Form2::PanelCount; ++n) {
        QVERIFY(f.Frame(n)->isHidden());
        QCOMPARE(vx::backColour(f.Frame(n)), vx::colours::White);
        QCOMPARE(f.Grid(n)->columnWidthUnits(Form2::ColQty), 50);
        QCOMPARE(f.Grid(n)->columnWidthUnits(Form2::ColDescription), 255);
        QCOMPARE(f.Grid(n)->columnWidthUnits(Form2::ColMark), 0);
        QCOMPARE(f.Grid(n)->defaultRowHeight(), 28);
    }
    QCOMPARE(f.Grid0->cellText(0, Form2::ColTime), QString("ORDERS"));
    QCOMPARE(f.Grid0->columnWidthUnits(Form2::ColOrderId), 0);
    QCOMPARE(f.Grid0->columnWidthUnits(Form2::ColTime), 0);
    QCOMPARE(f.Grid0->rows(), 1);
    // The list reaches down to the window's foot; the area name stays 300 twips from the right.
    QCOMPARE(f.Frame10->height(), f.height() - vx::twips(200));
    QCOMPARE(f.lblArea->x() + f.lblArea->width(), f.width() - vx::twips(300));
    QCOMPARE(f.Picture2->y() + f.Picture2->height(), f.height());
    QVERIFY(st.messages.shown.empty());
}

void TestForm2::orderList_data()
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

void TestForm2::orderList()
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
        QCOMPARE(f.Grid0->cellText(r, Form2::ColTime), timeShown ? QString("12:05:00") : QString());
        for (int c = Form2::ColTime; c <= Form2::ColCompany; ++c)
            QCOMPARE(f.Grid0->cellBackColor(r, c), colours[r - 1]);
    }
}

void TestForm2::filter_data()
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
    QTest::newRow("picking, no company: every open order") << 1 << "" << QStringList{"1", "5", "2", "3"}
                                                           << QStringList{"1", "5", "2", "3"};
    QTest::newRow("dispatch lists the open orders of the company once") << 2 << "Uber Eats" << QStringList{"5", "2"}
                                                                        << QStringList{"4"};
}

void TestForm2::filter()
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

    f.GridMenu->clickCell(int(offered.indexOf(company)) + 1, 1);
    QVERIFY(f.GridMenu->isHidden());
    QCOMPARE(tablesListed(), tables);
    QCOMPARE(f.listMode, std::int16_t(0));
    QVERIFY(st.messages.shown.empty());

    f.cmdNewOrder->performClick();
    QCOMPARE(tablesListed(), tablesAfter);
}

void TestForm2::listScrollButtons_data()
{
    QTest::addColumn<int>("orders");
    QTest::addColumn<bool>("shown");
    QTest::newRow("eleven orders") << 11 << false;
    QTest::newRow("twelve orders") << 12 << true;
    QTest::newRow("thirty orders") << 30 << true;
}

void TestForm2::listScrollButtons()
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

void TestForm2::listClickPutsOrdersOnPanels()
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

void TestForm2::headerRowLoadsNothing()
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

void TestForm2::sameTableSelectsItsPanel()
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

void TestForm2::ninthOrderClearsThePanels()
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

void TestForm2::refreshHidesThePanels()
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

void TestForm2::warningBar_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("bar");
    QTest::newRow("5 lines") << 5 << false;
    QTest::newRow("6 lines") << 6 << true;
    QTest::newRow("6 lines with modifiers") << -6 << true;
}

void TestForm2::warningBar()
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
    QCOMPARE(f.Grid(2)->rows(), qAbs(lines) + 1);
}

void TestForm2::panelLines()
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
    QCOMPARE(e->rows(), 2);
    QCOMPARE(e->cellText(1, Form2::ColDescription), QString("  "));
    QCOMPARE(e->cellText(1, Form2::ColKind), QString("2"));
    QCOMPARE(f.panel[2].lblTableNo->text(), QString("3"));
}

// ---- marking ----------------------------------------------------------------------------

void TestForm2::markingALine_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariantList>("picked");     // stored Picked of the three lines afterwards
    QTest::addColumn<QString>("mark");            // the clicked row's mark afterwards

    // Lines: Burger (main), No onion (modifier of Burger), Chips (main, picked), Cola (main, comment).
    QTest::newRow("main line is picked") << 1 << QVariantList{-1, 0, -1, 0} << "X";
    QTest::newRow("picked main line is unpicked") << 3 << QVariantList{0, 0, 0, 0} << "";
    QTest::newRow("modifier line changes nothing") << 2 << QVariantList{0, 0, -1, 0} << "";
    QTest::newRow("line with a comment is picked, comment cleared") << 4 << QVariantList{0, 0, -1, -1} << "X";
}

void TestForm2::markingALine()
{
    QFETCH(int, row);
    QFETCH(QVariantList, picked);
    QFETCH(QString, mark);

    Station st;
    const int id = st.add("12", {{"Burger"}, {"No onion", 1, 1}, {"Chips", 1, 0, true}, {"Cola", 1, 0, false, "No Stock"}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(row, Form2::ColDescription);   // selects the panel
    QCOMPARE(f.selectedPanel, QString("1"));

    f.Grid(1)->doubleClickCell(row, Form2::ColDescription);
    QCOMPARE(st.lines(id, "Picked"), picked);
    QCOMPARE(f.Grid(1)->cellText(row, Form2::ColMark), mark);
    QCOMPARE(f.Grid(1)->cellBackColor(row, Form2::ColDescription), mark == "X" ? LightGreen : vx::colours::White);
    if (row != 2)
        QCOMPARE(st.lines(id, "Comment").value(row - 1).toString(), QString());
    else
        QCOMPARE(st.lines(id, "Comment").value(3).toString(), QString("No Stock"));
    QCOMPARE(st.order(id, "Picked").toInt(), 0);
    QVERIFY(st.messages.shown.empty());
}

void TestForm2::orderPickedThroughItsMainLines()
{
    Station st;
    const int id = st.add("12", {{"Burger"}, {"No onion", 1, 1}, {"Chips", 1, 0, true}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(1, 2);
    f.Grid(1)->doubleClickCell(1, 2);
    QCOMPARE(st.order(id, "Picked").toInt(), -1);
    QCOMPARE(st.order(id, "PickedTime").toString(), QString());
    QVERIFY(!f.Frame(1)->isHidden());   // the panel stays

    // Unpicking a line does not take the order back.
    f.Grid(1)->doubleClickCell(1, 2);
    QCOMPARE(st.lines(id, "Picked").value(0).toInt(), 0);
    QCOMPARE(st.order(id, "Picked").toInt(), -1);
}

void TestForm2::markingNeedsASelection()
{
    Station st;
    const int id = st.add("12", {{"Burger"}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->doubleClickCell(1, 2);   // the panel was loaded, never clicked
    QCOMPARE(st.lines(id, "Picked"), QVariantList{0});
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString());
}

void TestForm2::markGoesToTheClickedPanel()
{
    Station st;
    const int a = st.add("1", {{"Burger"}});
    const int b = st.add("2", {{"Pizza"}});
    const int c = st.add("3", {{"Soup"}});
    Form2 &f = st.load();
    st.pick(a);
    st.pick(b);
    f.Grid(1)->clickCell(1, 2);   // the user selects panel 1 and its line
    st.pick(c);                   // then puts another order on panel 3
    QCOMPARE(f.currentPanel, std::int16_t(3));

    f.cmdMenu->performClick();
    f.GridMenu->clickCell(2, 1);   // "  No Stock"
    QCOMPARE(st.lines(a, "Comment"), QVariantList{"No Stock"});
    QCOMPARE(st.lines(c, "Comment"), QVariantList{QString()});
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString("!"));
    QCOMPARE(f.panel[3].lblID->text(), QString::number(c));
    QCOMPARE(f.Grid(3)->cellText(1, Form2::ColDescription), QString("Soup"));
}

void TestForm2::failedMarkIsReported()
{
    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(1, 2);
    st.failLineUpdates();

    f.Grid(1)->doubleClickCell(1, 2);
    QCOMPARE(st.messages.texts(), QStringList{" Error :order lines are locked"});
    QCOMPARE(st.lines(id, "Picked"), (QVariantList{0, 0}));
    QCOMPARE(st.order(id, "Picked").toInt(), 0);
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString());
}

void TestForm2::menuComments_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("comment");
    QTest::newRow("No Stock") << 2 << "No Stock";
    QTest::newRow("Low Stock") << 3 << "Low Stock";
    QTest::newRow("Insuffecient Stock") << 4 << "Insuffecient Stock";
    QTest::newRow("Recall an Order is a comment here") << 5 << "Recall an Order";
}

void TestForm2::menuComments()
{
    QFETCH(int, row);
    QFETCH(QString, comment);

    Station st;
    const int id = st.add("12", {{"Burger", 1, 0, true}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);
    f.Grid(1)->clickCell(1, 2);

    f.cmdMenu->performClick();
    QCOMPARE(f.GridMenu->cellText(row, 1), QStringLiteral("  ") + comment);
    f.GridMenu->clickCell(row, 1);
    QVERIFY(f.GridMenu->isHidden());
    QCOMPARE(st.lines(id, "Comment"), (QVariantList{comment, QString()}));
    QCOMPARE(st.lines(id, "Picked"), (QVariantList{0, 0}));   // a comment stores the line unpicked
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString("!"));
    QVERIFY(st.messages.shown.empty());
}

void TestForm2::menuOpensAndCloses()
{
    Station st;
    Form2 &f = st.load();
    f.cmdMenu->performClick();
    QVERIFY(!f.GridMenu->isHidden());
    QCOMPARE(f.listMode, std::int16_t(1));
    QCOMPARE(f.GridMenu->rows(), 6);
    QCOMPARE(f.GridMenu->rowHeightUnits(0), 0);
    QCOMPARE(f.GridMenu->x(), f.cmdMenu->x());
    QCOMPARE(f.GridMenu->width(), f.cmdMenu->width());
    // 40 x 15.1 x 5 rows = 3020 twips, ending 130 twips into the bar.
    QCOMPARE(f.GridMenu->height(), vx::twips(3020));
    QCOMPARE(f.GridMenu->y(), vx::twips(f.Picture2->y() * vx::TwipsPerPixel + 130 - 3020));

    f.cmdMenu->performClick();
    QVERIFY(f.GridMenu->isHidden());
    f.cmdMenu->performClick();
    QVERIFY(!f.GridMenu->isHidden());
    f.Picture2_Click();
    QVERIFY(f.GridMenu->isHidden());
    // "Filter" replaces a hidden menu by the company list.
    f.cmdFilter->performDropDownClick();
    QVERIFY(!f.GridMenu->isHidden());
    QCOMPARE(f.listMode, std::int16_t(2));
    QCOMPARE(f.GridMenu->x(), f.cmdFilter->x());
}

void TestForm2::closeApp()
{
    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}, {"Tea"}, {"Cake"}, {"Soup"}, {"Pie"}});
    Form2 &f = st.load();
    st.pick(id);
    f.panel[1].cmdBig->performClick();
    QVERIFY(st.state.frmLargeScreen);

    f.cmdMenu->performClick();
    f.GridMenu->clickCell(1, 1);   // "  Close App"
    QVERIFY(!st.state.frmLargeScreen);
    QVERIFY(!f.Timer1.isActive());
    form2test::runDeferredDeletes();
    QVERIFY(st.form.isNull());
    QCOMPARE(st.lines(id, "Comment"), (QVariantList{QString(), QString(), QString(), QString(), QString(), QString()}));
}

// ---- "Mark as Complete" and "Clear Screen" ----------------------------------------------

void TestForm2::markJobDone()
{
    Station st;
    const int id = st.add("12", {{"Burger"}, {"No onion", 1, 1}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);

    f.cmdDone->performClick();
    QCOMPARE(st.order(id, "Picked").toInt(), -1);
    QCOMPARE(st.lines(id, "Picked"), (QVariantList{-1, -1, -1}));
    // Nothing else of the order's state is written.
    QCOMPARE(st.order(id, "PickedTime").toString(), QString());
    QCOMPARE(st.order(id, "Completed").toInt(), 0);
    QCOMPARE(st.order(id, "TimeComplete").toString(), QString());
    QCOMPARE(st.order(id, "Collected").toInt(), 0);
    // The panel stays, every line marked; the list shows the order picked.
    QCOMPARE(st.panelIds().first(), id);
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(f.Grid(1)->cellText(r, Form2::ColMark), QString("X"));
    QCOMPARE(f.Grid0->cellBackColor(st.rowOf(id), Form2::ColTableNo), LightCyan);
    QVERIFY(st.messages.shown.empty());
}

void TestForm2::markJobDoneTakesThePanelsOrder()
{
    Station st;
    Order yesterday;
    yesterday.table = "12";
    yesterday.completed = true;
    yesterday.lines = {{"Old burger"}};
    const int old = st.add(yesterday);
    const int today = st.add("12", {{"Burger"}});
    Form2 &f = st.load();
    st.pick(today);

    f.cmdDone->performClick();
    QCOMPARE(st.order(today, "Picked").toInt(), -1);
    QCOMPARE(st.order(old, "Picked").toInt(), 0);
    QCOMPARE(st.lines(old, "Picked"), QVariantList{0});
    QCOMPARE(f.panel[1].lblID->text(), QString::number(today));
}

void TestForm2::markJobDoneWithoutAnOrderDoesNothing()
{
    Station st;
    const int id = st.add("12", {{"Burger"}});
    Form2 &f = st.load();
    f.cmdDone->performClick();   // no order put on a panel yet
    QCOMPARE(st.order(id, "Picked").toInt(), 0);

    st.pick(id);
    f.cmdClear->performClick();   // the current panel stays, but is empty now
    QCOMPARE(f.currentPanel, std::int16_t(1));
    QVERIFY(!f.MarkJobDone());
    QCOMPARE(st.order(id, "Picked").toInt(), 0);
    QVERIFY(st.messages.shown.empty());
}

void TestForm2::markJobDoneFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("order gone") << "gone" << "ERROR 1"
                                << "There was an error getting the order id. Mark each item individually";
    QTest::newRow("order update fails") << "order" << "ERROR 2"
                                        << "There was an error updating the order id. Mark each item individually";
    QTest::newRow("line update fails") << "lines" << "ERROR 3"
                                       << "There was an error updating the order ITEMS. Mark each item individually";
}

void TestForm2::markJobDoneFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, title);
    QFETCH(QString, text);

    Station st;
    const int id = st.add("12", {{"Burger"}, {"Chips"}});
    Form2 &f = st.load();
    st.pick(id);
    if (failure == "gone")
        st.db.execute("DELETE FROM tblOrder WHERE ID = ?", {id});
    else if (failure == "order")
        st.failOrderUpdates();
    else
        st.failLineUpdates();

    QVERIFY(!f.MarkJobDone());
    QCOMPARE(int(st.messages.shown.size()), 1);
    const vx::ShownMessage &m = st.messages.shown[0];
    QCOMPARE(m.title, title);
    QCOMPARE(m.icon, vx::MsgIcon::Exclamation);
    QVERIFY2(m.text.startsWith(text + "\r\n\r\n"), qPrintable(m.text));
    QVERIFY(m.text.size() > text.size() + 4);   // the reason follows
    // Nothing is stored: the order and its lines go together.
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder WHERE Picked <> 0"), 0);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE Picked <> 0"), 0);
    QVERIFY(!st.state.KdsConnection || !st.state.KdsConnection->isOpen());
    QCOMPARE(f.Grid(1)->cellText(1, Form2::ColMark), QString());
}

void TestForm2::clearScreen()
{
    Station st;
    const int a = st.add("12", {{"Burger"}, {"Chips"}, {"Tea"}, {"Cake"}, {"Soup"}, {"Pie"}});
    const int b = st.add("4", {{"Tea"}});
    Form2 &f = st.load();
    st.pick(a);
    st.pick(b);
    f.panel[1].cmdBig->performClick();
    QVERIFY(st.state.frmLargeScreen);
    const std::int16_t current = f.currentPanel;

    f.cmdClear->performClick();
    QVERIFY(!st.state.frmLargeScreen);
    QVERIFY(f.GridMenu->isHidden());
    for (int n = 1; n <= Form2::PanelCount; ++n) {
        const kds::Form2Panel &p = f.panel[n];
        QVERIFY(p.Frame->isHidden());
        for (const QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            QCOMPARE(l->text(), QString());
        QCOMPARE(p.Grid->rows(), 30);
        QCOMPARE(p.Grid->cellText(1, Form2::ColDescription), QString());
    }
    QCOMPARE(f.currentPanel, current);
    QCOMPARE(st.listIds().size(), 2);   // the list stays
}

// ---- import -----------------------------------------------------------------------------

void TestForm2::importStoresTheFileAsWritten()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    // An empty quantity is one piece; a blank line is no line.
    files.drop("order1.txt", {orderLine("Burger", "2", "0"), "No salt,1,,1", "", "REFUND,1.5,,0", " \t",
                              orderLine("Chips", " 3 ", "0"), "Cola,,,0", ""});
    // Any name is an order file here, the other screen's completion signal too.
    files.drop("OrderCompleted", {orderLine("Tea", "1", "0")});

    f.Timer1_Timer();
    QVERIFY(st.messages.shown.empty());
    QCOMPARE(files.pending(), QStringList());
    QVERIFY(f.Timer1.isActive());
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 2);
    vx::db::Recordset orders = st.db.query(
        "SELECT * FROM tblOrder WHERE ID = (SELECT OrderID FROM tblOrderItems WHERE Description = 'Burger')");
    const int id = int(orders.integer("ID"));
    QCOMPARE(orders.text("TableNo"), QString("12"));
    QCOMPARE(orders.text("Cashier"), QString("C07"));
    QCOMPARE(orders.value("CustName"), QVariant(QString()));
    QCOMPARE(orders.text("TransNo"), QString("1045"));
    QCOMPARE(orders.text("OrderNo"), QString("77"));
    QCOMPARE(orders.text("TimeOrder"), form2test::FixedTime);
    QCOMPARE(orders.text("sDate"), QString("2024-05-17"));
    QCOMPARE(orders.integer("Viewed"), 0);
    QCOMPARE(st.lines(id, "Description"), (QVariantList{"Burger", "No salt", "REFUND", "Chips", "Cola"}));
    QCOMPARE(st.lines(id, "Qty"), (QVariantList{2.0, 1.0, 1.5, 3.0, 1.0}));
    QCOMPARE(st.lines(id, "ItemType"), (QVariantList{0, 1, 0, 0, 0}));
    // No line number and no item id on this screen.
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE LineID IS NOT NULL OR itemid IS NOT NULL"), 0);
    QCOMPARE(st.listIds().size(), 2);
    // No signal for another station.
    QVERIFY(QDir(st.folder.file("KDSResult")).entryList(QDir::Files).isEmpty());
}

void TestForm2::importReadsTheProgramFolder()
{
    Station st;
    Files files(st);
    // The kitchen database and exchange folders lie elsewhere.
    const QString otherDb = st.folder.createDatabase("Shared/Posdata/KDS.mdb", "KDS");
    st.state.KdsPath = st.folder.file("Shared");
    Form2 &f = st.load();
    st.folder.writeLines("Shared/KDSOrders/shared.txt", {orderLine("Pie", "1", "0")});
    files.drop("local.txt", {orderLine("Tea", "1", "0")});

    f.Timer1_Timer();
    QCOMPARE(files.pending(), QStringList());
    QVERIFY(st.folder.exists("Shared/KDSOrders/shared.txt"));
    vx::db::Connection other;
    other.openFile(otherDb);
    QCOMPARE(other.query("SELECT Description FROM tblOrderItems").text("Description"), QString("Tea"));
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 0);
}

void TestForm2::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray good = orderLine("Burger", "1", "0").toLatin1() + "\r\n";
    QTest::newRow("empty file") << QByteArray() << "the file is empty";
    QTest::newRow("short first line") << QByteArray("Burger,1,,0,12,C07,,1045,,,\r\n")
                                      << "its first line has 11 fields, the order header needs at least 12";
    QTest::newRow("line without item type") << good + "Chips,1,\r\n"
                                            << "order file \"bad.txt\", line 2 has 3 fields; a line needs at least 4";
    QTest::newRow("quantity with text") << good + "Chips,2x,,0\r\n"
                                        << "order file \"bad.txt\", line 2: the quantity \"2x\" is not a number";
    QTest::newRow("item type not a number") << good + "Chips,1,,a\r\n"
                                            << "order file \"bad.txt\", line 2: the item type \"a\" is not a whole number";
}

void TestForm2::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    Station st;
    Files files(st);
    Form2 &f = st.load();
    files.dropBytes("bad.txt", bytes);
    files.drop("good.txt", {orderLine("Tea", "1", "0")});

    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    const vx::ShownMessage &m = st.messages.shown[0];
    QVERIFY2(m.text.startsWith("The order file \"bad.txt\" was not imported: " + reason), qPrintable(m.text));
    QVERIFY(m.text.contains("It has been moved to the folder "));
    QCOMPARE(m.title, QString("Order File Error"));
    QCOMPARE(files.failed(), QStringList{"bad.txt"});
    QCOMPARE(st.folder.readBytes(files.orders + "/Failed/bad.txt"), bytes);   // kept as it came
    QCOMPARE(files.pending(), QStringList());
    // Nothing of the bad file is stored; the good one is.
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 1);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems WHERE Description = 'Tea'"), 1);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems"), 1);
    QVERIFY(f.Timer1.isActive());

    // Reported once: the next tick finds nothing.
    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
}

// The same inbox as the ten-panel screen: a file is taken once its writer closed it, and the
// import is recorded with its rows.
void TestForm2::importWaitsForTheWriterAndIsRecorded()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    QFile pos(st.folder.file(files.orders + "/slow.txt"));
    QVERIFY(pos.open(QIODevice::WriteOnly));
    pos.write(orderLine("Burger", "1", "0").toLatin1() + "\r\n");
    pos.flush();
    f.Timer1_Timer();
    QTest::qWait(400);
    f.Timer1_Timer();
    QCOMPARE(files.pending(), QStringList{"slow.txt"});
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 0);

    pos.write("Chips,1,,0\r\n");
    pos.close();
    f.Timer1_Timer();
    QVERIFY(st.messages.shown.empty());
    QCOMPARE(files.pending(), QStringList());
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems"), 2);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblImportedFile WHERE FileName = 'slow.txt'"), 1);
    QVERIFY(QDir(f.inbox.workingFolder()).entryList(QDir::Files).isEmpty());
}

void TestForm2::refusedRowRollsBackTheWholeFile()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    st.db.execute("CREATE TRIGGER refuse BEFORE INSERT ON tblOrderItems WHEN NEW.Description = 'Poison' "
                  "BEGIN SELECT RAISE(ABORT, 'no poison'); END");
    files.drop("a.txt", {orderLine("Burger", "1", "0"), "Poison,1,,0", "Chips,1,,0"});

    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QVERIFY2(st.messages.shown[0].text.startsWith(
                 "The order file \"a.txt\" was not imported: the kitchen database refused it ("),
             qPrintable(st.messages.shown[0].text));
    QVERIFY(st.messages.shown[0].text.contains("no poison"));
    QCOMPARE(files.failed(), QStringList{"a.txt"});
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 0);
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrderItems"), 0);
    QVERIFY(f.Timer1.isActive());
}

void TestForm2::lockedDatabaseKeepsTheFiles()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    vx::db::Connection other;   // another station in the middle of a write
    other.openFile(st.dbPath);
    other.beginTrans();
    files.drop("a.txt", {orderLine("Tea", "1", "0")});
    files.drop("b.txt", {orderLine("Pie", "1", "0")});

    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QVERIFY2(st.messages.shown[0].text.startsWith("The order files could not be saved in the kitchen database: "),
             qPrintable(st.messages.shown[0].text));
    QCOMPARE(files.pending(), (QStringList{"a.txt", "b.txt"}));
    QVERIFY(files.failed().isEmpty());
    QVERIFY(f.Timer1.isActive());

    other.rollbackTrans();
    f.Timer1_Timer();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QCOMPARE(files.pending(), QStringList());
    QCOMPARE(st.count("SELECT COUNT(*) FROM tblOrder"), 2);
}

void TestForm2::missingDatabaseEndsTheProgramAndRestoresTheTimer()
{
    Station st;
    Files files(st);
    Form2 &f = st.load();
    form2test::ExitSeam exitSeam;
    st.db.close();
    QVERIFY(QFile::remove(st.dbPath));
    files.drop("a.txt", {orderLine("Tea", "1", "0")});

    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, f.Timer1_Timer());
    QCOMPARE(int(st.messages.shown.size()), 1);
    QCOMPARE(st.messages.shown[0].title, QString("No Connection to the server"));
    QCOMPARE(files.pending(), QStringList{"a.txt"});
    QVERIFY(f.Timer1.isActive());
}

// ---- look -------------------------------------------------------------------------------

void TestForm2::screenshot()
{
    Station st(Station::Picking, {"PICKING_AREA=HOT KITCHEN"});
    const auto order = [&st](const QString &table, const QString &cashier, const QString &customer,
                             const QString &time, const QString &company, QList<Line> lines) {
        Order o;
        o.table = table;
        o.cashier = cashier;
        o.customer = customer;
        o.time = time;
        o.company = company;
        o.lines = std::move(lines);
        return st.add(o);
    };
    const int a = order("12", "Maria", "", "11:02:13", "", {{"Cheeseburger", 2}, {"No pickles", 1, 1}, {"Fries large", 2, 0, true}, {"Cola 500ml", 2}});
    const int b = order("4", "Tom", "J. Smith", "11:04:50", "Uber Eats",
                        {{"Margherita 30cm", 1}, {"Extra cheese", 1, 1}, {"Garlic bread", 1}, {"Caesar salad", 1, 0, false, "Low Stock"}});
    const int c = order("Bar", "Sam", "Delivery: 14 Oak St", "11:07:02", "Mr D",
                        {{"Chicken wings 12", 1}, {"BBQ sauce", 1, 1}, {"Onion rings", 1}, {"Beef burger", 2}, {"Medium rare", 1, 1},
                         {"No tomato", 1, 1}, {"Sweet potato fries", 2}, {"Coleslaw", 2}, {"Apple pie", 1}, {"Ice cream", 1, 1},
                         {"Vanilla shake", 2}, {"Still water", 1}});
    const int d = order("7", "Maria", "", "11:05:31", "", {{"Fish & chips", 3}, {"Tartare sauce", 3, 1}, {"Mushy peas", 1}});
    const int e = order("2", "Tom", "", "11:08:40", "", {{"Pad thai", 1}, {"Spicy", 1, 1}, {"Spring rolls", 2}});
    const int g = order("9", "Anna", "Ms Patel", "11:09:15", "", {{"Veggie burger", 1}, {"Gluten free bun", 1, 1}, {"Side salad", 1}});
    order("15", "Anna", "", "11:10:05", "", {{"Espresso", 2}, {"Brownie", 1}});
    order("3", "Sam", "", "11:11:48", "Uber Eats", {{"Steak 250g", 1}, {"Well done", 1, 1}, {"Mash", 1}});
    order("21", "Maria", "Table booking: Lee", "11:12:30", "", {{"Soup of the day", 2}, {"Lasagne", 1}});
    order("6", "Tom", "", "11:14:02", "", {{"Club sandwich", 1}});

    Form2 &f = st.load();
    for (int id : {a, b, c, d, e, g})
        st.pick(id);
    f.Grid(2)->clickCell(1, 2);
    QCOMPARE(st.panelIds(), (IntList{a, b, c, d, e, g, 0, 0}));
    QVERIFY(!f.panel[3].frmWarn->isHidden());
    QVERIFY(st.messages.shown.empty());
    vx::saveScreenshot(&f, QStringLiteral("orderwall"), QStringLiteral("Form2"));
}

QTEST_MAIN(TestForm2)
#include "test_form2.moc"
