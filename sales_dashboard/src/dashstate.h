#pragma once
// The sales dashboard's program-wide state, shared by its windows. One instance per
// running program.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vx/dbconnect.h>

namespace dash {

struct DashState {
    QString AppDir;                 // the program folder
    QString PosConfigPath;          // program folder + "\Posdata\Posconfig.ini"
    QString RegisteredStore;        // settings value COMMS / storename
    vx::ConnectionPtr Connection;   // the program's one connection, open only within an operation

    // ---- members added by the start-up and refresh code ----
    QString OpenError;              // why the last OpenDatabaseFile failed ("" after a success)
    QPointer<QWidget> MainWindow;   // frmMain, made by Main
    QPointer<QWidget> Updating;     // frmUpdating while it is shown (see frmupdating.h)
    // (end startup)
    // ---- members added by the collection and grid code ----
    bool Collecting = false;        // a collection of the stations' figures is running
    // (end collection)
    // ---- members added by the reports and export code ----
    QPointer<QWidget> Report;       // the report window (frmFin), created on first use
    // (end reports)

    DashState();
    ~DashState();
    DashState(const DashState &) = delete;
    DashState &operator=(const DashState &) = delete;
};

} // namespace dash
