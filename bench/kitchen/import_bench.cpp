// A burst of order files imported by one picking tick: 500 files of 10 lines each, into
// an empty kitchen database. Reported as files per second.
#include "frmdisplay.h"
#include "mdmain.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <vx/database.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/sound.h>
#include <vx/testfolder.h>

namespace {

constexpr int BurstFiles = 500;
constexpr int LinesPerFile = 10;

struct PickingStation {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    kds::KdsState state;
    std::unique_ptr<kds::frmDisplay> form;
    QString dbPath;

    PickingStation()
    {
        dbPath = folder.createDatabase(QStringLiteral("Posdata/KDS.mdb"), QStringLiteral("KDS"));
        state.KdsPath = state.AppDir;
        kds::LoadSettings(state);
        form = std::make_unique<kds::frmDisplay>(state);
        form->Form_Load();
        form->Timer1.stop();
        form->Timer2.stop();
        vx::sound::setPlayHook([](const QByteArray &) { return true; });
    }
    ~PickingStation() { vx::sound::setPlayHook({}); }

    void emptyKitchen()
    {
        vx::db::Connection db;
        db.openFile(dbPath);
        db.execute(QStringLiteral("DELETE FROM tblOrderItems"));
        db.execute(QStringLiteral("DELETE FROM tblOrder"));
        QFile::remove(vx::paths::join(state.resultFolder(), QStringLiteral("\\OrderNew")));
    }

    void dropBurst()
    {
        for (int f = 1; f <= BurstFiles; ++f) {
            QStringList lines;
            for (int l = 1; l <= LinesPerFile; ++l) {
                lines << QStringLiteral("Menu item %1,%2,,%3,%4,Maria,Customer %5,%6,,,,%7,,,,%8")
                             .arg(l)
                             .arg(1 + l % 3)
                             .arg(l % 4 == 0 ? 1 : 0)
                             .arg(f % 40 + 1)
                             .arg(f)
                             .arg(20000 + f)
                             .arg(1000 + f)
                             .arg(500 + l);
            }
            folder.writeLines(QStringLiteral("KDSOrders/%1.txt").arg(f, 4, 10, QLatin1Char('0')), lines);
        }
    }

    int orders()
    {
        vx::db::Connection db;
        db.openFile(dbPath);
        return db.query(QStringLiteral("SELECT COUNT(*) FROM tblOrder")).value(0).toInt();
    }
};

void BM_ImportBurst(benchmark::State &s)
{
    PickingStation p;
    for (auto _ : s) {
        s.PauseTiming();
        p.emptyKitchen();
        p.dropBurst();
        s.ResumeTiming();
        p.form->checkFornewOrders();
    }
    if (!p.messages.shown.empty() || p.orders() != BurstFiles
        || !vx::paths::listFiles(p.state.ordersFolder()).isEmpty())
        s.SkipWithError("the burst was not imported whole");
    s.counters["files"] = benchmark::Counter(double(s.iterations()) * BurstFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
