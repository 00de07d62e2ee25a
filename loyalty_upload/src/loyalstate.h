#pragma once
// The loyalty upload's program-wide state, shared by its windows and database routines.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vx/dbconnect.h>
#include <vx/offthread.h>

namespace loyal {

struct LoyalState {
    QString AppDir;                 // the program folder
    QString StoreName;              // registered store at start; the chosen store after OpenCn
    QString MasterPath;             // AppDir + "\Stores\" + store + "\MASTER.MDB"
    vx::ConnectionPtr Cn;           // MASTER.MDB, then ACCOUNTS.MDB
    vx::ConnectionPtr Cn2;          // store.mdb, then ACCOUNTTRANS.MDB
    QPointer<QWidget> MainWindow;   // frmMain
    QPointer<QWidget> Updating;     // frmUpdating while it is shown
    vx::ShareCalls StationCalls;    // calls on the station folders; a stalled one stays busy (collect.h)

    LoyalState();
    ~LoyalState();
    LoyalState(const LoyalState &) = delete;
    LoyalState &operator=(const LoyalState &) = delete;
};

} // namespace loyal
