// The financial grid's layout from DASHBOARD_CONFIG.INI, its formats and the totals row.
#include <QtTest>

#include "financialgrid.h"

#include <vx/colour.h>
#include <vx/grid.h>
#include <vx/testfolder.h>

using namespace dash;

namespace {

// A financial grid with the caption row, one row per station given and, with two or more
// stations, the empty totals row, as the collection leaves it.
void fillStations(vx::Grid &grid, const QList<QStringList> &stations)
{
    // Columns are set to FinColumns so every row has the full width. Row 0 is the caption row, so
    // stations.size()+1 rows are made and station r goes into grid row r+1.
    grid.setCols(FinColumns);
    grid.setRows(int(stations.size()) + 1);
    for (int r = 0; r < stations.size(); ++r)
        for (int c = 0; c < stations[r].size(); ++c)
            grid.setCellText(r + 1, c, stations[r][c]);
    // Only two or more stations get the extra empty last row that SummariseTotals fills. With one
    // station the grid ends at that station's row, which is why layout expects rows() to be 2.
    if (stations.size() >= 2)
        grid.setRows(grid.rows() + 1);
}

// Reads the alignment from the cell's item. A cell without an item gives no alignment flags at
// all, so the comparison in totalsRowLook fails instead of dereferencing null.
Qt::Alignment alignment(const vx::Grid &grid, int row, int col)
{
    const QTableWidgetItem *it = grid.item(row, col);
    return it ? Qt::Alignment(it->textAlignment()) : Qt::Alignment();
}

// Falls back to the grid's own font when the cell has no item, which is what such a cell is drawn
// with. layoutKeepsTotalsLook relies on this to tell a per-cell font from the grid font.
QFont cellFont(const vx::Grid &grid, int row, int col)
{
    const QTableWidgetItem *it = grid.item(row, col);
    return it ? it->font() : grid.font();
}

} // namespace

// Each slot with a _data partner runs once per QTest::newRow, reading that row's columns through
// QFETCH.
class TestFinancialGrid : public QObject {
    Q_OBJECT
private slots:
    void columnFormats_data();
    void columnFormats();
    void columnTotals_data();
    void columnTotals();
    void totalsRowLook();
    void gridSettings_data();
    void gridSettings();
    void layout();
    void layoutKeepsTotalsLook();
};

// Each row gives a column index, a raw value and the exact text formatColumnValue must return:
// money columns show two decimals, count columns a whole number.
void TestFinancialGrid::columnFormats_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("money two decimals") << 1 << 150.5 << "150.50";
    // 2.675 is stored as a double slightly below 2.675. Expecting "2.68" therefore requires the
    // formatter to round the decimal half up, not to cut the binary value.
    QTest::newRow("money rounds half up") << 3 << 2.675 << "2.68";
    QTest::newRow("money negative") << 8 << -12.345 << "-12.35";
    QTest::newRow("money zero") << 23 << 0.0 << "0.00";
    QTest::newRow("waste failure amount") << 6 << 9999999.0 << "9999999.00";
    QTest::newRow("count whole") << 2 << 7.0 << "7";
    // Counts round half away from zero: 2.5 gives 3, -2.5 gives -3, and -0.4 gives 0 with no minus
    // sign.
    QTest::newRow("count half away from zero") << 7 << 2.5 << "3";
    QTest::newRow("count negative half") << 9 << -2.5 << "-3";
    QTest::newRow("count small negative is 0") << 13 << -0.4 << "0";
    QTest::newRow("NoSale is a count") << 14 << 4.0 << "4";
    QTest::newRow("hidden promo column is money") << 19 << 1.0 << "1.00";
    // 1e19 is above the largest signed 64-bit integer (about 9.22e18), yet the count must still
    // come out as full digits with no exponent.
    QTest::newRow("large count in full") << 2 << 1e19 << "10000000000000000000";
    QTest::newRow("large money in full") << 1 << 1e17 << "100000000000000000.00";
}

void TestFinancialGrid::columnFormats()
{
    QFETCH(int, col);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatColumnValue(col, value), text);
}

// cells holds column col's text for station rows 1..N, and total is what the totals row must show
// in that column after SummariseTotals.
void TestFinancialGrid::columnTotals_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("cells");   // column col of rows 1 .. N
    QTest::addColumn<QString>("total");
    QTest::newRow("turnovers") << 1 << QStringList{"100.00", "50.25"} << "150.25";
    QTest::newRow("counts without decimals") << 2 << QStringList{"3", "4"} << "7";
    QTest::newRow("waste quantities") << 7 << QStringList{"2", "5", "1"} << "8";
    // Text that is not a number, such as a station's failure message or an empty cell, adds
    // nothing to the sum.
    QTest::newRow("disabled station adds nothing")
        << 1 << QStringList{"X     POS location disabled", "12.50"} << "12.50";
    QTest::newRow("empty row adds nothing") << 3 << QStringList{"", "7.10", ""} << "7.10";
    QTest::newRow("waste failure is summed") << 6 << QStringList{"9999999.00", "1.50"} << "10000000.50";
    QTest::newRow("hidden promo column still summed") << 19 << QStringList{"2.00", "3.00"} << "5.00";
    // "1,50" counts as 1 because the comma ends the number: 1 + 2.00 gives 3.00.
    QTest::newRow("comma ends the number") << 4 << QStringList{"1,50", "2.00"} << "3.00";
    QTest::newRow("negative refunds") << 8 << QStringList{"-5.00", "2.25"} << "-2.75";
    // The expected values put the limit at 922337203685477.5807, the largest signed 64-bit count
    // of ten-thousandths. Adding 0.58 lands at ...477.5800 and fits; 0.59 lands at ...477.5900,
    // past the limit, so the cell shows "Overflow".
    QTest::newRow("largest amounts") << 1 << QStringList{"922337203685477.00", "0.58"} << "922337203685477.58";
    QTest::newRow("sum beyond range") << 1 << QStringList{"922337203685477.00", "0.59"} << "Overflow";
    // Two counts of 9e14 sum to 1.8e15, which is above 922337203685477.5807, so counts overflow
    // under the same limit even though the column shows no decimals.
    QTest::newRow("counts beyond range") << 2 << QStringList{"900000000000000", "900000000000000"} << "Overflow";
    // When every station cell is a failure message, the total is zero in the column's money
    // format, not blank.
    QTest::newRow("all failed") << 5 << QStringList{"X     No recorded sales yet", "X     No sales file found yet"}
                                << "0.00";
}

// Builds one station row per cell, named "Till n", with the tested value in column col and every
// other column empty.
void TestFinancialGrid::columnTotals()
{
    QFETCH(int, col);
    QFETCH(QStringList, cells);
    QFETCH(QString, total);
    // DASHBOARD_CONFIG.INI is never written into this fresh folder, so SummariseTotals runs with a
    // missing file.
    vx::test::ProgramFolder folder;
    vx::Grid grid;
    QList<QStringList> stations;
    for (int i = 0; i < cells.size(); ++i) {
        QStringList row(FinColumns);
        row[0] = QStringLiteral("Till %1").arg(i + 1);
        row[col] = cells[i];
        stations << row;
    }
    fillStations(grid, stations);
    SummariseTotals(grid, folder.file(QStringLiteral("DASHBOARD_CONFIG.INI")));
    // The totals row is the last one, two past the station count (caption row plus totals). For
    // example, two cells give rows 0..3 with the totals in row 3.
    const int last = grid.rows() - 1;
    QCOMPARE(last, int(cells.size()) + 1);
    QCOMPARE(grid.cellText(last, 0), QStringLiteral("TOTALS"));
    QCOMPARE(grid.cellText(last, col), total);
    // Every other column sums to nothing, in its own format.
    const int other = col == 2 ? 1 : 2;
    QCOMPARE(grid.cellText(last, other), other == 2 ? QStringLiteral("0") : QStringLiteral("0.00"));
}

// SummariseTotals styles the totals row: value cells are bold, one point above FONTSIZE, on button
// face and centred both ways. The caption cell is bold italic on white.
void TestFinancialGrid::totalsRowLook()
{
    vx::test::ProgramFolder folder;
    folder.writeLines(QStringLiteral("DASHBOARD_CONFIG.INI"), {"[GENERAL]", "FONTSIZE=11"});
    vx::Grid grid;
    fillStations(grid, {{"Till 1", "100.00"}, {"Till 2", "50.25"}});
    SummariseTotals(grid, folder.file(QStringLiteral("DASHBOARD_CONFIG.INI")));
    // Two stations fill rows 1 and 2, so the totals row is row 3.
    const int last = 3;
    for (int c = 1; c < FinColumns; ++c) {
        QVERIFY2(grid.cellFontBold(last, c), qPrintable(QString::number(c)));
        // FONTSIZE=11 in the file gives 12 here, one point larger.
        QCOMPARE(grid.cellFontSize(last, c), 12.0);
        QCOMPARE(grid.cellBackColor(last, c), vx::colours::ButtonFace);
        QCOMPARE(alignment(grid, last, c), Qt::AlignHCenter | Qt::AlignVCenter);
    }
    QVERIFY(cellFont(grid, last, 0).bold());
    QVERIFY(cellFont(grid, last, 0).italic());
    QCOMPARE(grid.cellBackColor(last, 0), vx::colours::White);
    // Station rows keep their look.
    QVERIFY(!grid.cellFontBold(1, 1));
    QCOMPARE(grid.cellBackColor(1, 1), vx::colours::White);
}

// Each row is the ini file's lines plus the settings readGridSettings must return. The defaults
// are caption row 30, data rows 25, ARIAL and size 9.
void TestFinancialGrid::gridSettings_data()
{
    QTest::addColumn<QStringList>("ini");   // empty: no file at all
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    QTest::newRow("no file") << QStringList{} << 30 << 25 << "ARIAL" << 9.0;
    // Keys outside a [GENERAL] section are ignored.
    QTest::newRow("no GENERAL section") << QStringList{"[OTHER]", "ROWHEIGHT_TOP=45"} << 30 << 25 << "ARIAL" << 9.0;
    QTest::newRow("caption row height") << QStringList{"[GENERAL]", "ROWHEIGHT_TOP=45"} << 45 << 25 << "ARIAL" << 9.0;
    // Section and key names match regardless of case, and FONTSIZE accepts a fraction.
    QTest::newRow("all keys") << QStringList{"[general]", "rowheight_top=40", "ROWHEIGHT_DATA=22",
                                             "FONT=DejaVu Sans", "FONTSIZE=10.5"}
                              << 40 << 22 << "DejaVu Sans" << 10.5;
    QTest::newRow("empty values give defaults")
        << QStringList{"[GENERAL]", "ROWHEIGHT_TOP=", "ROWHEIGHT_DATA=", "FONT=", "FONTSIZE="}
        << 30 << 25 << "ARIAL" << 9.0;
    // A value that is not wholly a number, like "12px", falls back to the default instead of
    // taking its leading digits.
    QTest::newRow("letters give defaults")
        << QStringList{"[GENERAL]", "ROWHEIGHT_TOP=tall", "ROWHEIGHT_DATA=12px", "FONTSIZE=big"}
        << 30 << 25 << "ARIAL" << 9.0;
    // Only positive numbers are taken; 0 and -3 give the defaults.
    QTest::newRow("zero and negative give defaults")
        << QStringList{"[GENERAL]", "ROWHEIGHT_TOP=0", "ROWHEIGHT_DATA=-3", "FONTSIZE=0"}
        << 30 << 25 << "ARIAL" << 9.0;
}

void TestFinancialGrid::gridSettings()
{
    QFETCH(QStringList, ini);
    QFETCH(int, top);
    QFETCH(int, data);
    QFETCH(QString, font);
    QFETCH(double, size);
    vx::test::ProgramFolder folder;
    if (!ini.isEmpty())
        folder.writeLines(QStringLiteral("DASHBOARD_CONFIG.INI"), ini);
    const GridSettings s = readGridSettings(folder.file(QStringLiteral("DASHBOARD_CONFIG.INI")));
    QCOMPARE(s.rowHeightTop, top);
    QCOMPARE(s.rowHeightData, data);
    QCOMPARE(s.font, font);
    QCOMPARE(s.fontSize, size);
}

// Runs FinancialColnameheaders on a one-station grid with every GENERAL key set, then checks
// captions, column widths, row heights, font and redraw.
void TestFinancialGrid::layout()
{
    vx::test::ProgramFolder folder;
    folder.writeLines(QStringLiteral("DASHBOARD_CONFIG.INI"),
                      {"[GENERAL]", "ROWHEIGHT_TOP=45", "ROWHEIGHT_DATA=28", "FONT=DejaVu Sans", "FONTSIZE=10"});
    vx::Grid grid;
    fillStations(grid, {{"Till 1", "1.00"}});
    // Auto-redraw is switched off first so the later check shows that FinancialColnameheaders
    // turns it back on after its changes.
    grid.setAutoRedraw(false);
    FinancialColnameheaders(grid, folder.file(QStringLiteral("DASHBOARD_CONFIG.INI")));

    QCOMPARE(grid.cols(), FinColumns);
    QCOMPARE(grid.rows(), 2);   // one station: no totals row
    QCOMPARE(grid.cellText(0, 0), QString());
    QCOMPARE(grid.cellText(0, 1), QStringLiteral("Turnover Amount"));
    QCOMPARE(grid.cellText(0, 2), QStringLiteral("No.Of Sales"));
    QCOMPARE(grid.cellText(0, 14), QStringLiteral("NoSale"));
    QCOMPARE(grid.cellText(0, 19), QStringLiteral("Promo Item"));
    QCOMPARE(grid.cellText(0, 23), QStringLiteral("Receive Cash Amount"));
    // finCaptions holds the 23 captions for columns 1..23; column 0, which names the stations,
    // keeps an empty caption.
    QCOMPARE(finCaptions().size(), 23);
    QCOMPARE(grid.columnWidthUnits(0), 140);
    // Column 19, the promo column, is hidden by a zero width while its neighbours stay visible.
    // Its values are still formatted and totalled.
    QCOMPARE(grid.columnWidthUnits(19), 0);
    QVERIFY(grid.columnWidthUnits(18) > 0);
    QVERIFY(grid.columnWidthUnits(20) > 0);
    QVERIFY(grid.wordWrap());
    // The caption row takes ROWHEIGHT_TOP; station rows and the default height take
    // ROWHEIGHT_DATA.
    QCOMPARE(grid.rowHeightUnits(0), 45);
    QCOMPARE(grid.rowHeightUnits(1), 28);
    QCOMPARE(grid.defaultRowHeight(), 28);
    QCOMPARE(grid.font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(grid.font().pointSizeF(), 10.0);
    QVERIFY(grid.autoRedraw());
    QCOMPARE(grid.cellText(1, 1), QStringLiteral("1.00"));   // station values untouched
}

void TestFinancialGrid::layoutKeepsTotalsLook()
{
    // The layout comes after the totals and sets the grid's font; the totals row keeps its
    // larger bold font and "TOTALS" its italics.
    vx::test::ProgramFolder folder;
    // With FONTSIZE=9 the grid font is 9. The totals values keep the 10 set by SummariseTotals,
    // while the TOTALS cell stays at the grid's 9 but keeps its italics.
    folder.writeLines(QStringLiteral("DASHBOARD_CONFIG.INI"), {"[GENERAL]", "FONTSIZE=9"});
    const QString ini = folder.file(QStringLiteral("DASHBOARD_CONFIG.INI"));
    vx::Grid grid;
    fillStations(grid, {{"Till 1", "100.00"}, {"Till 2", "50.25"}});
    SummariseTotals(grid, ini);
    FinancialColnameheaders(grid, ini);
    const int last = grid.rows() - 1;
    QCOMPARE(grid.cellText(last, 1), QStringLiteral("150.25"));
    QCOMPARE(cellFont(grid, last, 1).pointSizeF(), 10.0);
    QVERIFY(cellFont(grid, last, 1).bold());
    QVERIFY(cellFont(grid, last, 0).italic());
    QCOMPARE(cellFont(grid, last, 0).pointSizeF(), 9.0);
    // No row height keys are set, so the caption row gets the default 30 and the totals row, like
    // other data rows, the default 25.
    QCOMPARE(grid.rowHeightUnits(0), 30);
    QCOMPARE(grid.rowHeightUnits(last), 25);
}

// QTEST_MAIN builds the application and runs the private slots in declared order. The moc include
// is needed because this .cpp declares a Q_OBJECT class.
QTEST_MAIN(TestFinancialGrid)
#include "test_financialgrid.moc"
