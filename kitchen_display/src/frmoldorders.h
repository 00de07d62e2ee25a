#pragma once
// "Close Orders": the recall window. Lists the orders that left the station's screen (on a
// picking station those picked and not completed, on a dispatch station those completed),
// the latest first; a click shows an order's lines, "Recall" puts the chosen order back.
#include "kdsstate.h"

#include <QDialog>
#include <QFrame>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vx/button.h>
#include <vx/grid.h>

namespace kds {

class frmOldOrders : public QDialog {
    Q_OBJECT
public:
    // Builds the window; Form_Load fills it. It deletes itself when it closes.
    explicit frmOldOrders(KdsState &s, QWidget *parent = nullptr);

    KdsState &state;

    vx::Grid *Grid1 = nullptr;        // the orders
    QFrame *Frame1 = nullptr;         // holds Grid2; shown after a click on an order
    vx::Grid *Grid2 = nullptr;        // the clicked order's lines
    QWidget *Picture2 = nullptr;      // button bar
    vx::Button *cmdMenu = nullptr;    // "Close"
    vx::Button *cmdNewOrder = nullptr;   // "Recall"

    QString sql;                      // the last order query run
    bool listUnanswered = false;      // the order list's read timed out: nothing to show

    void Form_Load();
    bool LoadClosedOrders();
    void ExtractPicked();
    void Grid1_Click();
    void ExtractClosedOrderFromDB();
    void LoadOrdDetail(vx::db::Recordset lines);
    void RecalPicked();
    void cmdNewOrder_Click();
    void cmdMenu_Click();

private:
    // Runs work on a connection of its own to the kitchen database off the window's thread,
    // through the owning screen (its share time-out, named in its status strip). The database
    // error's description, empty when none; nothing when it timed out or the window went away.
    std::optional<QString> onKitchenDatabase(std::function<void(vx::db::Connection &)> work);
    bool picking() const { return state.StationLocation == 1; }
    void unload(int result);
};

} // namespace kds
