// The built program, started unattended against a loopback payment service.
#include <QtTest>

#include "paymentservice.h"

#include <QDir>
#include <QProcess>
#include <vx/rawprinter.h>

using namespace bridgetest;

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void killedAfterSendingLeavesDecline();
};

void TestEndToEnd::run_data()
{
    QTest::addColumn<QString>("service");   // "approve", "decline", "drop", "down", "unset"
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("slips");
    QTest::addColumn<QString>("stderrPart");
    QTest::newRow("approved") << "approve" << "SUCCESS" << 1 << "";
    QTest::newRow("declined") << "decline" << "DECLINE" << 0 << "";
    QTest::newRow("dropped at the pin pad") << "drop" << "DECLINE" << 0 << "";
    QTest::newRow("service down") << "down" << "DECLINE" << 0 << "";
    QTest::newRow("no site url") << "unset" << "DECLINE" << 0
                                 << "MSGBOX KORVA Incorrect Details: Invalid Site URL";
}

void TestEndToEnd::run()
{
    QFETCH(QString, service);
    QFETCH(QString, outcome);
    QFETCH(int, slips);
    QFETCH(QString, stderrPart);
    vx::test::ProgramFolder f;
    PaymentService svc;
    if (service == QLatin1String("decline"))
        svc.reply = R"({"approved":false,"responseText":"CARD EXPIRED"})";
    if (service == QLatin1String("drop"))
        svc.mode = PaymentService::Drop;
    const vx::test::ClosedPort closed;
    setUp(f, service == QLatin1String("down") ? deadUrl(closed)
                 : service == QLatin1String("unset") ? QString() : svc.url());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("previous"));

    QProcess p;
    QProcessEnvironment env = f.environment();
    env.insert(vx::RawPrinter::PrinterDirVariable, f.file(QStringLiteral("printed")));
    p.setProcessEnvironment(env);
    p.start(vx::test::executable(QStringLiteral("paybridge")), {});
    QVERIFY(p.waitForStarted(30000));
    // The service answers from this process's event loop while the bridge waits.
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 120000);
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(success(), outcome);
    QCOMPARE(QDir(f.file(QStringLiteral("printed"))).entryList(QDir::Files).size(), slips);
    if (!stderrPart.isEmpty())
        QVERIFY2(err.contains(stderrPart.toUtf8()), err.constData());
    else
        QVERIFY2(!err.contains("MSGBOX"), err.constData());
    const bool reached = service == QLatin1String("approve") || service == QLatin1String("decline")
                         || service == QLatin1String("drop");
    QCOMPARE(svc.requestLines.size(), reached ? 1 : 0);
    QCOMPARE(svc.connections, reached ? 1 : 0);
}

// Killed once the request has gone out: the POS finds "DECLINE", not an earlier "SUCCESS".
void TestEndToEnd::killedAfterSendingLeavesDecline()
{
    vx::test::ProgramFolder f;
    PaymentService svc;
    svc.mode = PaymentService::Hold;
    setUp(f, svc.url());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("paybridge"), f.environment(),
                                                          QStringLiteral("paybridge.after-send"), [] {
                                                              QCoreApplication::processEvents();
                                                              return false;
                                                          });
    QVERIFY2(run.killedAtFailpoint, qPrintable(run.standardError));
    QCOMPARE(success(), QString("DECLINE"));
    QTRY_COMPARE_WITH_TIMEOUT(svc.requestLines.size(), 1, 5000);
}

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
