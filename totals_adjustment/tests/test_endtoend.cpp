// The built program, started unattended in a program folder.
#include <QtTest>

#include "tallyfolder.h"

#include <QProcess>

using namespace tallytest;

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void startRestoresMissingSalesDatabase();
    void startWithoutDatabaseOrBackupReports();
};

namespace {

// Starts tallyfix and waits until `done` holds, then ends it (the window waits for a user).
QByteArray RunUntil(vx::test::ProgramFolder &f, const std::function<bool(const QByteArray &)> &done)
{
    QProcess p;
    p.setProcessEnvironment(f.environment());
    p.start(vx::test::executable(QStringLiteral("tallyfix")), {});
    if (!p.waitForStarted(30000))
        return {};
    QByteArray err;
    for (int i = 0; i < 600 && !done(err); ++i) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    p.kill();
    p.waitForFinished(30000);
    return err + p.readAllStandardError();
}

} // namespace

void TestEndToEnd::startRestoresMissingSalesDatabase()
{
    vx::test::ProgramFolder f;
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"),
                 {QStringLiteral("[BACKUP_PATH]"), QStringLiteral("path=") + f.file(QStringLiteral("Backup"))});
    fillSales(f.createDatabase(QStringLiteral("Backup/SalesBak.mdb"), QStringLiteral("SalesBak")), demoCashiers());
    const QByteArray err = RunUntil(f, [&](const QByteArray &) { return f.exists(QStringLiteral("Posdata/Sales.mdb")); });
    QVERIFY(f.exists(QStringLiteral("Posdata/Sales.mdb")));
    QVERIFY2(!err.contains("MSGBOX"), err.constData());
    QCOMPARE(rows(f.file(QStringLiteral("Posdata/Sales.mdb")), "select count(*) from tblSalesCashier")[0][0].toInt(), 3);
}

void TestEndToEnd::startWithoutDatabaseOrBackupReports()
{
    vx::test::ProgramFolder f;
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"), {QStringLiteral("[TENDERNAMES]")});
    const QByteArray err = RunUntil(f, [](const QByteArray &e) { return e.contains("MSGBOX"); });
    QVERIFY2(err.contains("MSGBOX Tallyfix: Error "), err.constData());
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb")));
}

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
