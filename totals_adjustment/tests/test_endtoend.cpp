// The built program, started unattended in a program folder.
#include <QtTest>

#include "tallyfolder.h"

#include <QProcess>
#include <vx/programlock.h>

using namespace tallytest;

// Each test starts the built tallyfix in a fresh program folder and judges it by the "MSGBOX"
// lines it writes to standard error and by the files it leaves.
class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void startRestoresMissingSalesDatabase();
    void startWithoutDatabaseOrBackupReports();
    void restoreKilledMidwayCompletesOnNextStart_data();
    void restoreKilledMidwayCompletesOnNextStart();
    void secondCopyEndsAtOnce();
    void startRemovesRestoreLeftovers();
};

namespace {

// Starts tallyfix and waits until `done` holds, then ends it (the window waits for a user).
QByteArray RunUntil(vx::test::ProgramFolder &f, const std::function<bool(const QByteArray &)> &done)
{
    // RunUntil polls the program's output until a condition holds, then kills it, because the
    // window would wait for a user indefinitely.
    QProcess p;
    p.setProcessEnvironment(f.environment());
    p.start(vx::test::executable(QStringLiteral("tallyfix")), {});
    // A program that does not start within 30 s gives empty output, which then fails the caller's
    // checks.
    if (!p.waitForStarted(30000))
        return {};
    QByteArray err;
    // Up to 600 rounds of up to 100 ms each, so about a minute at most. `done` sees everything
    // read so far and is tested before each wait, so a condition that already holds ends the run
    // at once.
    for (int i = 0; i < 600 && !done(err); ++i) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    p.kill();
    p.waitForFinished(30000);
    // Output arriving between the last poll and the kill is kept too.
    return err + p.readAllStandardError();
}

} // namespace

void TestEndToEnd::startRestoresMissingSalesDatabase()
{
    vx::test::ProgramFolder f;
    // BACKUP_PATH's path key points at Backup, so SalesBak.mdb is looked for there rather than in
    // posdata.
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"),
                 {QStringLiteral("[BACKUP_PATH]"), QStringLiteral("path=") + f.file(QStringLiteral("Backup"))});
    fillSales(f.createDatabase(QStringLiteral("Backup/SalesBak.mdb"), QStringLiteral("SalesBak")), demoCashiers());
    // Posdata holds no Sales.mdb, so the start must restore it from the backup and say so.
    const QByteArray err = RunUntil(f, [](const QByteArray &e) { return e.contains("MSGBOX"); });
    QVERIFY(f.exists(QStringLiteral("Posdata/Sales.mdb")));
    QCOMPARE(err.count("MSGBOX"), 1);
    QVERIFY2(err.contains("MSGBOX Tallyfix: The sales database was missing and was restored from the backup "), err.constData());
    // Three rows, the demo cashiers, show that the restored file holds the backup's content.
    QCOMPARE(rows(f.file(QStringLiteral("Posdata/Sales.mdb")), "select count(*) from tblSalesCashier")[0][0].toInt(), 3);
}

void TestEndToEnd::startWithoutDatabaseOrBackupReports()
{
    vx::test::ProgramFolder f;
    // With no sales file and no backup anywhere, the open fails, an "Error" message is shown, and
    // no Sales.mdb is created.
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"), {QStringLiteral("[TENDERNAMES]")});
    const QByteArray err = RunUntil(f, [](const QByteArray &e) { return e.contains("MSGBOX"); });
    QVERIFY2(err.contains("MSGBOX Tallyfix: Error "), err.constData());
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb")));
}

void TestEndToEnd::restoreKilledMidwayCompletesOnNextStart_data()
{
    QTest::addColumn<QString>("failpoint");
    // The two rows kill the first run at different points of a restore: after the backup's copy
    // was written, and after the damaged file was moved aside.
    QTest::newRow("backup copied") << "tallyfix.after-backup-copied";
    QTest::newRow("damaged file moved") << "tallyfix.after-damaged-moved";
}

void TestEndToEnd::restoreKilledMidwayCompletesOnNextStart()
{
    QFETCH(QString, failpoint);
    vx::test::ProgramFolder f;
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"), {QStringLiteral("[TENDERNAMES]")});
    // An emptied sales file with the journal of its last write.
    const QByteArray damaged;
    // An empty file is one of the cases that lets the backup replace the sales file.
    f.writeBytes(QStringLiteral("Posdata/Sales.mdb"), damaged);
    f.writeBytes(QStringLiteral("Posdata/Sales.mdb-journal"), "journal of the damaged file");
    // The configuration has no BACKUP_PATH, so the backup sits in the default posdata folder.
    fillSales(f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak")), demoCashiers());
    const QByteArray backup = f.readBytes(QStringLiteral("Posdata/SalesBak.mdb"));

    const auto killed = vx::test::runProgram(QStringLiteral("tallyfix"), f.environment(), failpoint);
    // The first run must really have stopped at the failpoint; otherwise the second run would not
    // be finishing an interrupted restore.
    QVERIFY2(killed.killedAtFailpoint, qPrintable(killed.standardError));

    // The restore is told once, by the run that finishes it.
    const QByteArray err = RunUntil(f, [](const QByteArray &e) { return e.contains("MSGBOX"); });
    QCOMPARE(err.count("MSGBOX"), 1);
    QVERIFY2(err.contains("MSGBOX Tallyfix: The sales database "), err.constData());
    // The second run completes the restore: no copy is left waiting, and the restored file equals
    // the backup byte for byte.
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb.restoring")));
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb")), backup);
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/SalesBak.mdb")), backup);
    // The damaged file and its journal were moved aside exactly once. No ".2" name shows that the
    // run finishing the job did not treat the half-done state as new damage.
    QVERIFY(f.exists(QStringLiteral("Posdata/Sales.mdb.damaged")));
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb.damaged")), damaged);
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb.damaged-journal")), QByteArray("journal of the damaged file"));
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb-journal")));
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb.damaged.2")));
}

// One copy per program folder: a second one says so and ends.
void TestEndToEnd::secondCopyEndsAtOnce()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    QProcess first;
    first.setProcessEnvironment(f.environment());
    first.start(vx::test::executable(QStringLiteral("tallyfix")), {});
    QVERIFY(first.waitForStarted(30000));
    // The test waits until the first copy really holds the lock, so the second start is sure to
    // find it taken.
    const QString lock = vx::ProgramLock::lockPath(QStringLiteral("Tallyfix"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock) && !vx::lockIsFree(lock), 30000);
    // The second copy runs without a failpoint and must end by itself with exit code 1.
    const vx::test::ProgramRun second = vx::test::runProgram(QStringLiteral("tallyfix"), f.environment());
    first.kill();
    first.waitForFinished(30000);
    QVERIFY2(second.finished, qPrintable(second.standardError));
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.standardError.contains(
                 QStringLiteral("MSGBOX Tallyfix: Tallyfix is already running on this program folder.")),
             qPrintable(second.standardError));
}

// What a restore killed while copying left is removed at the next start; a temporary that a
// live writer still holds stays.
void TestEndToEnd::startRemovesRestoreLeftovers()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    // This temporary has no holder, so it counts as left by a killed copy.
    f.writeBytes(QStringLiteral("Posdata/.Sales.mdb.restoring.k1ll3d0a9z.tmp"), QByteArray(4096, 'x'));
    f.writeBytes(QStringLiteral("Posdata/Sales.mdb.restoring"), QByteArray(4096, 'x'));
    // The flock process below locks this temporary, as a copy under way would. It must stay.
    f.writeBytes(QStringLiteral("Posdata/.Sales.mdb.restoring.l1ve5x7y9z.tmp"), QByteArray(4096, 'x'));
    // A name that merely starts like the journal's is not a restore leftover.
    f.writeBytes(QStringLiteral("Posdata/Sales.mdb-journal.keep"), "not ours");
    QProcess writer;   // holds its temporary's lock, as a copy under way does
    const QString held = QStringLiteral("held");
    writer.setWorkingDirectory(f.file(QStringLiteral("Posdata")));
    // flock holds its lock while sh creates "held" and sleeps 60 s. Waiting for "held" ensures the
    // lock is in place before tallyfix starts.
    writer.start(QStringLiteral("flock"), {QStringLiteral(".Sales.mdb.restoring.l1ve5x7y9z.tmp"), QStringLiteral("sh"),
                                          QStringLiteral("-c"), QStringLiteral("touch held; sleep 60")});
    QVERIFY(writer.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(f.exists(QStringLiteral("Posdata/") + held), 30000);

    // The run ends as soon as both unheld leftovers are gone, or after RunUntil's limit if they
    // never go.
    const QByteArray err = RunUntil(f, [&](const QByteArray &) {
        return !f.exists(QStringLiteral("Posdata/.Sales.mdb.restoring.k1ll3d0a9z.tmp"))
            && !f.exists(QStringLiteral("Posdata/Sales.mdb.restoring"));
    });
    writer.kill();
    writer.waitForFinished(10000);
    // Removing leftovers shows no message.
    QVERIFY2(!err.contains("MSGBOX"), err.constData());
    QVERIFY(!f.exists(QStringLiteral("Posdata/.Sales.mdb.restoring.k1ll3d0a9z.tmp")));
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb.restoring")));
    QVERIFY(f.exists(QStringLiteral("Posdata/.Sales.mdb.restoring.l1ve5x7y9z.tmp")));
    QVERIFY(f.exists(QStringLiteral("Posdata/Sales.mdb-journal.keep")));
    QVERIFY(f.exists(QStringLiteral("Posdata/Sales.mdb")));
}

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
