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
    // (end startup)
    // ---- members added by the collection and grid code ----
    // (end collection)
    // ---- members added by the reports and export code ----
    // (end reports)

    DashState();
    ~DashState();
    DashState(const DashState &) = delete;
    DashState &operator=(const DashState &) = delete;
};

} // namespace dash
