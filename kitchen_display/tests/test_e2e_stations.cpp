// Stations (orderwall processes) on one shared kitchen folder: an order from picking to
// dispatch, every order file imported exactly once across kills at each step of the import,
// and two picking stations taking from one folder.
#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <functional>
#include <QFile>
#include <QProcess>
#include <memory>
#include <vx/database.h>
#include <vx/testfolder.h>

namespace {

// One station: its own program folder whose Posconfig.ini points KDSPATH at the shared root.
class Station {
public:
    Station(const QString &sharedRoot, int location)
    {
        folder.writeLines("KDS.INI", {"[SETTINGS]", QStringLiteral("LOCATION=%1").arg(location)});
        folder.writeLines("Posdata/Posconfig.ini", {"[PRINTER_SETUP]", "KDSPATH=" + sharedRoot});
        folder.createDatabase("Posdata/KDS.mdb", "KDS");   // its own copy, so no template is needed
    }
    ~Station()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool start()
    {
        process.setProcessEnvironment(folder.environment());
        process.start(vx::test::executable("orderwall"), {});
        return process.waitForStarted(10000);
    }
    QString errors() { return m_errors += QString::fromLocal8Bit(process.readAllStandardError()); }
    vx::test::ProgramRun run(const QString &failpoint, const std::function<bool()> &done = {})
    {
        return vx::test::runProgram("orderwall", folder.environment(), failpoint, done, 60000);
    }

    vx::test::ProgramFolder folder;
    QProcess process;

private:
    QString m_errors;
};

// The shared root: its kitchen database and order files of three lines, order numbers 1..n.
struct Kitchen {
    vx::test::ProgramFolder shared;
    QString dbPath;

    Kitchen()
    {
        dbPath = shared.createDatabase("Posdata/KDS.mdb", "KDS");
        QDir().mkpath(shared.file("KDSOrders"));
        QDir().mkpath(shared.file("KDSResult"));
    }
    void drop(int first, int count) const
    {
        for (int n = first; n < first + count; ++n) {
            const QString no = QString::number(n);
            shared.writeLines(QStringLiteral("KDSOrders/order%1.txt").arg(n, 4, 10, QLatin1Char('0')),
                              {"Burger,2,,0,12,C07,,1045,,,," + no + ",,,,501", "Chips,,,0,12,C07,,1045,,,," + no + ",,,,502",
                               "No salt,1,,1,12,C07,,1045,,,," + no + ",,,,"});
        }
    }
    // No order file is waiting or claimed.
    bool allTaken() const
    {
        if (!QDir(shared.file("KDSOrders")).entryList(QDir::Files).isEmpty())
            return false;
        QDirIterator claimed(shared.file("KDSOrders/Working"), QDir::Files, QDirIterator::Subdirectories);
        return !claimed.hasNext();
    }
    int orders() const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        return c.query("SELECT COUNT(*) FROM tblOrder").value(0).toInt();
    }
    // Empty when orders 1..n are each stored once with their three lines.
    QString exactlyOnce(int n) const
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        vx::db::Recordset rs = c.query("SELECT tblOrder.OrderNo, COUNT(DISTINCT tblOrder.ID) AS Orders, "
                                       "COUNT(tblOrderItems.ID) AS Lines FROM tblOrder LEFT JOIN tblOrderItems "
                                       "ON tblOrderItems.OrderID = tblOrder.ID GROUP BY tblOrder.OrderNo");
        QStringList wrong;
        QSet<QString> seen;
        for (; !rs.eof(); rs.moveNext()) {
            seen.insert(rs.text("OrderNo"));
            if (rs.integer("Orders") != 1 || rs.integer("Lines") != 3)
                wrong << QStringLiteral("order %1: %2 orders, %3 lines")
                             .arg(rs.text("OrderNo"))
                             .arg(rs.integer("Orders"))
                             .arg(rs.integer("Lines"));
        }
        for (int i = 1; i <= n; ++i) {
            if (!seen.contains(QString::number(i)))
                wrong << QStringLiteral("order %1 missing").arg(i);
        }
        if (seen.size() != n)
            wrong << QStringLiteral("%1 order numbers stored").arg(seen.size());
        return wrong.join("; ");
    }
};

} // namespace

class TestE2EStations : public QObject {
    Q_OBJECT
private slots:
    void orderTravelsFromPickingToDispatch();
    void killedDuringTheImport_data();
    void killedDuringTheImport();
    void twoPickingStationsShareOneFolder();
    void stationKilledForGood_data();
    void stationKilledForGood();
};

void TestE2EStations::orderTravelsFromPickingToDispatch()
{
    vx::test::ProgramFolder shared;   // the shared KDSPATH root
    const QString dbPath = shared.createDatabase("Posdata/KDS.mdb", "KDS");
    QDir().mkpath(shared.file("KDSOrders"));
    QDir().mkpath(shared.file("KDSResult"));

    Station picking(shared.path(), 1);
    Station dispatch(shared.path(), 2);
    QVERIFY2(picking.start(), qPrintable(picking.process.errorString()));

    // The POS drops an order file (written elsewhere, then moved in whole).
    shared.writeLines("77.tmp", {"Burger,2,,0,12,C07,,1045,,,,77,,,,501", "Chips,,,0,12,C07,,1045,,,,77,,,,502",
                                 "No salt,1,,1,12,C07,,1045,,,,77,,,,"});
    QVERIFY(QFile::rename(shared.file("77.tmp"), shared.file("KDSOrders/77.txt")));

    const auto orderCount = [&dbPath] {
        vx::db::Connection c;
        c.openFile(dbPath);
        return c.query("SELECT COUNT(*) FROM tblOrder").value(0).toInt();
    };
    QTRY_VERIFY_WITH_TIMEOUT(shared.exists("KDSResult/OrderNew"), 30000);
    QVERIFY(!shared.exists("KDSOrders/77.txt"));
    {
        vx::db::Connection c;
        c.openFile(dbPath);
        vx::db::Recordset order = c.query("SELECT ID, TableNo, Cashier, OrderNo, TransNo FROM tblOrder");
        QCOMPARE(order.recordCount(), 1);
        QCOMPARE(order.text("OrderNo"), QString("77"));
        QCOMPARE(order.text("Cashier"), QString("C07"));
        const vx::db::Recordset lines = c.query("SELECT LineID, Qty, ItemType, itemid FROM tblOrderItems "
                                                "WHERE OrderID = ? ORDER BY LineID",
                                                {order.integer("ID")});
        QCOMPARE(lines.recordCount(), 3);
    }

    // The dispatch station takes the signal.
    QVERIFY2(dispatch.start(), qPrintable(dispatch.process.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!shared.exists("KDSResult/OrderNew"), 30000);

    // A completion by override reaches the picking station, which takes the file and
    // imports nothing from it.
    shared.writeLines("KDSOrders/OrderCompleted", {"1"});
    QTRY_VERIFY_WITH_TIMEOUT(!shared.exists("KDSOrders/OrderCompleted"), 30000);
    QCOMPARE(orderCount(), 1);
    QVERIFY(!shared.exists("KDSOrders/Failed"));

    QCOMPARE(picking.process.state(), QProcess::Running);
    QCOMPARE(dispatch.process.state(), QProcess::Running);
    QVERIFY2(!picking.errors().contains("MSGBOX"), qPrintable(picking.errors()));
    QVERIFY2(!dispatch.errors().contains("MSGBOX"), qPrintable(dispatch.errors()));
}

void TestE2EStations::killedDuringTheImport_data()
{
    QTest::addColumn<QString>("failpoint");
    QTest::newRow("after the first claim") << "orderwall.after-claim";
    QTest::newRow("after the seventh claim") << "orderwall.after-claim:7";
    QTest::newRow("after the commit") << "orderwall.after-commit";
    QTest::newRow("after the first delete") << "orderwall.after-delete";
    QTest::newRow("after the fifth delete") << "orderwall.after-delete:5";
}

// Killed at a step of the import and started again, the station stores every order once
// with all its lines.
void TestE2EStations::killedDuringTheImport()
{
    QFETCH(QString, failpoint);
    constexpr int Orders = 12;
    Kitchen kitchen;
    Station picking(kitchen.shared.path(), 1);
    kitchen.drop(1, Orders);

    const vx::test::ProgramRun killed = picking.run(failpoint);
    QVERIFY2(killed.killedAtFailpoint, qPrintable(killed.standardError));

    const vx::test::ProgramRun again = picking.run({}, [&] { return kitchen.allTaken() && kitchen.orders() >= Orders; });
    QVERIFY2(again.stoppedWhenDone, qPrintable(again.standardError));
    QCOMPARE(kitchen.exactlyOnce(Orders), QString());
    QVERIFY2(!again.standardError.contains("MSGBOX"), qPrintable(again.standardError));
    QVERIFY(!kitchen.shared.exists("KDSOrders/Failed"));
}

// Two picking stations poll one folder while the POS writes into it: every order once, no
// message.
void TestE2EStations::twoPickingStationsShareOneFolder()
{
    constexpr int Orders = 300;
    Kitchen kitchen;
    Station first(kitchen.shared.path(), 1);
    Station second(kitchen.shared.path(), 1);
    QVERIFY(first.start());
    QVERIFY(second.start());
    QTest::qWait(1000);   // both polling
    for (int n = 1; n <= Orders; n += 20) {
        kitchen.drop(n, 20);
        QTest::qWait(50);
    }
    QTRY_VERIFY_WITH_TIMEOUT(kitchen.allTaken() && kitchen.orders() >= Orders, 60000);
    QCOMPARE(kitchen.exactlyOnce(Orders), QString());
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(second.process.state(), QProcess::Running);
    QVERIFY2(!first.errors().contains("MSGBOX"), qPrintable(first.errors()));
    QVERIFY2(!second.errors().contains("MSGBOX"), qPrintable(second.errors()));
    QVERIFY(!kitchen.shared.exists("KDSOrders/Failed"));
}

void TestE2EStations::stationKilledForGood_data()
{
    QTest::addColumn<int>("others");   // stations that go on
    QTest::addColumn<QString>("failpoint");
    QTest::newRow("two stations, killed holding its first claim") << 1 << "orderwall.after-claim";
    QTest::newRow("two stations, killed holding five claims") << 1 << "orderwall.after-claim:5";
    QTest::newRow("two stations, killed after its commit") << 1 << "orderwall.after-commit";
    QTest::newRow("three stations, killed after its third delete") << 2 << "orderwall.after-delete:3";
    QTest::newRow("three stations, killed holding a claim") << 2 << "orderwall.after-claim:3";
}

// A station killed at a step of the import and never started again: the stations that go on
// finish its claims, and every order is stored once with all its lines.
void TestE2EStations::stationKilledForGood()
{
    QFETCH(int, others);
    QFETCH(QString, failpoint);
    constexpr int Orders = 12;
    Kitchen kitchen;
    Station lost(kitchen.shared.path(), 1);
    kitchen.drop(1, Orders);
    const vx::test::ProgramRun killed = lost.run(failpoint);
    QVERIFY2(killed.killedAtFailpoint, qPrintable(killed.standardError));
    QVERIFY(!kitchen.allTaken());   // it left claims behind, or orders waiting

    std::vector<std::unique_ptr<Station>> going;
    for (int i = 0; i < others; ++i) {
        going.push_back(std::make_unique<Station>(kitchen.shared.path(), 1));
        QVERIFY(going.back()->start());
    }
    kitchen.drop(Orders + 1, Orders);   // the POS goes on too
    QTRY_VERIFY_WITH_TIMEOUT(kitchen.allTaken() && kitchen.orders() >= 2 * Orders, 60000);
    QCOMPARE(kitchen.exactlyOnce(2 * Orders), QString());
    for (auto &station : going) {
        QCOMPARE(station->process.state(), QProcess::Running);
        QVERIFY2(!station->errors().contains("MSGBOX"), qPrintable(station->errors()));
    }
    QVERIFY(!kitchen.shared.exists("KDSOrders/Failed"));
}

QTEST_GUILESS_MAIN(TestE2EStations)
#include "test_e2e_stations.moc"
