// The one-station reports: the row chosen, the financial lines, the journal copy and the
// void report read from a real station folder.
#include "dashstate.h"
#include "frmreport.h"
#include "reports.h"
#include "frmmain_fixture.h"

#include <QFile>
#include <sys/stat.h>
#include <QtTest>
#include <vx/database.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/testfolder.h>
#include <vx/twips.h>

using namespace dash;

namespace {

// GridLocs with the given stations (name, folder) in rows 1.., and GridFin with one row per
// station (column 1 = finCol1[i]), plus a totals row when there are two or more.
struct Grids {
    // Row 0 of both grids is left for captions, and station i goes to row i+1 in each, so a
    // financial row and its location row share an index. In locs, column 1 holds a running number,
    // column 2 the name, column 3 the folder and column 4 the text "1".
    vx::Grid locs, fin;
    Grids(const QList<QPair<QString, QString>> &stations, const QStringList &finCol1)
    {
        locs.setCols(5);
        locs.setRows(int(stations.size()) + 1);
        for (int i = 0; i < stations.size(); ++i) {
            locs.setCellText(i + 1, 1, QString::number(i + 1));
            locs.setCellText(i + 1, 2, stations[i].first);
            locs.setCellText(i + 1, 3, stations[i].second);
            locs.setCellText(i + 1, 4, QStringLiteral("1"));
        }
        fin.setCols(24);
        // Two stations give 2 + 1 + 1 = 4 rows: captions, two station rows, and the totals row at
        // index 3. One station gives 2 rows and no totals row.
        fin.setRows(int(finCol1.size()) + 1 + (finCol1.size() >= 2 ? 1 : 0));
        // Columns 1 to 23 get the captions "Caption 1" to "Caption 23", and column 0 keeps an
        // empty caption. The financial lines take their descriptions from this row.
        for (int c = 1; c < 24; ++c)
            fin.setCellText(0, c, QStringLiteral("Caption %1").arg(c));
        for (int i = 0; i < finCol1.size(); ++i) {
            // Column 0 gets the station's name from stations[i], so finCol1 must not be longer
            // than the station list.
            fin.setCellText(i + 1, 0, stations[i].first);
            fin.setCellText(i + 1, 1, finCol1[i]);
        }
        // The totals row is always the last row, rows() - 1, so it comes after every station row.
        if (finCol1.size() >= 2)
            fin.setCellText(fin.rows() - 1, 0, QStringLiteral("TOTALS"));
    }
};

// The values must give the nine columns in the order of the statement. A null QVariant inserts
// NULL.
void insertVoid(vx::db::Connection &c, const QVariantList &values)
{
    c.execute(QStringLiteral("INSERT INTO tblVoid (ID, sdate, stime, Description, qty, amount, "
                             "cashier, authorisedby, saleno) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              values);
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data feeds its rows to the slot of the
// same name without the suffix.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void reportRowSkipsCaptionTotalsAndMessages_data();
    void reportRowSkipsCaptionTotalsAndMessages();
    void financialLinesFollowTheColumns();
    void financialReportLayout();
    void journalCopiedAndRead_data();
    void journalCopiedAndRead();
    void journalFailuresAreReported_data();
    void journalFailuresAreReported();
    void voidsReadInIdOrder();
    void voidsOfAStationInWalMode();
    void voidReportKeepsTheProgramsOwnDatabase();
    void voidFailuresAreReported_data();
    void voidFailuresAreReported();
    void voidReportLayout();
    void buttonsIgnoreRowsWithoutAStation();
};

// "active" is the financial row made current, and "expected" is what reportRow must return. That
// is the row itself for a station row, and -1 for the caption row, the totals row or a row whose
// column 1 is a message.
void TestReports::reportRowSkipsCaptionTotalsAndMessages_data()
{
    QTest::addColumn<int>("stations");
    QTest::addColumn<QString>("col1");   // column 1 of every station row
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("expected");
    QTest::newRow("one station, its row") << 1 << "100.00" << 1 << 1;
    QTest::newRow("one station, caption row") << 1 << "100.00" << 0 << -1;
    QTest::newRow("two stations, second") << 2 << "100.00" << 2 << 2;
    QTest::newRow("two stations, totals row") << 2 << "100.00" << 3 << -1;
    // Row 1 is a station row, but its column 1 starts with "X" and spaces, so it counts as a
    // message row and gives -1.
    QTest::newRow("message row") << 2 << "X     No sales file found yet" << 1 << -1;
    QTest::newRow("disabled row") << 1 << "X     POS location disabled" << 1 << -1;
}

void TestReports::reportRowSkipsCaptionTotalsAndMessages()
{
    QFETCH(int, stations);
    QFETCH(QString, col1);
    QFETCH(int, active);
    QFETCH(int, expected);
    QList<QPair<QString, QString>> list;
    QStringList finCol1;
    for (int i = 0; i < stations; ++i) {
        // The folder "/x" is never read here, because reportRow is given only the financial grid.
        list.append({QStringLiteral("Till %1").arg(i + 1), QStringLiteral("/x")});
        finCol1 << col1;
    }
    Grids g(list, finCol1);
    g.fin.setActiveCell(active, 1);
    QCOMPARE(reportRow(g.fin), expected);
}

// A 24-column grid gives 23 lines, the hidden column 19 among them.
void TestReports::financialLinesFollowTheColumns()
{
    Grids g({{QStringLiteral("Till 1"), QStringLiteral("/x")}}, {QStringLiteral("1250.00")});
    // Column 19 gets zero width, yet it must still yield a line: hidden columns are not skipped.
    g.fin.setColumnWidthUnits(19, 0);
    g.fin.setCellText(1, 2, QStringLiteral("42"));
    g.fin.setCellText(1, 19, QStringLiteral("12.50"));
    // Reading row 1 of a 24-column grid, lines[k] comes from column k + 1. So lines[18] is column
    // 19 and lines[22] is column 23.
    const QList<FinancialLine> lines = financialLines(g.fin, 1);
    QCOMPARE(lines.size(), 23);
    QCOMPARE(lines[0].description, QStringLiteral("Caption 1"));
    // Each amount is the cell text followed by three spaces. An empty cell, as in column 23,
    // leaves just the three spaces.
    QCOMPARE(lines[0].amount, QStringLiteral("1250.00   "));
    QCOMPARE(lines[1].amount, QStringLiteral("42   "));
    QCOMPARE(lines[18].description, QStringLiteral("Caption 19"));
    QCOMPARE(lines[18].amount, QStringLiteral("12.50   "));
    QCOMPARE(lines[22].amount, QStringLiteral("   "));
}

void TestReports::financialReportLayout()
{
    vx::test::ProgramFolder folder;
    DashState state;
    // The program folder itself serves as the station's folder.
    Grids g({{QStringLiteral("Till 1"), folder.path()}}, {QStringLiteral("1250.00")});
    // The current cell is in column 3, not column 1. The report must still be for the station of
    // row 1, so only the row decides.
    g.fin.setActiveCell(1, 3);
    // The window is kept in state.Report, and the test expects a visible frmFin.
    ShowFinancial(state, g.fin, g.locs);
    auto *w = qobject_cast<frmFin *>(state.Report.data());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->lblInfo->text(), QStringLiteral("Financial Report for Till 1"));
    vx::Grid &r = *w->Grid1;
    // 24 rows are the caption row plus the 23 lines. Of the 3 columns, column 0 has zero width.
    QCOMPARE(r.rows(), 24);
    QCOMPARE(r.cols(), 3);
    QCOMPARE(r.cellText(0, 1), QStringLiteral("Description"));
    QCOMPARE(r.cellText(0, 2), QStringLiteral("Amount"));
    QCOMPARE(r.cellText(1, 1), QStringLiteral("Caption 1"));
    QCOMPARE(r.cellText(1, 2), QStringLiteral("1250.00   "));
    QCOMPARE(r.columnWidthUnits(0), 0);
    QCOMPARE(r.columnWidthUnits(1), 300);
    QVERIFY(r.columnWidthUnits(2) >= 150);   // the last column fills the grid
    QCOMPARE(r.columnAlignment(2), 14);
    QCOMPARE(r.rowHeightUnits(0), 35);
    QCOMPARE(r.rowHeightUnits(5), 35);
    // The test deletes the report window itself, so no window outlives the case.
    delete w;
}

void TestReports::journalCopiedAndRead_data()
{
    QTest::addColumn<QStringList>("journal");
    QTest::newRow("empty journal") << QStringList();
    // The third line has leading, inner and trailing spaces and an accented letter. The report
    // must show it without trimming or re-encoding.
    QTest::newRow("three lines") << QStringList{
        QStringLiteral("12/12/2026 09:01:12  Till opened by Anna"),
        QStringLiteral("12/12/2026 09:42:10  Sale 88401  Cappuccino x2    56.00  CASH"),
        QStringLiteral("   indented  line   with Caf\u00e9  ")};
}

// The copy is replaced each time, and the report shows the station's lines unchanged.
void TestReports::journalCopiedAndRead()
{
    QFETCH(QStringList, journal);
    vx::test::ProgramFolder folder;
    folder.writeLines(QStringLiteral("Stations/Till1/Posdata/SalesJournal.txt"), journal);
    // The old copy has four lines, more than any journal case. A copy that only overwrote the
    // start of the file would leave extra bytes and fail the byte comparison below.
    folder.writeLines(QStringLiteral("Posdata/SalesJournalTemp.txt"),
                      {QStringLiteral("old 1"), QStringLiteral("old 2"), QStringLiteral("old 3"),
                       QStringLiteral("old 4")});
    DashState state;
    // The station folder is Stations/Till1. The journal is read from its Posdata folder, and the
    // copy goes to the program folder's Posdata/SalesJournalTemp.txt.
    Grids g({{QStringLiteral("Till 1"), folder.file(QStringLiteral("Stations/Till1"))}},
            {QStringLiteral("10.00")});
    g.fin.setActiveCell(1, 1);

    // script collects the message boxes raised while it lives. An empty list means none was shown.
    vx::MessageScript script;
    CopyTheJournal(state, g.fin, g.locs);
    QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
    // Equal bytes prove the copy is exact, line endings included.
    QCOMPARE(folder.readBytes(QStringLiteral("Posdata/SalesJournalTemp.txt")),
             folder.readBytes(QStringLiteral("Stations/Till1/Posdata/SalesJournal.txt")));
    auto *w = qobject_cast<frmFin *>(state.Report.data());
    QVERIFY(w);
    QCOMPARE(w->lblInfo->text(), QStringLiteral("Journal Report for Till 1"));
    // One row per journal line plus the caption row, so an empty journal gives a single row.
    QCOMPARE(w->Grid1->rows(), journal.size() + 1);
    QCOMPARE(w->Grid1->cols(), 2);
    for (int k = 0; k < journal.size(); ++k)
        QCOMPARE(w->Grid1->cellText(k + 1, 1), journal[k]);
    QCOMPARE(w->Grid1->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(w->Grid1->columnWidthUnits(0), 0);
    delete w;
}

void TestReports::journalFailuresAreReported_data()
{
    QTest::addColumn<QString>("stationFolder");   // relative to the program folder; "" none
    QTest::addColumn<QString>("reason");          // part of the message
    QTest::addColumn<bool>("fifo");               // the journal is a FIFO nobody writes
    // The rows cover a missing journal, a missing station folder, an empty folder in the location
    // row, and a journal that is a FIFO.
    QTest::newRow("journal missing") << "Stations/Till1" << "SalesJournal.txt" << false;
    QTest::newRow("folder missing") << "Stations/Gone" << "Gone" << false;
    QTest::newRow("no folder in the list") << "" << "no folder" << false;
    // A FIFO with no writer would block a reader that opens it, so the copy has to refuse it
    // without opening it.
    QTest::newRow("journal is a FIFO, never opened") << "Stations/Till1" << "not a regular file" << true;
}

// Missing journal or folder: the copy message, no report, and an old copy left alone.
void TestReports::journalFailuresAreReported()
{
    QFETCH(QString, stationFolder);
    QFETCH(QString, reason);
    QFETCH(bool, fifo);
    vx::test::ProgramFolder folder;
    // Other.txt makes Stations/Till1/Posdata exist, so the "journal missing" case differs from
    // "folder missing".
    folder.writeLines(QStringLiteral("Stations/Till1/Posdata/Other.txt"), {QStringLiteral("x")});
    folder.writeLines(QStringLiteral("Posdata/SalesJournalTemp.txt"), {QStringLiteral("previous")});
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(folder.file("Stations/Till1/Posdata/SalesJournal.txt")).constData(), 0600),
                 0);
    DashState state;
    const QString path = stationFolder.isEmpty() ? QString() : folder.file(stationFolder);
    Grids g({{QStringLiteral("Till 1"), path}}, {QStringLiteral("10.00")});
    g.fin.setActiveCell(1, 1);

    vx::MessageScript script;
    CopyTheJournal(state, g.fin, g.locs);
    QCOMPARE(int(script.shown.size()), 1);
    const QString text = script.shown[0].text;
    // The message must start with the fixed copy-error text, and the reason must follow it.
    QVERIFY2(text.startsWith(QStringLiteral("An error occurred(ERR) trying to copy the file. Error \r\n")),
             qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY(state.Report.isNull());
    QString error;
    // Calling copyJournal directly with a null third argument must also fail and fill in the error
    // text.
    QVERIFY(!copyJournal(state, path, nullptr, &error));
    QVERIFY(!error.isEmpty());
    // writeLines ends each line with "\r\n". The earlier copy must keep exactly its one line
    // through every failure.
    QCOMPARE(folder.readBytes(QStringLiteral("Posdata/SalesJournalTemp.txt")), QByteArray("previous\r\n"));
}

void TestReports::voidsReadInIdOrder()
{
    vx::test::ProgramFolder folder;
    vx::db::Connection c;
    c.openFile(folder.createDatabase(QStringLiteral("Stations/Till1/Posdata/Sales.mdb"),
                                     QStringLiteral("Sales")));
    // IDs are inserted in the order 2, 1, 3, so reading in insertion order would fail the checks
    // below.
    insertVoid(c, {2, "2026-12-12", "12:15:37", "Chips Large", 1.0, 22.0, "Sipho", "Manager", 88436});
    insertVoid(c, {1, "2026-12-12", "09:42:10", "Cappuccino", 2.0, 28.5, "Anna", "Manager", 88401});
    // Description, cashier and authorisedby are NULL here and must be read as empty strings.
    insertVoid(c, {3, "2026-12-12", "13:02:55", QVariant(), 1.0, 18.5, QVariant(), QVariant(), 88452});
    c.close();

    DashState state;
    QList<VoidLine> lines;
    QString error;
    QVERIFY2(readVoids(state, folder.file(QStringLiteral("Stations/Till1")), &lines, &error),
             qPrintable(error));
    // readVoids opens state.Connection for the read and must close it before returning.
    QVERIFY(!state.Connection);   // closed again
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].description, QStringLiteral("Cappuccino"));
    QCOMPARE(lines[0].sdate, QStringLiteral("2026-12-12"));
    QCOMPARE(lines[0].stime, QStringLiteral("09:42:10"));
    // Quantity 2.0 must come out as "2" and amount 28.5 as "28.5", with no fixed number of
    // decimals.
    QCOMPARE(lines[0].qty, QStringLiteral("2"));
    QCOMPARE(lines[0].amount, QStringLiteral("28.5"));
    QCOMPARE(lines[0].cashier, QStringLiteral("Anna"));
    QCOMPARE(lines[0].authorisedBy, QStringLiteral("Manager"));
    QCOMPARE(lines[0].saleNo, QStringLiteral("88401"));
    QCOMPARE(lines[1].description, QStringLiteral("Chips Large"));
    QCOMPARE(lines[2].description, QString());
    QCOMPARE(lines[2].cashier, QString());
    QCOMPARE(lines[2].authorisedBy, QString());
}

// A station's Sales.mdb in WAL mode holds its last void in its log: the report shows it.
void TestReports::voidsOfAStationInWalMode()
{
    vx::test::ProgramFolder folder;
    const QString sales = folder.createDatabase(QStringLiteral("Stations/Till1/Posdata/Sales.mdb"), QStringLiteral("Sales"));
    {
        vx::db::Connection c;
        c.openFile(sales);
        insertVoid(c, {1, "2026-12-12", "09:42:10", "Cappuccino", 2.0, 28.5, "Anna", "Manager", 88401});
        // The file is switched to WAL journal mode before this connection is closed at the end of
        // the block.
        c.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // The second insert runs through dashtest::killedWriter with automatic checkpoints turned off,
    // so row 2 is left in the -wal file.
    QVERIFY(dashtest::killedWriter(sales, "PRAGMA wal_autocheckpoint=0; INSERT INTO tblVoid (ID, sdate, stime, Description, "
                                          "qty, amount, cashier, authorisedby, saleno) VALUES (2, '2026-12-12', "
                                          "'12:15:37', 'Chips Large', 1, 22, 'Sipho', 'Manager', 88436);"));
    // A non-empty -wal file shows the log still holds data when readVoids opens the database.
    QVERIFY(QFileInfo(sales + "-wal").size() > 0);
    DashState state;
    QList<VoidLine> lines;
    QString error;
    QVERIFY2(readVoids(state, folder.file(QStringLiteral("Stations/Till1")), &lines, &error), qPrintable(error));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1].description, QStringLiteral("Chips Large"));
}

// On a station the program folder's SalesDashboard.mdb is the station's own database; the
// void report of that station works on a copy of its own and leaves it as it is.
void TestReports::voidReportKeepsTheProgramsOwnDatabase()
{
    vx::test::ProgramFolder folder;
    const QByteArray own = "the station's own day totals";
    // The program folder's own SalesDashboard.mdb holds plain bytes, and these must be unchanged
    // after the report.
    folder.writeBytes(QStringLiteral("Posdata/SalesDashboard.mdb"), own);
    vx::db::Connection c;
    c.openFile(folder.createDatabase(QStringLiteral("Posdata/Sales.mdb"), QStringLiteral("Sales")));
    insertVoid(c, {1, "2026-12-12", "09:42:10", "Cappuccino", 1.0, 28.0, "Anna", "Manager", 88401});
    c.close();

    DashState state;
    // The station's folder is the program folder itself, so its Posdata/Sales.mdb is the one made
    // above.
    Grids g({{QStringLiteral("This till"), folder.path()}}, {QStringLiteral("10.00")});
    g.fin.setActiveCell(1, 1);
    vx::MessageScript script;
    ShowVoids(state, g.fin, g.locs);
    QVERIFY2(script.shown.empty(), qPrintable(script.texts().join('|')));
    QCOMPARE(folder.readBytes(QStringLiteral("Posdata/SalesDashboard.mdb")), own);
    auto *w = qobject_cast<frmFin *>(state.Report.data());
    QVERIFY(w);
    // Row 1, column 3 is the Description column of the void report.
    QCOMPARE(w->Grid1->cellText(1, 3), QStringLiteral("Cappuccino"));
    delete w;
}

void TestReports::voidFailuresAreReported_data()
{
    QTest::addColumn<QString>("setup");   // what the station folder holds
    QTest::addColumn<QString>("reason");
    // "none" leaves no Sales.mdb, "garbage" writes 4096 bytes of 'z', and "notable" makes a Sales
    // database and drops tblVoid.
    QTest::newRow("no Sales.mdb") << "none" << "Sales.mdb";
    QTest::newRow("not a database") << "garbage" << "cannot be opened";
    QTest::newRow("no tblVoid") << "notable" << "tblVoid";
}

// A failing void report says why, shows no report, and the program can go on: the next
// report of a good station works.
void TestReports::voidFailuresAreReported()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    vx::test::ProgramFolder folder;
    // readme.txt makes Stations/Bad exist in every case, so only the database is at fault.
    folder.writeLines(QStringLiteral("Stations/Bad/readme.txt"), {QStringLiteral("x")});
    if (setup == QLatin1String("garbage")) {
        folder.writeBytes(QStringLiteral("Stations/Bad/Posdata/Sales.mdb"), QByteArray(4096, 'z'));
    } else if (setup == QLatin1String("notable")) {
        vx::db::Connection c;
        c.openFile(folder.createDatabase(QStringLiteral("Stations/Bad/Posdata/Sales.mdb"),
                                         QStringLiteral("Sales")));
        c.execute(QStringLiteral("DROP TABLE tblVoid"));
        c.close();
    }
    // A good station sits in row 2 of the same grids, to show a failure does not stop later
    // reports.
    vx::db::Connection good;
    good.openFile(folder.createDatabase(QStringLiteral("Stations/Good/Posdata/Sales.mdb"),
                                        QStringLiteral("Sales")));
    insertVoid(good, {1, "2026-12-12", "09:42:10", "Cappuccino", 1.0, 28.0, "Anna", "Manager", 88401});
    good.close();

    DashState state;
    Grids g({{QStringLiteral("Bad till"), folder.file(QStringLiteral("Stations/Bad"))},
             {QStringLiteral("Good till"), folder.file(QStringLiteral("Stations/Good"))}},
            {QStringLiteral("1.00"), QStringLiteral("2.00")});
    g.fin.setActiveCell(1, 1);
    vx::MessageScript script;
    ShowVoids(state, g.fin, g.locs);
    // The failure must give exactly one message, with the Exclamation icon, naming the station and
    // the reason.
    QCOMPARE(int(script.shown.size()), 1);
    QVERIFY2(script.shown[0].text.contains(QStringLiteral("Bad till")), qPrintable(script.shown[0].text));
    QVERIFY2(script.shown[0].text.contains(reason), qPrintable(script.shown[0].text));
    QCOMPARE(script.shown[0].icon, vx::MsgIcon::Exclamation);
    QVERIFY(state.Report.isNull());
    // The connection is closed after a failure as well.
    QVERIFY(!state.Connection);

    // The recorded messages are cleared so the next check sees only those from the second report.
    script.clear();
    g.fin.setActiveCell(2, 1);
    ShowVoids(state, g.fin, g.locs);
    QVERIFY(script.shown.empty());
    auto *w = qobject_cast<frmFin *>(state.Report.data());
    QVERIFY(w);
    QCOMPARE(w->lblInfo->text(), QStringLiteral("Void Report for Good till"));
    delete w;
}

void TestReports::voidReportLayout()
{
    vx::test::ProgramFolder folder;
    folder.createDatabase(QStringLiteral("Stations/Till1/Posdata/Sales.mdb"), QStringLiteral("Sales"));
    DashState state;
    Grids g({{QStringLiteral("Till 1"), folder.file(QStringLiteral("Stations/Till1"))}},
            {QStringLiteral("10.00")});
    g.fin.setActiveCell(1, 1);
    ShowVoids(state, g.fin, g.locs);
    auto *w = qobject_cast<frmFin *>(state.Report.data());
    QVERIFY(w);
    vx::Grid &r = *w->Grid1;
    // The database made here has an empty tblVoid.
    QCOMPARE(r.rows(), 1);   // empty tblVoid: the caption row only
    // Column 0 plus the eight columns whose captions follow.
    QCOMPARE(r.cols(), 9);
    const QStringList captions{"Date", "Time", "Description", "QTY", "Amount", "Cashier",
                               "Authorisedby", "Saleno"};
    for (int c = 1; c <= 8; ++c)
        QCOMPARE(r.cellText(0, c), captions[c - 1]);
    QCOMPARE(r.columnWidthUnits(3), 200);
    QCOMPARE(r.columnWidthUnits(6), 150);
    QCOMPARE(r.columnWidthUnits(7), 150);
    QCOMPARE(r.columnAlignment(1), 10);
    QCOMPARE(r.columnAlignment(3), 6);
    QCOMPARE(r.columnAlignment(8), 10);
    QCOMPARE(r.rowHeightUnits(0), 35);
    QCOMPARE(r.defaultRowHeight(), 30);
    // The window's width is compared through vx::twips.
    QCOMPARE(w->width(), vx::twips(14940));
    delete w;
}

// The caption row, the totals row and a message row give no report, whichever button.
void TestReports::buttonsIgnoreRowsWithoutAStation()
{
    vx::test::ProgramFolder folder;
    // Both the journal and Sales.mdb exist, so a wrongly accepted row would produce a report or a
    // copy.
    folder.writeLines(QStringLiteral("Stations/Till1/Posdata/SalesJournal.txt"), {QStringLiteral("a")});
    folder.createDatabase(QStringLiteral("Stations/Till1/Posdata/Sales.mdb"), QStringLiteral("Sales"));
    DashState state;
    const QString till = folder.file(QStringLiteral("Stations/Till1"));
    Grids g({{QStringLiteral("Till 1"), till}, {QStringLiteral("Till 2"), till}},
            {QStringLiteral("10.00"), QStringLiteral("X     No recorded sales yet")});
    vx::MessageScript script;
    // Row 0 is the caption row, row 2 the message row and row 3 the totals row. Each row is tried
    // with all three reports.
    for (int row : {0, 2, 3}) {
        g.fin.setActiveCell(row, 1);
        ShowFinancial(state, g.fin, g.locs);
        CopyTheJournal(state, g.fin, g.locs);
        ShowVoids(state, g.fin, g.locs);
    }
    QVERIFY(state.Report.isNull());
    QVERIFY(script.shown.empty());
    // No journal copy may be made for these rows.
    QVERIFY(!folder.exists(QStringLiteral("Posdata/SalesJournalTemp.txt")));
}

// QTEST_MAIN supplies main() to run every slot. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestReports)
#include "test_reports.moc"
