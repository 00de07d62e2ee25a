#pragma once
// The pawn register's program-wide state, shared by its windows. One instance per running
// program.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vx/dbconnect.h>

namespace pawn {

struct PawnState {
    QString AppDir;                     // the program folder

    QString TransactionType;            // "BUY" or "LOAN", set by the main menu
    vx::ConnectionPtr PawnConnection;   // PAWNDATA.mdb, open only within an operation; Save
                                        // attaches the accounts databases to it

    // ---- members added by the menu and entry code ----
    QPointer<QWidget> MainWindow;       // MDIForm1; child windows open inside it when set
    QPointer<QWidget> BuyStockWindow;   // the open frmBuyStock, if any
    QPointer<QWidget> ReportWindow;     // the open frmReport, if any
    QString PawnOpenError;              // why the last OpenPawnDatabase failed ("" when open)
    // (end entry)
    // ---- members added by the posting and SMS code ----
    // (end posting)
    // ---- members added by the ticket and report code ----
    // (end ticket)

    PawnState();
    ~PawnState();
    PawnState(const PawnState &) = delete;
    PawnState &operator=(const PawnState &) = delete;
};

} // namespace pawn
