// The grid's spreadsheet export.
#include "vx/grid.h"

#include <vx/filecheck.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vx;

using vx::test::fileBytes;

namespace {

// One member of the zip file, through unzip or Python's zipfile module.
QByteArray zipMember(const QString &zip, const QString &member)
{
    // Prefers unzip, whose -p option writes the member's bytes to standard output; otherwise a
    // short python3 script prints the same bytes from the zipfile module.
    QProcess p;
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    } else {
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,zipfile;sys.stdout.buffer.write("
                                "zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                 zip, member});
    }
    // If the process cannot start, runs past 30 seconds or exits non-zero (for example when the
    // member is not in the archive), the result is empty, so callers see an empty or non-matching
    // sheet rather than a hang.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

} // namespace

// Each test exports a Grid to a temporary folder and reads the first worksheet's XML back out of
// the zip to check what was written.
class TestGridXlsx : public QObject {
    Q_OBJECT
private slots:
    void writesShownCellsInPlace();
    void numbersAndTexts_data();
    void numbersAndTexts();
    void longTextsCutAtTheLimit_data();
    void longTextsCutAtTheLimit();
    void replacesOldFile();
    void unwritablePlaceFails();
};

// Hidden column 0 and a hidden row are left out; the rest keeps its order.
void TestGridXlsx::writesShownCellsInPlace()
{
    QTemporaryDir dir;
    Grid g;
    g.setRows(4);
    g.setCols(4);
    // A width of zero hides column 0, so its "fixed" text must not reach the sheet and grid column
    // 1 becomes sheet column A.
    g.setColumnWidthUnits(0, 0);
    g.setCellText(0, 0, QStringLiteral("fixed"));
    g.setCellText(0, 1, QStringLiteral("Date"));
    g.setCellText(0, 2, QStringLiteral("Description"));
    g.setCellText(0, 3, QStringLiteral("Amount"));
    g.setCellText(1, 1, QStringLiteral("2026-12-12"));
    g.setCellText(1, 2, QStringLiteral("Fish & Chips <large>"));
    g.setCellText(1, 3, QStringLiteral("28.50"));
    g.setCellText(2, 2, QStringLiteral("hidden row"));
    // A height of zero hides grid row 2, so grid row 3 moves up to become the sheet's third row.
    g.setRowHeightUnits(2, 0);
    g.setCellText(3, 2, QStringLiteral("Café"));
    g.setCellFontBold(0, 1, true);

    const QString file = dir.filePath(QStringLiteral("out.xlsx"));
    QString error;
    QVERIFY2(g.exportXlsx(file, &error), qPrintable(error));
    // The first two bytes of any zip archive are "PK", so this proves a zip was written rather
    // than some other format.
    QCOMPARE(fileBytes(file, 2), QByteArray("PK"));
    const QString sheet = QString::fromUtf8(zipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY(!sheet.isEmpty());
    // A1 exists because grid cell (0, 1) moves into the first sheet column once the hidden column
    // 0 is dropped.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A1\"")));
    QVERIFY(sheet.contains(QStringLiteral(">Date<")));
    QVERIFY(sheet.contains(QStringLiteral(">Description<")));
    QVERIFY(sheet.contains(QStringLiteral(">2026-12-12<")));
    // The five special characters are written as XML entities; here the ampersand and both angle
    // brackets are escaped.
    QVERIFY(sheet.contains(QStringLiteral("Fish &amp; Chips &lt;large&gt;")));
    QVERIFY(sheet.contains(QStringLiteral(">Café<")));
    QVERIFY(!sheet.contains(QStringLiteral("fixed")));
    QVERIFY(!sheet.contains(QStringLiteral("hidden row")));
    // The shown row after the hidden one is the sheet's third row.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"B3\"")));
    // Of the grid's four rows only three are shown, and the third holds nothing in column A, so no
    // A4 cell may appear.
    QVERIFY(!sheet.contains(QStringLiteral("r=\"A4\"")));
}

void TestGridXlsx::numbersAndTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inSheet");   // what the cell's XML holds
    // Trailing blanks are trimmed before the number test, and the value is stored numerically, so
    // "150.50" becomes 150.5 in a <v> element.
    QTest::newRow("decimal with trailing blanks") << "150.50   " << "<v>150.5</v>";
    QTest::newRow("whole number") << "7" << "<v>7</v>";
    QTest::newRow("negative") << "-3.25" << "<v>-3.25</v>";
    // A leading zero would be lost as a number, so "007" stays an inline text cell.
    QTest::newRow("leading zero kept as text") << "007" << ">007<";
    QTest::newRow("message text") << "X     No sales file found yet" << ">X     No sales file found yet<";
    QTest::newRow("time") << "09:42:10" << ">09:42:10<";
    // Control characters become _xHHHH_ escapes with four hex digits: ESC is written _x001B_ and
    // the NUL _x0000_.
    QTest::newRow("printer codes with NUL") << QStringLiteral("a\x1b!") + QChar(0) + QStringLiteral("b end")
                                            << ">a_x001B_!_x0000_b end<";
    // Text that already looks like an escape has its leading underscore written as _x005F_, so a
    // reader does not turn it into the letter it names.
    QTest::newRow("literal escape kept") << "_x0041_" << ">_x005F_x0041_<";
}

void TestGridXlsx::numbersAndTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, inSheet);
    QTemporaryDir dir;
    Grid g;
    g.setRows(1);
    g.setCols(1);
    g.setCellText(0, 0, text);
    const QString file = dir.filePath(QStringLiteral("n.xlsx"));
    // Only the path is passed here, which shows the error and cut-row outputs are optional.
    QVERIFY(g.exportXlsx(file));
    const QString sheet = QString::fromUtf8(zipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    // The whole sheet XML is printed on failure, so the cell that was written can be seen.
    QVERIFY2(sheet.contains(inSheet), qPrintable(sheet));
}

void TestGridXlsx::longTextsCutAtTheLimit_data()
{
    const int limit = Grid::SheetCellLimit;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");   // the cell's text as the sheet's XML holds it
    QTest::addColumn<bool>("cut");
    const QString full(limit, QLatin1Char('a'));
    QTest::newRow("exactly the limit") << full << full << false;
    QTest::newRow("40,000 characters") << QString(40000, QLatin1Char('b')) << QString(limit, QLatin1Char('b'))
                                       << true;
    // A power cut leaves NUL bytes; each is stored as a seven-character escape.
    QString nulEscapes;
    // Only whole escapes fit under the limit: limit / 7 of them, with any remainder under seven
    // characters left empty rather than holding half an escape.
    for (int i = 0; i < limit / 7; ++i)
        nulEscapes += QStringLiteral("_x0000_");
    QTest::newRow("8,192 NUL bytes") << QString(8192, QChar(0)) << nulEscapes << true;
    // A character beyond the basic plane at the limit is left out whole.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // The limit - 1 letters plus the two UTF-16 units of the pair make limit + 1 units; cutting at
    // the limit would split the pair, so the whole character is dropped and limit - 1 units
    // remain.
    QTest::newRow("pair across the limit") << QString(limit - 1, QLatin1Char('c')) + clef
                                           << QString(limit - 1, QLatin1Char('c')) << true;
}

void TestGridXlsx::longTextsCutAtTheLimit()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(bool, cut);
    QTemporaryDir dir;
    Grid g;
    g.setRows(3);
    g.setCols(2);
    // Text in other cells, including one earlier in the same row, shows a cut cell does not
    // disturb its neighbours.
    g.setCellText(0, 0, QStringLiteral("first"));
    g.setCellText(2, 0, QStringLiteral("before"));
    g.setCellText(2, 1, text);
    const QString file = dir.filePath(QStringLiteral("long.xlsx"));
    // The list starts with 99 so the test also proves exportXlsx clears it instead of appending.
    QList<int> cutRows{99};
    QString error;
    QVERIFY2(g.exportXlsx(file, &error, &cutRows), qPrintable(error));
    // Only grid row 2 holds the long text, so exactly that row index is reported whenever a cut
    // happens.
    QCOMPARE(cutRows, cut ? QList<int>{2} : QList<int>{});
    const QString sheet = QString::fromUtf8(zipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    const qsizetype cell = sheet.indexOf(QStringLiteral("<c r=\"B3\""));
    QVERIFY2(cell >= 0, "the long cell is missing from the sheet");
    // The search skips to the end of the opening <t> tag, so any attributes it carries do not end
    // up in the extracted text.
    const qsizetype from = sheet.indexOf(QLatin1Char('>'), sheet.indexOf(QStringLiteral("<t"), cell)) + 1;
    const QString inSheet = sheet.mid(from, sheet.indexOf(QStringLiteral("</t>"), from) - from);
    // Comparing sizes first gives a readable message on failure before the two long strings are
    // compared.
    QCOMPARE(inSheet.size(), stored.size());
    QVERIFY(inSheet == stored);
    QVERIFY(sheet.contains(QStringLiteral(">before<")));
}

void TestGridXlsx::replacesOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.xlsx"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old content that is not a spreadsheet");
    }
    Grid g;
    // No rows or columns are set, so the grid's default size must already hold cell (0, 0).
    g.setCellText(0, 0, QStringLiteral("new"));
    QVERIFY(g.exportXlsx(file));
    // The non-zip bytes written above must be gone: the file now starts with the zip signature and
    // holds the new cell.
    QCOMPARE(fileBytes(file, 2), QByteArray("PK"));
    QVERIFY(zipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")).contains(">new<"));
}

void TestGridXlsx::unwritablePlaceFails()
{
    QTemporaryDir dir;
    Grid g;
    g.setCellText(0, 0, QStringLiteral("x"));
    QString error;
    // Three missing parent folders, which exportXlsx must not create.
    const QString file = dir.filePath(QStringLiteral("no/such/folder/x.xlsx"));
    QVERIFY(!g.exportXlsx(file, &error));
    // The error text starts with the file's name and a colon, not the full path.
    QVERIFY(error.startsWith(QStringLiteral("x.xlsx: ")));
    QVERIFY(!QFile::exists(file));
    // An empty path must also fail and still give a message.
    QVERIFY(!g.exportXlsx(QString(), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestGridXlsx)
#include "test_gridxlsx.moc"
