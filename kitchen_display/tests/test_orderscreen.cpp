// The order screen on a real kitchen database: load, the order list, the panels, paging
// and rebuilds.
#include <QtTest>

#include "frmdisplay.h"
#include "frmsplash.h"
#include <vx/colour.h>
#include "mdmain.h"

#include <memory>
#include <vx/colour.h>
#include <vx/database.h>
#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/screenshot.h>
#include <vx/testfolder.h>
#include <vx/twips.h>

using namespace kds;

using IntList = QList<int>;

namespace {

// While a Station lives, program exit is routed to a handler that throws vx::ProgramEnded with the
// exit code it is given, so it shows up as an exception inside the test. The destructor installs
// an empty handler again.
struct ExitSeam {
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

// One row for tblOrderItems. The defaults make a main line (type 0) of quantity 1, not picked,
// with no comment. qty is a QVariant so a test can pass a fraction or a null quantity, as lineLook
// does.
struct Line {
    Line(QString d, QVariant q = 1, int type = 0, bool p = false, QString c = QString())
        : description(std::move(d)), qty(std::move(q)), itemType(type), picked(p), comment(std::move(c)) {}
    QString description;
    QVariant qty;
    int itemType;
    bool picked;
    QString comment;
};

// One tblOrder row together with its lines. By default it has a table number, a cashier and a
// time, all three flags are false, and the order number, customer and delivery company are empty.
struct Order {
    QString tableNo = QStringLiteral("5");
    QString orderNo;
    QString cashier = QStringLiteral("Anna");
    QString custName;
    QString timeOrder = QStringLiteral("12:30:00");
    bool viewed = false;
    bool picked = false;
    bool completed = false;
    QString deliveryCo;
    QList<Line> lines;
};

// Builds count main lines named "Item 1" to "Item count". A count of zero or less gives an empty
// list.
QList<Line> mainLines(int count)
{
    QList<Line> lines;
    for (int i = 1; i <= count; ++i)
        lines.append(Line{QStringLiteral("Item %1").arg(i)});
    return lines;
}

// The back colour loadByStationRole expects on the form once it has loaded.
constexpr std::uint32_t Grey = vx::RGB(128, 128, 128);
// The back colour of a picked line's cells in lineLook.
constexpr std::uint32_t LightGreen = vx::RGB(128, 255, 128);

// A program folder with a kitchen database, KDS.INI and the order screen on it.
class Station {
public:
    // The INI is written as a [SETTINGS] section followed by the caller's lines. It is written
    // before LoadSettings so a test's rows are in place when the settings are loaded. The test
    // then opens its own connection to the same database file that the form reads.
    explicit Station(const QStringList &iniLines = {})
    {
        folder.createDatabase(QStringLiteral("Posdata/KDS.mdb"), QStringLiteral("KDS"));
        folder.writeLines(QStringLiteral("KDS.INI"), QStringList{QStringLiteral("[SETTINGS]")} + iniLines);
        state.KdsPath = state.AppDir;
        LoadSettings(state);
        db.openFile(folder.file(QStringLiteral("Posdata/KDS.mdb")));
    }

    // Inserts the order with a fixed date. Then each line gets a row with LineID counting from 1,
    // itemid 0, and NULL in place of an empty comment. Returns the new order's id.
    qint64 add(const Order &o)
    {
        db.execute(QStringLiteral("INSERT INTO tblOrder (TableNo, OrderNo, Cashier, CustName, TimeOrder, sDate, "
                                  "Viewed, Picked, Completed, DeliveryCo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {o.tableNo, o.orderNo, o.cashier, o.custName, o.timeOrder, QStringLiteral("2024-05-17"),
                    o.viewed, o.picked, o.completed, o.deliveryCo});
        // Read straight after the order insert, before the line inserts replace the last insert
        // id.
        const qint64 id = db.lastInsertId();
        int lineNo = 1;
        for (const Line &l : o.lines) {
            db.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType, LineID, "
                                      "Picked, Comment, itemid) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                       {id, l.description, l.qty, l.itemType, lineNo++, l.picked,
                        l.comment.isEmpty() ? QVariant() : QVariant(l.comment)});
        }
        return id;
    }

    // Orders with the given numbers of main lines; their ids in order.
    IntList addOrders(const IntList &lineCounts)
    {
        IntList ids;
        // All the orders go in inside one transaction, which is committed only after the last one.
        vx::db::Transaction t(db);
        for (int count : lineCounts) {
            Order o;
            o.lines = mainLines(count);
            ids << int(add(o));
        }
        t.commit();
        return ids;
    }

    // Creates the form on the shared state and runs Form_Load. It then stops both timers so
    // nothing rebuilds the screen while a test inspects it. After this the screen changes only
    // through the clicks and RefreshWindow calls a test makes.
    frmDisplay &load()
    {
        form = std::make_unique<frmDisplay>(state);
        form->Form_Load();
        form->Timer1.stop();
        form->Timer2.stop();
        return *form;
    }

    // Order ids of the panels shown, in panel order.
    IntList shownIds() const
    {
        IntList ids;
        // Hidden panels are skipped, so an empty screen gives an empty list. Each visible panel's
        // ID label is read as an int.
        for (int n = 1; n <= frmDisplay::PanelCount; ++n) {
            if (!form->Frame(n)->isHidden())
                ids << form->panel[n].lblID->text().toInt();
        }
        return ids;
    }

    // Order ids of the order list.
    IntList listIds() const
    {
        IntList ids;
        // Row 0 is the header, so order rows start at 1. Column 0 holds the order id.
        for (int r = 1; r < form->Grid0->rows(); ++r)
            ids << form->Grid0->cellText(r, 0).toInt();
        return ids;
    }

    // Members are built in this order and destroyed in reverse, so the form goes before the state,
    // connection and exit seam it was made with.
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    ExitSeam exitSeam;
    vx::db::Connection db;
    KdsState state;
    std::unique_ptr<frmDisplay> form;
};

// Converts both coordinates of a twips position to pixels.
QPoint twipsPoint(int left, int top) { return QPoint(vx::twips(left), vx::twips(top)); }

} // namespace

// Each slot builds its own Station, so no database, settings or form carry over from one test to
// the next.
class TestOrderScreen : public QObject {
    Q_OBJECT
private slots:
    void loadByStationRole_data();
    void loadByStationRole();
    void pages_data();
    void pages();
    void rebuildFromPage3ShowsPage1_data();
    void rebuildFromPage3ShowsPage1();
    void stationRoleDecidesTheList_data();
    void stationRoleDecidesTheList();
    void filterCompanyIsBoundAndHoldsForOneLoad();
    void panelHeader_data();
    void panelHeader();
    void lineLook();
    void orderWithoutLines();
    void wideOrdersSpreadOverGrids_data();
    void wideOrdersSpreadOverGrids();
    void clearScreenThenRefresh();
    void refusedDetailQueryStopsTheRebuild();
    void refusedOrderQueryShowsNoOrder();
    void pageLimit();
    void screenshot();
};

// Each row pairs INI lines with the area caption and the timer that should run. With no settings,
// or with LOCATION=1, the station picks and runs Timer1. LOCATION=2 and LOCATION=0 both dispatch
// and run Timer2.
void TestOrderScreen::loadByStationRole_data()
{
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("timer1");
    QTest::addColumn<bool>("timer2");
    QTest::newRow("no settings: picking") << QStringList{} << "PICKING" << true << false;
    QTest::newRow("picking with its own area name")
        << QStringList{"LOCATION=1", "PICKING_AREA=Hot Kitchen"} << "Hot Kitchen" << true << false;
    QTest::newRow("dispatch") << QStringList{"LOCATION=2"} << "DISPATCH" << false << true;
    QTest::newRow("dispatch with its own area name")
        << QStringList{"LOCATION=0", "DISPATCH_AREA=Pass"} << "Pass" << false << true;
}

// The form is built here rather than by Station::load, so the timers can be checked right after
// Form_Load, before they are stopped. A splash is also handed over so its release can be seen.
void TestOrderScreen::loadByStationRole()
{
    QFETCH(QStringList, ini);
    QFETCH(QString, area);
    QFETCH(bool, timer1);
    QFETCH(bool, timer2);

    Station st(ini);
    // Ownership of the splash passes to the state. The QPointer below becomes null once the splash
    // is deleted.
    auto *splash = new frmSplash();
    st.state.frmSplash = splash;
    QPointer<frmSplash> splashAlive(splash);

    st.form = std::make_unique<frmDisplay>(st.state);
    frmDisplay &f = *st.form;
    // A fixed size gives the layout checks known numbers. Picture2 spans the full 1400 pixels, and
    // its top is 800 minus its own height of vx::twips(1095).
    f.resize(1400, 800);
    f.Form_Load();
    QCOMPARE(f.Timer1.isActive(), timer1);
    QCOMPARE(f.Timer2.isActive(), timer2);
    QCOMPARE(f.Timer1.interval(), 300);
    QCOMPARE(f.Timer2.interval(), 500);
    f.Timer1.stop();
    f.Timer2.stop();

    QCOMPARE(f.lblArea->text(), area);
    // The area label ends 300 twips short of the form's right edge.
    QCOMPARE(f.lblArea->x() + f.lblArea->width(), f.width() - vx::twips(300));
    QCOMPARE(f.windowTitle(), QString());
    QCOMPARE(vx::backColour(&f), Grey);
    QCOMPARE(f.Picture2->geometry(), QRect(0, 800 - vx::twips(1095), 1400, vx::twips(1095)));
    QVERIFY(f.cmdNew->isHidden());
    QVERIFY(!f.cmdNew->isEnabled());
    // Loading releases the splash. QTRY_VERIFY keeps processing events until the pointer is null,
    // so a deferred deletion also passes.
    QVERIFY(!st.state.frmSplash);
    QTRY_VERIFY(!splashAlive);

    // The database is empty: the list has its header only, no panel, no page down.
    QCOMPARE(f.Grid0->rows(), 1);
    QCOMPARE(f.Grid0->cellText(0, 1), QString("ORDERS"));
    QVERIFY(st.shownIds().isEmpty());
    QVERIFY(!f.cmdPageDown->isEnabled());
    // Page up stays enabled on page 1; pages() shows that clicking it there changes nothing.
    QVERIFY(f.cmdPageUp->isEnabled());
    QCOMPARE(f.pageNumber, std::int16_t(1));
    // No connection is left in the state after a load; the rebuild tests check the same thing.
    QVERIFY(!st.state.KdsConnection);
    QVERIFY(st.messages.shown.empty());

    // Grids formatted from the settings.
    vx::Grid *g = f.Grid(3, 2);
    // Grid(3, 2) is one sample grid. Columns 1 and 2 have widths while 0, 3 and 4 are zero wide,
    // but those hidden columns still carry each line's id, mark and kind.
    QCOMPARE(g->columnWidthUnits(0), 0);
    QCOMPARE(g->columnWidthUnits(1), 50);
    QCOMPARE(g->columnWidthUnits(2), 255);
    QCOMPARE(g->columnWidthUnits(3), 0);
    QCOMPARE(g->columnWidthUnits(4), 0);
    // Line rows are 28 units high and the header row is zero high, so no header shows.
    QCOMPARE(g->defaultRowHeight(), 28);
    QCOMPARE(g->rowHeightUnits(0), 0);
    QCOMPARE(g->font().family(), QString("Arial Narrow"));
    QCOMPARE(g->font().pointSizeF(), 11.0);
    QCOMPARE(g->columnAlignment(1), 10);
}

// page1 and page2 are indexes into the added orders, mapped to ids in pages(). A page has ten
// slots. In the third row the 12-line order needs two of them, so 2 + 8 = 10 slots leaves the
// tenth order for page 2. In the first row, ten one-slot orders fill the page exactly and page
// down stays off.
void TestOrderScreen::pages_data()
{
    QTest::addColumn<IntList>("lineCounts");
    QTest::addColumn<IntList>("page1");          // indexes into the orders added
    QTest::addColumn<bool>("pageDownEnabled");
    QTest::addColumn<IntList>("page2");

    QTest::newRow("exactly ten one-slot orders")
        << IntList{3, 3, 3, 3, 3, 3, 3, 3, 3, 3} << IntList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << false << IntList{};
    QTest::newRow("eleven one-slot orders")
        << IntList{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2} << IntList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << true << IntList{10};
    QTest::newRow("a wide order pushes the tenth to page 2")
        << IntList{12, 1, 1, 1, 1, 1, 1, 1, 1, 1} << IntList{0, 1, 2, 3, 4, 5, 6, 7, 8} << true << IntList{9};
    QTest::newRow("wide orders end the page")
        << IntList{40, 20, 1, 12} << IntList{0, 1, 2} << true << IntList{3};
}

// After every page change, panel 1 is back at the top-left, so panels are laid out again from the
// first slot on each page.
void TestOrderScreen::pages()
{
    QFETCH(IntList, lineCounts);
    QFETCH(IntList, page1);
    QFETCH(bool, pageDownEnabled);
    QFETCH(IntList, page2);

    Station st;
    const IntList ids = st.addOrders(lineCounts);
    frmDisplay &f = st.load();
    const auto idsOf = [&ids](const IntList &indexes) {
        IntList out;
        for (int i : indexes)
            out << ids[i];
        return out;
    };
    QCOMPARE(st.listIds(), ids);
    QCOMPARE(st.shownIds(), idsOf(page1));
    QCOMPARE(f.cmdPageDown->isEnabled(), pageDownEnabled);
    QCOMPARE(f.Frame(1)->pos(), QPoint(0, 0));

    // On a single page this click leaves page 1 and its panels as they were.
    f.cmdPageDown_Click();
    if (!pageDownEnabled) {
        QCOMPARE(f.pageNumber, std::int16_t(1));   // nothing more to show
        QCOMPARE(st.shownIds(), idsOf(page1));
        return;
    }
    QCOMPARE(f.pageNumber, std::int16_t(2));
    QCOMPARE(st.shownIds(), idsOf(page2));
    QCOMPARE(f.Frame(1)->pos(), QPoint(0, 0));
    QVERIFY(!f.cmdPageDown->isEnabled());
    QVERIFY(!f.Frame0->isHidden());

    f.cmdPageUp_Click();
    QCOMPARE(f.pageNumber, std::int16_t(1));
    QCOMPARE(st.shownIds(), idsOf(page1));
    QVERIFY(f.cmdPageDown->isEnabled());
    f.cmdPageUp_Click();   // on page 1 nothing happens
    QCOMPARE(f.pageNumber, std::int16_t(1));
    QCOMPARE(st.shownIds(), idsOf(page1));
    QVERIFY(st.messages.shown.empty());
}

void TestOrderScreen::rebuildFromPage3ShowsPage1_data()
{
    QTest::addColumn<bool>("newOrdersButton");
    QTest::newRow("Refresh") << false;
    QTest::newRow("New Orders") << true;
}

// With 25 two-line orders at ten per page, page 3 holds the last five, ids.mid(20).
void TestOrderScreen::rebuildFromPage3ShowsPage1()
{
    QFETCH(bool, newOrdersButton);
    Station st;
    const IntList ids = st.addOrders(IntList(25, 2));
    frmDisplay &f = st.load();
    f.cmdPageDown_Click();
    f.cmdPageDown_Click();
    QCOMPARE(f.pageNumber, std::int16_t(3));
    QCOMPARE(st.shownIds(), ids.mid(20));

    // A selection made before the rebuild: highlighted panel 4 with its tick.
    st.state.SelectedPanel = 4;
    vx::setBackColour(f.Frame(4), vx::colours::Yellow);
    f.panel[4].cmdTick->show();
    // Added after the load, so it is listed only after the rebuild, at the end of the list.
    const int newId = int(st.add(Order{}));

    if (newOrdersButton)
        f.cmdNew_Click();
    else
        f.cmdRefresh_Click();
    // A rebuild from either button returns to page 1. SelectedPanel keeps its number, but panel 4
    // loses its highlight and every tick is hidden.
    QCOMPARE(f.pageNumber, std::int16_t(1));
    QCOMPARE(st.shownIds(), ids.mid(0, 10));
    QCOMPARE(st.listIds().last(), newId);
    QVERIFY(!f.Frame0->isHidden());
    QCOMPARE(st.state.SelectedPanel, std::int16_t(4));
    QCOMPARE(vx::backColour(f.Frame(4)), vx::colours::Blue);   // not viewed: blue, no highlight
    for (int n = 1; n <= 10; ++n)
        QVERIFY(f.panel[n].cmdTick->isHidden());

    f.cmdPageDown_Click();
    QCOMPARE(f.pageNumber, std::int16_t(2));
    QCOMPARE(st.shownIds(), ids.mid(10, 10));
    f.cmdPageDown_Click();
    // Page 3 now holds the earlier five orders plus the new one.
    QCOMPARE(st.shownIds(), ids.mid(20) << newId);
    QVERIFY(!st.state.KdsConnection);
}

// The orders go in as open, picked, completed and viewed, so their ids rise in that order. The
// completed one is never listed. Only a picking station fills list column 1 with the order time
// and column 4 with the viewed flag, 0 or 1.
void TestOrderScreen::stationRoleDecidesTheList_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QStringList>("listed");   // customer names of the listed orders
    QTest::addColumn<QStringList>("column1");
    QTest::addColumn<QStringList>("column4");
    QTest::newRow("picking: picked orders hidden")
        << 1 << QStringList{"open", "viewed"} << QStringList{"11:00:00", "11:02:00"} << QStringList{"0", "1"};
    QTest::newRow("dispatch: picked orders shown")
        << 2 << QStringList{"open", "picked", "viewed"} << QStringList{"", "", ""} << QStringList{"", "", ""};
}

// Panels are told apart by customer name here rather than by id.
void TestOrderScreen::stationRoleDecidesTheList()
{
    QFETCH(int, location);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, column1);
    QFETCH(QStringList, column4);

    Station st({QStringLiteral("LOCATION=%1").arg(location)});
    Order open;
    open.custName = "open";
    open.timeOrder = "11:00:00";
    open.lines = mainLines(2);
    Order picked = open;
    picked.custName = "picked";
    picked.timeOrder = "11:01:00";
    picked.picked = true;
    Order viewed = open;
    viewed.custName = "viewed";
    viewed.timeOrder = "11:02:00";
    viewed.viewed = true;
    Order completed = open;
    completed.custName = "completed";
    completed.picked = true;
    completed.completed = true;
    for (const Order &o : {open, picked, completed, viewed})
        st.add(o);

    frmDisplay &f = st.load();
    QStringList shownCustomers, col1, col4;
    for (int n = 1; n <= 10; ++n) {
        if (!f.Frame(n)->isHidden())
            shownCustomers << f.panel[n].lblCust->text();
    }
    for (int r = 1; r < f.Grid0->rows(); ++r) {
        col1 << f.Grid0->cellText(r, 1);
        col4 << f.Grid0->cellText(r, 4);
    }
    QCOMPARE(shownCustomers, listed);
    QCOMPARE(col1, column1);
    QCOMPARE(col4, column4);
}

// Filter mode 2 with a company lists that company's orders, picked ones included. The apostrophes
// in the name must not break the query. After a load that finds orders, filterMode and
// filterCompany are reset; when nothing matches, both stay as they were.
void TestOrderScreen::filterCompanyIsBoundAndHoldsForOneLoad()
{
    Station st;
    Order a;
    a.deliveryCo = "O'Brien's Eats";
    a.lines = mainLines(1);
    Order b = a;
    b.deliveryCo = "Speedy";
    Order c = a;
    c.picked = true;   // picked, not completed: listed while the filter is on
    const int idA = int(st.add(a));
    st.add(b);
    const int idC = int(st.add(c));
    frmDisplay &f = st.load();
    // Without a filter only a and b are listed, because c is picked and a station with no settings
    // picks, which hides picked orders.
    QCOMPARE(st.listIds().size(), 2);

    f.filterMode = 2;
    f.filterCompany = "O'Brien's Eats";
    f.RefreshWindow();
    QCOMPARE(st.listIds(), (IntList{idA, idC}));
    QCOMPARE(st.shownIds(), (IntList{idA, idC}));
    QCOMPARE(f.filterMode, std::int16_t(0));
    QVERIFY(f.filterCompany.isEmpty());
    QVERIFY(st.messages.shown.empty());

    f.RefreshWindow();   // the filter held for one load only
    QCOMPARE(st.listIds().size(), 2);
    QVERIFY(!st.listIds().contains(idC));

    f.filterMode = 2;
    f.filterCompany = "Nobody";
    f.RefreshWindow();   // nothing found: empty list, filter still on
    QCOMPARE(f.Grid0->rows(), 1);
    QVERIFY(st.shownIds().isEmpty());
    QCOMPARE(f.filterMode, std::int16_t(2));
    QVERIFY(!f.cmdPageDown->isEnabled());
}

// The caption is the order number, or the table number when that is empty. An order not yet viewed
// shows "0" on a blue frame; a viewed one shows "-1" on a white frame.
void TestOrderScreen::panelHeader_data()
{
    QTest::addColumn<QString>("tableNo");
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<bool>("viewed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("viewCaption");
    QTest::addColumn<uint>("frameColour");
    QTest::newRow("order number") << "12" << "A-77" << false << "A-77" << "0" << uint(vx::colours::Blue);
    QTest::newRow("no order number: table number") << "12" << "" << true << "12" << "-1" << uint(vx::colours::White);
}

// The time is cut to hours and minutes, so 09:07:45 shows as 09:07. List column 2 carries the same
// caption as the panel's table label.
void TestOrderScreen::panelHeader()
{
    QFETCH(QString, tableNo);
    QFETCH(QString, orderNo);
    QFETCH(bool, viewed);
    QFETCH(QString, caption);
    QFETCH(QString, viewCaption);
    QFETCH(uint, frameColour);

    Station st;
    Order o;
    o.tableNo = tableNo;
    o.orderNo = orderNo;
    o.cashier = "C07 Maria";
    o.custName = "Mrs Jones";
    o.timeOrder = "09:07:45";
    o.viewed = viewed;
    o.lines = mainLines(2);
    const int id = int(st.add(o));
    frmDisplay &f = st.load();
    const OrderPanel &p = f.panel[1];
    QCOMPARE(p.lblTableNo->text(), caption);
    QCOMPARE(f.Grid0->cellText(1, 2), caption);
    QCOMPARE(p.lblCashier->text(), QString("C07 Maria"));
    QCOMPARE(p.lblCust->text(), QString("Mrs Jones"));
    QCOMPARE(p.lblTime->text(), QString("09:07"));
    QCOMPARE(p.lblID->text(), QString::number(id));
    QCOMPARE(p.lblView->text(), viewCaption);
    QCOMPARE(vx::backColour(p.Frame), std::uint32_t(frameColour));
    QCOMPARE(p.lblTableNo->width(), p.lblTableNo->sizeHint().width());   // sized to its text
}

// Main lines are kind "1" and are shown as they are. Type 1 and type 2 lines are kind "2",
// indented by two spaces and red. A picked line is marked "X" on light green, and a line with a
// comment is marked "!" in bold red. A null quantity shows empty and 1.5 shows as "1.5".
void TestOrderScreen::lineLook()
{
    Station st;
    Order o;
    o.lines = {
        Line{"Burger", 2},
        Line{"No onions", 1, 1},
        Line{"Chips", 1.5, 0, true},
        Line{"Cola", QVariant(), 0, false, "Out of stock"},
        Line{"Extra ice", 1, 2, true},
    };
    st.add(o);
    frmDisplay &f = st.load();
    vx::Grid *g = f.Grid(1, 0);
    // The header plus five line rows.
    QCOMPARE(g->rows(), 6);

    // The expected text of columns 1 to 4, the back colour of columns 1 and 2, and the fore colour
    // of column 2.
    struct Expect { QString qty, desc, mark, kind; std::uint32_t back, fore; };
    const Expect expected[] = {
        {"2", "Burger", "", "1", vx::colours::White, vx::colours::Black},
        {"1", "  No onions", "", "2", vx::colours::White, vx::colours::Red},
        {"1.5", "Chips", "X", "1", LightGreen, vx::colours::Black},
        {"", "Cola", "!", "1", vx::colours::White, vx::colours::Black},
        {"1", "  Extra ice", "X", "2", LightGreen, vx::colours::Red},
    };
    for (int r = 1; r <= 5; ++r) {
        const Expect &e = expected[r - 1];
        QCOMPARE(g->cellText(r, 1), e.qty);
        QCOMPARE(g->cellText(r, 2), e.desc);
        QCOMPARE(g->cellText(r, 3), e.mark);
        QCOMPARE(g->cellText(r, 4), e.kind);
        QCOMPARE(g->cellBackColor(r, 1), e.back);
        QCOMPARE(g->cellBackColor(r, 2), e.back);
        QCOMPARE(g->cellForeColor(r, 2), e.fore);
        QVERIFY(!g->cellText(r, 0).isEmpty());
        QCOMPARE(g->rowHeightUnits(r), 28);
    }
    QVERIFY(g->cellFontBold(4, 3));
    QCOMPARE(g->cellForeColor(4, 3), vx::colours::Red);
    QVERIFY(!g->cellFontBold(1, 3));
    QVERIFY(g->isReadOnly());
    // Five lines fit in one slot.
    QCOMPARE(f.slotsOfOrder, std::uint8_t(1));

    // The panel is filled again from scratch: marks and colours of the earlier lines go.
    st.db.execute("UPDATE tblOrderItems SET Picked = ?, Comment = NULL", {false});
    f.RefreshWindow();
    for (int r = 1; r <= 5; ++r) {
        QCOMPARE(g->cellText(r, 3), QString());
        QCOMPARE(g->cellBackColor(r, 2), vx::colours::White);
    }
    QVERIFY(!g->cellFontBold(4, 3));
}

// An order with no lines still gets a panel. Its grid holds one blank row: no id or quantity, two
// red spaces as the description, and kind "2".
void TestOrderScreen::orderWithoutLines()
{
    Station st;
    Order o;
    o.orderNo = "900";
    const int id = int(st.add(o));
    frmDisplay &f = st.load();
    QCOMPARE(st.shownIds(), IntList{id});
    vx::Grid *g = f.Grid(1, 0);
    QCOMPARE(g->rows(), 2);
    QCOMPARE(g->cellText(1, 0), QString());
    QCOMPARE(g->cellText(1, 1), QString());
    QCOMPARE(g->cellText(1, 2), QString("  "));
    QCOMPARE(g->cellForeColor(1, 2), vx::colours::Red);
    QCOMPARE(g->cellText(1, 4), QString("2"));
    QCOMPARE(f.panel[1].lblTableNo->text(), QString("900"));
}

void TestOrderScreen::wideOrdersSpreadOverGrids_data()
{
    QTest::addColumn<QString>("kinds");          // M main line, m modifier line
    QTest::addColumn<int>("frameWidth");        // twips
    QTest::addColumn<IntList>("gridRows");      // line rows shown in grids 1..3 ("first..last")
    QTest::addColumn<int>("hiddenFrom");

    QTest::newRow("tenth line a main line") << "MMMMMMMMMM" << 7610 << IntList{10, 10} << 10;
    QTest::newRow("modifiers 9..12 of main line 8") << "MMMMMMMMmmmm" << 7610 << IntList{8, 12} << 8;
    QTest::newRow("one main line with modifiers only")
        << "Mmmmmmmmmmm" << 15270 << IntList{0, 0, 0, 0, 1, 11} << 1;
    QTest::newRow("forty main lines") << QString(40, 'M') << 15270 << IntList{10, 18, 19, 27, 28, 40} << 10;
}

void TestOrderScreen::wideOrdersSpreadOverGrids()
{
    QFETCH(QString, kinds);
    QFETCH(int, frameWidth);
    QFETCH(IntList, gridRows);
    QFETCH(int, hiddenFrom);

    Station st;
    Order wide;
    int n = 0;
    for (QChar k : kinds) {
        ++n;
        // Line n has quantity n and type 1 for 'm' (otherwise 0), and every third line is picked.
        wide.lines.append(Line{QStringLiteral("Line %1").arg(n), n, k == 'm' ? 1 : 0, n % 3 == 0});
    }
    Order next;
    next.lines = mainLines(3);
    st.add(wide);
    const int nextId = int(st.add(next));
    frmDisplay &f = st.load();

    const OrderPanel &p = f.panel[1];
    QCOMPARE(p.Frame->width(), vx::twips(frameWidth));
    QCOMPARE(p.Frame->pos(), QPoint(0, 0));
    // 7610 twips means two slots and 15270 means four. Slots step by 3870 twips, so after a
    // two-slot panel, panel 2 starts at 2 × 3870 = 7740 twips.
    const int slotCount = frameWidth == 7610 ? 2 : 4;
    // The next order takes the slot after the wide one.
    QCOMPARE(f.Frame(2)->pos(), twipsPoint(slotCount * 3870, 0));
    QCOMPARE(f.panel[2].lblID->text().toInt(), nextId);

    vx::Grid *first = p.Grid[0];
    // Grid 0 keeps every line. Rows from hiddenFrom on are zero high, so the lines moved to later
    // grids are still there but not shown.
    for (int r = 1; r < first->rows(); ++r)
        QCOMPARE(first->rowHeightUnits(r), r >= hiddenFrom ? 0 : 28);
    for (int k = 1; k <= gridRows.size() / 2; ++k) {
        vx::Grid *g = p.Grid[std::size_t(k)];
        const int from = gridRows[2 * (k - 1)];
        const int to = gridRows[2 * (k - 1) + 1];
        // Placed after the grid before it.
        const vx::Grid *before = p.Grid[std::size_t(k - 1)];
        // Each grid has the size of the one before it, sits 50 twips to its right and shares its
        // top.
        QCOMPARE(g->geometry(), QRect(before->x() + before->width() + vx::twips(50), before->y(),
                                      before->width(), before->height()));
        if (from == 0) {
            QCOMPARE(g->rows(), 1);   // passed its block on
            continue;
        }
        // Row (line - from + 1) copies grid 0's line: id, description, kind and the description's
        // colours.
        for (int line = from; line <= to; ++line) {
            const int row = line - from + 1;
            QCOMPARE(g->cellText(row, 2), first->cellText(line, 2));
            QCOMPARE(g->cellText(row, 0), first->cellText(line, 0));
            QCOMPARE(g->cellText(row, 4), first->cellText(line, 4));
            QCOMPARE(g->cellBackColor(row, 2), first->cellBackColor(line, 2));
            QCOMPARE(g->cellForeColor(row, 2), first->cellForeColor(line, 2));
        }
        // The row after the last copied line stays empty.
        QCOMPARE(g->cellText(to - from + 2, 2), QString());
        QVERIFY(g->isReadOnly());
    }
    // Grid 1's first description is blank exactly when grid 1 received no block.
    QCOMPARE(p.Grid[1]->cellText(1, 2).trimmed().isEmpty(), gridRows[0] == 0);

    // Lines beyond the last grid's height are scrolled into view without scroll bars.
    vx::Grid *last = p.Grid[std::size_t(gridRows.size() / 2)];
    // Only a grid with more rows than its height shows can be scrolled to a later top row.
    if (last->rows() > 11) {
        last->setTopRow(3);
        QCOMPARE(last->topRow(), 3);
    }

    // The red bar of panel 1 lies inside the panel only when it is four slots wide.
    const bool barInside = p.Frame->rect().contains(f.frmWarn1->geometry());
    QCOMPARE(barInside, frameWidth == 15270);

    // A rebuild narrows the panel again before it is filled.
    f.ResetAllFrames();
    QCOMPARE(p.Frame->width(), vx::twips(3840));
}

// Clear hides every panel, empties its header labels and hides GridMenu. The order list and the
// grid rows stay, here the header plus two line rows. Refresh then shows the same orders again.
void TestOrderScreen::clearScreenThenRefresh()
{
    Station st;
    const IntList ids = st.addOrders({2, 2, 2});
    frmDisplay &f = st.load();
    f.GridMenu->show();
    f.cmdClear_Click();
    QVERIFY(st.shownIds().isEmpty());
    QVERIFY(f.GridMenu->isHidden());
    for (int n = 1; n <= 10; ++n) {
        const OrderPanel &p = f.panel[n];
        for (QLabel *l : {p.lblTableNo, p.lblID, p.lblTime, p.lblCashier, p.lblCust})
            QCOMPARE(l->text(), QString());
    }
    QCOMPARE(st.listIds(), ids);           // the list and the grids stay
    QCOMPARE(f.Grid(1, 0)->rows(), 3);

    f.cmdRefresh_Click();
    QCOMPARE(st.shownIds(), ids);
}

// In SQLite, json() on text that is not JSON raises an error. The view puts that call only in the
// third order's Description, so reading only that order's lines fails. The panels built before it
// stay, a single message names the order, and paging still works.
void TestOrderScreen::refusedDetailQueryStopsTheRebuild()
{
    Station st;
    const IntList ids = st.addOrders({2, 2, 2, 2});
    frmDisplay &f = st.load();
    QCOMPARE(st.shownIds(), ids);

    // The lines of the third order can no longer be read.
    st.db.execute("ALTER TABLE tblOrderItems RENAME TO tblOrderItemsData");
    st.db.execute(QStringLiteral("CREATE VIEW tblOrderItems AS SELECT ID, OrderID, "
                                 "CASE WHEN OrderID = %1 THEN json('damaged') ELSE Description END AS Description, "
                                 "Qty, ItemType, LineID, Picked, Comment, Complete, itemid FROM tblOrderItemsData")
                      .arg(ids[2]));
    f.cmdRefresh_Click();
    QCOMPARE(st.shownIds(), ids.mid(0, 2));
    QCOMPARE(int(st.messages.shown.size()), 1);
    QVERIFY2(st.messages.shown[0].text.startsWith(QStringLiteral("Error reading the lines of order %1. ").arg(ids[2])),
             qPrintable(st.messages.shown[0].text));
    QVERIFY(f.cmdPageDown->isEnabled());   // the orders not shown can still be paged to
    QVERIFY(!f.Frame0->isHidden());
    QVERIFY(!st.state.KdsConnection);
}

// With tblOrder renamed, the order query fails. The list is left with its header only, no panel
// shows, and one message is shown.
void TestOrderScreen::refusedOrderQueryShowsNoOrder()
{
    Station st;
    st.addOrders({2, 2});
    frmDisplay &f = st.load();
    st.db.execute("ALTER TABLE tblOrder RENAME TO tblOrderGone");
    f.cmdRefresh_Click();
    QVERIFY(st.shownIds().isEmpty());
    QCOMPARE(f.Grid0->rows(), 1);
    QCOMPARE(int(st.messages.shown.size()), 1);
    QVERIFY(st.messages.shown[0].text.startsWith("Error reading the orders. "));
    QVERIFY(!f.Frame0->isHidden());
    QVERIFY(!st.state.KdsConnection);
}

// 2001 orders with no lines take one slot each, ten to a page. Page 200 therefore starts at list
// index 1990 and still leaves order 2001. Paging past page 200 shows a message naming the limit
// and keeps page 200 as it was. Page up then starts at index 1980.
void TestOrderScreen::pageLimit()
{
    Station st;
    {
        vx::db::Transaction t(st.db);
        // Only the table number and time are given; every other column is left out of the insert.
        for (int i = 0; i < 2001; ++i)
            st.db.execute("INSERT INTO tblOrder (TableNo, TimeOrder) VALUES (?, ?)", {QString::number(i + 1), "10:00:00"});
        t.commit();
    }
    frmDisplay &f = st.load();
    for (int page = 2; page <= 200; ++page)
        f.cmdPageDown_Click();
    QCOMPARE(f.pageNumber, std::int16_t(200));
    const IntList page200 = st.shownIds();
    QCOMPARE(page200.size(), 10);
    QCOMPARE(page200.first(), st.listIds()[1990]);
    QVERIFY(f.cmdPageDown->isEnabled());   // order 2001 is left
    QVERIFY(st.messages.shown.empty());

    f.cmdPageDown_Click();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QVERIFY(st.messages.shown[0].text.contains("200 pages"));
    QCOMPARE(f.pageNumber, std::int16_t(200));
    QCOMPARE(st.shownIds(), page200);

    f.cmdPageUp_Click();
    QCOMPARE(f.pageNumber, std::int16_t(199));
    QCOMPARE(st.shownIds().first(), st.listIds()[1980]);
}

// Nine orders at a fixed size: 20220 twips wide and 10305 twips plus the 1095-twip bar at the
// bottom high. The fourth order has twelve lines and gets a two-slot panel 7610 twips wide. Page
// down is switched off by hand before the capture.
void TestOrderScreen::screenshot()
{
    Station st({QStringLiteral("PICKING_AREA=HOT KITCHEN")});
    // Builds an Order from its header fields and moves the lines into it.
    const auto order = [](const QString &table, const QString &orderNo, const QString &cashier,
                          const QString &customer, const QString &time, bool viewed, QList<Line> lines) {
        Order o;
        o.tableNo = table;
        o.orderNo = orderNo;
        o.cashier = cashier;
        o.custName = customer;
        o.timeOrder = time;
        o.viewed = viewed;
        o.lines = std::move(lines);
        return o;
    };
    st.add(order("12", "1041", "Maria", "", "11:02:13", true,
                 {{"Cheeseburger", 2}, {"No pickles", 1, 1}, {"Fries large", 2, 0, true}, {"Cola 500ml", 2, 0, true}}));
    st.add(order("4", "1042", "Tom", "J. Smith", "11:04:50", true,
                 {{"Margherita 30cm", 1}, {"Extra cheese", 1, 1}, {"Garlic bread", 1}, {"Caesar salad", 1, 0, false, "Out of croutons"}}));
    st.add(order("7", "", "Maria", "", "11:05:31", false,
                 {{"Fish & chips", 3}, {"Tartare sauce", 3, 1}, {"Mushy peas", 1}, {"Lemonade", 2}}));
    st.add(order("Bar", "1044", "Sam", "Delivery: 14 Oak St", "11:07:02", false,
                 {{"Chicken wings 12", 1}, {"BBQ sauce", 1, 1}, {"Onion rings", 1}, {"Beef burger", 2}, {"Medium rare", 1, 1},
                  {"No tomato", 1, 1}, {"Sweet potato fries", 2}, {"Coleslaw", 2}, {"Apple pie", 1}, {"Ice cream", 1, 1},
                  {"Vanilla shake", 2}, {"Still water", 1}}));
    st.add(order("2", "1045", "Tom", "", "11:08:40", false, {{"Pad thai", 1}, {"Spicy", 1, 1}, {"Spring rolls", 2}}));
    st.add(order("9", "1046", "Anna", "Ms Patel", "11:09:15", false,
                 {{"Veggie burger", 1}, {"Gluten free bun", 1, 1}, {"Side salad", 1}, {"Iced tea", 1}}));
    st.add(order("15", "1047", "Anna", "", "11:10:05", false, {{"Espresso", 2}, {"Brownie", 1}}));
    st.add(order("3", "1048", "Sam", "", "11:11:48", false,
                 {{"Steak 250g", 1}, {"Well done", 1, 1}, {"Pepper sauce", 1, 1}, {"Mash", 1}, {"Green beans", 1}}));
    st.add(order("21", "1049", "Maria", "Table booking: Lee", "11:12:30", false,
                 {{"Soup of the day", 2}, {"Bread roll", 2}, {"Lasagne", 1}, {"Tiramisu", 2}}));

    frmDisplay &f = st.load();
    f.resize(vx::twips(20220), vx::twips(10305 + 1095));
    f.cmdPageDown->setEnabled(false);
    QCOMPARE(st.shownIds().size(), 9);
    QCOMPARE(f.Frame(4)->width(), vx::twips(7610));
    vx::saveScreenshot(&f, QStringLiteral("orderwall"), QStringLiteral("frmDisplay"));
}

QTEST_MAIN(TestOrderScreen)
#include "test_orderscreen.moc"
