// The built tillview, started unattended in a program folder; a preloaded library stands in
// for the user's clicks (tests/hook).
#include <QtTest>

#include "frmmain_fixture.h"

using dashtest::DashFolder;

class TestE2e : public QObject {
    Q_OBJECT
private slots:
    void exitDuringSlowRefreshEndsProgram();
};

// "Exit" pressed while a refresh waits on a slow station (a FIFO): the program ends with
// its last window, once the refresh is over.
void TestE2e::exitDuringSlowRefreshEndsProgram()
{
    DashFolder f;
    f.addStation(1, "Bar", "Stations/Bar", 100, 3);
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    QProcessEnvironment env = f.folder.environment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TILLVIEW_TESTHOOK));
    env.insert(QStringLiteral("TILLVIEW_HOOK_SLOW_STATION"), f.path("Stations/Bar"));
    const vx::test::ProgramRun run = vx::test::runProgram(QStringLiteral("tillview"), env, {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(run.finished, "tillview was still running with no window");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(f.folder.exists("Stations/Bar/station-waited"), "the refresh did not wait on the slow station");
    QVERIFY2(!run.standardError.contains("MSGBOX"), qPrintable(run.standardError));
}

QTEST_MAIN(TestE2e)
#include "test_e2e.moc"
