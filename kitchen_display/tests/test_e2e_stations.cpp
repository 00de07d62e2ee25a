// A picking and a dispatch station (two orderwall processes) on one shared kitchen folder.
#include <QtTest>

#include <QDir>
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

    vx::test::ProgramFolder folder;
    QProcess process;

private:
    QString m_errors;
};

} // namespace

class TestE2EStations : public QObject {
    Q_OBJECT
private slots:
    void orderTravelsFromPickingToDispatch();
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

QTEST_GUILESS_MAIN(TestE2EStations)
#include "test_e2e_stations.moc"
