// Collection of the stations' figures: real station folders with their SalesDashboard.mdb,
// local copies, the probe file, and every station failure in its own row.
#include <QtTest>

#include "collect.h"
#include "dashstate.h"
#include "financialgrid.h"
#include "frmmain_fixture.h"
#include "mdopendatabase.h"

#include <vx/colour.h>
#include <vx/database.h>
#include <vx/grid.h>
#include <vx/screenshot.h>
#include <vx/testfolder.h>
#include <vx/twips.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace dash;

namespace {

// tblSalesFinancial values of one station, by column name; unnamed columns take defaults.
using Figures = QList<QPair<QString, QVariant>>;

Figures till(double turnover, int sales, double cash, double card)
{
    return {{"turnoveramount", turnover}, {"TurnoverQty", sales}, {"TotalCash", cash},
            {"TotalCard", card}, {"AccountAmount", 12.5}, {"RefundAmount", 4.0},
            {"RefundQty", 1}, {"VoidAmount", 6.5}, {"VoidQty", 2}, {"NoSale", 3},
            {"DiscountAmount", 1.25}, {"CompItemAmount", 2.0}, {"ReceiveCashAmunt", 50.0}};
}

struct Waste {
    QVariant qty, amount;
};

// A program folder with Posdata and DASHBOARD_CONFIG.INI, station folders below Stations/,
// the program state, and the two grids of the main window.
struct Dashboard {
    vx::test::ProgramFolder folder;
    DashState state;
    vx::Grid gridLocs;
    vx::Grid gridFin;

    Dashboard()
    {
        folder.writeLines(QStringLiteral("DASHBOARD_CONFIG.INI"), {"[GENERAL]", "FONTSIZE=9"});
        QDir().mkpath(folder.file(QStringLiteral("Posdata")));
        gridLocs.setCols(5);
        gridFin.setCols(FinColumns);
    }
    QString ini() const { return folder.file(QStringLiteral("DASHBOARD_CONFIG.INI")); }
    QString stationFolder(const QString &name) const { return folder.file(QStringLiteral("Stations/") + name); }
    QString stationDb(const QString &name) const
    {
        return folder.file(QStringLiteral("Stations/") + name + QStringLiteral("/Posdata/SalesDashboard.mdb"));
    }
    QString localCopy(int id) const
    {
        return folder.file(QStringLiteral("Posdata/SalesDashboard%1.mdb").arg(id));
    }

    // A station database from the schema with one tblSalesFinancial row and waste rows.
    void makeStation(const QString &name, const Figures &figures, const QList<Waste> &waste = {})
    {
        folder.createDatabase(QStringLiteral("Stations/") + name + QStringLiteral("/Posdata/SalesDashboard.mdb"),
                              QStringLiteral("SalesDashboard"));
        vx::db::Connection c;
        c.openFile(stationDb(name));
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (const auto &[column, value] : figures) {
            columns << column;
            marks << QStringLiteral("?");
            values << value;
        }
        if (!columns.isEmpty())
            c.execute(QStringLiteral("INSERT INTO tblSalesFinancial (%1) VALUES (%2)")
                          .arg(columns.join(','), marks.join(',')),
                      values);
        for (const Waste &w : waste)
            c.execute(QStringLiteral("INSERT INTO tblWastage (Description, qty, amount) VALUES ('Bread', ?, ?)"),
                      {w.qty, w.amount});
        c.close();
    }

    void addLocation(int id, const QString &description, const QString &path, const QString &active)
    {
        const int r = gridLocs.rows();
        gridLocs.setRows(r + 1);
        gridLocs.setCellText(r, 1, QString::number(id));
        gridLocs.setCellText(r, 2, description);
        gridLocs.setCellText(r, 3, path);
        gridLocs.setCellText(r, 4, active);
    }

    bool collect() { return CollectFinTotals(state, gridLocs, gridFin, gridLocs.rows() - 1, ini()); }

    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < gridFin.cols(); ++c)
            cells << gridFin.cellText(r, c);
        return cells;
    }
};

QStringList figuresRow(const QString &name, const QString &turnover, const QString &sales,
                       const QString &cash, const QString &card, const QString &wasteAmount,
                       const QString &wasteQty)
{
    return {name, turnover, sales, cash, card, "12.50", wasteAmount, wasteQty, "4.00", "1",
            "0.00", "0", "6.50", "2", "3", "0.00", "1.25", "0.00", "0.00", "2.00", "0.00",
            "0.00", "0.00", "50.00"};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files and folders left beside the local copies that are not databases.
QStringList strayFiles(const QString &posdata)
{
    QStringList stray;
    for (const QString &name : QDir(posdata).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!name.endsWith(QLatin1String(".mdb")))
            stray << name;
    return stray;
}

// The turnover that a database file holds by itself, without its journal or log.
QString turnoverOfFileAlone(const QString &database, const QString &scratch)
{
    QFile::remove(scratch);
    if (!QFile::copy(database, scratch))
        return QString();
    vx::db::Connection c;
    c.openFile(scratch);
    return c.query(QStringLiteral("SELECT turnoveramount FROM tblSalesFinancial")).text(QStringLiteral("turnoveramount"));
}

} // namespace

class TestCollect : public QObject {
    Q_OBJECT
private slots:
    void threeStationsWithTotals();
    void oneStationHasNoTotals();
    void stationFailures_data();
    void stationFailures();
    void wasteFigures_data();
    void wasteFigures();
    void cardColumnsAndNulls();
    void emptyFinancialTableLeavesRowEmpty();
    void secondOpeningAfterNewCopy();
    void failedCopyKeepsOldCopyOutOfUse();
    void refreshRebuildsRows();
    void collectionIsNotReentered();
    void stalledStationIsNotLocatedAndNextIsRead();
    void probeOfAnyKindIsReplaced_data();
    void probeOfAnyKindIsReplaced();
    void committedFiguresOfJournalAndLog();
    void stationsAreReadSideBySideEightAtOnce();
    void databaseThatKeepsChangingIsNotTaken();
};

void TestCollect::threeStationsWithTotals()
{
    Dashboard d;
    d.makeStation("Till4", till(1520.75, 48, 610.25, 800.0), {{2, 3.5}, {1, 1.25}});
    d.makeStation("Till12", till(980.4, 31, 400.0, 500.4), {});
    d.makeStation("Till9", till(1, 1, 1, 1));
    d.addLocation(4, "Front counter", d.stationFolder("Till4"), "1");
    d.addLocation(9, "Drive-through", d.stationFolder("Till9"), "0");
    d.addLocation(12, "Bar", d.stationFolder("Till12"), "1");

    QVERIFY(d.collect());

    QCOMPARE(d.gridFin.rows(), 5);
    QCOMPARE(d.row(1), figuresRow("Front counter", "1520.75", "48", "610.25", "800.00", "4.75", "3"));
    QCOMPARE(d.row(3), figuresRow("Bar", "980.40", "31", "400.00", "500.40", "0.00", "0"));
    QCOMPARE(d.gridFin.cellText(2, 0), QStringLiteral("Drive-through"));
    QCOMPARE(d.gridFin.cellText(2, 1), MsgDisabled);
    QCOMPARE(d.gridFin.cellBackColor(2, 1), DisabledColour);
    QCOMPARE(d.gridFin.columnSpan(2, 1), 23);
    QCOMPARE(d.gridFin.columnSpan(1, 1), 1);

    // Totals over both stations; the disabled row adds nothing.
    QCOMPARE(d.row(4), (QStringList{"TOTALS", "2501.15", "79", "1010.25", "1300.40", "25.00",
                                    "4.75", "3", "8.00", "2", "0.00", "0", "13.00", "4", "6",
                                    "0.00", "2.50", "0.00", "0.00", "4.00", "0.00", "0.00",
                                    "0.00", "100.00"}));
    QCOMPARE(d.gridFin.cellText(0, 1), QStringLiteral("Turnover Amount"));

    // Local copies by id; the inactive station is neither probed nor copied.
    QVERIFY(QFile::exists(d.localCopy(4)));
    QVERIFY(QFile::exists(d.localCopy(12)));
    QVERIFY(!QFile::exists(d.localCopy(9)));
    QCOMPARE(readAll(d.localCopy(4)), readAll(d.stationDb("Till4")));
    QVERIFY(QFile::exists(d.stationFolder("Till4") + "/test.txt"));
    QVERIFY(QFile::exists(d.stationFolder("Till12") + "/test.txt"));
    QVERIFY(!QFile::exists(d.stationFolder("Till9") + "/test.txt"));
    QVERIFY(!d.state.Connection);
    QVERIFY(!d.state.Collecting);
    QVERIFY(d.gridFin.autoRedraw());

    d.gridFin.resize(vx::twips(15450), vx::twips(6810));
    vx::saveScreenshot(&d.gridFin, QStringLiteral("tillview"), QStringLiteral("GridFin"));
}

void TestCollect::oneStationHasNoTotals()
{
    Dashboard d;
    d.makeStation("Till1", till(100, 3, 40, 60));
    d.addLocation(1, "Till 1", d.stationFolder("Till1"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.rows(), 2);
    QCOMPARE(d.gridFin.cellText(1, 0), QStringLiteral("Till 1"));
    QCOMPARE(d.gridFin.cellText(1, 1), QStringLiteral("100.00"));
}

namespace {
enum class Fault {
    MissingFolder, EmptyPath, NoDatabase, NoFinancialTable, NoWasteTable, NotADatabase,
    UnreadableDatabase, CopyTargetIsFolder, NullCardColumn, TextInAmount, DatabaseIsFifo, DatabaseIsLink, CardSumOverflows, CountOverflows, AmountOverflows,
};
}
Q_DECLARE_METATYPE(Fault)

void TestCollect::stationFailures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("probeLeft");     // test.txt in the station folder
    QTest::addColumn<bool>("localCopy");     // SalesDashboard7.mdb afterwards
    QTest::newRow("folder missing") << Fault::MissingFolder << MsgNotLocated << false << false;
    QTest::newRow("empty path") << Fault::EmptyPath << MsgNotLocated << false << false;
    QTest::newRow("no sales file") << Fault::NoDatabase << MsgNoSalesFile << true << false;
    QTest::newRow("no tblSalesFinancial") << Fault::NoFinancialTable << MsgNoRecordedSales << true << true;
    QTest::newRow("no tblWastage") << Fault::NoWasteTable << MsgNoRecordedSales << true << true;
    QTest::newRow("not a database, twice") << Fault::NotADatabase << MsgProblemReading << true << true;
    QTest::newRow("unreadable database") << Fault::UnreadableDatabase << MsgNoRecordedSales << true << false;
    QTest::newRow("copy cannot be written") << Fault::CopyTargetIsFolder << MsgNoRecordedSales << true << false;
    QTest::newRow("Null card column") << Fault::NullCardColumn << MsgNoRecordedSales << true << true;
    QTest::newRow("text in an amount") << Fault::TextInAmount << MsgNoRecordedSales << true << true;
    // A FIFO stands for a file that never answers; it is never opened, nor is a link followed.
    QTest::newRow("database is a FIFO") << Fault::DatabaseIsFifo << MsgNoSalesFile << true << false;
    QTest::newRow("database is a link") << Fault::DatabaseIsLink << MsgNoRecordedSales << true << false;
    // Figures beyond the currency's range are refused, never shown wrapped.
    QTest::newRow("card sum beyond range") << Fault::CardSumOverflows << MsgNoRecordedSales << true << true;
    QTest::newRow("count beyond range") << Fault::CountOverflows << MsgNoRecordedSales << true << true;
    QTest::newRow("amount beyond range") << Fault::AmountOverflows << MsgNoRecordedSales << true << true;
}

void TestCollect::stationFailures()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(bool, probeLeft);
    QFETCH(bool, localCopy);

    Dashboard d;
    const QString bad = d.stationFolder("Till7");
    QString path = bad;
    switch (fault) {
    case Fault::MissingFolder:
        break;
    case Fault::EmptyPath:
        path.clear();
        break;
    case Fault::NoDatabase:
        QDir().mkpath(bad + "/Posdata");
        break;
    case Fault::NoFinancialTable:
    case Fault::NoWasteTable: {
        QDir().mkpath(bad + "/Posdata");
        const QString keep = fault == Fault::NoFinancialTable ? "tblWastage" : "tblSalesFinancial";
        vx::db::createDatabase(d.stationDb("Till7"),
                               QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, qty REAL, amount REAL);").arg(keep));
        break;
    }
    case Fault::NotADatabase:
        d.folder.writeBytes("Stations/Till7/Posdata/SalesDashboard.mdb", QByteArray("Standard Jet DB\0\0garbage", 24));
        break;
    case Fault::UnreadableDatabase:
        // A regular file whose reading fails with an I/O error, for any user.
        QDir().mkpath(bad + "/Posdata");
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), d.stationDb("Till7")));
        break;
    case Fault::CopyTargetIsFolder:
        d.makeStation("Till7", till(1, 1, 1, 1));
        QVERIFY(QDir().mkpath(d.localCopy(7) + "/inside"));
        break;
    case Fault::NullCardColumn:
        d.makeStation("Till7", till(1, 1, 1, 1) << qMakePair(QStringLiteral("CreditTend3"), QVariant()));
        break;
    case Fault::TextInAmount:
        d.makeStation("Till7", till(1, 1, 1, 1) << qMakePair(QStringLiteral("PayoutAmount"), QVariant("lots")));
        break;
    case Fault::DatabaseIsFifo:
        QDir().mkpath(bad + "/Posdata");
        QCOMPARE(::mkfifo(QFile::encodeName(d.stationDb("Till7")).constData(), 0600), 0);
        break;
    case Fault::CardSumOverflows:
        d.makeStation("Till7", till(1, 1, 1, 922337203685477.0) << qMakePair(QStringLiteral("TotalCard2"), QVariant(1)));
        break;
    case Fault::CountOverflows:
        d.makeStation("Till7", {{"turnoveramount", 1}, {"TurnoverQty", 1e19}, {"TotalCard", 1}});
        break;
    case Fault::AmountOverflows:
        d.makeStation("Till7", {{"turnoveramount", 1}, {"TurnoverQty", 1}, {"RefundAmount", 1e16}});
        break;
    case Fault::DatabaseIsLink:   // to the good station's database, made below
        QDir().mkpath(bad + "/Posdata");
        QVERIFY(QFile::link(d.stationDb("Till8"), d.stationDb("Till7")));
        break;
    }
    // A good station after the failing one: the collection goes on.
    d.makeStation("Till8", till(10, 1, 10, 0));
    d.addLocation(7, "Back office", path, "1");
    d.addLocation(8, "Till 8", d.stationFolder("Till8"), "1");

    QVERIFY(d.collect());

    QCOMPARE(d.gridFin.cellText(1, 0), QStringLiteral("Back office"));
    QCOMPARE(d.gridFin.cellText(1, 1), message);
    QCOMPARE(d.gridFin.cellBackColor(1, 1), FailureColour);
    QCOMPARE(d.gridFin.columnSpan(1, 1), 23);
    for (int c = 2; c < FinColumns; ++c)
        QCOMPARE(d.gridFin.cellText(1, c), QString());
    QCOMPARE(QFile::exists(bad + "/test.txt"), probeLeft);
    QCOMPARE(QFileInfo(d.localCopy(7)).isFile(), localCopy);
    QCOMPARE(d.gridFin.cellText(2, 1), QStringLiteral("10.00"));
    // Totals: the failed row reads as 0.
    QCOMPARE(d.gridFin.cellText(3, 0), QStringLiteral("TOTALS"));
    QCOMPARE(d.gridFin.cellText(3, 1), QStringLiteral("10.00"));
    QCOMPARE(strayFiles(d.folder.file("Posdata")), QStringList());
    QVERIFY(!d.state.Connection);
}

void TestCollect::probeOfAnyKindIsReplaced_data()
{
    QTest::addColumn<bool>("fifo");   // else a link to a file elsewhere
    QTest::newRow("FIFO") << true;
    QTest::newRow("link") << false;
}

// A probe file that is a FIFO (which would never answer) or a link is replaced by the empty
// probe, never opened or written through; the station is read.
void TestCollect::probeOfAnyKindIsReplaced()
{
    QFETCH(bool, fifo);
    Dashboard d;
    d.makeStation("Till7", till(1, 1, 1, 1));
    const QString probe = d.stationFolder("Till7") + "/test.txt";
    d.folder.writeBytes("elsewhere.txt", "kept");
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(probe).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(d.folder.file("elsewhere.txt"), probe));
    d.addLocation(7, "Till 7", d.stationFolder("Till7"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.cellText(1, 1), QStringLiteral("1.00"));
    const QFileInfo info(probe);
    QVERIFY(info.isFile() && !info.isSymLink());
    QCOMPARE(info.size(), 0);
    QCOMPARE(d.folder.readBytes("elsewhere.txt"), QByteArray("kept"));
}

void TestCollect::wasteFigures_data()
{
    QTest::addColumn<QList<Waste>>("rows");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("qty");
    QTest::newRow("empty table") << QList<Waste>{} << "0.00" << "0";
    QTest::newRow("sums") << QList<Waste>{{2, 3.5}, {1.5, 1.25}, {0.5, 0.1}} << "4.85" << "4";
    QTest::newRow("Null amounts only") << QList<Waste>{{3, QVariant()}} << "0.00" << "3";
    QTest::newRow("amount beyond currency") << QList<Waste>{{1, 1e20}} << "9999999.00" << "9999";
    QTest::newRow("negative adjustment") << QList<Waste>{{2, 5.0}, {-1, -2.5}} << "2.50" << "1";
}

void TestCollect::wasteFigures()
{
    QFETCH(QList<Waste>, rows);
    QFETCH(QString, amount);
    QFETCH(QString, qty);
    Dashboard d;
    d.makeStation("Till1", till(1, 1, 1, 1), rows);
    d.addLocation(1, "Till 1", d.stationFolder("Till1"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.cellText(1, 6), amount);
    QCOMPARE(d.gridFin.cellText(1, 7), qty);
}

void TestCollect::cardColumnsAndNulls()
{
    Dashboard d;
    Figures f{{"TotalCard", 100.0}, {"TotalCard2", 50.5}, {"TotalCharge", 0}, {"CreditTend1", 0},
              {"CreditTend2", 0}, {"CreditTend3", 0}, {"CreditTend4", 0}, {"CreditTend5", 0},
              {"turnoveramount", 150.5}, {"RefundAmount", QVariant()}, {"VoidQty", QVariant()}};
    d.makeStation("Till1", f);
    d.makeStation("Till2", {{"TotalCard", 0.1}, {"TotalCard2", 0.2}, {"CreditTend5", 0.005}});
    d.addLocation(1, "Till 1", d.stationFolder("Till1"), "1");
    d.addLocation(2, "Till 2", d.stationFolder("Till2"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.cellText(1, 4), QStringLiteral("150.50"));
    QCOMPARE(d.gridFin.cellText(1, 1), QStringLiteral("150.50"));
    // A Null single value is an empty cell; the row is still shown.
    QCOMPARE(d.gridFin.cellText(1, 8), QString());
    QCOMPARE(d.gridFin.cellText(1, 13), QString());
    QCOMPARE(d.gridFin.cellText(1, 9), QStringLiteral("0"));
    // Fixed-point card sum: 0.1 + 0.2 + 0.005 = 0.305 exactly, shown rounded.
    QCOMPARE(d.gridFin.cellText(2, 4), QStringLiteral("0.31"));
    QCOMPARE(d.gridFin.cellText(3, 4), QStringLiteral("150.81"));
    QCOMPARE(d.gridFin.cellText(3, 8), QStringLiteral("0.00"));
}

void TestCollect::emptyFinancialTableLeavesRowEmpty()
{
    Dashboard d;
    d.makeStation("Till1", {}, {{4, 9.0}});
    d.addLocation(1, "Till 1", d.stationFolder("Till1"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.rows(), 2);
    QCOMPARE(d.row(1), QStringList(FinColumns));
    QCOMPARE(d.gridFin.columnSpan(1, 1), 1);
    QVERIFY(QFile::exists(d.localCopy(1)));
}

void TestCollect::secondOpeningAfterNewCopy()
{
    // The first copy is not a database; the station then writes a good one, which the
    // second round probes, copies and opens.
    Dashboard d;
    d.folder.writeBytes("Stations/Till3/Posdata/SalesDashboard.mdb", "half written");
    int openings = 0;
    DatabaseOpener opener = [&](DashState &state, const QString &path) {
        const bool ok = OpenDatabaseFile(state, path);
        if (++openings == 1) {
            QFile::remove(d.stationFolder("Till3") + "/test.txt");
            QFile::remove(d.stationDb("Till3"));
            d.makeStation("Till3", till(77.7, 5, 7, 70.7));
        }
        return ok;
    };
    CollectOptions options;
    options.open = opener;
    const StationResult r = CollectSales(d.state, 3, d.stationFolder("Till3"), options);
    QCOMPARE(openings, 2);
    QCOMPARE(r.message, QString());
    QVERIFY(r.figures.hasRow);
    QCOMPARE(r.figures.cells[1], QStringLiteral("77.70"));
    QCOMPARE(r.figures.cells[4], QStringLiteral("70.70"));
    QVERIFY(QFile::exists(d.stationFolder("Till3") + "/test.txt"));   // probed again
    QCOMPARE(readAll(d.localCopy(3)), readAll(d.stationDb("Till3")));
    QVERIFY(!d.state.Connection);
}

void TestCollect::failedCopyKeepsOldCopyOutOfUse()
{
    // Yesterday's local copy must neither be shown as today's figures nor be damaged.
    Dashboard d;
    d.makeStation("Till5", till(321, 9, 21, 300));
    d.addLocation(5, "Till 5", d.stationFolder("Till5"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.cellText(1, 1), QStringLiteral("321.00"));
    const QByteArray before = readAll(d.localCopy(5));

    QVERIFY(QFile::remove(d.stationDb("Till5")));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), d.stationDb("Till5")));
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.cellText(1, 1), MsgNoRecordedSales);
    QCOMPARE(readAll(d.localCopy(5)), before);
    QCOMPARE(strayFiles(d.folder.file("Posdata")), QStringList());
}

void TestCollect::refreshRebuildsRows()
{
    // A station that failed last time and reads now: no merged cell or old colour remains,
    // and the old totals row is gone.
    Dashboard d;
    d.addLocation(1, "Till 1", d.stationFolder("Till1"), "1");
    d.makeStation("Till2", till(5, 1, 5, 0));
    d.addLocation(2, "Till 2", d.stationFolder("Till2"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.cellText(1, 1), MsgNotLocated);
    QCOMPARE(d.gridFin.rows(), 4);

    d.makeStation("Till1", till(20, 2, 20, 0));
    d.gridLocs.setCellText(2, 4, QStringLiteral("0"));
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.rows(), 4);
    QCOMPARE(d.gridFin.columnSpan(1, 1), 1);
    QCOMPARE(d.gridFin.cellText(1, 1), QStringLiteral("20.00"));
    QCOMPARE(d.gridFin.cellBackColor(1, 1), vx::colours::White);
    QCOMPARE(d.gridFin.cellText(2, 1), MsgDisabled);
    QCOMPARE(d.gridFin.cellText(3, 1), QStringLiteral("20.00"));
}

void TestCollect::collectionIsNotReentered()
{
    Dashboard d;
    d.makeStation("Till1", till(1, 1, 1, 1));
    d.makeStation("Till2", till(2, 1, 2, 0));
    d.addLocation(1, "Till 1", d.stationFolder("Till1"), "1");
    d.addLocation(2, "Till 2", d.stationFolder("Till2"), "1");
    QList<int> seen;
    QList<bool> nested;
    const bool ok = CollectFinTotals(d.state, d.gridLocs, d.gridFin, 2, d.ini(), [&](int row) {
        seen << row;
        nested << CollectFinTotals(d.state, d.gridLocs, d.gridFin, 2, d.ini());
    });
    QVERIFY(ok);
    QCOMPARE(seen, (QList<int>{1, 2}));
    QCOMPARE(nested, (QList<bool>{false, false}));
    QCOMPARE(progressText(2), QStringLiteral("Extracting from POS 2"));
    QCOMPARE(d.gridFin.cellText(3, 1), QStringLiteral("3.00"));
    QVERIFY(!d.state.Collecting);
}

// A station whose share stops answering (its read blocks on a FIFO nobody writes): after the
// time-out of DASHBOARD_CONFIG.INI its row says "not located" and the next station is read.
// While that read still hangs, the station is not read again (no wait, no second thread);
// once it ends, its late copy is thrown away and the station is read as usual.
void TestCollect::stalledStationIsNotLocatedAndNextIsRead()
{
    Dashboard d;
    d.folder.writeLines(QStringLiteral("DASHBOARD_CONFIG.INI"), {"[GENERAL]", "STATION_TIMEOUT=1"});
    d.makeStation("Till1", till(100, 3, 40, 60));
    d.makeStation("Till2", till(10, 1, 10, 0));
    d.addLocation(1, "Till 1", d.stationFolder("Till1"), "1");
    d.addLocation(2, "Till 2", d.stationFolder("Till2"), "1");
    const QByteArray fifo = QFile::encodeName(d.folder.file("stalled"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    auto stall = std::make_shared<std::atomic<bool>>(true);
    auto reads = std::make_shared<std::atomic<int>>(0);
    const QString stalled = d.stationFolder("Till1");
    const StationReader reader = [stall, reads, stalled, fifo](const QString &folder, const QString &local) {
        if (folder == stalled) {
            reads->fetch_add(1);
            if (stall->load()) {
                const int fd = ::open(fifo.constData(), O_RDONLY);   // until a writer comes
                if (fd >= 0)
                    ::close(fd);
            }
        }
        return ReadStationFiles(folder, local);
    };
    auto collect = [&] {
        return CollectFinTotals(d.state, d.gridLocs, d.gridFin, 2, d.ini(), {}, reader);
    };

    QElapsedTimer clock;
    clock.start();
    QVERIFY(collect());
    QVERIFY(clock.elapsed() >= 1000);
    QCOMPARE(d.gridFin.cellText(1, 1), MsgNotLocated);
    QCOMPARE(d.gridFin.cellBackColor(1, 1), FailureColour);
    QCOMPARE(d.gridFin.cellText(2, 1), QStringLiteral("10.00"));
    QCOMPARE(d.gridFin.cellText(3, 1), QStringLiteral("10.00"));
    QVERIFY(!d.state.Connection);

    QVERIFY(collect());
    QCOMPARE(reads->load(), 1);
    QCOMPARE(d.gridFin.cellText(1, 1), MsgNotLocated);

    // The share answers again: the hanging read ends, its copy is thrown away.
    stall->store(false);
    const int fd = ::open(fifo.constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    ::close(fd);
    QTRY_VERIFY_WITH_TIMEOUT(!d.state.Shares.busy(stalled), 10000);
    QCOMPARE(strayFiles(d.folder.file("Posdata")), QStringList());
    QVERIFY(!QFile::exists(d.localCopy(1)));
    QVERIFY(collect());
    QCOMPARE(reads->load(), 2);
    QCOMPARE(d.gridFin.cellText(1, 1), QStringLiteral("100.00"));
}

// A till killed mid-write leaves a hot journal (its database file holds 999999, never
// committed); a station in WAL mode holds its last commit (555) in its log, the file itself
// the figures of its last checkpoint (10). The dashboard shows the committed figures of
// both, and a journal left beside a local copy is never taken for the new copy's.
void TestCollect::committedFiguresOfJournalAndLog()
{
    Dashboard d;
    d.makeStation("Hot", till(10, 1, 10, 0));
    QVERIFY(dashtest::killedWriter(d.stationDb("Hot"),
                         "PRAGMA cache_size=10; BEGIN; UPDATE tblSalesFinancial SET turnoveramount=999999;"
                         "CREATE TABLE filler(x); INSERT INTO filler WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i+1 FROM n WHERE i<4000) SELECT randomblob(400) FROM n;"));
    QVERIFY(QFileInfo(d.stationDb("Hot") + "-journal").size() > 0);
    QCOMPARE(turnoverOfFileAlone(d.stationDb("Hot"), d.folder.file("alone.db")), QStringLiteral("999999"));

    d.makeStation("Wal", till(10, 1, 10, 0));
    {
        vx::db::Connection c;
        c.openFile(d.stationDb("Wal"));
        c.query(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    QVERIFY(dashtest::killedWriter(d.stationDb("Wal"),
                         "PRAGMA wal_autocheckpoint=0; UPDATE tblSalesFinancial SET turnoveramount=555;"));
    QVERIFY(QFileInfo(d.stationDb("Wal") + "-wal").size() > 0);
    QCOMPARE(turnoverOfFileAlone(d.stationDb("Wal"), d.folder.file("alone.db")), QStringLiteral("10"));

    // An older copy's hot journal beside the third station's local copy.
    d.makeStation("Plain", till(20, 2, 20, 0));
    QVERIFY(QFile::copy(d.stationDb("Hot") + "-journal", d.localCopy(3) + "-journal"));
    QVERIFY(QFile::copy(d.stationDb("Wal") + "-wal", d.localCopy(3) + "-wal"));

    d.addLocation(1, "Hot", d.stationFolder("Hot"), "1");
    d.addLocation(2, "Wal", d.stationFolder("Wal"), "1");
    d.addLocation(3, "Plain", d.stationFolder("Plain"), "1");
    QVERIFY(d.collect());
    QCOMPARE(d.gridFin.cellText(1, 1), QStringLiteral("10.00"));
    QCOMPARE(d.gridFin.cellText(2, 1), QStringLiteral("555.00"));
    QCOMPARE(d.gridFin.cellText(3, 1), QStringLiteral("20.00"));
    QCOMPARE(d.gridFin.cellText(4, 1), QStringLiteral("585.00"));
    // The stations' own files are as they were: the POS resolves its journal itself.
    QVERIFY(QFileInfo(d.stationDb("Hot") + "-journal").size() > 0);
    QVERIFY(QFileInfo(d.stationDb("Wal") + "-wal").size() > 0);
    for (int id = 1; id <= 3; ++id)
        for (const char *sidecar : {"-journal", "-wal", "-shm"})
            QVERIFY2(!QFile::exists(d.localCopy(id) + sidecar), qPrintable(d.localCopy(id) + sidecar));
    QCOMPARE(strayFiles(d.folder.file("Posdata")), QStringList());
}

// Each read waits until eight reads are under way at once (as reads of dead stations would
// all wait together): read one after another, the first would time out before the second
// began. Nine stations: all read, never more than eight at once, rows in station-list order.
void TestCollect::stationsAreReadSideBySideEightAtOnce()
{
    Dashboard d;
    d.folder.writeLines(QStringLiteral("DASHBOARD_CONFIG.INI"), {"[GENERAL]", "STATION_TIMEOUT=60"});
    for (int id = 1; id <= 9; ++id) {
        d.makeStation(QStringLiteral("Till%1").arg(id), till(id, id, id, 0));
        d.addLocation(id, QStringLiteral("Till %1").arg(id), d.stationFolder(QStringLiteral("Till%1").arg(id)), "1");
    }
    auto inside = std::make_shared<std::atomic<int>>(0);
    auto entered = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    const StationReader reader = [inside, entered, most](const QString &folder, const QString &local) {
        const int now = inside->fetch_add(1) + 1;
        entered->fetch_add(1);
        for (int seen = most->load(); now > seen && !most->compare_exchange_weak(seen, now);) {
        }
        for (int waited = 0; entered->load() < MaxStationReads && waited < 30000; waited += 10)
            QThread::msleep(10);
        StationFiles files = ReadStationFiles(folder, local);
        inside->fetch_sub(1);
        return files;
    };
    QVERIFY(CollectFinTotals(d.state, d.gridLocs, d.gridFin, 9, d.ini(), {}, reader));
    QCOMPARE(entered->load(), 9);
    QCOMPARE(most->load(), MaxStationReads);
    for (int row = 1; row <= 9; ++row)
        QCOMPARE(d.gridFin.cellText(row, 1), QStringLiteral("%1.00").arg(row));
    QCOMPARE(d.gridFin.cellText(10, 1), QStringLiteral("45.00"));
}

// A station database written during every copy (here: its journal appears, then it is
// rewritten) is copied three times and then given up as "Problem reading the data", leaving
// nothing behind; one that holds still at the second try is taken from that try.
void TestCollect::databaseThatKeepsChangingIsNotTaken()
{
    Dashboard d;
    d.makeStation("Busy", till(30, 3, 30, 0));
    const QString db = d.stationDb("Busy");
    int tries = 0;
    auto write = [&] {
        ++tries;
        vx::db::Connection c;
        c.openFile(db);
        c.execute(QStringLiteral("UPDATE tblSalesFinancial SET turnoveramount = turnoveramount + 1"));
    };
    const DatabaseCopy busy = CopyDatabase(db, d.localCopy(1), DayDatabaseLimit, write);
    QCOMPARE(tries, DatabaseCopyTries);
    QVERIFY(busy.changing);
    QVERIFY(!busy.work);
    QCOMPARE(strayFiles(d.folder.file("Posdata")), QStringList());

    tries = 0;
    DatabaseCopy settled = CopyDatabase(db, d.localCopy(1), DayDatabaseLimit, [&] {
        if (tries == 0)
            write();
        else
            ++tries;
    });
    QCOMPARE(tries, 2);
    QString error;
    QVERIFY2(PlaceDatabaseCopy(settled, d.localCopy(1), &error), qPrintable(error));
    vx::db::Connection c;
    c.openFile(d.localCopy(1));
    QCOMPARE(c.query(QStringLiteral("SELECT turnoveramount FROM tblSalesFinancial")).text(QStringLiteral("turnoveramount")),
             QStringLiteral("34"));
    c.close();
    QCOMPARE(strayFiles(d.folder.file("Posdata")), QStringList());
}

QTEST_MAIN(TestCollect)
#include "test_collect.moc"
