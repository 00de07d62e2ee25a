// Bursts of order files imported by one picking tick, 10 lines a file: 500 files into an
// empty kitchen database, 500 files onto 10,000 open orders, and 1,000 files. Reported as
// files per second.
#include "frmdisplay.h"
#include "mdmain.h"
#include "orderfiles.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <vx/database.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/sound.h>
#include <vx/testfolder.h>

namespace {

struct PickingStation {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    kds::KdsState state;
    std::unique_ptr<kds::frmDisplay> form;
    QString dbPath;
    int openOrders = 0;
    // Holds the path in the relative form that folder.writeLines takes.
    QString inbox;    // KDSOrders as the station spells it, below the program folder

    explicit PickingStation(int open) : openOrders(open)
    {
        dbPath = folder.createDatabase(QStringLiteral("Posdata/KDS.mdb"), QStringLiteral("KDS"));
        // The open orders are inserted in one transaction, with ids 1 to open, five lines each.
        if (open > 0) {
            vx::db::Connection db;
            db.openFile(dbPath);
            vx::db::Transaction t(db);
            for (int i = 1; i <= open; ++i) {
                db.execute(QStringLiteral("INSERT INTO tblOrder (TableNo, OrderNo, Cashier, CustName, TimeOrder, sDate) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           {QString::number(i % 40 + 1), QString::number(i), QStringLiteral("Maria"),
                            QStringLiteral("Customer %1").arg(i), QStringLiteral("11:00:00"), QStringLiteral("2024-05-17")});
                const qint64 id = db.lastInsertId();
                for (int l = 1; l <= 5; ++l)
                    db.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType, LineID, "
                                              "itemid) VALUES (?, ?, ?, ?, ?, ?)"),
                               {id, QStringLiteral("Menu item %1").arg(l), 1, 0, l, 500 + l});
            }
            t.commit();
        }
        state.KdsPath = state.AppDir;
        kds::LoadSettings(state);
        form = std::make_unique<kds::frmDisplay>(state);
        form->Form_Load();
        form->Timer1.stop();
        form->Timer2.stop();
        // The sound hook is replaced so that new orders play nothing; the destructor removes it
        // again.
        vx::sound::setPlayHook([](const QByteArray &) { return true; });
        inbox = QDir(folder.path()).relativeFilePath(state.ordersFolder());
    }
    ~PickingStation() { vx::sound::setPlayHook({}); }

    // Back to the open orders made at the start.
    void resetKitchen()
    {
        vx::db::Connection db;
        db.openFile(dbPath);
        db.execute(QStringLiteral("DELETE FROM tblOrderItems WHERE OrderID > ?"), {openOrders});
        db.execute(QStringLiteral("DELETE FROM tblOrder WHERE ID > ?"), {openOrders});
        QFile::remove(vx::paths::join(state.resultFolder(), QStringLiteral("\\OrderNew")));
    }

    void dropBurst(int files)
    {
        // The files are named 0001.txt and up, the same names in each iteration. This works
        // because the tick is expected to empty the inbox.
        for (int f = 1; f <= files; ++f)
            folder.writeLines(inbox + QStringLiteral("/%1.txt").arg(f, 4, 10, QLatin1Char('0')),
                              kitchenbench::orderFileLines(f));
    }

    int orders()
    {
        vx::db::Connection db;
        db.openFile(dbPath);
        return db.query(QStringLiteral("SELECT COUNT(*) FROM tblOrder")).value(0).toInt();
    }
};

// range(0): files in the burst; range(1): open orders already stored.
void BM_ImportBurst(benchmark::State &s)
{
    const int files = int(s.range(0));
    PickingStation p(int(s.range(1)));
    for (auto _ : s) {
        // Resetting the kitchen and writing the files are not timed; only the one
        // checkFornewOrders call is.
        s.PauseTiming();
        p.resetKitchen();
        p.dropBurst(files);
        s.ResumeTiming();
        p.form->checkFornewOrders();
    }
    // After the loop, no message may have been shown, the count must equal open plus files, and
    // the inbox must be empty.
    if (!p.messages.shown.empty() || p.orders() != p.openOrders + files
        || !vx::paths::listFiles(p.state.ordersFolder()).isEmpty())
        s.SkipWithError(QStringLiteral("the burst was not imported whole in one tick: %1 orders, %2 messages, %3 waiting")
                            .arg(p.orders())
                            .arg(p.messages.shown.size())
                            .arg(vx::paths::listFiles(p.state.ordersFolder()).size())
                            .toStdString()
                            .c_str());
    // The counter is the file count times the iterations, reported as a rate, which gives files
    // per second.
    s.counters["files"] = benchmark::Counter(double(s.iterations()) * files, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportBurst)
    ->ArgNames({"files", "open"})
    ->Args({500, 0})
    ->Args({500, 10000})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
