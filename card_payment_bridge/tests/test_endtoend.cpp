// The built program, started unattended against a loopback payment service.
#include <QtTest>

#include "bridgetest.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <vx/rawprinter.h>
#include <vx/robot.h>

using namespace bridgetest;

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void killedAfterSendingLeavesDecline();
    void killedWhileTheSlipPrintsLeavesSuccess();
    void windowAnswersWhileTheSlipPrints();
    void unwritableStoreSendsNothing();
    void secondCopyChargesNothing();
    void secondCopyForAnotherSaleDeclinesIt();
    void secondStartWhileTheSlipPrints_data();
    void secondStartWhileTheSlipPrints();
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
    CardService svc;
    if (service == QLatin1String("decline"))
        svc.fallback = bridgetest::outcome(R"({"approved":false,"responseText":"CARD EXPIRED"})");
    if (service == QLatin1String("drop"))
        svc.fallback = vx::test::HttpAnswer::close(300);
    const vx::test::ClosedPort closed;
    setUp(f, service == QLatin1String("down") ? deadUrl(closed)
                 : service == QLatin1String("unset") ? QString() : svc.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("previous"));
    // A run killed while keeping its request left a temporary of it.
    f.writeLines(QStringLiteral(".paybridge.request.q7w2m4x8k1.tmp"), {QStringLiteral("3")});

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
    QCOMPARE(svc.requests.size(), reached ? 1 : 0);
    QCOMPARE(svc.connections, reached ? 1 : 0);
    QVERIFY(!f.exists(QStringLiteral(".paybridge.request.q7w2m4x8k1.tmp")));
}

// Killed once the request has gone out: the POS finds "DECLINE", not an earlier "SUCCESS".
void TestEndToEnd::killedAfterSendingLeavesDecline()
{
    vx::test::ProgramFolder f;
    CardService svc;
    svc.fallback = vx::test::HttpAnswer::stall();
    setUp(f, svc.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("paybridge"), f.environment(),
                                                          QStringLiteral("paybridge.after-send"), [] {
                                                              QCoreApplication::processEvents();
                                                              return false;
                                                          });
    QVERIFY2(run.killedAtFailpoint, qPrintable(run.standardError));
    QCOMPARE(success(), QString("DECLINE"));
    QVERIFY(svc.waitForRequests(1));
}

namespace {

// The folder's environment with an lp that notes its process id and waits until it is
// released (or its folder is gone).
QProcessEnvironment withHangingLp(const vx::test::ProgramFolder &f)
{
    const QString pidFile = f.file(QStringLiteral("lp.pid")), release = f.file(QStringLiteral("release"));
    f.writeBytes(QStringLiteral("bin/lp"), QStringLiteral("#!/bin/sh\necho $$ > '%1'\n"
                                                          "while [ ! -e '%2' ] && [ -e '%1' ]; do sleep 0.1; done\n")
                                               .arg(pidFile, release)
                                               .toUtf8());
    QFile::setPermissions(f.file(QStringLiteral("bin/lp")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = f.environment();
    env.remove(QString::fromLatin1(vx::RawPrinter::PrinterDirVariable));
    env.insert(QStringLiteral("PATH"), f.file(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return env;
}

// Whether the hanging lp runs and the approval is written.
bool slipPrinting(const vx::test::ProgramFolder &f)
{
    QCoreApplication::processEvents();   // the service answers from this thread
    const qint64 lp = f.readBytes(QStringLiteral("lp.pid")).trimmed().toLongLong();
    return lp > 0 && ::kill(pid_t(lp), 0) == 0 && success() == QLatin1String("SUCCESS");
}

// Lets the hanging lp end; true once it has.
bool releaseLp(const vx::test::ProgramFolder &f)
{
    f.writeBytes(QStringLiteral("release"), {});
    const qint64 lp = f.readBytes(QStringLiteral("lp.pid")).trimmed().toLongLong();
    return QTest::qWaitFor([&] { return lp <= 0 || ::kill(pid_t(lp), 0) != 0; }, 30000);
}

// A second start on the folder, serving this thread's events (the service answers from it).
vx::test::ProgramRun runSecondCopy(const vx::test::ProgramFolder &f)
{
    return vx::test::runProgram(QStringLiteral("paybridge"), f.environment(), {}, [] {
        QCoreApplication::processEvents();
        return false;
    });
}

// The second start said the program runs already and ended with the fatal code.
void checkRefusedAsSecondCopy(const vx::test::ProgramRun &second)
{
    QVERIFY2(second.finished, qPrintable(second.standardError));
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.standardError.contains(
                 QStringLiteral("MSGBOX Paybridge: Paybridge is already running on this program folder.")),
             qPrintable(second.standardError));
}

} // namespace

// A printer whose command hangs: "SUCCESS" is there while the slip prints, and a kill then
// leaves it.
void TestEndToEnd::killedWhileTheSlipPrintsLeavesSuccess()
{
    vx::test::ProgramFolder f;
    CardService svc;
    setUp(f, svc.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE"));
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("paybridge"), withHangingLp(f), {},
                                                          [&] { return slipPrinting(f); }, 60000);
    QVERIFY(releaseLp(f));
    QVERIFY2(run.stoppedWhenDone, qPrintable(run.standardError));
    QCOMPARE(success(), QString("SUCCESS"));
    QCOMPARE(svc.requests.size(), 1);
}

// While the slip waits for a printer command that hangs, the window answers, and closing it
// ends the program: the approval stays written and no slip failure is reported.
void TestEndToEnd::windowAnswersWhileTheSlipPrints()
{
    vx::test::ProgramFolder f;
    CardService svc;
    setUp(f, svc.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE"));
    const QString ping = f.file(QStringLiteral("ping")), pong = f.file(QStringLiteral("pong"));
    QProcess p;
    p.setProcessEnvironment(vx::test::withRobot(
        withHangingLp(f), QStringList{"wait " + ping, "touch " + pong, "close frmMain"}.join(QLatin1Char('\n'))));
    p.start(vx::test::executable(QStringLiteral("paybridge")), {});
    QVERIFY(p.waitForStarted(30000));
    QVERIFY(QTest::qWaitFor([&] { return slipPrinting(f); }, 60000));
    // lp holds the slip until released (30 s at most): the answer comes from a window that
    // serves its events meanwhile.
    f.writeBytes(QStringLiteral("ping"), {});
    QTRY_VERIFY_WITH_TIMEOUT(f.exists(QStringLiteral("pong")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 10000);
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
    const qint64 lp = f.readBytes(QStringLiteral("lp.pid")).trimmed().toLongLong();
    QVERIFY2(lp > 0 && ::kill(pid_t(lp), 0) == 0, "the program ended before the slip's wait did");
    QVERIFY(releaseLp(f));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(!errors.contains(QStringLiteral("MSGBOX")), qPrintable(errors));
    QCOMPARE(success(), QString("SUCCESS"));
    QCOMPARE(svc.requests.size(), 1);
}

// The POS starts the bridge again while the first copy still prints the slip of its approved
// payment: for another sale the new one reads DECLINE; for the same sale the approval stays.
void TestEndToEnd::secondStartWhileTheSlipPrints_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("another sale") << "INV-1043" << "DECLINE";
    QTest::newRow("the same sale") << "INV-1042" << "SUCCESS";
}

void TestEndToEnd::secondStartWhileTheSlipPrints()
{
    QFETCH(QString, reference);
    QFETCH(QString, outcome);
    vx::test::ProgramFolder f;
    CardService svc;
    setUp(f, svc.siteUrl());
    QProcess first;
    first.setProcessEnvironment(withHangingLp(f));
    first.start(vx::test::executable(QStringLiteral("paybridge")), {});
    QVERIFY(first.waitForStarted(30000));
    QVERIFY(QTest::qWaitFor([&] { return slipPrinting(f); }, 60000));

    vx::SaveSetting(kApp, kSection, QStringLiteral("REFERENCE"), reference);
    const vx::test::ProgramRun second = runSecondCopy(f);
    checkRefusedAsSecondCopy(second);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(success(), outcome);

    QVERIFY(releaseLp(f));
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, 30000);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(success(), outcome);
    QCOMPARE(svc.requests.size(), 1);
}

// A settings store that cannot be written: the message, and no payment.
void TestEndToEnd::unwritableStoreSendsNothing()
{
    vx::test::ProgramFolder f;
    CardService svc;
    setUp(f, svc.siteUrl());
    QProcessEnvironment env = f.environment();
    env.insert(QStringLiteral("VELTRIX_SETTINGS"), unwritableStore(f));
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("paybridge"), env, {}, [] {
        QCoreApplication::processEvents();
        return false;
    });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.standardError.contains(QStringLiteral("MSGBOX Paybridge: The payment outcome cannot be written to the "
                                                       "settings store ")),
             qPrintable(run.standardError));
    QCOMPARE(svc.connections, 0);
}

// A second copy on the same program folder, started while the first waits for the card
// service: it ends at once, sends nothing and leaves the outcome alone.
void TestEndToEnd::secondCopyChargesNothing()
{
    vx::test::ProgramFolder f;
    CardService svc;
    svc.fallback = vx::test::HttpAnswer::stall();
    setUp(f, svc.siteUrl());
    QProcess first;
    first.setProcessEnvironment(f.environment());
    first.start(vx::test::executable(QStringLiteral("paybridge")), {});
    QVERIFY(first.waitForStarted(30000));
    QVERIFY(svc.waitForRequests(1, 60000));
    QCOMPARE(success(), QString("DECLINE"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("untouched"));
    const vx::test::ProgramRun second = runSecondCopy(f);
    first.kill();
    first.waitForFinished(30000);
    checkRefusedAsSecondCopy(second);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(svc.requests.size(), 1);
    QCOMPARE(svc.connections, 1);
    QCOMPARE(success(), QString("untouched"));
}

// A second start for another sale while the first waits for the card service: the new sale
// reads DECLINE, the second copy ends as a second copy does, and the first copy's approval
// writes nothing but tells the user that the card was charged.
void TestEndToEnd::secondCopyForAnotherSaleDeclinesIt()
{
    vx::test::ProgramFolder f;
    CardService svc;
    svc.fallback = approval().after(4000);
    setUp(f, svc.siteUrl());
    QProcess first;
    first.setProcessEnvironment(f.environment());
    first.start(vx::test::executable(QStringLiteral("paybridge")), {});
    QVERIFY(first.waitForStarted(30000));
    QVERIFY(svc.waitForRequests(1, 60000));
    // The earlier sale's approval must not stand for the new one.
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("REFERENCE"), QStringLiteral("INV-1043"));
    const vx::test::ProgramRun second = runSecondCopy(f);
    checkRefusedAsSecondCopy(second);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(success(), QString("DECLINE"));

    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, 60000);
    const QString errors = QString::fromLocal8Bit(first.readAllStandardError());
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(errors.contains(QStringLiteral("MSGBOX Paybridge: The payment was approved, but the POS has asked for "
                                            "another payment since")),
             qPrintable(errors));
    QCOMPARE(success(), QString("DECLINE"));
    QCOMPARE(svc.requests.size(), 1);
}

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
