// One rebuild of the order screen (the order list and the ten panels) on a kitchen
// database of 10,000 open orders with five lines each: with the list as it was, and with
// every row of the list moved by one (the first order completed or back again).
#include "frmdisplay.h"
#include "mdmain.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vx/database.h>
#include <vx/messages.h>
#include <vx/testfolder.h>

namespace {

// 10,000 orders at five lines each make 50,000 order item rows.
constexpr int OpenOrders = 10000;
constexpr int LinesPerOrder = 5;

struct BusyKitchen {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    kds::KdsState state;
    std::unique_ptr<kds::frmDisplay> form;

    BusyKitchen()
    {
        folder.createDatabase(QStringLiteral("Posdata/KDS.mdb"), QStringLiteral("KDS"));
        {
            vx::db::Connection db;
            db.openFile(folder.file(QStringLiteral("Posdata/KDS.mdb")));
            // A single transaction, committed after the last insert, holds all the orders and
            // their lines.
            vx::db::Transaction t(db);
            for (int i = 1; i <= OpenOrders; ++i) {
                // The orders spread over tables 1 to 40, and every third order is marked as
                // viewed.
                db.execute(QStringLiteral("INSERT INTO tblOrder (TableNo, OrderNo, Cashier, CustName, TimeOrder, "
                                          "sDate, Viewed) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {QString::number(i % 40 + 1), QString::number(1000 + i), QStringLiteral("Maria"),
                            QStringLiteral("Customer %1").arg(i), QStringLiteral("11:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                            QStringLiteral("2024-05-17"), i % 3 == 0});
                const qint64 id = db.lastInsertId();
                for (int l = 1; l <= LinesPerOrder; ++l) {
                    db.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType, "
                                              "LineID, Picked, itemid) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               {id, QStringLiteral("Menu item %1").arg(l), 1 + l % 2, l == 2 ? 1 : 0, l, l == 4,
                                500 + l});
                }
            }
            t.commit();
        }
        state.KdsPath = state.AppDir;
        kds::LoadSettings(state);
        form = std::make_unique<kds::frmDisplay>(state);
        form->Form_Load();
        // With both timers stopped, only the explicit RefreshWindow calls rebuild the screen.
        form->Timer1.stop();
        form->Timer2.stop();
    }
};

// The kitchen is built once and shared, so the second benchmark starts from the state the first
// left behind.
BusyKitchen &kitchen()
{
    static BusyKitchen k;
    return k;
}

void BM_RebuildTenPanels(benchmark::State &s)
{
    BusyKitchen &k = kitchen();
    for (auto _ : s)
        k.form->RefreshWindow();
    // The list should hold one row more than there are orders, which is 10001.
    if (!k.messages.shown.empty() || k.form->Grid0->rows() != OpenOrders + 1)
        s.SkipWithError("the rebuild did not list every open order");
    s.counters["orders"] = OpenOrders;
}
BENCHMARK(BM_RebuildTenPanels)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterCompletion(benchmark::State &s)
{
    BusyKitchen &k = kitchen();
    vx::db::Connection db;
    db.openFile(k.folder.file(QStringLiteral("Posdata/KDS.mdb")));
    bool completed = false;
    for (auto _ : s) {
        // The Completed toggle runs outside the timing. It alternates each iteration, so every
        // rebuild sees the list moved by one row.
        s.PauseTiming();
        completed = !completed;
        db.execute(QStringLiteral("UPDATE tblOrder SET Completed = ? WHERE ID = 1"), {completed});
        s.ResumeTiming();
        k.form->RefreshWindow();
    }
    // Order 1 is left not completed, as it was built.
    if (completed)
        db.execute(QStringLiteral("UPDATE tblOrder SET Completed = ? WHERE ID = 1"), {false});
    if (!k.messages.shown.empty())
        s.SkipWithError("the rebuild failed");
}
BENCHMARK(BM_RebuildAfterCompletion)->Unit(benchmark::kMillisecond);

} // namespace
