// Opening Sales.mdb and restoring it from SalesBak.mdb.
#include <QtTest>

#include "mdopendatabase.h"
#include "tallyfolder.h"
#include "totals.h"

#include <QProcess>
#include <csignal>
#include <unistd.h>

using namespace tally;
using namespace tallytest;

class TestOpenDatabase : public QObject {
    Q_OBJECT
private slots:
    void healthyDatabaseLeavesBackupAlone();
    void restore_data();
    void restore();
    void busyDatabaseIsNotReplaced();
    void hotJournalGoesAsideWithDamagedFile_data();
    void hotJournalGoesAsideWithDamagedFile();
};

namespace {

const char *const kWriterVariable = "TALLYTEST_KILLED_WRITER";

// Child process: a write transaction big enough to spill into the database file, then
// SIGKILL, leaving a hot journal beside it.
[[noreturn]] void KilledWriter(const QString &path)
{
    vx::db::Connection c;
    c.openFile(path);
    c.execute(QStringLiteral("PRAGMA cache_size = 10"));
    c.beginTrans();
    for (int i = 0; i < 2000; ++i)
        c.execute(QStringLiteral("insert into tblSalesCashier (cashiername, turnoveramount) values (?, ?)"),
                  {QStringLiteral("Writer %1 ").arg(i) + QString(200, QLatin1Char('w')), i});
    c.execute(QStringLiteral("update tblSalesCashier set totalcash = 1"));
    ::kill(::getpid(), SIGKILL);
    ::_exit(2);
}

// Runs KilledWriter on `path` in a child process; the hot journal's bytes.
QByteArray MakeHotJournal(const QString &path)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWriterVariable), path);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::CrashExit)
        return {};
    QFile journal(path + QStringLiteral("-journal"));
    return journal.open(QIODevice::ReadOnly) ? journal.readAll() : QByteArray();
}

} // namespace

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
    QTest::addColumn<QString>("live");          // "missing", "damaged", "empty", "tableless"
    QTest::addColumn<QString>("backupFolder");  // relative; "" = BACKUP_PATH unset (Posdata)
    QTest::addColumn<QString>("backup");        // "good", "none", "empty"
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("earlierDamaged");   // a Sales.mdb.damaged from an earlier restore
    QTest::newRow("missing, default folder") << "missing" << "" << "good" << true << false;
    QTest::newRow("missing, BACKUP_PATH") << "missing" << "Backup" << "good" << true << false;
    QTest::newRow("damaged, BACKUP_PATH") << "damaged" << "Backup" << "good" << true << false;
    QTest::newRow("empty file") << "empty" << "" << "good" << true << false;
    QTest::newRow("no tables") << "tableless" << "Backup" << "good" << true << false;
    QTest::newRow("damaged again") << "damaged" << "" << "good" << true << true;
    QTest::newRow("missing, no backup") << "missing" << "Backup" << "none" << false << false;
    QTest::newRow("damaged, no backup") << "damaged" << "" << "none" << false << false;
    QTest::newRow("empty, no backup") << "empty" << "" << "none" << false << false;
    QTest::newRow("damaged, empty backup") << "damaged" << "" << "empty" << false << false;
    QTest::newRow("missing, empty backup") << "missing" << "Backup" << "empty" << false << false;
}

void TestOpenDatabase::restore()
{
    QFETCH(QString, live);
    QFETCH(QString, backupFolder);
    QFETCH(QString, backup);
    QFETCH(bool, opened);
    QFETCH(bool, earlierDamaged);
    vx::test::ProgramFolder f;
    QStringList ini;
    if (!backupFolder.isEmpty())
        ini << QStringLiteral("[BACKUP_PATH]") << QStringLiteral("path=") + f.file(backupFolder);
    f.writeLines(QStringLiteral("Posdata/POSCONFIG.INI"), ini);
    QByteArray damaged;
    if (live == QLatin1String("damaged"))
        damaged = "this is not a database file at all, just text that got in the way";
    if (live == QLatin1String("tableless")) {
        vx::db::createDatabase(f.file(QStringLiteral("Posdata/Sales.mdb")), QStringLiteral("CREATE TABLE other (a);"));
        damaged = f.readBytes(QStringLiteral("Posdata/Sales.mdb"));
    } else if (live != QLatin1String("missing")) {
        f.writeBytes(QStringLiteral("Posdata/Sales.mdb"), damaged);
    }
    const QByteArray earlier("damage found at an earlier start");
    if (earlierDamaged)
        f.writeBytes(QStringLiteral("Posdata/Sales.mdb.damaged"), earlier);
    const QString backupRel = (backupFolder.isEmpty() ? QStringLiteral("Posdata") : backupFolder)
        + QStringLiteral("/SalesBak.mdb");
    if (backup == QLatin1String("good"))
        fillSales(f.createDatabase(backupRel, QStringLiteral("SalesBak")), {{QStringLiteral("Backup Bob"), 5, 5, 0, 0, 0}});
    else if (backup == QLatin1String("empty"))
        f.writeBytes(backupRel, {});
    else
        QDir().mkpath(f.file(backupFolder.isEmpty() ? QStringLiteral("Posdata") : backupFolder));

    vx::ConnectionPtr c;
    QString error;
    QCOMPARE(OpenSalesDatabase(c, f.path(), &error), opened);
    vx::CloseConnection(c);
    if (opened) {
        QCOMPARE(LoadCashiers(f.path()), QStringList({"Backup Bob"}));
        QVERIFY(f.exists(backupRel));   // the backup stays
        // The unreadable file is kept; an earlier one is not overwritten.
        const QString aside = earlierDamaged ? QStringLiteral("Posdata/Sales.mdb.damaged.2")
                                             : QStringLiteral("Posdata/Sales.mdb.damaged");
        if (live != QLatin1String("missing"))
            QCOMPARE(f.readBytes(aside), damaged);
        if (earlierDamaged)
            QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb.damaged")), earlier);
    } else {
        QVERIFY(!error.isEmpty());
        QVERIFY_THROWS_EXCEPTION(vx::db::Error, LoadCashiers(f.path()));
        // Without a usable backup the live file is left as it was, and nothing is set aside.
        QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb.damaged")));
        QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb.restoring")));
        if (live == QLatin1String("missing"))
            QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb")));
        else
            QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb")), damaged);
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

// A writer killed mid-transaction leaves a hot journal; then the live file is lost or emptied.
// The journal belongs to the lost file: it must go aside with it, never be rolled back into
// the restored backup.
void TestOpenDatabase::hotJournalGoesAsideWithDamagedFile_data()
{
    QTest::addColumn<QString>("live");   // what becomes of Sales.mdb after the kill
    QTest::newRow("emptied") << "empty";
    QTest::newRow("deleted") << "missing";
}

void TestOpenDatabase::hotJournalGoesAsideWithDamagedFile()
{
    QFETCH(QString, live);
    vx::test::ProgramFolder f;
    makeStation(f);
    fillSales(f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak")),
              {{QStringLiteral("Backup Bob"), 5, 5, 0, 0, 0}});
    const QString sales = f.file(QStringLiteral("Posdata/Sales.mdb"));
    const QByteArray journal = MakeHotJournal(sales);
    QVERIFY2(journal.size() > 1024, "the killed writer left no journal");
    if (live == QLatin1String("empty"))
        f.writeBytes(QStringLiteral("Posdata/Sales.mdb"), {});
    else
        QVERIFY(QFile::remove(sales));

    vx::ConnectionPtr c;
    QString error;
    QVERIFY2(OpenSalesDatabase(c, f.path(), &error), qPrintable(error));
    QCOMPARE(c->query(QStringLiteral("PRAGMA integrity_check")).value(0).toString(), QString("ok"));
    vx::CloseConnection(c);
    QCOMPARE(LoadCashiers(f.path()), QStringList({"Backup Bob"}));
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb-journal")));
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb.damaged-journal")), journal);
    QCOMPARE(f.exists(QStringLiteral("Posdata/Sales.mdb.damaged")), live == QLatin1String("empty"));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kWriterVariable))
        KilledWriter(qEnvironmentVariable(kWriterVariable));
    QCoreApplication app(argc, argv);
    TestOpenDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_opendatabase.moc"
