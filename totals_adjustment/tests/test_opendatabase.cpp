// Opening Sales.mdb and restoring it from SalesBak.mdb.
#include <QtTest>

#include "mdopendatabase.h"
#include "tallyfolder.h"
#include "totals.h"

using namespace tally;
using namespace tallytest;

class TestOpenDatabase : public QObject {
    Q_OBJECT
private slots:
    void healthyDatabaseLeavesBackupAlone();
    void restore_data();
    void restore();
    void busyDatabaseIsNotReplaced();
};

void TestOpenDatabase::healthyDatabaseLeavesBackupAlone()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    const QString backup = f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak"));
    const QByteArray backupBytes = f.readBytes(QStringLiteral("Posdata/SalesBak.mdb"));
    vx::ConnectionPtr c;
    QVERIFY(OpenSalesDatabase(c, f.path()));
    QVERIFY(c && c->isOpen());
    vx::CloseConnection(c);
    QCOMPARE(LoadCashiers(f.path()).size(), 3);
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/SalesBak.mdb")), backupBytes);
    QVERIFY(QFileInfo::exists(backup));
}

// The live file's state, where the backup lies, and what comes out.
void TestOpenDatabase::restore_data()
{
    QTest::addColumn<QString>("live");          // "missing", "damaged"
    QTest::addColumn<QString>("backupFolder");  // relative; "" = BACKUP_PATH unset (Posdata)
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<bool>("opened");
    QTest::newRow("missing, default folder") << "missing" << "" << true << true;
    QTest::newRow("missing, BACKUP_PATH") << "missing" << "Backup" << true << true;
    QTest::newRow("damaged, BACKUP_PATH") << "damaged" << "Backup" << true << true;
    QTest::newRow("missing, no backup") << "missing" << "Backup" << false << false;
    QTest::newRow("damaged, no backup") << "damaged" << "" << false << false;
}

void TestOpenDatabase::restore()
{
    QFETCH(QString, live);
    QFETCH(QString, backupFolder);
    QFETCH(bool, backupThere);
    QFETCH(bool, opened);
    vx::test::ProgramFolder f;
    QStringList ini;
    if (!backupFolder.isEmpty())
        ini << QStringLiteral("[BACKUP_PATH]") << QStringLiteral("path=") + f.file(backupFolder);
    f.writeLines(QStringLiteral("Posdata/POSCONFIG.INI"), ini);
    const QByteArray damaged("this is not a database file at all, just text that got in the way");
    if (live == QLatin1String("damaged"))
        f.writeBytes(QStringLiteral("Posdata/Sales.mdb"), damaged);
    const QString backupRel = (backupFolder.isEmpty() ? QStringLiteral("Posdata") : backupFolder)
        + QStringLiteral("/SalesBak.mdb");
    if (backupThere)
        fillSales(f.createDatabase(backupRel, QStringLiteral("SalesBak")), {{QStringLiteral("Backup Bob"), 5, 5, 0, 0, 0}});
    else
        QDir().mkpath(f.file(backupFolder.isEmpty() ? QStringLiteral("Posdata") : backupFolder));

    vx::ConnectionPtr c;
    QString error;
    QCOMPARE(OpenSalesDatabase(c, f.path(), &error), opened);
    vx::CloseConnection(c);
    if (opened) {
        QCOMPARE(LoadCashiers(f.path()), QStringList({"Backup Bob"}));
        QVERIFY(f.exists(backupRel));   // the backup stays
        if (live == QLatin1String("damaged"))
            QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb.damaged")), damaged);
    } else {
        QVERIFY(!error.isEmpty());
        QVERIFY_THROWS_EXCEPTION(vx::db::Error, LoadCashiers(f.path()));
        // Without a backup the live file is left as it was.
        if (live == QLatin1String("damaged"))
            QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb")), damaged);
        else
            QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb")));
    }
}

void TestOpenDatabase::busyDatabaseIsNotReplaced()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    fillSales(f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak")), {});
    // The POS holds an exclusive lock on the live file.
    vx::db::Connection pos;
    pos.openFile(f.file(QStringLiteral("Posdata/Sales.mdb")));
    pos.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    vx::ConnectionPtr c;
    QString error;
    QVERIFY(!OpenSalesDatabase(c, f.path(), &error));
    QVERIFY(!error.isEmpty());
    pos.execute(QStringLiteral("ROLLBACK"));
    pos.close();
    QCOMPARE(LoadCashiers(f.path()).size(), 3);
}

QTEST_MAIN(TestOpenDatabase)
#include "test_opendatabase.moc"
