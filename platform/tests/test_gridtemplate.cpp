// The grid template parser on its own, without a grid: what each statement reads into and
// the message for each kind of bad line.
#include "vx/gridtemplate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace vx;
using Setting = GridTemplate::Setting;
using CellSetting = GridTemplate::CellSetting;

namespace {

// Builds the expected record for one cell statement; value stays 0 for statements that don't carry
// one.
CellSetting cell(Setting setting, GridTemplate::Block block, std::uint32_t value = 0)
{
    CellSetting s;
    s.setting = setting;
    s.block = block;
    s.value = value;
    return s;
}

// Every parse is labelled "t.cel", so each message starts with that name.
std::optional<GridTemplate> parse(const QString &text, QString *error = nullptr)
{
    return parseGridTemplate(text, QStringLiteral("t.cel"), error);
}

} // namespace

class TestGridTemplate : public QObject {
    Q_OBJECT
private slots:
    void readsEveryStatement()
    {
        // Starts non-empty so the test can see that a successful parse clears the message.
        QString error = QStringLiteral("old");
        // Also checks that statement words ignore case ("ROWS", "&he0e0e0", "tb"), that a font
        // family may have several words with the size last, and that trailing blanks and a lone
        // backslash at the end of a text are kept.
        const std::optional<GridTemplate> t = parse(QStringLiteral(
            "VXGRID 1\n"
            "# a small ticket\n"
            "\n"
            "ROWS 6\n"
            "cols 4\n"
            "font Arial Narrow 9.75\n"
            "rowheight 22\n"
            "gridlines 0\n"
            "colwidth 1 120\n"
            "rowheight 2 40\n"
            "text 1 1 TICKET   NO  \n"
            "text 2 1 two\\nlines \\\\ done\\\n"
            "text 3 2\n"
            "size 14 1 1\n"
            "bold 1 1\n"
            "align 10 3 3 1 1\n"
            "fore &H0000FF 2 1\n"
            "back &he0e0e0 4 1 4 2\n"
            "border box 3 1 4 2\n"
            "border tb 5 2\n"
            "border all 5 1\n"
            "merge 1 2 1 1\n"), &error);
        QVERIFY2(t, qPrintable(error));
        QVERIFY(error.isEmpty());

        GridTemplate expected;
        expected.rows = 6;
        expected.cols = 4;
        expected.fontFamily = QStringLiteral("Arial Narrow");
        expected.fontSize = 9.75;
        expected.defaultRowHeight = 22;
        expected.gridLines = 0;
        expected.colWidths = {{1, 120}};
        expected.rowHeights = {{2, 40}};
        CellSetting text1 = cell(Setting::Text, {1, 1, 1, 1});
        text1.text = QStringLiteral("TICKET   NO  ");   // inner and trailing blanks kept
        CellSetting text2 = cell(Setting::Text, {2, 1, 2, 1});
        // The final lone backslash is kept as it is, while a doubled one becomes one backslash.
        text2.text = QStringLiteral("two\nlines \\ done\\");
        CellSetting size = cell(Setting::FontSize, {1, 1, 1, 1});
        size.points = 14;
        // Cell statements are kept in file order; "size" comes before "bold" here, unlike the grid
        // test's sample.
        expected.cells = {text1,
                          text2,
                          cell(Setting::Text, {3, 2, 3, 2}),
                          size,
                          cell(Setting::Bold, {1, 1, 1, 1}),
                          cell(Setting::Alignment, {1, 1, 3, 3}, 10),   // corners put in order
                          cell(Setting::ForeColour, {2, 1, 2, 1}, 0x0000FF),
                          cell(Setting::BackColour, {4, 1, 4, 2}, 0xE0E0E0),
                          cell(Setting::BoxBorder, {3, 1, 4, 2}),
                          cell(Setting::Border, {5, 2, 5, 2}, 2 | 8),
                          cell(Setting::Border, {5, 1, 5, 1}, 15),
                          cell(Setting::Merge, {1, 1, 1, 2})};
        QCOMPARE(t->cells.size(), expected.cells.size());
        // Comparing one record at a time names the index of the first difference before the whole
        // template is compared.
        for (std::size_t i = 0; i < expected.cells.size(); ++i)
            QVERIFY2(t->cells[i] == expected.cells[i], qPrintable(QString::number(i)));
        QVERIFY(*t == expected);
    }

    // Only what a template names changes on the grid.
    void leavesOutWhatItDoesNotName()
    {
        // CRLF line endings are accepted; each setting the file leaves out keeps its unset mark
        // (-1 or empty) so that loading it changes nothing on the grid.
        const std::optional<GridTemplate> t = parse(QStringLiteral("VXGRID 1\r\nrows 2\r\ncols 3\r\n"));
        QVERIFY(t);
        QCOMPARE(t->rows, 2);
        QCOMPARE(t->cols, 3);
        QVERIFY(t->fontFamily.isEmpty());
        QCOMPARE(t->defaultRowHeight, -1);
        QCOMPARE(t->gridLines, -1);
        QVERIFY(t->cells.empty());
    }

    void badLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString head = QStringLiteral("VXGRID 1\nrows 3\ncols 3\n");
        QTest::newRow("header spelled otherwise") << "VXGRID 2\nrows 3\n"
                                                  << "t.cel line 1: not a grid template";
        // The header must be the very first line; a blank line before it is refused.
        QTest::newRow("blank first line") << "\nVXGRID 1\n" << "t.cel line 1: not a grid template";
        QTest::newRow("empty") << "" << "t.cel: empty file, not a grid template";
        QTest::newRow("no cols") << "VXGRID 1\nrows 3\n" << "t.cel: \"rows\" and \"cols\" missing";
        QTest::newRow("lines counted with comments and blanks")
            << "VXGRID 1\n# note\n\nrows 3\ncols 3\n\npaint 1 1\n" << "t.cel line 7: unknown statement \"paint\"";
        QTest::newRow("count too large") << "VXGRID 1\nrows 10001\n" << "t.cel line 2: a count from 1 to 10000";
        // A count must be a single word; "rows 3 4" is refused rather than read as 3.
        QTest::newRow("count with extra word") << "VXGRID 1\nrows 3 4\n" << "t.cel line 2: a count from 1 to 10000";
        QTest::newRow("font without size") << "VXGRID 1\nfont Arial\n" << "t.cel line 2: font family and size expected";
        QTest::newRow("font size not a number") << "VXGRID 1\nfont Arial big\n" << "t.cel line 2: font size expected";
        QTest::newRow("negative height") << "VXGRID 1\nrowheight -1\n" << "t.cel line 2: height expected";
        // Before "rows" there are no rows yet, so any row number is outside the grid.
        QTest::newRow("row height before rows") << "VXGRID 1\nrowheight 1 20\n" << "t.cel line 2: row outside the grid";
        // Rows are numbered from 0, so in a grid of 3 the highest row is 2.
        QTest::newRow("row height outside") << head + "rowheight 3 20\n" << "t.cel line 4: row outside the grid";
        QTest::newRow("column width outside") << head + "colwidth 3 20\n" << "t.cel line 4: column outside the grid";
        QTest::newRow("column width missing") << head + "colwidth 1\n" << "t.cel line 4: column and width expected";
        QTest::newRow("grid lines 2") << head + "gridlines 2\n" << "t.cel line 4: 0 or 1 expected";
        QTest::newRow("text without column") << head + "text 1\n" << "t.cel line 4: row and column expected";
        QTest::newRow("text outside") << head + "text 3 0 x\n" << "t.cel line 4: cell outside the 3 x 3 grid";
        QTest::newRow("text before size") << "VXGRID 1\ntext 1 1 x\n"
                                          << "t.cel line 2: \"rows\" and \"cols\" must come before";
        QTest::newRow("value without cell") << head + "back &HFF\n" << "t.cel line 4: value and cell expected";
        // A cell takes two numbers and a block takes four; three or five are refused.
        QTest::newRow("block of three numbers") << head + "bold 0 0 1\n"
                                                << "t.cel line 4: a cell or a block (R1 C1 R2 C2) expected";
        QTest::newRow("block with a fifth number") << head + "bold 0 0 1 1 1\n"
                                                   << "t.cel line 4: a cell or a block (R1 C1 R2 C2) expected";
        QTest::newRow("negative cell") << head + "bold -1 0\n" << "t.cel line 4: cell outside the 3 x 3 grid";
        // A font size must be above 0.
        QTest::newRow("font size 0") << head + "size 0 1 1\n" << "t.cel line 4: font size expected";
        QTest::newRow("alignment 16") << head + "align 16 1 1\n" << "t.cel line 4: alignment code 0-15 expected";
        QTest::newRow("colour without &H") << head + "fore 0000FF 1 1\n" << "t.cel line 4: colour &HBBGGRR expected";
        QTest::newRow("colour not hexadecimal") << head + "fore &HXYZ 1 1\n" << "t.cel line 4: colour &HBBGGRR expected";
        // "merge" needs four numbers, even where one cell is meant.
        QTest::newRow("merge of one cell") << head + "merge 1 1\n" << "t.cel line 4: a block R1 C1 R2 C2 expected";
        QTest::newRow("merge outside") << head + "merge 1 1 3 3\n" << "t.cel line 4: cell outside the 3 x 3 grid";
    }
    void badLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!parse(text, &error));
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    void readsAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Vornel.cel"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file starts with a UTF-8 byte order mark, which must be dropped before the header is
        // matched, and the accented letter must be read as UTF-8.
        f.write("\xEF\xBB\xBFVXGRID 1\nrows 2\ncols 2\ntext 1 1 Caf\xC3\xA9\n");   // UTF-8, with a byte order mark
        f.close();
        QString error;
        const std::optional<GridTemplate> t = readGridTemplate(path, &error);
        QVERIFY2(t, qPrintable(error));
        QCOMPARE(t->cells.at(0).text, QStringLiteral("Caf\u00E9"));

        // A missing file is refused with a message that starts with the file name only.
        QVERIFY(!readGridTemplate(dir.filePath(QStringLiteral("none.cel")), &error));
        QVERIFY2(error.startsWith(QStringLiteral("none.cel: ")), qPrintable(error));
        // Rewrites the same file so the test can check that errors found while parsing a file use
        // its file name in the same "line N:" form.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("VXGRID 1\nrows 2\ncols 2\nbold 2 2\n");
        f.close();
        QVERIFY(!readGridTemplate(path, &error));
        QCOMPARE(error, QStringLiteral("Vornel.cel line 4: cell outside the 2 x 2 grid"));
    }

    // A template the technician linked is followed; a FIFO is refused without blocking.
    void linkedAndOtherKinds()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("shared.cel")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("VXGRID 1\nrows 2\ncols 2\ntext 1 1 linked\n");
        f.close();
        // The link holds a relative target, which is resolved from the link's own folder.
        QVERIFY(QFile::link(QStringLiteral("shared.cel"), dir.filePath(QStringLiteral("Vornel.cel"))));
        QString error;
        const std::optional<GridTemplate> t = readGridTemplate(dir.filePath(QStringLiteral("Vornel.cel")), &error);
        QVERIFY2(t, qPrintable(error));
        QCOMPARE(t->cells.at(0).text, QStringLiteral("linked"));

        // Opening a FIFO for reading waits for a writer, so the reader has to refuse it by its
        // file type without opening it, or this test would hang.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.cel"))).constData(), 0644) == 0);
        QVERIFY(!readGridTemplate(dir.filePath(QStringLiteral("fifo.cel")), &error));
        QCOMPARE(error, QStringLiteral("fifo.cel: it is not a regular file"));
    }
};

// No GUI is needed, since only parsing is tested.
QTEST_GUILESS_MAIN(TestGridTemplate)
#include "test_gridtemplate.moc"
