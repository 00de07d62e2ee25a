// The report window: its layout, the spreadsheet export and closing.
#include "dashstate.h"
#include "frmreport.h"
#include "reports.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <vx/button.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/screenshot.h>
#include <vx/smalldisk.h>
#include <vx/testfolder.h>
#include <vx/twips.h>

using namespace dash;

namespace {

// Returns the raw XML of the first worksheet inside the xlsx zip archive, using unzip when it is
// on PATH and python3's zipfile otherwise. A timeout after 30 seconds or a nonzero exit gives an
// empty array, so the callers' contains checks fail instead of hanging.
QByteArray sheetXml(const QString &xlsx)
{
    QProcess p;
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx,
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
    } else {
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,zipfile;sys.stdout.buffer.write("
                                "zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))"),
                 xlsx});
    }
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

// Three void lines of eight fields each (date, time, item, quantity, amount, user, authorising
// role, sale number). The export test looks for some of these fields by text.
QList<VoidLine> demoVoids()
{
    return {{"2026-12-12", "09:42:10", "Cappuccino", "1", "28", "Anna", "Manager", "88401"},
            {"2026-12-12", "12:15:37", "Chips Large", "1", "22", "Sipho", "Manager", "88436"},
            {"2026-12-12", "13:02:55", "Coke 330ml", "1", "18.5", "Mark", "Supervisor", "88452"}};
}

// Journal lines as a till writes them, one grid row each.
QStringList demoJournal()
{
    return {QStringLiteral("12/12/2026 09:01:12  Till opened by Anna"),
            QStringLiteral("12/12/2026 09:42:10  Sale 88401  Cappuccino x2             56.00  CASH"),
            QStringLiteral("12/12/2026 09:42:10  VOID  Cappuccino x1               28.00  by Manager"),
            QStringLiteral("12/12/2026 12:15:37  Sale 88436  Cheese Burger x2        178.00  CARD")};
}

} // namespace

class TestFrmReport : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void exportWritesAndOpens_data();
    void exportWritesAndOpens();
    void journalExportKeepsEveryCharacter();
    void tooLongLinesAreCutAndNamed_data();
    void tooLongLinesAreCutAndNamed();
    void exportReplacesTheOldFile();
    void oldFileThatCannotBeDeletedStopsTheExport();
    void failingSpreadsheetProgramIsNotReported();
    void fullDiskKeepsTheOldExport();
    void windowAnswersDuringExport();
    void closeUnloads();
    void screenshots();
};

// reportWindow hands out one window per DashState. Its grid geometry is given in twips and
// converted through vx::twipsRect.
void TestFrmReport::layout()
{
    vx::test::ProgramFolder folder;
    DashState state;
    frmFin &w = reportWindow(state);
    // A second call returns the same window, so each report refills it instead of opening another.
    QCOMPARE(&reportWindow(state), &w);   // one window, filled anew by each report
    QCOMPARE(w.windowTitle(), QStringLiteral("Report"));
    QCOMPARE(w.cmdClose->text(), QStringLiteral("Close"));
    QCOMPARE(w.cmdExcel->text(), QStringLiteral("Export to Excel"));
    QCOMPARE(w.Grid1->geometry(), vx::twipsRect(180, 810, 7125, 8880));
    QCOMPARE(w.Grid1->cols(), 5);
    QCOMPARE(w.Grid1->rows(), 30);
    QVERIFY(w.lblInfo->font().bold());
    QVERIFY(!w.CopyTheDatabase());
    QVERIFY(state.Updating.isNull());   // the progress window came and went
    // Nothing closed the window, so it is deleted by hand.
    delete &w;
}

// Each row names a report, texts the sheet XML must contain, and a cell reference that must be
// absent, which shows the sheet has no column past the report's width.
void TestFrmReport::exportWritesAndOpens_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("present");   // texts in the sheet
    QTest::addColumn<QString>("absentCell");    // a cell reference that must not be there
    // The void report's fixed column 0 is shown (and empty), so its eight columns are B to I.
    QTest::newRow("void report: eight columns and captions")
        << "voids" << QStringList{">Date<", ">Authorisedby<", ">Saleno<", ">Coke 330ml<", ">Supervisor<", "r=\"I1\""}
        << "r=\"J1\"";
    // The journal has a single column, so nothing may appear in B2.
    QTest::newRow("journal: one column")
        << "journal" << QStringList{">12/12/2026 09:01:12  Till opened by Anna<"} << "r=\"B2\"";
    // "1250.50   " is written as the number 1250.5, with its padding dropped. The two columns end
    // before C.
    QTest::newRow("financial: description and amount")
        << "financial" << QStringList{">Description<", ">Amount<", ">Turnover Amount<", "<v>1250.5</v>"}
        << "r=\"C1\"";
}

// The export file beside the program holds the report as shown and is handed to the
// spreadsheet program.
void TestFrmReport::exportWritesAndOpens()
{
    QFETCH(QString, report);
    QFETCH(QStringList, present);
    QFETCH(QString, absentCell);
    vx::test::ProgramFolder folder;
    DashState state;
    frmFin &w = reportWindow(state);
    if (report == QLatin1String("voids"))
        fillVoidGrid(*w.Grid1, demoVoids());
    else if (report == QLatin1String("journal"))
        fillJournalGrid(*w.Grid1, demoJournal());
    else
        fillFinancialGrid(*w.Grid1, {{QStringLiteral("Turnover Amount"), QStringLiteral("1250.50   ")},
                                     {QStringLiteral("No.Of Sales"), QStringLiteral("42   ")}});
    // The spreadsheet program is replaced by a lambda that records the path. No program is
    // started, and the test can check which file was handed over.
    QStringList opened;
    w.openSpreadsheet = [&](const QString &p) { opened << p; return true; };
    // MessageScript records message boxes instead of showing them; an empty shown list means the
    // export raised none.
    vx::MessageScript script;
    QVERIFY(w.cmdExcel_Click());
    QVERIFY(script.shown.empty());
    const QString file = folder.file(QStringLiteral("DashboardSales.xlsx"));
    QCOMPARE(w.exportPath(), file);
    QCOMPARE(opened, QStringList{file});
    // An xlsx file is a zip archive, and zip files begin with the bytes "PK".
    QCOMPARE(folder.readBytes(QStringLiteral("DashboardSales.xlsx")).left(2), QByteArray("PK"));
    const QString sheet = QString::fromUtf8(sheetXml(file));
    for (const QString &text : present)
        QVERIFY2(sheet.contains(text), qPrintable(text));
    QVERIFY(!sheet.contains(absentCell));
    delete &w;
}

// A journal line with printer codes (ESC ! NUL) is read, shown and exported whole; a text
// that looks like the spreadsheet's own escape is kept as it stands.
void TestFrmReport::journalExportKeepsEveryCharacter()
{
    vx::test::ProgramFolder folder;
    // The explicit length 76 is needed because the literal holds a NUL byte, which would otherwise
    // end the QByteArray there.
    folder.writeBytes(QStringLiteral("Till1/Posdata/SalesJournal.txt"),
                      QByteArray("12/12/2026 10:00:00  \x1b!\0Sale 88500  Rooibos Tea  15.00\r\n"
                                 "code _x0041_ stays\r\n", 76));
    QString error;
    DashState state;
    // copyJournal copies the till's journal into the program folder, and readJournalCopy reads it
    // back split at CRLF, keeping the ESC and NUL characters.
    QVERIFY2(copyJournal(state, folder.file(QStringLiteral("Till1")), nullptr, &error), qPrintable(error));
    QStringList lines;
    QVERIFY2(readJournalCopy(folder.path(), &lines, &error), qPrintable(error));
    const QString line = QStringLiteral("12/12/2026 10:00:00  \x1b!") + QChar(0)
        + QStringLiteral("Sale 88500  Rooibos Tea  15.00");
    QCOMPARE(lines, QStringList({line, QStringLiteral("code _x0041_ stays")}));

    frmFin &w = reportWindow(state);
    fillJournalGrid(*w.Grid1, lines);
    w.openSpreadsheet = [](const QString &) { return true; };
    vx::MessageScript script;
    QVERIFY(w.cmdExcel_Click());
    QVERIFY(script.shown.empty());
    const QString sheet = QString::fromUtf8(sheetXml(w.exportPath()));
    // Control characters are written into the sheet as _xHHHH_ escapes: ESC becomes _x001B_ and
    // NUL becomes _x0000_.
    QVERIFY2(sheet.contains(QStringLiteral(">12/12/2026 10:00:00  _x001B_!_x0000_Sale 88500  Rooibos Tea  15.00<")),
             qPrintable(sheet));
    // A literal text in the escape's form gets its leading underscore escaped as _x005F_, so the
    // spreadsheet reads back "_x0041_" and not a single letter.
    QVERIFY2(sheet.contains(QStringLiteral(">code _x005F_x0041_ stays<")), qPrintable(sheet));
    QCOMPARE(w.Grid1->cellText(1, 1), line);   // the report keeps what it shows
    delete &w;
}

// Each row is a raw journal and the ending of the warning shown on export; an empty message means
// no warning is expected.
void TestFrmReport::tooLongLinesAreCutAndNamed_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("message");   // "" none
    const QByteArray sale("12/12/2026 10:00:00  Sale 88500  Rooibos Tea  15.00\r\n");
    QTest::newRow("short lines") << sale + sale << QString();
    // Rows are numbered from 1 in report order, so the 40,000-character line is row 2, over the
    // 32,767 limit.
    QTest::newRow("40,000 characters") << sale + QByteArray(40000, 'x') + "\r\n" + sale
                                       << QStringLiteral("cut to fit: 2.");
    // A power cut leaves a run of NUL bytes in the journal.
    QTest::newRow("8,192 NUL bytes") << sale + sale + QByteArray(8192, '\0') + "\r\n"
                                     << QStringLiteral("cut to fit: 3.");
    // 22 lines of 33,000 characters each, all over the limit. The message names the first twenty
    // and counts the remaining 2.
    QByteArray many;
    for (int i = 0; i < 22; ++i)
        many += QByteArray(33000, 'y') + "\r\n";
    QTest::newRow("more than twenty") << many << QStringLiteral("cut to fit: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
                                                                "13, 14, 15, 16, 17, 18, 19, 20 and 2 more.");
}

// A journal line longer than a spreadsheet cell holds is cut at the limit, and the user is
// told which rows were cut; every row is in the sheet.
void TestFrmReport::tooLongLinesAreCutAndNamed()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, message);
    vx::test::ProgramFolder folder;
    folder.writeBytes(QStringLiteral("Till1/Posdata/SalesJournal.txt"), journal);
    DashState state;
    QString error;
    QVERIFY2(copyJournal(state, folder.file(QStringLiteral("Till1")), nullptr, &error), qPrintable(error));
    QStringList lines;
    QVERIFY2(readJournalCopy(folder.path(), &lines, &error), qPrintable(error));
    frmFin &w = reportWindow(state);
    fillJournalGrid(*w.Grid1, lines);
    w.openSpreadsheet = [](const QString &) { return true; };
    vx::MessageScript script;
    QVERIFY(w.cmdExcel_Click());
    if (message.isEmpty()) {
        QVERIFY(script.shown.empty());
    } else {
        QCOMPARE(int(script.shown.size()), 1);
        QVERIFY2(script.shown[0].text.startsWith(QStringLiteral("These rows of the report are longer than a "
                                                                "spreadsheet cell holds (32,767 characters)")),
                 qPrintable(script.shown[0].text));
        QVERIFY2(script.shown[0].text.endsWith(message), qPrintable(script.shown[0].text));
    }
    const QString sheet = QString::fromUtf8(sheetXml(w.exportPath()));
    // A cell A(k+1) for each line k shows that every row, cut or not, is in the sheet below the
    // caption row.
    for (int k = 1; k <= lines.size(); ++k)
        QVERIFY2(sheet.contains(QStringLiteral("<c r=\"A%1\"").arg(k + 1)), qPrintable(QString::number(k)));
    // "Rooibos Tea" occurs as often in the sheet as in the journal, so the short sale lines are
    // exported whole beside the cut ones.
    QVERIFY(sheet.count(QStringLiteral("Rooibos Tea")) == journal.count("Rooibos Tea"));
    delete &w;
}

// Two exports in a row: the second replaces the file entirely, and none of the first export's text
// is left.
void TestFrmReport::exportReplacesTheOldFile()
{
    vx::test::ProgramFolder folder;
    DashState state;
    frmFin &w = reportWindow(state);
    w.openSpreadsheet = [](const QString &) { return true; };
    fillJournalGrid(*w.Grid1, {QStringLiteral("first export")});
    QVERIFY(w.cmdExcel_Click());
    fillJournalGrid(*w.Grid1, {QStringLiteral("second export")});
    QVERIFY(w.cmdExcel_Click());
    const QString sheet = QString::fromUtf8(sheetXml(w.exportPath()));
    QVERIFY(sheet.contains(QStringLiteral("second export")));
    QVERIFY(!sheet.contains(QStringLiteral("first export")));
    delete &w;
}

// An old export that cannot be deleted: the message, nothing opened, the old one stays.
void TestFrmReport::oldFileThatCannotBeDeletedStopsTheExport()
{
    vx::test::ProgramFolder folder;
    // A folder in the export file's place cannot be deleted as a file.
    folder.writeLines(QStringLiteral("DashboardSales.xlsx/keep.txt"), {QStringLiteral("x")});
    DashState state;
    frmFin &w = reportWindow(state);
    fillVoidGrid(*w.Grid1, demoVoids());
    bool opened = false;
    w.openSpreadsheet = [&](const QString &) { opened = true; return true; };
    vx::MessageScript script;
    // cmdExcel_Click returns false when the export stops, and exactly one message is shown.
    QVERIFY(!w.cmdExcel_Click());
    QCOMPARE(int(script.shown.size()), 1);
    const vx::ShownMessage &m = script.shown[0];
    QVERIFY2(m.text.startsWith(QStringLiteral("An error occurred trying to open the file.\r\n"
                                              "Check if the spreadsheet is already open.\r\n\r\nError ")),
             qPrintable(m.text));
    QCOMPARE(m.icon, vx::MsgIcon::Exclamation);
    QVERIFY(!opened);
    // The blocking folder and its content are left as they were.
    QVERIFY(folder.exists(QStringLiteral("DashboardSales.xlsx/keep.txt")));
    delete &w;
}

// The disk fills up: the export fails with the message, the last good export stays as it
// was (no truncated file in its place) and nothing is left behind; with space again, the
// export is written.
void TestFrmReport::fullDiskKeepsTheOldExport()
{
    // SmallDisk mounts a 512 KiB filesystem; where that cannot be done, the test is skipped with
    // the reason it gives.
    vx::test::SmallDisk disk(512 * 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    vx::test::ProgramFolder folder;
    DashState state;
    // AppDir points at the small disk, so the export file is placed there instead of in the
    // program folder.
    state.AppDir = disk.path();
    const QString file = disk.path() + QStringLiteral("/DashboardSales.xlsx");
    frmFin &w = reportWindow(state);
    fillJournalGrid(*w.Grid1, demoJournal());
    w.openSpreadsheet = [](const QString &) { return true; };
    // A first export of the short journal succeeds, and its bytes are kept to compare after the
    // failed export.
    QVERIFY(w.cmdExcel_Click());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    QStringList lines;
    // 20,000 distinct lines, each with its own sale number and base-36 suffix, make a sheet that
    // no longer fits once the disk is filled.
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("12/12/2026 10:%1  Sale %2  Flat White x1  32.00  CARD %3")
                     .arg(i % 60).arg(90000 + i).arg(QString::number(i * 7919, 36));
    fillJournalGrid(*w.Grid1, lines);
    disk.fill();
    vx::MessageScript script;
    QVERIFY(!w.cmdExcel_Click());
    QCOMPARE(int(script.shown.size()), 1);
    QVERIFY2(script.shown[0].text.startsWith(QStringLiteral("An error occurred trying to open the file.")),
             qPrintable(script.shown[0].text));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), good);
    f.close();
    // Only the filler and the old export remain, so the failed export left no partial or temporary
    // file behind.
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".filler", "DashboardSales.xlsx"}));

    // With space freed, the same large journal exports and the sheet holds its text.
    disk.freeSpace();
    QVERIFY(w.cmdExcel_Click());
    QVERIFY(sheetXml(file).contains("Flat White"));
    delete &w;
}

// A long export runs off the window's thread: events are served while it is written.
void TestFrmReport::windowAnswersDuringExport()
{
    vx::test::ProgramFolder folder;
    DashState state;
    frmFin &w = reportWindow(state);
    fillJournalGrid(*w.Grid1, QStringList(20000, QStringLiteral("12/12/2026 10:00  Sale 90001  Flat White  32.00")));
    w.openSpreadsheet = [](const QString &) { return true; };
    bool servedWhileExporting = false;
    // The zero-delay timer can only fire if events are processed during cmdExcel_Click. When it
    // fires, it records that the window is exporting with the export button disabled.
    QTimer::singleShot(0, &w, [&] { servedWhileExporting = w.exporting() && !w.cmdExcel->isEnabled(); });
    QVERIFY(w.cmdExcel_Click());
    QVERIFY(servedWhileExporting);
    // The export button is enabled again once the export has ended.
    QVERIFY(w.cmdExcel->isEnabled());
    delete &w;
}

void TestFrmReport::failingSpreadsheetProgramIsNotReported()
{
    vx::test::ProgramFolder folder;
    DashState state;
    frmFin &w = reportWindow(state);
    fillJournalGrid(*w.Grid1, demoJournal());
    // openSpreadsheet returning false does not count as an export failure: the click still returns
    // true, no message appears and the file stays.
    w.openSpreadsheet = [](const QString &) { return false; };
    vx::MessageScript script;
    QVERIFY(w.cmdExcel_Click());
    QVERIFY(script.shown.empty());
    QVERIFY(folder.exists(QStringLiteral("DashboardSales.xlsx")));
    delete &w;
}

void TestFrmReport::closeUnloads()
{
    vx::test::ProgramFolder folder;
    DashState state;
    frmFin &w = reportWindow(state);
    w.show();
    QPointer<frmFin> guard(&w);
    // The click closes the window, which deletes itself; QTRY_VERIFY keeps processing events until
    // the guard sees it gone.
    w.cmdClose->performClick();
    QTRY_VERIFY(guard.isNull());
    // state.Report is cleared, so the next reportWindow call builds a new window, which is deleted
    // here by hand.
    QVERIFY(state.Report.isNull());
    QVERIFY(&reportWindow(state) != nullptr);   // the next report loads it again
    delete state.Report.data();
}

// Fills the one window with each report type in turn and saves a screenshot of each under
// "tillview".
void TestFrmReport::screenshots()
{
    vx::test::ProgramFolder folder;
    DashState state;
    frmFin &w = reportWindow(state);
    const QStringList captions{"Turnover Amount", "No.Of Sales", "Total Cash", "Total Card",
                               "Total Account", "Waste Amount", "Waste Qty", "Refund Amount",
                               "Refund Qty", "Cancel Sale Amount", "Cancel Sale Qty", "Void Amount",
                               "Void Qty", "NoSale", "Account Payment", "Discount Amount",
                               "Staff Discount", "Minus Amount", "Promo Item", "Voucher Amount",
                               "Layby Amount", "Payout Amount", "Receive Cash Amount"};
    const QStringList values{"8452.75", "131", "3120.25", "4982.50", "350.00", "118.40", "9",
                             "64.00", "2", "45.50", "1", "68.50", "3", "4", "250.00", "120.00",
                             "35.00", "0.00", "0.00", "100.00", "0.00", "150.00", "500.00"};
    QList<FinancialLine> lines;
    for (int i = 0; i < captions.size(); ++i)
        lines.append({captions[i], values[i] + QStringLiteral("   ")});
    fillFinancialGrid(*w.Grid1, lines);
    w.lblInfo->setText(QStringLiteral("Financial Report for Till 1"));
    w.show();
    vx::saveScreenshot(&w, QStringLiteral("tillview"), QStringLiteral("frmFin_financial"));
    // The 23 lines plus the caption row give 24 rows, so the last caption lands in row 23, column
    // 1.
    QCOMPARE(w.Grid1->rows(), captions.size() + 1);
    QCOMPARE(w.Grid1->cellText(23, 1), QStringLiteral("Receive Cash Amount"));
    fillJournalGrid(*w.Grid1, demoJournal());
    w.lblInfo->setText(QStringLiteral("Journal Report for Till 1"));
    vx::saveScreenshot(&w, QStringLiteral("tillview"), QStringLiteral("frmFin_journal"));
    QCOMPARE(w.Grid1->rows(), demoJournal().size() + 1);
    fillVoidGrid(*w.Grid1, demoVoids());
    // The void report's grid is wider, so the window is widened to 14,940 twips before its
    // screenshot.
    w.resize(vx::twips(14940), w.height());
    w.lblInfo->setText(QStringLiteral("Void Report for Till 1"));
    vx::saveScreenshot(&w, QStringLiteral("tillview"), QStringLiteral("frmFin_voids"));
    // The widened window holds the widened grid of the void report.
    QVERIFY(w.rect().contains(w.Grid1->geometry()));
    // Column 8 holds Saleno, the last of the eight void columns, which follow the empty column 0.
    QCOMPARE(w.Grid1->cellText(0, 8), QStringLiteral("Saleno"));
    delete &w;
}

QTEST_MAIN(TestFrmReport)
#include "test_frmreport.moc"
