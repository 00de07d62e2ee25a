// The robot preloaded into a small window program (robot_target.cpp).
#include <vx/robot.h>
#include <vx/testfolder.h>

#include <QtTest>

namespace {

// Runs the built ROBOT_TARGET program with a 60 s limit and no done callback; arguments go to the
// target, such as --quit-after.
vx::test::ProgramRun runTarget(const QProcessEnvironment &env, const QStringList &arguments = {})
{
    return vx::test::runProgram(QStringLiteral(ROBOT_TARGET), env, {}, {}, 60000, arguments);
}

} // namespace

// Each test gives the robot its steps through withRobot and judges the run only by the exit code
// and by the marker lines the target prints on standard error.
class TestRobot : public QObject {
    Q_OBJECT
private slots:
    void stepsRunInOrderAndCloseEndsTheProgram();
    void unknownVerbStops();
    void nextStepWaitsForABusyClick();
    void pressedButtonDoesNotHoldTheNextStep();
    void shownWaitsUntilTheWidgetShows();
    void doesNothingWithoutSteps_data();
    void doesNothingWithoutSteps();
};

// A message box answered during a click does not hold the next step; a disabled button is
// passed over by try; a program started by the target gets neither the steps nor the robot,
// but keeps any other preloaded library.
void TestRobot::stepsRunInOrderAndCloseEndsTheProgram()
{
    vx::test::ProgramFolder folder;
    QProcessEnvironment env = folder.environment();
    // An unrelated library in LD_PRELOAD lets the CHILD line show that the child keeps it while
    // losing the robot.
    env.insert("LD_PRELOAD", "libm.so.6");
    // One step per line: a verb, then a window/name widget path; for set and expect, the rest of
    // the line is the text.
    const auto run = runTarget(vx::test::withRobot(env, "set main/box Hello there\n"
                                                        "click main/copy\n"
                                                        "expect main/echo Hello there\n"
                                                        "click main/ask\n"
                                                        "try main/off\n"
                                                        "click main/child\n"
                                                        "close main\n"));
    // Exit code 0 with a finished run requires the final close main to have ended the program.
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
    QVERIFY(run.standardError.contains("COPIED Hello there\n"));
    // The message box text must be followed directly by ANSWERED, so the box was answered before
    // the robot went on.
    QVERIFY(run.standardError.contains("MSGBOX Target: Go on?\nANSWERED\n"));
    // try over the disabled main/off neither clicks it nor stops the robot, which goes on to click
    // main/child and close.
    QVERIFY(!run.standardError.contains("OFF CLICKED"));
    // The child prints two bracketed lists: the first is empty (no steps) and the second holds
    // only libm.so.6.
    QVERIFY2(run.standardError.contains("CHILD [] [libm.so.6]\n"), qPrintable(run.standardError));
}

// A misspelt step stops the robot at once, said on standard error.
void TestRobot::unknownVerbStops()
{
    vx::test::ProgramFolder folder;
    // --quit-after 1000 lets the target end by itself, since a stopped robot never reaches any
    // close step.
    const auto run = runTarget(vx::test::withRobot(folder.environment(), "clik main/copy\nclick main/copy\n"),
                               {"--quit-after", "1000"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    // The report repeats the whole misspelt step. The valid click after it never runs, so COPIED
    // must be absent.
    QVERIFY2(run.standardError.contains("ROBOT STUCK clik main/copy\n"), qPrintable(run.standardError));
    QVERIFY(!run.standardError.contains("COPIED"));
}

// The next step waits until the click before it has returned, even while that click serves
// events.
void TestRobot::nextStepWaitsForABusyClick()
{
    vx::test::ProgramFolder folder;
    const auto run = runTarget(vx::test::withRobot(folder.environment(), "click main/busy\nclick main/copy\nclose main\n"));
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    // indexOf returns -1 for a missing marker, so busyEnd >= 0 is checked before the order
    // comparison.
    const qsizetype busyEnd = run.standardError.indexOf("BUSY END"), copied = run.standardError.indexOf("COPIED");
    QVERIFY2(busyEnd >= 0 && copied > busyEnd, qPrintable(run.standardError));
}

// A pressed button's click runs while the next steps go on.
void TestRobot::pressedButtonDoesNotHoldTheNextStep()
{
    vx::test::ProgramFolder folder;
    const auto run = runTarget(vx::test::withRobot(folder.environment(), "press main/busy\nclick main/copy\nclose main\n"));
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    const qsizetype busyStart = run.standardError.indexOf("BUSY START"), busyEnd = run.standardError.indexOf("BUSY END"),
                    copied = run.standardError.indexOf("COPIED");
    // With press, the busy click starts and the robot moves on: COPIED must fall after BUSY START
    // and before BUSY END.
    QVERIFY2(busyStart >= 0 && copied > busyStart && busyEnd > copied, qPrintable(run.standardError));
}

void TestRobot::shownWaitsUntilTheWidgetShows()
{
    vx::test::ProgramFolder folder;
    const auto run = runTarget(vx::test::withRobot(folder.environment(), "shown main/late\nclick main/copy\nclose main\n"));
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    // shown holds the following click until main/late appears, so LATE SHOWN must precede COPIED.
    const qsizetype shown = run.standardError.indexOf("LATE SHOWN"), copied = run.standardError.indexOf("COPIED");
    QVERIFY2(shown >= 0 && copied > shown, qPrintable(run.standardError));
}

void TestRobot::doesNothingWithoutSteps_data()
{
    // Two rows: the robot variable removed altogether, and the variable set to empty text.
    QTest::addColumn<bool>("variableSet");
    QTest::newRow("no variable") << false;
    QTest::newRow("empty") << true;
}

void TestRobot::doesNothingWithoutSteps()
{
    QFETCH(bool, variableSet);
    vx::test::ProgramFolder folder;
    // withRobot with empty steps still sets the variable; the "no variable" row then removes
    // VELTRIX_ROBOT.
    QProcessEnvironment env = vx::test::withRobot(folder.environment(), QString());
    if (!variableSet)
        env.remove("VELTRIX_ROBOT");
    // No step closes the program, so --quit-after 500 ends it.
    const auto run = runTarget(env, {"--quit-after", "500"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    // No line may mention ROBOT at all, neither STUCK nor anything else.
    QVERIFY2(!run.standardError.contains("ROBOT"), qPrintable(run.standardError));
}

QTEST_GUILESS_MAIN(TestRobot)
#include "test_robot.moc"
