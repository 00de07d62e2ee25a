// The built loyaltypush on a store whose stations hold 300,000 points lines between them
// (400 customers, a few unknown cards): "Collect Data", then "Upload Data", clicked by the
// robot. Reported: the time of each step (from the robot's marks) and the program's peak
// resident memory.
#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <vx/database.h>
#include <vx/robot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

namespace {

constexpr int Customers = 400;

struct Store {
    vx::test::ProgramFolder folder;

    Store(int stations, int linesPerStation)
    {
        // The store name DEMO matches the tblStores row and the Stores/DEMO folder made below.
        vx::SaveSetting("VELTRIX", "COMMS", "STORENAME", "DEMO");
        folder.createDatabase("store.mdb", "store");
        run("store.mdb", "INSERT INTO tblStores (storename) VALUES ('DEMO')");
        folder.createDatabase("Stores/DEMO/Master.mdb", "Master");
        folder.createDatabase("Posdata/Accounts.mdb", "Accounts");
        folder.createDatabase("Posdata/AccountTrans.mdb", "AccountTrans");
        run("Posdata/Accounts.mdb", "INSERT INTO tblNextID (idnum) VALUES (5000)");
        {
            vx::db::Connection c;
            c.openFile(folder.file("Posdata/Accounts.mdb"));
            // The customer accounts are inserted in one transaction, with cards 7000000 to
            // 7000399.
            vx::db::Transaction t(c);
            for (int i = 0; i < Customers; ++i)
                c.execute("INSERT INTO tblAccountDetail (CUSTID, CUSTNAME, CARDNO, ACCOUNTTYPE) VALUES (?, ?, ?, ?)",
                          {1000 + i, QString("Cust_%1").arg(1000 + i), QString::number(7000000 + i), "Loyalty Points"});
            t.commit();
        }
        for (int s = 1; s <= stations; ++s) {
            const QString rel = QString("Stations/Till%1").arg(s);
            QDir().mkpath(folder.file(rel + "/Posdata"));
            run("Stores/DEMO/Master.mdb",
                "INSERT INTO tblLocations (id, description, connectdetail, tillactive) VALUES (?, ?, ?, '1')",
                {s, QString("Till %1").arg(s), folder.file(rel)});
            QByteArray bytes;
            // About 40 bytes are reserved per line, which is close to one formatted line.
            bytes.reserve(linesPerStation * 40);
            for (int l = 0; l < linesPerStation; ++l) {
                // One line in a thousand names a card without an account.
                const int card = l % 1000 == 999 ? 8000000 + l : 7000000 + (l * 7 + s) % Customers;
                // The receipt number s * 1000000 + l stays unique across stations while a station
                // has fewer than 1,000,000 lines.
                bytes += QString("%1,%2.5,S%3,2026-12-10,ANN,%4\r\n").arg(card).arg(l % 20).arg(s * 1000000 + l).arg(s)
                             .toLatin1();
            }
            folder.writeBytes(rel + "/Posdata/FinPoints.txt", bytes);
        }
    }

    // Opens a new connection for each statement.
    void run(const QString &db, const QString &sql, const QVariantList &params = {}) const
    {
        vx::db::Connection c;
        c.openFile(folder.file(db));
        c.execute(sql, params);
    }

    qint64 postedRows() const
    {
        vx::db::Connection c;
        c.openFile(folder.file("Posdata/AccountTrans.mdb"));
        return c.query("SELECT COUNT(*) FROM tblTransaction").value(0).toLongLong();
    }
};

double secondsBetween(const QString &from, const QString &to)
{
    return double(QFileInfo(from).lastModified().msecsTo(QFileInfo(to).lastModified())) / 1000.0;
}

// range(0): stations; range(1): points lines a station.
void BM_CollectAndUpload(benchmark::State &s)
{
    const int stations = int(s.range(0));
    const int perStation = int(s.range(1));
    const qint64 lines = qint64(stations) * perStation;
    double collect = 0, upload = 0;
    for (auto _ : s) {
        Store store(stations, perStation);
        const QString t0 = store.folder.file("t0"), t1 = store.folder.file("t1"), t2 = store.folder.file("t2");
        // The robot touches t0, clicks Collect, touches t1, clicks Upload, touches t2, and then
        // closes the window.
        const QString steps = QString("touch %1\nclick frmMain/cmdCollect\ntouch %2\nclick frmMain/cmdUpload\ntouch %3\n"
                                      "click frmMain/cmdClose\n")
                                  .arg(t0, t1, t2);
        const vx::test::ProgramRun run =
            vx::test::runProgram("loyaltypush", vx::test::withRobot(store.folder.environment(), steps), {}, {}, 600000);
        // This count matches the one unknown card per thousand lines only when each station's
        // lines are a multiple of 1000, as both cases are. For example, 10 × 2000 = 20000 lines
        // gives 19980.
        const qint64 expected = lines - lines / 1000;   // unknown cards are set aside
        if (!run.finished || run.exitCode != 0 || store.postedRows() != expected) {
            s.SkipWithError(QString("the run did not post every line: %1 of %2 rows\n%3")
                                .arg(store.postedRows())
                                .arg(expected)
                                .arg(run.standardError.right(2000))
                                .toStdString()
                                .c_str());
            break;
        }
        collect = secondsBetween(t0, t1);
        upload = secondsBetween(t1, t2);
        s.SetIterationTime(collect + upload);
    }
    // RUSAGE_CHILDREN covers the waited-for child processes. ru_maxrss is the largest peak among
    // them, in KiB on Linux, so dividing by 1024 gives MB.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    s.counters["collect_s"] = collect;
    s.counters["upload_s"] = upload;
    s.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
    // The total lines times the iterations is reported as a rate, which gives lines per second.
    s.counters["lines"] = benchmark::Counter(double(lines) * double(s.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CollectAndUpload)
    ->ArgNames({"stations", "lines"})
    ->Args({10, 2000})
    ->Args({10, 30000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
