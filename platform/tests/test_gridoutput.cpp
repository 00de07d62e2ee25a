// The grid's template load, borders and font sizes, PDF export, printing and preview.
#include "vx/colour.h"
#include "vx/grid.h"
#include "vx/messages.h"

#include <vx/filecheck.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

using vx::test::fileBytes;

namespace {

// Writes the content into the temporary folder and returns its full path, or an empty string when
// the file can't be opened, so the load that follows fails on the path instead of reading stale
// data.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(content);
    return path;
}

// Exercises every statement at least once: comments and blank lines, a hidden column (width 0), a
// text with no words, escapes, a block colour, three kinds of border and a merge, all inside the 6
// x 4 grid.
const QByteArray Sample = "VXGRID 1\n"
                          "# a small ticket\n"
                          "\n"
                          "rows 6\n"
                          "cols 4\n"
                          "font Arial 9\n"
                          "rowheight 22\n"
                          "gridlines 0\n"
                          "colwidth 1 120\n"
                          "colwidth 3 0\n"
                          "rowheight 2 40\n"
                          "text 1 1 TICKET   NO\n"
                          "text 2 1 two\\nlines \\\\ done\n"
                          "text 3 2\n"
                          "bold 1 1\n"
                          "size 14 1 1\n"
                          "align 10 1 1\n"
                          "fore &H0000FF 2 1\n"
                          "back &HE0E0E0 4 1 4 2\n"
                          "border box 3 1 4 2\n"
                          "border T 5 2\n"
                          "border all 5 1\n"
                          "merge 1 1 1 2\n";

} // namespace

class TestGridOutput : public QObject {
    Q_OBJECT
private slots:
    void loadsEveryStatement()
    {
        // The folder and its template are removed when the test returns.
        QTemporaryDir dir;
        Grid g;
        // Starts non-empty so the test can see that a successful load clears the message.
        QString error = QStringLiteral("old");
        QVERIFY(g.loadTemplate(writeFile(dir, QStringLiteral("t.cel"), Sample), &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(g.rows(), 6);
        QCOMPARE(g.cols(), 4);
        QCOMPARE(g.font().family(), QStringLiteral("Arial"));
        // Row 0 has no height of its own, so it takes the template's default of 22; row 2 has its
        // own 40.
        QCOMPARE(g.rowHeightUnits(0), 22);
        QCOMPARE(g.rowHeightUnits(2), 40);
        QCOMPARE(g.columnWidthUnits(1), 120);
        // A width of 0 is kept as given; the render test uses 0 to hide a column.
        QCOMPARE(g.columnWidthUnits(3), 0);
        QVERIFY(!g.showGrid());
        // Text keeps inner blanks; escapes give a line break and a backslash.
        QCOMPARE(g.cellText(1, 1), QStringLiteral("TICKET   NO"));
        QCOMPARE(g.cellText(2, 1), QStringLiteral("two\nlines \\ done"));
        // "text 3 2" with no words leaves the cell empty rather than refusing the line.
        QCOMPARE(g.cellText(3, 2), QString());
        // Size is applied after bold, so the cell keeps both.
        QVERIFY(g.cellFontBold(1, 1));
        QCOMPARE(g.cellFontSize(1, 1), 14.0);
        QCOMPARE(g.item(1, 1)->font().pointSizeF(), 14.0);
        QVERIFY(g.item(1, 1)->font().bold());
        // A cell that the template never sizes takes the template's font size of 9.
        QCOMPARE(g.cellFontSize(2, 2), 9.0);
        // The template's alignment code 10 has to come out as centred both ways on the item.
        QCOMPARE(g.item(1, 1)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        QCOMPARE(g.cellForeColor(2, 1), 0x0000FFu);
        QCOMPARE(g.cellBackColor(4, 2), 0xE0E0E0u);
        // A cell outside the "back" block keeps the default white background.
        QCOMPARE(g.cellBackColor(3, 2), colours::White);
        // A box outlines the block; "all" boxes each cell; edges add up.
        QCOMPARE(g.cellBorder(3, 1), Grid::BorderLeft | Grid::BorderTop);
        QCOMPARE(g.cellBorder(3, 2), Grid::BorderRight | Grid::BorderTop);
        QCOMPARE(g.cellBorder(4, 1), Grid::BorderLeft | Grid::BorderBottom);
        QCOMPARE(g.cellBorder(5, 2), int(Grid::BorderTop));
        QCOMPARE(g.cellBorder(5, 1), int(Grid::BorderBox));
        // A cell that no border statement names has no edges.
        QCOMPARE(g.cellBorder(2, 2), 0);
        // "merge 1 1 1 2" joins two cells of one row, so the first cell spans two columns.
        QCOMPARE(g.columnSpan(1, 1), 2);
    }

    void loadReplacesThePreviousGrid()
    {
        // Fills a larger grid with text and a merge, so the test can show that loading clears them
        // and doesn't lay the template over them.
        QTemporaryDir dir;
        Grid g;
        g.setRows(30);
        g.setCols(12);
        g.setCellText(1, 1, QStringLiteral("stale"));
        g.setCellText(20, 10, QStringLiteral("stale"));
        g.mergeCells(2, 2, 3, 3);
        QVERIFY(g.loadTemplate(writeFile(dir, QStringLiteral("t.cel"),
                                         "VXGRID 1\nrows 4\ncols 3\ntext 3 2 new\n")));
        QCOMPARE(g.rows(), 4);
        QCOMPARE(g.cols(), 3);
        QCOMPARE(g.cellText(1, 1), QString());
        QCOMPARE(g.cellText(3, 2), QStringLiteral("new"));
        // The earlier 2,2 to 3,3 merge is gone, so the cell spans one row again.
        QCOMPARE(g.rowSpan(2, 2), 1);
    }

    void badTemplateIsRefusedAndLosesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Each row pairs a faulty template with the start of the error message it must give; only
        // the start is checked, so the wording after it can change.
        QTest::newRow("not a template") << QByteArray("rows 3\n")
                                        << QStringLiteral("t.cel line 1: not a grid template");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("t.cel: empty file");
        QTest::newRow("unknown") << QByteArray("VXGRID 1\nrows 3\ncols 3\npaint 1 1\n")
                                 << QStringLiteral("t.cel line 4: unknown statement \"paint\"");
        // A cell statement before "rows" and "cols" is refused even when they come later in the
        // file.
        QTest::newRow("cell before size") << QByteArray("VXGRID 1\ntext 1 1 x\nrows 3\ncols 3\n")
                                          << QStringLiteral("t.cel line 2: \"rows\" and \"cols\" must come");
        // Cells are numbered from 0, so row 3 lies outside a 3 x 3 grid.
        QTest::newRow("outside") << QByteArray("VXGRID 1\nrows 3\ncols 3\nbold 1 1 3 1\n")
                                 << QStringLiteral("t.cel line 4: cell outside the 3 x 3 grid");
        QTest::newRow("bad colour") << QByteArray("VXGRID 1\nrows 3\ncols 3\nback red 1 1\n")
                                    << QStringLiteral("t.cel line 4: colour &HBBGGRR expected");
        QTest::newRow("bad edges") << QByteArray("VXGRID 1\nrows 3\ncols 3\nborder LX 1 1\n")
                                   << QStringLiteral("t.cel line 4: border edges");
        QTest::newRow("bad escape") << QByteArray("VXGRID 1\nrows 3\ncols 3\ntext 1 1 a\\tb\n")
                                    << QStringLiteral("t.cel line 4: unknown escape \\t");
        QTest::newRow("bad count") << QByteArray("VXGRID 1\nrows -2\n")
                                   << QStringLiteral("t.cel line 2: a count from 1 to 10000");
        QTest::newRow("no size") << QByteArray("VXGRID 1\nfont Arial 9\n")
                                 << QStringLiteral("t.cel: \"rows\" and \"cols\" missing");
        QTest::newRow("merge needs a block") << QByteArray("VXGRID 1\nrows 3\ncols 3\nmerge 1 1\n")
                                             << QStringLiteral("t.cel line 4: a block");
    }
    void badTemplateIsRefusedAndLosesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        Grid g;
        // A 5 x 5 grid with one filled cell; every failed load must leave all of it as it was.
        g.setRows(5);
        g.setCols(5);
        g.setCellText(2, 2, QStringLiteral("kept"));
        QString error;
        QVERIFY(!g.loadTemplate(writeFile(dir, QStringLiteral("t.cel"), content), &error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(g.rows(), 5);
        QCOMPARE(g.cols(), 5);
        QCOMPARE(g.cellText(2, 2), QStringLiteral("kept"));
    }

    void missingTemplateSaysSo()
    {
        QTemporaryDir dir;
        Grid g;
        QString error;
        QVERIFY(!g.loadTemplate(dir.filePath(QStringLiteral("none.cel")), &error));
        // The message names the file only, not the folder it was looked for in.
        QVERIFY2(error.startsWith(QStringLiteral("none.cel: ")), qPrintable(error));
    }

    void exportsPdfAndReplacesAnOldFile()
    {
        QTemporaryDir dir;
        Grid g;
        QVERIFY(g.loadTemplate(writeFile(dir, QStringLiteral("t.cel"), Sample)));
        // Puts a larger file where the export will write; the upper-case extension has to be
        // accepted too.
        const QString pdf = writeFile(dir, QStringLiteral("out.PDF"), QByteArray(100000, 'x'));
        QString error;
        QVERIFY(g.exportPdf(pdf, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(fileBytes(pdf, 5), QByteArray("%PDF-"));
        // A smaller size shows the old bytes were replaced and not left past the end of the new
        // PDF.
        QVERIFY(QFileInfo(pdf).size() < 100000);
    }

    void exportToAMissingFolderFails()
    {
        QTemporaryDir dir;
        Grid g;
        QString error;
        // The folder doesn't exist, so the export has to fail and say why.
        QVERIFY(!g.exportPdf(dir.filePath(QStringLiteral("no/such/out.pdf")), &error));
        QVERIFY(!error.isEmpty());
    }

    void rendersShownCellsAcrossPages()
    {
        Grid g;
        g.setRows(100);
        g.setCols(3);
        // With 20 units per row and 50 per column on a 96 dpi image, each cell is a 50 x 20 pixel
        // rectangle: cell (r, c) covers x 50c to 50c+50 and y 20r to 20r+20.
        g.setDefaultRowHeight(20);
        g.setColumnWidthUnits(0, 50);
        g.setColumnWidthUnits(1, 50);
        g.setColumnWidthUnits(2, 50);
        // With grid lines off, only backgrounds and borders are drawn, so the pixel checks below
        // see no lines between cells.
        g.setShowGrid(false);
        g.setCellBackColor(0, 1, RGB(255, 0, 0));
        g.setCellBorder(1, 0, Grid::BorderBox);
        // A merged block draws once; the cell beside it still draws.
        g.mergeCells(3, 0, 3, 1);
        // Cell (3,2) is beside the merged block and must still get its own fill.
        g.setCellBackColor(3, 2, RGB(0, 255, 0));
        QImage image(400, 500, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);   // 96 per inch: one grid unit is one pixel
        image.setDotsPerMeterY(3780);
        image.fill(Qt::white);
        int pages = 0;
        int breaks = 0;
        {
            QPainter p(&image);
            // The callback runs at each page break and returns whether to go on; here it counts
            // breaks and returns false.
            g.renderPages(p, QRect(0, 0, 400, 500), &pages, [&] { ++breaks; return false; });
        }
        // 25 rows of 20 fit a page; the callback stops at the first break.
        QCOMPARE(pages, 1);
        QCOMPARE(breaks, 1);
        // (75,10) lies in row 0, column 1, the red cell; (25,10) in column 0 has no fill.
        QCOMPARE(image.pixelColor(75, 10), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(25, 10), QColor(Qt::white));
        QCOMPARE(image.pixelColor(0, 30), QColor(Qt::black));   // left border of (1,0)
        // (125,70) is in row 3, column 2, the green cell beside the merge.
        QCOMPARE(image.pixelColor(125, 70), QColor(0, 255, 0));

        // Hidden rows and columns are left out: column 1 hidden moves column 2 left.
        g.setColumnWidthUnits(1, 0);
        // Hiding rows 50 to 99 leaves 50 visible rows, 1000 pixels, so exactly two pages of 25
        // rows.
        for (int r = 50; r < 100; ++r)
            g.setRowHeightUnits(r, 0);
        g.setCellBackColor(0, 2, RGB(0, 0, 255));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            // This callback always goes on, so every page is drawn onto the same image.
            g.renderPages(p, QRect(0, 0, 400, 500), &pages, [] { return true; });
        }
        QCOMPARE(pages, 2);
        // With column 1 at width 0, column 2 starts at x 50, so (75,10) now shows the blue of cell
        // (0,2).
        QCOMPARE(image.pixelColor(75, 10), QColor(0, 0, 255));
    }

    void printsThroughTheDialog()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        Grid g;
        g.setRows(3);
        g.setCols(3);
        g.setCellText(1, 1, QStringLiteral("printed"));
        MessageScript script;
        // Stands in for the user at any modal dialog: a print dialog is pointed at a PDF file and
        // accepted, and any other dialog is rejected.
        script.modalHandler = [&](QDialog *d) {
            auto *pd = qobject_cast<QPrintDialog *>(d);
            if (!pd)
                return int(QDialog::Rejected);
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        };
        QVERIFY(g.printWithDialog());
        QCOMPARE(fileBytes(pdf, 5), QByteArray("%PDF-"));

        // After the handler is cleared, printing must report failure and write no file; removing
        // the file first keeps the check from passing on the earlier output.
        script.modalHandler = {};
        QFile::remove(pdf);
        QVERIFY(!g.printWithDialog());
        QVERIFY(!QFile::exists(pdf));
    }

    void previewOpensThePreviewWindow()
    {
        Grid g;
        g.setRows(3);
        g.setCols(3);
        MessageScript script;
        int shown = 0;
        // Counts each preview dialog and closes it by rejecting, so the test doesn't wait on a
        // window.
        script.modalHandler = [&](QDialog *d) {
            if (qobject_cast<QPrintPreviewDialog *>(d))
                ++shown;
            return int(QDialog::Rejected);
        };
        g.printPreview();
        QCOMPARE(shown, 1);
        // Exactly one dialog is recorded, and its title is "Print Preview".
        QCOMPARE(script.shown.size(), std::size_t(1));
        QCOMPARE(script.shown[0].text, QStringLiteral("Print Preview"));
    }
};

// QTEST_MAIN starts a full GUI application, which painting, printing and the dialogs need.
QTEST_MAIN(TestGridOutput)
#include "test_gridoutput.moc"
