// The panel rules: slot placement, spreading long orders over grids, frame widths, paging
// and the texts of a panel line.
#include <QtTest>

#include "panellayout.h"

using namespace kds::panellayout;

using IntList = QList<int>;
// Registering IntList as a metatype is what lets QTest::addColumn<IntList> and QFETCH carry these
// lists through the data tables.
Q_DECLARE_METATYPE(IntList)

namespace {

// Placement of consecutive orders of the given slot counts on one screen, as a page fills
// it: "left,top" per order that fits, then "full" for the first that does not.
QStringList placeAll(const IntList &slotCounts)
{
    QStringList out;
    SlotCursor cursor;
    for (int slotCount : slotCounts) {
        // One cursor is shared by every order in the list, so each placement starts where the
        // previous one left the screen; for {4,1,4,2} that gives 0,0, then 15480,0 with row 1
        // full, then 0,5130, and the two-slot order finds one free slot in row 2 and reports full.
        const SlotPlacement p = PlaceInSlots(cursor, slotCount);
        if (!p.fits) {
            out << QStringLiteral("full");
            // Stopping at the first misfit mirrors a page that ends there; later, smaller orders
            // are never tried even if they would fit.
            break;
        }
        out << QStringLiteral("%1,%2").arg(p.left).arg(p.top);
    }
    return out;
}

// The first list row (1-based) of every page when the orders of the list need these slot
// counts: pages filled as the order screen fills them.
IntList pageStarts(const IntList &slotCounts)
{
    IntList starts;
    int next = 1;
    // Rows are 1-based, so the last row number equals the number of orders.
    const int lastRow = int(slotCounts.size());
    // MaxPages caps how many start rows can ever be collected, however many orders remain.
    while (next <= lastRow && starts.size() < MaxPages) {
        starts << next;
        // A fresh cursor per page means each page starts on an empty screen.
        SlotCursor cursor;
        // The 10 is the most panels FillPage will accept on one page, as
        // fillPageStopsWhereAnOrderCannotBeShown shows. The callback ignores its panel number and
        // answers only whether the row's order still fits.
        const PageFill fill = FillPage(next, lastRow, 10, [&](int row, int) {
            return PlaceInSlots(cursor, slotCounts[row - 1]).fits;
        });
        next = fill.nextStartRow;
    }
    return starts;
}

// A grid's lines: "M" a main line, "m" a modifier line, "-" a main line without description.
std::vector<GridLine> gridLines(const QString &kinds)
{
    std::vector<GridLine> lines;
    int n = 0;
    for (QChar k : kinds) {
        // n counts from 1 so every description names its own 1-based line, the same numbers the
        // split tables list per grid.
        ++n;
        if (k == QLatin1Char('m'))
            lines.push_back({QStringLiteral("  mod %1").arg(n), QStringLiteral("2")});
        else if (k == QLatin1Char('-'))
            lines.push_back({QString(), QStringLiteral("1")});
        else
            lines.push_back({QStringLiteral("item %1").arg(n), QStringLiteral("1")});
    }
    return lines;
}

// Inclusive on both ends; a range whose start is past its end is empty.
IntList range(int from, int to)
{
    IntList l;
    for (int i = from; i <= to; ++i)
        l << i;
    return l;
}

IntList toList(const std::vector<int> &v) { return IntList(v.begin(), v.end()); }

} // namespace

class TestPanelLayout : public QObject {
    Q_OBJECT
private slots:
    void placeInSlots_data();
    void placeInSlots();
    void fullScreenGoesBackToRowOne();
    void frameWidthAndSlots_data();
    void frameWidthAndSlots();
    void splitIntoColumns_data();
    void splitIntoColumns();
    void pages_data();
    void pages();
    void fillPageStopsWhereAnOrderCannotBeShown();
    void pageLimits();
    void lineTexts_data();
    void lineTexts();
    void timeCaption_data();
    void timeCaption();
};

// Each slot is 3870 wide and row 2 starts at top 5130; five one-slot orders fill a row, so the
// eleventh of eleven finds the screen full.
void TestPanelLayout::placeInSlots_data()
{
    QTest::addColumn<IntList>("slotCounts");
    QTest::addColumn<QStringList>("placements");

    QTest::newRow("ten one-slot orders fill both rows")
        << IntList{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}
        << QStringList{"0,0", "3870,0", "7740,0", "11610,0", "15480,0",
                       "0,5130", "3870,5130", "7740,5130", "11610,5130", "15480,5130", "full"};
    // Four one-slot orders leave one slot in row 1, too few for two, so the wide order starts row
    // 2.
    QTest::newRow("two slots at used slots 4 go to the start of row 2")
        << IntList{1, 1, 1, 1, 2} << QStringList{"0,0", "3870,0", "7740,0", "11610,0", "0,5130"};
    QTest::newRow("fifth one-slot order of row 2 fits")
        << IntList{4, 1, 1, 1, 1, 1, 1}
        << QStringList{"0,0", "15480,0", "0,5130", "3870,5130", "7740,5130", "11610,5130", "15480,5130"};
    QTest::newRow("two slots when row 2 has four used do not fit")
        << IntList{1, 1, 1, 1, 1, 1, 1, 1, 1, 2}
        << QStringList{"0,0", "3870,0", "7740,0", "11610,0", "15480,0",
                       "0,5130", "3870,5130", "7740,5130", "11610,5130", "full"};
    // 3 at 0,0 and 2 at 11610,0 fill row 1; 3 and 2 then fill row 2, leaving no slot for the last
    // one-slot order.
    QTest::newRow("wide orders") << IntList{3, 2, 3, 2, 1}
                                 << QStringList{"0,0", "11610,0", "0,5130", "11610,5130", "full"};
    QTest::newRow("three four-slot orders") << IntList{4, 4, 4} << QStringList{"0,0", "0,5130", "full"};
    QTest::newRow("a one-slot order fills the gap after a four-slot one")
        << IntList{4, 1, 4, 2} << QStringList{"0,0", "15480,0", "0,5130", "full"};
}

void TestPanelLayout::placeInSlots()
{
    QFETCH(IntList, slotCounts);
    QFETCH(QStringList, placements);
    QCOMPARE(placeAll(slotCounts), placements);
}

// SlotCursor's fields are given in the order usedSlots, screenRow: a refused order puts screenRow
// back to 1 and leaves usedSlots as it was.
void TestPanelLayout::fullScreenGoesBackToRowOne()
{
    SlotCursor cursor{4, 2};
    QVERIFY(!PlaceInSlots(cursor, 2).fits);
    QCOMPARE(cursor.screenRow, 1);
    QCOMPARE(cursor.usedSlots, 4);

    // One slot used plus a three-slot order leaves the cursor at four used slots, still in row 1.
    SlotCursor taken{1, 1};
    const SlotPlacement p = PlaceInSlots(taken, 3);
    QVERIFY(p.fits);
    QCOMPARE(taken.usedSlots, 4);   // the placed order's slots are taken
    QCOMPARE(taken.screenRow, 1);
}

// Each extra grid adds one slot, so SlotsOf is extraGrids + 1; the widths are compared as fixed
// values.
void TestPanelLayout::frameWidthAndSlots_data()
{
    QTest::addColumn<int>("extraGrids");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("slotCount");
    QTest::newRow("one grid") << 0 << 3840 << 1;
    QTest::newRow("two grids") << 1 << 7610 << 2;
    QTest::newRow("three grids") << 2 << 11490 << 3;
    QTest::newRow("four grids") << 3 << 15270 << 4;
}

void TestPanelLayout::frameWidthAndSlots()
{
    QFETCH(int, extraGrids);
    QFETCH(int, width);
    QFETCH(int, slotCount);
    QCOMPARE(FrameWidth(extraGrids), width);
    QCOMPARE(SlotsOf(extraGrids), slotCount);
}

// hiddenFrom is the first line moved out of grid 0, or 0 when nothing moves; grid1 to grid3 list
// the lines those grids show.
void TestPanelLayout::splitIntoColumns_data()
{
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("extraGrids");
    QTest::addColumn<int>("hiddenFrom");
    QTest::addColumn<IntList>("grid1");
    QTest::addColumn<IntList>("grid2");
    QTest::addColumn<IntList>("grid3");
    QTest::addColumn<IntList>("rowCounts");   // rows of grids 0..3 that took part

    QTest::newRow("nine lines stay in one grid")
        << "MMMMMMMMM" << 0 << 0 << IntList{} << IntList{} << IntList{} << IntList{10};
    QTest::newRow("tenth line a main line moves alone")
        << "MMMMMMMMMM" << 1 << 10 << IntList{10} << IntList{} << IntList{} << IntList{11, 11};
    QTest::newRow("modifiers 9..12 go with main line 8")
        << "MMMMMMMMmmmm" << 1 << 8 << range(8, 12) << IntList{} << IntList{} << IntList{13, 13};
    // A block of ten lines cannot fit nine per grid, so grids 1 and 2 stay at one row each and the
    // whole block lands in the fourth grid.
    QTest::newRow("a main line and only its modifiers end in the fourth grid")
        << "Mmmmmmmmmm" << 3 << 1 << IntList{} << IntList{} << range(1, 10) << IntList{11, 1, 1, 11};
    QTest::newRow("fifteen lines of one main line")
        << "Mmmmmmmmmmmmmmm" << 3 << 1 << IntList{} << IntList{} << range(1, 15) << IntList{16, 1, 1, 16};
    QTest::newRow("forty main lines fill all four grids")
        << QString(40, QLatin1Char('M')) << 3 << 10 << range(10, 18) << range(19, 27) << range(28, 40)
        << IntList{41, 10, 10, 41};
    QTest::newRow("tenth description empty: one grid")
        << "MMMMMMMMM-MM" << 0 << 0 << IntList{} << IntList{} << IntList{} << IntList{13};
    QTest::newRow("second grid's tenth row empty: two further grids")
        << QString(19, QLatin1Char('M')) + "-M" << 2 << 10 << range(10, 18) << range(19, 21) << IntList{}
        << IntList{22, 10, 22};
    QTest::newRow("cascade keeps blocks together in every grid")
        << "MMMMMMMMMMMMMMMMMMmmmmmmM" << 2 << 10 << range(10, 17) << range(18, 25) << IntList{}
        << IntList{26, 9, 26};
    QTest::newRow("modifiers from the first line move whole")
        << "mmmmmmmmmmmm" << 3 << 1 << IntList{} << IntList{} << range(1, 12) << IntList{13, 1, 1, 13};
}

void TestPanelLayout::splitIntoColumns()
{
    QFETCH(QString, kinds);
    QFETCH(int, extraGrids);
    QFETCH(int, hiddenFrom);
    QFETCH(IntList, grid1);
    QFETCH(IntList, grid2);
    QFETCH(IntList, grid3);
    QFETCH(IntList, rowCounts);

    const ColumnSplit split = SplitIntoColumns(gridLines(kinds));
    QCOMPARE(split.extraGrids, extraGrids);
    QCOMPARE(split.hiddenFrom, hiddenFrom);
    QCOMPARE(toList(split.lines[0]), range(1, int(kinds.size())));   // the first grid keeps every row
    QCOMPARE(toList(split.lines[1]), grid1);
    QCOMPARE(toList(split.lines[2]), grid2);
    QCOMPARE(toList(split.lines[3]), grid3);
    // Only grids up to extraGrids are compared; counts of unused grids are not checked.
    IntList rows;
    for (int k = 0; k <= extraGrids; ++k)
        rows << split.rows[std::size_t(k)];
    QCOMPARE(rows, rowCounts);
    // No grid shows more than nine lines unless it is the last one that received lines.
    for (int k = 1; k < extraGrids; ++k)
        QVERIFY(split.lines[std::size_t(k)].size() <= 9);
}

// For {4,4,4,4,4,1}, two four-slot orders fill each screen, and the last page takes rows 5 and 6
// because the one-slot order fits beside the four-slot one.
void TestPanelLayout::pages_data()
{
    QTest::addColumn<IntList>("slotCounts");
    QTest::addColumn<IntList>("starts");

    QTest::newRow("no order") << IntList{} << IntList{};
    QTest::newRow("exactly ten one-slot orders") << IntList(10, 1) << IntList{1};
    QTest::newRow("eleven one-slot orders") << IntList(11, 1) << IntList{1, 11};
    QTest::newRow("ten orders, the last pushed out by a wide one")
        << IntList{2, 1, 1, 1, 1, 1, 1, 1, 1, 1} << IntList{1, 10};
    QTest::newRow("wide orders end a page early")
        << IntList{4, 4, 4, 4, 4, 1} << IntList{1, 3, 5};
    QTest::newRow("twenty-five one-slot orders") << IntList(25, 1) << IntList{1, 11, 21};
}

void TestPanelLayout::pages()
{
    QFETCH(IntList, slotCounts);
    QFETCH(IntList, starts);
    QCOMPARE(pageStarts(slotCounts), starts);
}

void TestPanelLayout::fillPageStopsWhereAnOrderCannotBeShown()
{
    IntList seen;
    // Rows start at 3 while panel numbers start at 1, so the call for row 6 arrives as panel 4.
    const PageFill fill = FillPage(3, 20, 10, [&](int row, int panel) {
        seen << row * 100 + panel;
        return row != 6;   // the order of row 6 cannot be shown
    });
    // The refused row is still asked about, but it is not counted and becomes the next page's
    // start.
    QCOMPARE(seen, (IntList{301, 402, 503, 604}));
    QCOMPARE(fill.nextStartRow, 6);
    QCOMPARE(fill.panelsShown, 3);

    // Thirty acceptable rows are cut off at the ten-panel limit, so the next page starts at row
    // 11.
    const PageFill all = FillPage(1, 30, 10, [](int, int) { return true; });
    QCOMPARE(all.panelsShown, 10);
    QCOMPARE(all.nextStartRow, 11);

    // A last row before the start row gives no call at all; the next start stays at the start row.
    const PageFill none = FillPage(1, 0, 10, [](int, int) { return true; });
    QCOMPARE(none.panelsShown, 0);
    QCOMPARE(none.nextStartRow, 1);
}

void TestPanelLayout::pageLimits()
{
    // OrdersRemain holds while the start row is at most the last row, so an empty list has none;
    // PageAllowed accepts page numbers 1 to 200.
    QVERIFY(OrdersRemain(11, 11));
    QVERIFY(!OrdersRemain(12, 11));
    QVERIFY(!OrdersRemain(1, 0));
    QVERIFY(PageAllowed(1));
    QVERIFY(PageAllowed(200));
    QVERIFY(!PageAllowed(201));
    QVERIFY(!PageAllowed(0));
}

void TestPanelLayout::lineTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("mainLine");
    QTest::addColumn<QString>("quantity");

    // IsMainLine is true for zero, the text "0" and empty text, but false for a null value;
    // QuantityText writes a whole real without decimals and passes text through.
    QTest::newRow("null") << QVariant() << false << "";
    QTest::newRow("zero") << QVariant(0) << true << "0";
    QTest::newRow("zero as text") << QVariant("0") << true << "0";
    QTest::newRow("empty text") << QVariant("") << true << "";
    QTest::newRow("one") << QVariant(1) << false << "1";
    QTest::newRow("two as real") << QVariant(2.0) << false << "2";
    QTest::newRow("one and a half") << QVariant(1.5) << false << "1.5";
    QTest::newRow("text") << QVariant("abc") << false << "abc";
}

void TestPanelLayout::lineTexts()
{
    QFETCH(QVariant, value);
    QFETCH(bool, mainLine);
    QFETCH(QString, quantity);
    QCOMPARE(IsMainLine(value), mainLine);
    QCOMPARE(QuantityText(value), quantity);
}

void TestPanelLayout::timeCaption_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("caption");
    // The caption is the hour and minute with a two-digit hour, taken from a time, a time text or
    // the time part of a date and time; anything that does not read as a time gives an empty
    // caption.
    QTest::newRow("time of day") << QVariant("13:05:09") << "13:05";
    QTest::newRow("morning, one-digit hour") << QVariant("9:05:00") << "09:05";
    QTest::newRow("without seconds") << QVariant("21:30") << "21:30";
    QTest::newRow("date and time") << QVariant("2024-03-01 23:59:59") << "23:59";
    QTest::newRow("time value") << QVariant(QTime(7, 3, 59)) << "07:03";
    QTest::newRow("empty") << QVariant("") << "";
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("not a time") << QVariant("lunch") << "";
}

void TestPanelLayout::timeCaption()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, caption);
    QCOMPARE(TimeCaption(stored), caption);
}

// The appless main creates no application object, so these layout functions are tested without
// one.
QTEST_APPLESS_MAIN(TestPanelLayout)
#include "test_panellayout.moc"
