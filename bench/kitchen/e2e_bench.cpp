// The real orderwall as a picking station: 1,000 order files of 10 lines written into its
// KDSOrders one after the other, timed from the first write to the commit of the last order
// (seen in the kitchen database). The program is started and given time to load first; its
// start is not timed. Reported as files per second.
// And the delay of one order: from its file's close to its commit, with the station seeing
// the writer through file events and without them (a POS on another machine).
#include "orderfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <vx/database.h>
#include <vx/stalledshare.h>
#include <vx/testfolder.h>

namespace {

int storedOrders(vx::db::Connection &db)
{
    try {
        return int(db.query(QStringLiteral("SELECT COUNT(*) FROM tblOrder")).value(0).toLongLong());
    } catch (const vx::db::Error &) {
        return -1;   // busy while the station commits
    }
}

// A kitchen folder with its database made, and orderwall started on it: the database's
// path, empty when the station did not start.
QString startStation(vx::test::ProgramFolder &folder, QProcess &station, const QProcessEnvironment &env)
{
    const QString dbPath = folder.createDatabase(QStringLiteral("Posdata/KDS.mdb"), QStringLiteral("KDS"));
    QDir().mkpath(folder.file(QStringLiteral("KDSOrders")));
    QDir().mkpath(folder.file(QStringLiteral("KDSResult")));
    station.setProcessEnvironment(env);
    station.setStandardErrorFile(QProcess::nullDevice());
    station.start(vx::test::executable(QStringLiteral("orderwall")), {});
    if (!station.waitForStarted(10000))
        return {};
    QThread::msleep(1500);   // its window loads and its poll starts
    return dbPath;
}

// Writes order file number f into KDSOrders.
bool writeOrder(vx::test::ProgramFolder &folder, int f)
{
    QFile out(folder.file(QStringLiteral("KDSOrders/%1.txt").arg(f, 5, 10, QLatin1Char('0'))));
    const QByteArray bytes =
        (kitchenbench::orderFileLines(f).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// range(0): files written.
void BM_OrderwallEndToEnd(benchmark::State &s)
{
    const int files = int(s.range(0));
    for (auto _ : s) {
        vx::test::ProgramFolder folder;
        QProcess station;
        const QString dbPath = startStation(folder, station, folder.environment());
        if (dbPath.isEmpty()) {
            s.SkipWithError("orderwall did not start");
            return;
        }

        vx::db::Connection db;
        db.openFile(dbPath);
        QElapsedTimer clock;
        clock.start();
        for (int f = 1; f <= files; ++f) {
            if (!writeOrder(folder, f)) {
                s.SkipWithError("an order file could not be written");
                return;
            }
        }
        int stored = 0;
        while ((stored = storedOrders(db)) != files && clock.elapsed() < 120000)
            QThread::usleep(500);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        db.close();
        station.kill();
        station.waitForFinished(10000);
        if (stored != files) {
            s.SkipWithError(QStringLiteral("%1 of %2 orders stored").arg(stored).arg(files).toStdString().c_str());
            return;
        }
        s.SetIterationTime(seconds);
    }
    s.counters["files"] = benchmark::Counter(double(s.iterations()) * files, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OrderwallEndToEnd)
    ->ArgNames({"files"})
    ->Arg(1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// range(0): 1 when the station gets file events, 0 when not.
void BM_OrderwallTakeDelay(benchmark::State &s)
{
    const bool fileEvents = s.range(0) != 0;
    vx::test::ProgramFolder folder;
    QProcess station;
    const QString dbPath = startStation(
        folder, station, fileEvents ? folder.environment() : vx::test::withoutFileEvents(folder.environment()));
    if (dbPath.isEmpty()) {
        s.SkipWithError("orderwall did not start");
        return;
    }

    vx::db::Connection db;
    db.openFile(dbPath);
    int f = 0;
    for (auto _ : s) {
        ++f;
        if (!writeOrder(folder, f)) {
            s.SkipWithError("an order file could not be written");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        while (storedOrders(db) != f && clock.elapsed() < 60000)
            QThread::usleep(500);
        if (storedOrders(db) != f) {
            s.SkipWithError("an order was not stored within 60 s");
            break;
        }
        s.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    db.close();
    station.kill();
    station.waitForFinished(10000);
}
BENCHMARK(BM_OrderwallTakeDelay)
    ->ArgNames({"events"})
    ->Arg(1)
    ->Arg(0)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
