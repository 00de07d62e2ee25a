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
};

void TestEndToEnd::run_data()
{
    QTest::addColumn<QString>("service");   // "approve", "decline", "down", "unset"
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("slips");
    QTest::addColumn<QString>("stderrPart");
    QTest::newRow("approved") << "approve" << "SUCCESS" << 1 << "";
    QTest::newRow("declined") << "decline" << "DECLINE" << 0 << "";
    QTest::newRow("service down") << "down" << "DECLINE" << 0 << "";
    QTest::newRow("no site url") << "unset" << "previous" << 0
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
    setUp(f, service == QLatin1String("down") ? deadUrl()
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
    QCOMPARE(svc.requestLines.size(), service == QLatin1String("approve") || service == QLatin1String("decline") ? 1 : 0);
}

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
