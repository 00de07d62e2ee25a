// Starts of the built program that must leave the POS a true outcome however they end: one
// that cannot open its lock file or its window system, and the start after a run ended
// around the send of its payment.
#include <QtTest>

#include "bridgetest.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <vx/programexit.h>
#include <vx/programlock.h>
#include <vx/rawprinter.h>
#include <vx/robot.h>
#include <vx/scopedstate.h>
#include <vx/seconduser.h>

using namespace bridgetest;
using vx::test::HttpAnswer;

namespace {

// This thread serves the card service while a run lasts.
bool serve()
{
    QCoreApplication::processEvents();
    return false;
}

QProcessEnvironment printing(const vx::test::ProgramFolder &f)
{
    QProcessEnvironment env = f.environment();
    env.insert(vx::RawPrinter::PrinterDirVariable, f.file(QStringLiteral("printed")));
    return env;
}

// The request of bridgetest::setUp, as a running copy keeps it while it pays.
const QByteArray KeptThisSale = "3\n17\nINV-1042\n19.99\nsent";

} // namespace

class TestStarts : public QObject {
    Q_OBJECT
private slots:
    void lockFileThatCannotBeOpened_data();
    void lockFileThatCannotBeOpened();
    void noWindowSystem_data();
    void noWindowSystem();
    void endedAroundTheSend_data();
    void endedAroundTheSend();
};

// A lock file that cannot be opened: the message and the fatal code, nothing sent, and an
// earlier sale's SUCCESS gone, unless the request kept beside the lock is this very one
// (a copy that may still be paying it keeps its outcome).
void TestStarts::lockFileThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("lock");   // "folder", "private" (0600, root's), "unwritable" (no lock file)
    QTest::addColumn<bool>("keptThisSale");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a folder in its place") << "folder" << false << "DECLINE";
    QTest::newRow("a folder in its place, this sale kept") << "folder" << true << "SUCCESS";
    QTest::newRow("another user's lock file, 0600") << "private" << false << "DECLINE";
    QTest::newRow("a program folder the user cannot write") << "unwritable" << false << "DECLINE";
}

void TestStarts::lockFileThatCannotBeOpened()
{
    QFETCH(QString, lock);
    QFETCH(bool, keptThisSale);
    QFETCH(QString, outcome);
    const vx::test::Umask umask(022);
    vx::test::ProgramFolder f;
    CardService svc;
    setUp(f, svc.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    if (keptThisSale)
        f.writeBytes(QStringLiteral(".paybridge.request"), KeptThisSale);
    const QString lockFile = f.file(QStringLiteral(".paybridge.lock"));
    QString program = vx::test::executable(QStringLiteral("paybridge"));
    QStringList arguments;
    if (lock == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(lockFile));
    } else {
        if (const QString why = vx::test::SecondUser::why(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (lock == QLatin1String("private")) {
            f.writeBytes(QStringLiteral(".paybridge.lock"), {});
            QVERIFY(QFile::setPermissions(lockFile, QFile::ReadOwner | QFile::WriteOwner));
        }
        QVERIFY(vx::test::SecondUser::admit(f.path(), lock != QLatin1String("unwritable")));
        QVERIFY(vx::test::SecondUser::admit(QFileInfo(f.settingsPath()).path(), true));
        QVERIFY(vx::test::SecondUser::admit(QFileInfo(program).path(), false));
        std::tie(program, arguments) = vx::test::SecondUser::command(program);
        program = QStandardPaths::findExecutable(program);
    }
    const vx::test::ProgramRun run = vx::test::runProgram(program, f.environment(), {}, serve, 30000, arguments);
    QVERIFY2(run.finished, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, int(vx::ExitFatal));
    QVERIFY2(run.standardError.contains(QStringLiteral("MSGBOX Paybridge: Paybridge cannot open its lock file %1: ")
                                            .arg(lockFile)),
             qPrintable(run.standardError));
    QCOMPARE(success(), outcome);
    QCOMPARE(svc.connections, 0);
}

// Without a window system the outcome is settled before the program gives up, and the reason
// is said on standard error.
void TestStarts::noWindowSystem_data()
{
    QTest::addColumn<QByteArray>("runningCopyKeeps");   // empty: no other copy runs
    QTest::addColumn<QString>("outcome");
    QTest::newRow("alone") << QByteArray() << "DECLINE";
    QTest::newRow("beside a copy paying another sale") << QByteArray("3\n17\nINV-1041\n19.99\nsent") << "DECLINE";
    QTest::newRow("beside a copy paying this sale") << KeptThisSale << "SUCCESS";
}

void TestStarts::noWindowSystem()
{
    QFETCH(QByteArray, runningCopyKeeps);
    QFETCH(QString, outcome);
    vx::test::ProgramFolder f;
    CardService svc;
    setUp(f, svc.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));
    vx::LockFile runningCopy;
    if (!runningCopyKeeps.isEmpty()) {
        runningCopy = vx::LockFile::tryHold(f.file(QStringLiteral(".paybridge.lock")));
        QVERIFY(runningCopy.held());
        f.writeBytes(QStringLiteral(".paybridge.request"), runningCopyKeeps);
    }
    QProcessEnvironment env = f.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("paybridge"), env, {}, serve);
    QVERIFY2(run.finished, qPrintable(run.standardError));
    QCOMPARE(run.exitCode, int(vx::ExitFatal));
    QVERIFY2(run.standardError.contains(QStringLiteral("Paybridge cannot show its window, so no payment was made: ")),
             qPrintable(run.standardError));
    QCOMPARE(success(), outcome);
    QCOMPARE(svc.connections, 0);
}

// A run ended around the send of its payment (the card service charges, then never
// answers), and the POS starts the bridge again. For the same sale the request is not sent
// again: DECLINE, and only the start after that pays. Another sale pays at once.
void TestStarts::endedAroundTheSend_data()
{
    QTest::addColumn<QString>("end");   // a failpoint; "kill" or "close" once the service has the request
    QTest::addColumn<int>("charged");
    QTest::addColumn<QString>("reference");   // the POS's request at the next start
    QTest::addColumn<bool>("pays");
    QTest::newRow("marked sent, not yet sent; the same sale") << "paybridge.marked-sent" << 0 << "INV-1042" << false;
    QTest::newRow("just sent; the same sale") << "paybridge.after-send" << 1 << "INV-1042" << false;
    QTest::newRow("killed waiting for the service; the same sale") << "kill" << 1 << "INV-1042" << false;
    QTest::newRow("closed waiting for the service; the same sale") << "close" << 1 << "INV-1042" << false;
    QTest::newRow("killed waiting for the service; another sale") << "kill" << 1 << "INV-1043" << true;
}

void TestStarts::endedAroundTheSend()
{
    QFETCH(QString, end);
    QFETCH(int, charged);
    QFETCH(QString, reference);
    QFETCH(bool, pays);
    vx::test::ProgramFolder f;
    CardService svc;
    svc.fallback = HttpAnswer::stall();
    setUp(f, svc.siteUrl());
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("SUCCESS"));   // an earlier sale's
    const bool atFailpoint = end != QLatin1String("kill") && end != QLatin1String("close");
    const QString closeNow = f.file(QStringLiteral("close now"));
    QProcessEnvironment env = printing(f);
    if (end == QLatin1String("close"))
        env = vx::test::withRobot(env, QStringList{"wait " + closeNow, "close frmMain"}.join(QLatin1Char('\n')));
    const vx::test::ProgramRun first =
        vx::test::runProgram(QStringLiteral("paybridge"), env, atFailpoint ? end : QString(), [&] {
            QCoreApplication::processEvents();
            if (svc.requests.size() == 1 && end == QLatin1String("close"))
                f.writeBytes(QStringLiteral("close now"), {});
            return svc.requests.size() == 1 && end == QLatin1String("kill");
        }, 60000);
    if (atFailpoint)
        QVERIFY2(first.killedAtFailpoint, qPrintable(first.standardError));
    else if (end == QLatin1String("kill"))
        QVERIFY2(first.stoppedWhenDone, qPrintable(first.standardError));
    else
        QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.standardError));
    if (charged > 0)
        QVERIFY(svc.waitForRequests(charged));
    QCOMPARE(success(), QString("DECLINE"));

    svc.fallback = approval();
    vx::SaveSetting(kApp, kSection, QStringLiteral("REFERENCE"), reference);
    const vx::test::ProgramRun again = vx::test::runProgram(QStringLiteral("paybridge"), printing(f), {}, serve, 60000);
    QVERIFY2(again.finished, qPrintable(again.standardError));
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(svc.requests.size(), charged + (pays ? 1 : 0));
    QCOMPARE(success(), QString(pays ? "SUCCESS" : "DECLINE"));
    if (pays)
        return;
    // The cashier has checked the terminal: the next start pays.
    const vx::test::ProgramRun third = vx::test::runProgram(QStringLiteral("paybridge"), printing(f), {}, serve, 60000);
    QVERIFY2(third.finished, qPrintable(third.standardError));
    QCOMPARE(third.exitCode, 0);
    QCOMPARE(svc.requests.size(), charged + 1);
    QCOMPARE(success(), QString("SUCCESS"));
}

QTEST_MAIN(TestStarts)
#include "test_starts.moc"
