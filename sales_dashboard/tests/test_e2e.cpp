// The built tillview, started unattended in a program folder; a preloaded library stalls a
// station's share (every file call there blocks for good) and stands in for the user's
// clicks (tests/hook).
#include <QtTest>

#include "frmmain_fixture.h"

using dashtest::DashFolder;

namespace {

QProcessEnvironment stalling(const DashFolder &f, const QString &folder, const QString &when)
{
    QProcessEnvironment env = f.folder.environment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TILLVIEW_TESTHOOK));
    env.insert(QStringLiteral("TILLVIEW_HOOK_STALLED"), folder);
    env.insert(QStringLiteral("TILLVIEW_HOOK_STALL"), when);
    return env;
}

void setTimeout(DashFolder &f, int seconds)
{
    f.folder.writeLines("DASHBOARD_CONFIG.INI", {"[GENERAL]", "FONTSIZE=9", "STATION_TIMEOUT=" + QString::number(seconds)});
}

} // namespace

class TestE2e : public QObject {
    Q_OBJECT
private slots:
    void exitDuringStalledReadEndsProgramAtOnce();
    void stalledMasterStillShowsTheWindow();
};

// "Exit" pressed while a refresh waits on a station whose share stopped answering: the
// program ends at once, long before the read's time-out.
void TestE2e::exitDuringStalledReadEndsProgramAtOnce()
{
    DashFolder f;
    setTimeout(f, 3600);
    f.addStation(1, "Bar", "Stations/Bar", 100, 3);
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    QElapsedTimer clock;
    clock.start();
    const vx::test::ProgramRun run = vx::test::runProgram(
        QStringLiteral("tillview"), stalling(f, f.path("Stations/Bar"), QStringLiteral("refresh")), {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(run.finished, "tillview was still running after Exit");
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(clock.elapsed() < 45000, "Exit waited for the stalled read");
    QVERIFY2(f.folder.exists("station-waited"), "the refresh did not read the stalled station");
    QVERIFY2(!run.standardError.contains("MSGBOX"), qPrintable(run.standardError));
}

// The master's share stops answering from the start (it is also the first station's): the
// open tables and that station give up after the time-out, the next station is read, and the
// window shows.
void TestE2e::stalledMasterStillShowsTheWindow()
{
    DashFolder f;
    setTimeout(f, 1);
    f.addStation(1, "Bar", "Stations/Bar", 100, 3);
    f.addStation(2, "Deck", "Stations/Deck", 50, 2);
    f.addOpenTable("Stations/Bar", "12_Anna_12122026_1015_Window_4_1_12122026_1040_0_245.50");
    f.setMaster(f.path("Stations/Bar"));
    const vx::test::ProgramRun run = vx::test::runProgram(
        QStringLiteral("tillview"), stalling(f, f.path("Stations/Bar"), QStringLiteral("start")), {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(f.folder.exists("window-shown"), "no window appeared");
    QVERIFY2(run.finished, "tillview was still running after Exit");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!f.folder.exists("Resdat"));
    QVERIFY(f.folder.exists("Posdata/SalesDashboard2.mdb"));   // the next station was read
    QVERIFY(!f.folder.exists("Posdata/SalesDashboard1.mdb"));
}

QTEST_MAIN(TestE2e)
#include "test_e2e.moc"
