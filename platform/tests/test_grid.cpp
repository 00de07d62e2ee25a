// The grid control: cells, colours, sizes, alignment, scrolling, merging, clicks, and
// the screenshot of a window.
#include "vx/colour.h"
#include "vx/grid.h"
#include "vx/screenshot.h"

#include <vx/scopedstate.h>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

// Registers Qt::Alignment so that it can serve as a QTest data column in alignment_data.
Q_DECLARE_METATYPE(Qt::Alignment)

using vx::test::EnvVar;

namespace {

// A panel grid of the kitchen screen with a few order lines.
void fillPanel(Grid &g)
{
    // Builds a grid of five columns with a hidden row 0; data rows are 1 to 6.
    g.setCols(5);
    g.setDefaultFont("Arial Narrow", 12);
    g.setDefaultRowHeight(22);
    // A width of 0 hides a column (see sizes), so columns 0, 3 and 4 are hidden; column 2 at 255
    // is wider than the 253-pixel grid.
    const int widths[] = {0, 50, 255, 0, 0};
    for (int c = 0; c < 5; ++c)
        g.setColumnWidthUnits(c, widths[c]);
    g.setColumnAlignment(1, 10);
    // Each entry is split on '|' into columns 1 to 4; a third field "X" marks the line painted
    // light green, "!" makes column 3 bold red, and a fourth field "2" paints column 2's text red.
    const QStringList lines = {"2|Margherita pizza|X|1", "1|  extra cheese||2", "1|Garlic bread||1",
                               "3|Cola 330ml||1", "1|Caesar salad|!|1", "1|  no croutons||2"};
    // One row more than the entries, because row 0 is given height 0 and hidden, so data row r
    // holds entry r - 1.
    g.setRows(lines.size() + 1);
    g.setRowHeightUnits(0, 0);
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = lines[i].split('|');
        const int r = i + 1;
        // Column 0 holds 100 + row, so 101 to 106.
        g.setCellText(r, 0, QString::number(100 + r));
        g.setCellText(r, 1, f[0]);
        g.setCellText(r, 2, f[1]);
        g.setCellText(r, 3, f[2]);
        g.setCellText(r, 4, f[3]);
        const std::uint32_t back = f[2] == "X" ? RGB(128, 255, 128) : colours::White;
        g.setCellBackColor(r, 1, back);
        g.setCellBackColor(r, 2, back);
        if (f[3] == "2")
            g.setCellForeColor(r, 2, colours::Red);
        if (f[2] == "!") {
            g.setCellFontBold(r, 3, true);
            g.setCellForeColor(r, 3, colours::Red);
        }
    }
    // The screenshot test expects exactly this size back from a saved picture.
    g.resize(253, 253);
}

QPoint cellCentre(const Grid &g, int row, int col)
{
    // Viewport coordinates, which are what mouse events on the viewport and viewport grabs use.
    return g.visualRect(g.model()->index(row, col)).center();
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT

private slots:
    void newGrid()
    {
        Grid g;
        // A new grid has one row and one column, with both headers hidden and no way to edit.
        QCOMPARE(g.rows(), 1);
        QCOMPARE(g.cols(), 1);
        QVERIFY(g.horizontalHeader()->isHidden());
        QVERIFY(g.verticalHeader()->isHidden());
        QVERIFY(g.isReadOnly());
        QCOMPARE(g.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(g.rowHeightUnits(0), g.defaultRowHeight());
    }

    // Cells that were never written and places outside the grid read as empty, white on
    // black; writes outside the grid are ignored.
    void missingCellsAndOutside()
    {
        Grid g;
        g.setRows(3);
        g.setCols(2);
        // QPoint x is the row and y the column: (1, 1) is inside but never written, and the others
        // fall one step outside each edge, including row == rows and column == cols.
        const QList<QPoint> places = {{1, 1}, {-1, 0}, {0, -1}, {3, 0}, {0, 2}};
        for (const QPoint &p : places) {
            QCOMPARE(g.cellText(p.x(), p.y()), QString());
            QCOMPARE(g.cellBackColor(p.x(), p.y()), colours::White);
            QCOMPARE(g.cellForeColor(p.x(), p.y()), colours::Black);
            QVERIFY(!g.cellFontBold(p.x(), p.y()));
        }
        g.setCellText(3, 0, "x");
        // Writes at row 3, column 2 and row -1, each just outside the 3 x 2 grid.
        g.setCellBackColor(0, 2, colours::Red);
        g.setCellFontBold(-1, 0, true);
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.cols(), 2);
        QVERIFY(!g.item(1, 1));   // reading creates nothing
    }

    void colours_data()
    {
        QTest::addColumn<quint32>("back");
        QTest::addColumn<quint32>("fore");
        QTest::newRow("picked line") << quint32(RGB(128, 255, 128)) << quint32(colours::Black);
        QTest::newRow("modifier") << quint32(colours::White) << quint32(colours::Red);
        QTest::newRow("system colours") << quint32(0x8000000F) << quint32(0x80000012);
        QTest::newRow("not viewed") << quint32(RGB(255, 192, 192)) << quint32(colours::Blue);
    }
    // Colours read back exactly as set and are what the cell is painted with.
    void colours()
    {
        QFETCH(quint32, back);
        QFETCH(quint32, fore);
        Grid g;
        g.setRows(3);
        g.setCols(3);
        g.setColumnWidthUnits(1, 60);
        // Stored codes are kept as given; vbColor turns a code into the QColor that the cell item
        // carries and paints.
        g.setCellBackColor(1, 1, back);
        g.setCellForeColor(1, 1, fore);
        QCOMPARE(g.cellBackColor(1, 1), back);
        QCOMPARE(g.cellForeColor(1, 1), fore);
        QCOMPARE(g.item(1, 1)->background().color(), vbColor(back));
        QCOMPARE(g.item(1, 1)->foreground().color(), vbColor(fore));
        // A neighbouring cell that was never coloured still reads white.
        QCOMPARE(g.cellBackColor(1, 2), colours::White);

        g.resize(300, 120);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Grabs the viewport rather than the grid, so the viewport points from cellCentre index
        // the image directly.
        const QImage image = g.viewport()->grab().toImage();
        const QPoint centre = cellCentre(g, 1, 1);
        QCOMPARE(QColor(image.pixel(centre)), vbColor(back));
        // Cell (2, 2) was never coloured and is painted plain white.
        QCOMPARE(QColor(image.pixel(cellCentre(g, 2, 2))), QColor(Qt::white));
    }

    void boldFollowsDefaultFont()
    {
        Grid g;
        g.setRows(2);
        g.setCols(4);
        g.setCellFontBold(1, 3, true);
        // The default font is changed after bolding: the cell keeps its bold flag and takes the
        // new family and size.
        g.setDefaultFont("Arial", 9.75);
        QCOMPARE(g.font().family(), QStringLiteral("Arial"));
        QCOMPARE(g.font().pointSizeF(), 9.75);
        QVERIFY(g.cellFontBold(1, 3));
        QCOMPARE(g.item(1, 3)->font().family(), QStringLiteral("Arial"));
        QCOMPARE(g.item(1, 3)->font().pointSizeF(), 9.75);
        QVERIFY(g.item(1, 3)->font().bold());
        g.setCellFontBold(1, 3, false);
        QVERIFY(!g.cellFontBold(1, 3));
    }

    // Shrinking keeps the rows that remain; growing adds empty rows of the default height,
    // also where a hidden row stood before.
    void rowsKeepContent()
    {
        Grid g;
        g.setCols(3);
        g.setDefaultRowHeight(25);
        g.setRows(5);
        for (int r = 0; r < 5; ++r)
            g.setCellText(r, 2, QString("line %1").arg(r));
        g.setCellBackColor(2, 1, colours::Green);
        // Row 3 is hidden and the top row is merged before the shrink, so the regrow below checks
        // that neither leaves a trace.
        g.setRowHeightUnits(3, 0);
        g.mergeCells(0, 0, 0, 2);
        // Shrinking to 3 rows drops rows 3 and 4 with their texts.
        g.setRows(3);
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.cellText(2, 2), QStringLiteral("line 2"));
        QCOMPARE(g.cellBackColor(2, 1), colours::Green);
        g.setRows(5);
        QCOMPARE(g.cellText(2, 2), QStringLiteral("line 2"));
        QCOMPARE(g.cellText(3, 2), QString());
        QCOMPARE(g.cellText(4, 2), QString());
        // Regrown row 3 comes back at the default height of 25 and visible, not hidden at 0 as
        // before.
        QCOMPARE(g.rowHeightUnits(3), 25);
        QVERIFY(!g.isRowHidden(3));
        // The panel refill: one row, then N + 1.
        g.setRows(1);
        g.setRows(4);
        // Going down to one row drops rows 1 and up, so the regrown rows are empty and white.
        QCOMPARE(g.cellText(2, 2), QString());
        QCOMPARE(g.cellBackColor(2, 1), colours::White);
        // The same holds for columns: regrown column 2 is empty and takes the header's default
        // section width.
        g.setCols(2);
        g.setCols(3);
        QCOMPARE(g.cellText(0, 2), QString());
        QCOMPARE(g.columnWidthUnits(2), g.horizontalHeader()->defaultSectionSize());
    }

    void sizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("quantity column") << 50 << 50 << false;
        QTest::newRow("zero hides") << 0 << 0 << true;
        // A negative size is stored as 0 and hides, like 0 itself.
        QTest::newRow("negative hides") << -5 << 0 << true;
        // A size of 3 is kept as is, with no minimum applied.
        QTest::newRow("narrow") << 3 << 3 << false;
    }
    // Widths and heights in pixels; 0 hides, and a later size shows the column/row again.
    void sizes()
    {
        QFETCH(int, size);
        QFETCH(int, expected);
        QFETCH(bool, hidden);
        Grid g;
        g.setRows(3);
        g.setCols(3);
        g.setColumnWidthUnits(1, size);
        g.setRowHeightUnits(1, size);
        QCOMPARE(g.columnWidthUnits(1), expected);
        QCOMPARE(g.rowHeightUnits(1), expected);
        QCOMPARE(g.isColumnHidden(1), hidden);
        QCOMPARE(g.isRowHidden(1), hidden);
        g.setColumnWidthUnits(1, 40);
        g.setRowHeightUnits(1, 30);
        QCOMPARE(g.columnWidthUnits(1), 40);
        QCOMPARE(g.rowHeightUnits(1), 30);
        QVERIFY(!g.isColumnHidden(1) && !g.isRowHidden(1));
        // Sizes outside the grid read as 0.
        QCOMPARE(g.columnWidthUnits(7), 0);
        QCOMPARE(g.rowHeightUnits(-1), 0);
    }

    void defaultRowHeightAppliesToAllRows()
    {
        Grid g;
        g.setRows(4);
        // Row 0 hidden and row 2 at 60 before the default changes; both are overwritten by it.
        g.setRowHeightUnits(0, 0);
        g.setRowHeightUnits(2, 60);
        // Setting the default height resizes every existing row, including a hidden one, so a
        // hidden header row must be hidden again afterwards.
        g.setDefaultRowHeight(33);
        QCOMPARE(g.defaultRowHeight(), 33);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(g.rowHeightUnits(r), 33);
        g.setRowHeightUnits(0, 0);   // header row kept at 0 after the default
        // Rows added later take 33, while the re-hidden row 0 stays at 0.
        g.setRows(6);
        QCOMPARE(g.rowHeightUnits(0), 0);
        QCOMPARE(g.rowHeightUnits(5), 33);
    }

    void alignment_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Qt::Alignment>("expected");
        QTest::newRow("6 left") << 6 << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("10 centred") << 10 << Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter);
        QTest::newRow("14 right") << 14 << Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("9 centre top") << 9 << Qt::Alignment(Qt::AlignHCenter | Qt::AlignTop);
        QTest::newRow("15 right bottom") << 15 << Qt::Alignment(Qt::AlignRight | Qt::AlignBottom);
        // An unknown code such as 99 gives the same alignment as 6.
        QTest::newRow("unknown") << 99 << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A column's alignment reaches its existing cells and the cells written later; a
    // cell's own alignment applies to that cell.
    void alignment()
    {
        QFETCH(int, code);
        QFETCH(Qt::Alignment, expected);
        Grid g;
        g.setRows(4);
        g.setCols(3);
        g.setCellText(1, 1, "before");
        // Set between the two writes, so the test covers both an existing cell and one written
        // later.
        g.setColumnAlignment(1, code);
        g.setCellText(2, 1, "after");
        QCOMPARE(g.columnAlignment(1), code);
        QCOMPARE(g.item(1, 1)->textAlignment(), int(expected));
        QCOMPARE(g.item(2, 1)->textAlignment(), int(expected));
        // A column with no alignment set reports 6.
        QCOMPARE(g.columnAlignment(2), 6);
        g.setCellAlignment(3, 2, code);
        // A cell alignment applied to a cell in column 2, whose column alignment is still 6.
        QCOMPARE(g.item(3, 2)->textAlignment(), int(expected));
    }

    void readOnlyAndRedraw()
    {
        Grid g;
        g.setReadOnly(false);
        QVERIFY(!g.isReadOnly());
        // An editable grid includes the double-click edit trigger.
        QVERIFY(g.editTriggers() & QAbstractItemView::DoubleClicked);
        g.setReadOnly(true);
        QCOMPARE(g.editTriggers(), QAbstractItemView::NoEditTriggers);

        // Redraw off must switch updates off on both the grid and its viewport.
        g.setAutoRedraw(false);
        QVERIFY(!g.autoRedraw());
        QVERIFY(!g.updatesEnabled());
        QVERIFY(!g.viewport()->updatesEnabled());
        g.setAutoRedraw(true);
        QVERIFY(g.autoRedraw());
        QVERIFY(g.updatesEnabled());
        QVERIFY(g.viewport()->updatesEnabled());
    }

    // With redraw on, the view hears of each write once (a new cell too); with redraw off it
    // hears nothing until redraw is switched on, then once for the whole grid, and the cells
    // written meanwhile are readable at once and on screen afterwards.
    void writesWhileRedrawIsOff()
    {
        Grid g;
        g.setCols(3);
        g.setRows(4);
        g.resize(300, 120);
        // Counts the model's dataChanged notifications, which is how the view hears of a write.
        QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
        g.setCellText(1, 1, "first");
        QCOMPARE(changed.count(), 1);
        // Rewriting the same cell notifies again.
        g.setCellText(1, 1, "again");
        QCOMPARE(changed.count(), 2);
        changed.clear();

        g.setAutoRedraw(false);
        for (int r = 1; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                g.setCellText(r, c, QString("%1/%2").arg(r).arg(c));
                g.setCellBackColor(r, c, colours::Red);
                g.setCellForeColor(r, c, colours::White);
                g.setCellAlignment(r, c, 14);
            }
        }
        g.setCellFontBold(3, 2, true);
        // Nine cells with four writes each, plus one bold, and no notification at all while redraw
        // is off.
        QCOMPARE(changed.count(), 0);
        // Values written with redraw off read back at once.
        QCOMPARE(g.cellText(2, 1), QString("2/1"));
        QCOMPARE(g.cellBackColor(3, 2), colours::Red);
        QVERIFY(g.cellFontBold(3, 2));

        g.setAutoRedraw(true);
        QCOMPARE(changed.count(), 1);
        // The single notification spans from (0, 0) to (3, 2), the whole 4 x 3 grid, not only the
        // rows written.
        QCOMPARE(changed[0][0].toModelIndex(), g.model()->index(0, 0));
        QCOMPARE(changed[0][1].toModelIndex(), g.model()->index(3, 2));
        const QRect cell = g.visualRect(g.model()->index(2, 2));
        // Samples two pixels in from the bottom-left corner of cell (2, 2), clear of its
        // right-aligned text, and expects the red back colour.
        QCOMPARE(g.viewport()->grab().toImage().pixelColor(cell.left() + 2, cell.bottom() - 2), QColor(Qt::red));

        g.setAutoRedraw(false);
        g.setAutoRedraw(true);   // nothing written: nothing to tell
        QCOMPARE(changed.count(), 1);
    }

    // A row's texts in one write; cells beyond the grid are left out, new cells take their
    // column's alignment.
    void rowTexts()
    {
        Grid g;
        g.setCols(4);
        g.setRows(3);
        g.setColumnAlignment(2, 14);
        // Starting at column 1 in a four-column grid, only three texts fit; "beyond" is dropped.
        g.setRowTexts(1, 1, {"a", "b", "c", "beyond"});
        QCOMPARE(g.cellText(1, 0), QString());
        QCOMPARE(g.cellText(1, 1), QString("a"));
        QCOMPARE(g.cellText(1, 2), QString("b"));
        QCOMPARE(g.cellText(1, 3), QString("c"));
        // Cell (1, 2) did not exist before, so it takes column 2's right alignment.
        QCOMPARE(g.item(1, 2)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        // Starting at column -1, "x" falls outside and is dropped, and "y" lands in column 0.
        g.setRowTexts(1, -1, {"x", "y"});
        QCOMPARE(g.cellText(1, 0), QString("y"));
        // Rows 3 and -1 are outside the grid: nothing is written and the grid does not grow.
        g.setRowTexts(3, 0, {"z"});
        g.setRowTexts(-1, 0, {"z"});
        QCOMPARE(g.rows(), 3);
        QCOMPARE(g.cols(), 4);
        // Neither out-of-range write created a cell in rows 0 or 2.
        QVERIFY(!g.item(0, 0) && !g.item(2, 0));
    }

    void topRow_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("oneUp");
        QTest::newRow("first data row") << 1 << 1 << 1;
        QTest::newRow("header row") << 0 << 1 << 1;
        QTest::newRow("middle") << 12 << 12 << 11;
        // From row 6, one row up skips hidden row 5 and lands on 4.
        QTest::newRow("after the hidden row") << 6 << 6 << 4;
        // A hidden row asked for as top row gives the next visible row, 6.
        QTest::newRow("hidden row itself") << 5 << 6 << 4;
        // Row 0 is hidden, and 10 rows of 20 px fill 200 px, so the last top row is 30 (rows 30 to
        // 39), and one up from it is 29.
        QTest::newRow("past the end: as far as it scrolls") << 99 << 30 << 29;
    }
    // 40 rows of 20 px (rows 0 and 5 hidden) in a 200 px high view: 10 rows are seen, so
    // the last top row is 30. Moving up one row skips the hidden row.
    void topRow()
    {
        QFETCH(int, request);
        QFETCH(int, expected);
        QFETCH(int, oneUp);
        Grid g;
        // No scroll bars and no frame, so the viewport is exactly 200 px high and shows 10 whole
        // rows.
        g.setScrollBars(false);
        g.setFrameShape(QFrame::NoFrame);
        g.setCols(2);
        g.setDefaultRowHeight(20);
        g.setRows(40);
        g.setRowHeightUnits(0, 0);
        g.setRowHeightUnits(5, 0);
        g.resize(200, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Row 0 is hidden, so the grid starts with row 1 on top.
        QCOMPARE(g.topRow(), 1);
        g.setTopRow(request);
        QCOMPARE(g.topRow(), expected);
        g.setTopRow(g.topRow() - 1);   // as the scroll buttons do
        QCOMPARE(g.topRow(), oneUp);
    }

    void merge_data()
    {
        QTest::addColumn<QRect>("corners");   // x = row1, y = col1, width/height unused
        QTest::addColumn<int>("row2");
        QTest::addColumn<int>("col2");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("rowSpan");
        QTest::addColumn<int>("colSpan");
        QTest::newRow("header columns 1..3") << QRect(0, 1, 1, 1) << 0 << 3 << 0 << 1 << 1 << 3;
        // Corners (3, 2) and (1, 1) are put in order: top-left (1, 1), spanning 3 rows and 2
        // columns.
        QTest::newRow("reversed corners") << QRect(3, 2, 1, 1) << 1 << 1 << 1 << 1 << 3 << 2;
        // Corners past a 5 x 5 grid are cut to it: rows 2 to 4 and columns 3 to 4.
        QTest::newRow("cut to the grid") << QRect(2, 3, 1, 1) << 9 << 9 << 2 << 3 << 3 << 2;
    }
    void merge()
    {
        QFETCH(QRect, corners);
        QFETCH(int, row2);
        QFETCH(int, col2);
        QFETCH(int, top);
        QFETCH(int, left);
        QFETCH(int, rowSpan);
        QFETCH(int, colSpan);
        Grid g;
        g.setRows(5);
        g.setCols(5);
        g.mergeCells(corners.x(), corners.y(), row2, col2);
        QCOMPARE(g.rowSpan(top, left), rowSpan);
        QCOMPARE(g.columnSpan(top, left), colSpan);
    }

    // Mouse clicks on cells set the active cell before the event; a double-click raises
    // Click then DblClick; clicks beside the cells raise the events and keep the cell.
    void clicks()
    {
        Grid g;
        fillPanel(g);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Filled inside the handlers, so they show the active row at the moment each signal is
        // raised.
        int activeAtClick = -1;
        int activeAtDblClick = -1;
        QSignalSpy click(&g, &Grid::Click);
        QSignalSpy dbl(&g, &Grid::DblClick);
        connect(&g, &Grid::Click, this, [&] { activeAtClick = g.activeRow(); });
        connect(&g, &Grid::DblClick, this, [&] { activeAtDblClick = g.activeRow(); });

        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 3, 2));
        QCOMPARE(click.count(), 1);
        QCOMPARE(dbl.count(), 0);
        QCOMPARE(activeAtClick, 3);
        QCOMPARE(g.activeCol(), 2);

        const QPoint p = cellCentre(g, 4, 1);
        // Press, release, double-click, release: the first pair raises Click, the double-click
        // raises DblClick, and no second Click follows it.
        QTest::mousePress(g.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(click.count(), 2);
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(activeAtDblClick, 4);
        QCOMPARE(g.activeCol(), 1);

        // Three pixels above the bottom of the viewport: the six data rows take 132 of its height,
        // so no cell lies there.
        const QPoint below(20, g.viewport()->height() - 3);
        QVERIFY(!g.indexAt(below).isValid());
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, below);
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(click.count(), 3);
        QCOMPARE(dbl.count(), 2);
        // Clicks beside the cells leave the active row where the double-click put it.
        QCOMPARE(g.activeRow(), 4);

        // clickCell and doubleClickCell raise the same signals as the mouse, with the active cell
        // set first.
        g.clickCell(2, 2);
        QCOMPARE(activeAtClick, 2);
        g.doubleClickCell(5, 2);
        QCOMPARE(activeAtDblClick, 5);
        QCOMPARE(g.activeCol(), 2);
        QCOMPARE(click.count(), 4);
        QCOMPARE(dbl.count(), 3);
        // The view's current row follows the active row.
        QCOMPARE(g.currentRow(), 5);
        // The description column is wider than the view: the columns stay where they are.
        QCOMPARE(g.horizontalScrollBar()->value(), 0);

        // The arrow keys move the active cell as a click does.
        g.setFocus();
        // Up from row 5 moves to row 4 in the same column and raises no Click.
        QTest::keyClick(&g, Qt::Key_Up);
        QCOMPARE(g.activeRow(), 4);
        QCOMPARE(g.activeCol(), 2);
        QCOMPARE(click.count(), 4);   // no click raised
    }

    // A heading row is never made active: not by a click, a double-click or the keyboard.
    void fixedRowsAreHeadings()
    {
        Grid g;
        fillPanel(g);
        // Row 0 is given a height again, so it can be clicked, and then declared a fixed heading
        // row.
        g.setRowHeightUnits(0, 22);
        g.setFixedRows(1);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy click(&g, &Grid::Click);
        QSignalSpy dbl(&g, &Grid::DblClick);

        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 2));
        QCOMPARE(g.activeRow(), 2);
        QCOMPARE(click.count(), 1);

        // Clicks, a double-click and both programmatic calls, all on row 0: none changes the
        // active row or raises a signal.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 0, 2));
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 0, 1));
        g.clickCell(0, 1);
        g.doubleClickCell(0, 1);
        QCOMPARE(g.activeRow(), 2);
        QCOMPARE(g.currentRow(), 2);
        QCOMPARE(click.count(), 1);
        QCOMPARE(dbl.count(), 0);

        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Up);
        // Up from row 2 stops at row 1; further Up, PageUp and Ctrl+Home cannot reach the heading
        // row.
        QCOMPARE(g.activeRow(), 1);
        QTest::keyClick(&g, Qt::Key_Up);
        QTest::keyClick(&g, Qt::Key_PageUp);
        QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(g.activeRow(), 1);
        QCOMPARE(g.currentRow(), 1);
    }

    void selectionAndLook()
    {
        {
            Grid g;
            // The grid background starts white.
            QCOMPARE(g.backColorBkg(), std::uint32_t(0xFFFFFF));
            g.setBackColorBkg(0xE0E0E0);
            QCOMPARE(g.backColorBkg(), std::uint32_t(0xE0E0E0));
            // The background colour is applied through the style sheet, written as lowercase hex.
            QVERIFY(g.styleSheet().contains("background-color: #e0e0e0"));
        }
        Grid g;
        // Code 1 selects whole rows and code 0 single cells.
        g.setSelectionModeCode(1);
        QCOMPARE(g.selectionBehavior(), QAbstractItemView::SelectRows);
        g.setSelectionModeCode(0);
        QCOMPARE(g.selectionBehavior(), QAbstractItemView::SelectItems);
        g.setSelectionBackColor(0xC0C0C0);
        QCOMPARE(g.selectionBackColor(), 0xC0C0C0u);
        g.setScrollBars(false);
        QCOMPARE(g.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Extending the last column maps to the header stretching its last section.
        g.setExtendLastCol(true);
        QVERIFY(g.horizontalHeader()->stretchLastSection());

        // The selected cell is drawn in the selection colour.
        g.setRows(3);
        g.setCols(2);
        g.resize(250, 100);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setActiveCell(1, 0);
        const QImage image = g.viewport()->grab().toImage();
        // The active cell is painted in the selection colour 0xC0C0C0, that is (192, 192, 192).
        QCOMPARE(QColor(image.pixel(cellCentre(g, 1, 0))), QColor(192, 192, 192));
    }

    void screenshot_data()
    {
        QTest::addColumn<QByteArray>("enabled");
        QTest::addColumn<bool>("saved");
        // Only "1" turns saving on; "0" and an unset variable both leave no file.
        QTest::newRow("on") << QByteArray("1") << true;
        QTest::newRow("off") << QByteArray("0") << false;
        QTest::newRow("unset") << QByteArray() << false;
    }
    // A hidden window is grabbed at its size and stays hidden; folders are made.
    void screenshot()
    {
        QFETCH(QByteArray, enabled);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        // Sets the variables for this test row; the folder "shots" does not exist yet inside the
        // temporary directory.
        EnvVar on("VELTRIX_SCREENSHOTS", enabled);
        EnvVar where("VELTRIX_SCREENSHOT_DIR", dir.filePath("shots").toUtf8());
        Grid g;
        fillPanel(g);
        QVERIFY(!g.isVisible());
        // The result tells whether a file was written; the picture goes to folder/app/form.png.
        QCOMPARE(saveScreenshot(&g, "orderwall", "frmDisplay"), saved);
        const QString file = dir.filePath("shots/orderwall/frmDisplay.png");
        QCOMPARE(QFile::exists(file), saved);
        QVERIFY(!g.isVisible());
        if (saved)
            QCOMPARE(QImage(file).size(), QSize(253, 253));
    }

    void screenshotDefaultFolder()
    {
        QTemporaryDir dir;
        // The working directory is changed for the default folder and put back before any check,
        // so a failure does not leave it changed.
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        EnvVar on("VELTRIX_SCREENSHOTS", "1");
        // An empty folder variable falls back to build/screenshots under the working directory.
        EnvVar where("VELTRIX_SCREENSHOT_DIR", QByteArray());
        Grid g;
        const bool ok = saveScreenshot(&g, "tillview", "frmReport");
        QDir::setCurrent(old);
        QVERIFY(ok);
        QVERIFY(QFile::exists(dir.filePath("build/screenshots/tillview/frmReport.png")));
    }

    // The picture people look at (only when VELTRIX_SCREENSHOTS=1).
    void demoScreenshot()
    {
        Grid g;
        fillPanel(g);
        g.setActiveCell(3, 2);
        // The result is not checked: the picture is written only when VELTRIX_SCREENSHOTS is 1,
        // while the checks below hold either way.
        saveScreenshot(&g, "platform", "grid");
        // What the picture shows: the picked line light green, the others white, and the
        // hidden columns left out.
        const QImage shown = g.grab().toImage();
        const auto cellColour = [&](int row, int col) {
            const QRect cell = g.visualRect(g.model()->index(row, col));
            // Two pixels in from the top-left corner, inside the cell but clear of its edge.
            return QColor(shown.pixel(g.viewport()->mapTo(&g, cell.topLeft() + QPoint(2, 2))));
        };
        // Row 1 is the first entry, marked "X", so its description is light green even though the
        // active cell is at row 3.
        QCOMPARE(cellColour(1, 2), QColor(128, 255, 128));
        QCOMPARE(cellColour(2, 2), QColor(Qt::white));
        // Hidden column 0 takes no width, so column 1 starts at the viewport's left edge.
        QCOMPARE(g.columnViewportPosition(1), 0);
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
