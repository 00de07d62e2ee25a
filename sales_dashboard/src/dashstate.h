#pragma once
// The sales dashboard's program-wide state, shared by its windows. One instance per
// running program.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vx/dbconnect.h>
#include <vx/offthread.h>

namespace dash {

struct DashState {
    QString AppDir;                 // the program folder
    QString PosConfigPath;          // program folder + "\Posdata\Posconfig.ini"
    QString RegisteredStore;        // settings value COMMS / storename
    vx::ConnectionPtr Connection;   // the program's one connection, open only within an operation

    // ---- members added by the start-up and refresh code ----
    QString OpenError;              // why the last OpenDatabaseFile failed ("" after a success)
    QPointer<QWidget> MainWindow;   // frmMain, made by Main
    QPointer<const QObject> MainOpen;   // lives while frmMain is open (not closed)
    QPointer<QWidget> Updating;     // frmUpdating while it is shown (see frmupdating.h)
    // (end startup)
    // ---- members added by the collection and grid code ----
    bool Collecting = false;        // a collection of the stations' figures is running
    // Reads of the shares (station or master folders), one at a time or a collection's side
    // by side; one that timed out keeps its share busy until it ends at last (stationfiles.h).
    vx::ShareCalls Shares;
    // (end collection)
    // ---- members added by the reports and export code ----
    QPointer<QWidget> Report;       // the report window (frmFin), created on first use
    bool ReadingReport = false;     // a journal or void report waits for its station
    // (end reports)

    DashState();
    ~DashState();
    DashState(const DashState &) = delete;
    DashState &operator=(const DashState &) = delete;
};

} // namespace dash
