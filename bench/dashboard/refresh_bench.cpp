// The built tillview's first refresh of a store whose stations partly sit on a share that
// stopped answering (the stalled-share library): from the window showing to the financial
// grid with its totals row. Reported: that time and the whole run's.
// The report window's export of a long journal: the time it takes, and the longest the
// window's thread went without serving its events meanwhile.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <vx/database.h>
#include <vx/grid.h>

#include "dashstate.h"
#include "frmreport.h"
#include "reports.h"
#include <vx/robot.h>
#include <vx/settings.h>
#include <vx/stalledshare.h>
#include <vx/testfolder.h>

namespace {

// Builds a program folder for a store named DEMO. It holds a dashboard config with the station
// time-out, a Setup database listing every station, and one SalesDashboard database for each
// station with a single financial row.
struct Store {
    vx::test::ProgramFolder folder;

    // Stations 1 .. stations, every (stations / stalled)-th one below Dead/, the rest below Live/.
    Store(int stations, int stalled, int timeoutSeconds)
    {
        // The store name saved here matches the Stores/DEMO folder that holds the Setup database
        // below.
        vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "DEMO");
        folder.writeLines("DASHBOARD_CONFIG.INI", {"[GENERAL]", "STATION_TIMEOUT=" + QString::number(timeoutSeconds)});
        folder.createDatabase("Stores/DEMO/Setup.mdb", "Setup");
        vx::db::Connection setup;
        setup.openFile(folder.file("Stores/DEMO/Setup.mdb"));
        // This is the spacing between stalled stations. With 50 stations and 10 stalled, every is
        // 5, so stations 5, 10, … 50 go below Dead. With none stalled, every is stations + 1, so
        // id % every is never 0. With 8 of 8 stalled, every is 1 and all of them go below Dead.
        const int every = stalled > 0 ? stations / stalled : stations + 1;
        int dead = 0;
        for (int id = 1; id <= stations; ++id) {
            // The dead < stalled check stops the count at stalled when the division rounds down.
            // For example, 50 stations with 15 stalled gives every 3, and only 3, 6, … 45 are
            // taken.
            const bool isDead = dead < stalled && id % every == 0;
            dead += isDead ? 1 : 0;
            const QString rel = QString(isDead ? "Dead/Till%1" : "Live/Till%1").arg(id);
            const QString db = folder.createDatabase(rel + "/Posdata/SalesDashboard.mdb", "SalesDashboard");
            vx::db::Connection c;
            c.openFile(db);
            // The turnover and card amounts grow with the id, so each station adds a different
            // amount to the totals.
            c.execute("INSERT INTO tblSalesFinancial (sDate, turnoveramount, TurnoverQty, TotalCash, TotalCard) "
                      "VALUES ('2026-12-12', ?, ?, ?, ?)",
                      {100.0 + id, id, 60.0, 40.0 + id});
            // connectdetail holds the station folder cleaned with QDir::cleanPath. That is the
            // same form as the Dead path handed to the stall below.
            setup.execute("INSERT INTO tblLocations (id, description, connectdetail, tillactive) VALUES (?, ?, ?, '1')",
                          {id, QString("Till %1").arg(id), QDir::cleanPath(folder.file(rel))});
        }
        // This makes sure Dead exists even when no station was placed below it, as with stalled 0.
        QDir().mkpath(folder.file("Dead"));
    }
};

// Gives the gap in seconds between the modification times of two marker files. It is negative when
// to is older than from, and its resolution is the file system's timestamp.
double secondsBetween(const QString &from, const QString &to)
{
    return double(QFileInfo(from).lastModified().msecsTo(QFileInfo(to).lastModified())) / 1000.0;
}

// range(0): stations; range(1): of them stalled; range(2): the time-out in seconds.
void BM_FirstRefresh(benchmark::State &s)
{
    const int stations = int(s.range(0));
    const int stalled = int(s.range(1));
    const int timeout = int(s.range(2));
    double refresh = 0, whole = 0;
    for (auto _ : s) {
        // Each iteration builds a new store, so every run measures a first refresh.
        Store store(stations, stalled, timeout);
        const QString t0 = store.folder.file("t0"), t1 = store.folder.file("t1");
        // The robot waits for the main window, then touches t0. It then waits for a cell in row
        // stations + 1 of the financial grid (row 51 for 50 stations), touches t1, and closes the
        // window.
        const QString steps = QString("shown frmMain\ntouch %1\ncell frmMain/GridFin %2 0\ntouch %3\nclick frmMain/cmdClose\n")
                                  .arg(t0)
                                  .arg(stations + 1)
                                  .arg(t1);
        QProcessEnvironment env = store.folder.environment();
        // The stall applies only when some stations sit below Dead. Otherwise the environment is
        // used unchanged.
        if (stalled > 0)
            env = vx::test::withStalledShare(env, vx::test::Stall(QDir::cleanPath(store.folder.file("Dead"))));
        QElapsedTimer clock;
        clock.start();
        // The run is given at most 600000 ms, which is ten minutes.
        const vx::test::ProgramRun run = vx::test::runProgram("tillview", vx::test::withRobot(env, steps), {}, {}, 600000);
        // This time covers the program's start and close, but not the building of the store.
        whole = double(clock.elapsed()) / 1000.0;
        // If t1 is missing, the robot never saw the totals cell, so the refresh time cannot be
        // taken.
        if (!run.finished || run.exitCode != 0 || !QFileInfo::exists(t1)) {
            s.SkipWithError(("the run did not end with a refreshed grid\n" + run.standardError.right(2000)).toStdString().c_str());
            break;
        }
        refresh = secondsBetween(t0, t1);
        // Manual time reports the refresh alone. The whole run goes only to the run_s counter.
        s.SetIterationTime(refresh);
    }
    // The counters keep the last iteration's values, and with Iterations(1) that is the only one.
    s.counters["refresh_s"] = refresh;
    s.counters["run_s"] = whole;
}
BENCHMARK(BM_FirstRefresh)
    ->ArgNames({"stations", "stalled", "timeout_s"})
    ->Args({50, 0, 2})
    ->Args({50, 10, 2})
    ->Args({8, 8, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// range(0): journal lines.
void BM_JournalExport(benchmark::State &s)
{
    vx::test::ProgramFolder folder;
    dash::DashState state;
    // The window comes back as a reference and is deleted through it at the end of the benchmark.
    dash::frmFin &w = dash::reportWindow(state);
    QStringList lines;
    lines.reserve(int(s.range(0)));
    // Each line gets a clock time from its index. For i = 3725 that is 09:02:05, since the hour is
    // 8 + 1, the minute is 62 % 60 and the second is 5. The sale number 100000 + i is unique to
    // each line.
    for (int i = 0; i < s.range(0); ++i)
        lines << QString("12/12/2026 %1:%2:%3  Sale %4  Flat White x2          64.00  CARD")
                     .arg(8 + i / 3600 % 12, 2, 10, QChar('0'))
                     .arg(i / 60 % 60, 2, 10, QChar('0'))
                     .arg(i % 60, 2, 10, QChar('0'))
                     .arg(100000 + i);
    dash::fillJournalGrid(*w.Grid1, lines);
    // Replacing this hook stops the export from opening the written file, and it reports that
    // opening succeeded.
    w.openSpreadsheet = [](const QString &) { return true; };
    qint64 longestGap = 0;
    double seconds = 0;
    for (auto _ : s) {
        QElapsedTimer clock, sinceTick;
        QTimer tick;
        // The timer fires every 5 ms, but only while the thread serves events. The largest time
        // between two ticks is therefore the longest stretch without serving them.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        clock.start();
        sinceTick.start();
        tick.start(5);
        const bool written = w.cmdExcel_Click();
        // The time from the last tick to the end is counted too. This way an export that never
        // serves events reports its whole length as the gap.
        longestGap = std::max(longestGap, sinceTick.elapsed());
        tick.stop();
        seconds = double(clock.elapsed()) / 1000.0;
        if (!written) {
            s.SkipWithError("the export failed");
            break;
        }
        s.SetIterationTime(seconds);
    }
    s.counters["export_s"] = seconds;
    s.counters["longest_gap_ms"] = double(longestGap);
    delete &w;
}
BENCHMARK(BM_JournalExport)->ArgNames({"lines"})->Arg(700000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
