#pragma once
// Filling of the printed ticket: the template Vornel.cel from the program folder is loaded
// into frmPrint's grid and the transaction's values are written into its fixed cells.
#include <QDate>
#include <QString>
#include <QVector>

namespace vx {
class Grid;
}

namespace pawn {

struct PawnState;
class frmPrint;

// One item row of the entry grid, as its cells read (columns 1, 2, 8, 9 and 10).
struct TicketItem {
    QString Description;   // item grid column 1
    QString Make;          // column 2
    QString Quantity;      // column 8, "1"
    QString Price;         // column 9, re-purchase cost "0.00" (empty for a buy)
    QString Interest;      // column 10, re-purchase minus purchase "0.00"
};

// The values a ticket shows.
struct TicketData {
    QString CustomerName;
    QString TicketNumber;
    QString Address;
    QString IdNumber;          // ID or passport number
    QString CellNumber;
    double TotalPurchase = 0;
    double Fee = 0;
    double TotalRepurchase = 0;
    QDate RepurchaseDate;
    QDate TransactionDate;     // the entry window's date
    QVector<TicketItem> Items; // item i goes to ticket row 17 + i
};

// The smallest template: rows 0-55 and columns 0-9 are written.
constexpr int TicketRows = 56;
constexpr int TicketCols = 10;

// The item rows (1 .. rows-1) of the entry window's item grid.
QVector<TicketItem> TicketItemsFromGrid(const vx::Grid &itemGrid);

// Writes the ticket's cells into a grid that already holds the template; place is the
// text of row 55 column 2, today gives the date of that row. Hides row 0 and column 0.
void FillTicket(vx::Grid &grid, const TicketData &data, const QString &place,
                const QDate &today);

// The place for row 55: key Location of section setup of \Posdata\Pawnfees.ini,
// "Cape Town" when missing.
QString TicketPlace(const PawnState &state);

// Loads the template into a new frmPrint, fills it and shows it (not modal, no parent).
// The window deletes itself when closed.
frmPrint *ShowTicket(PawnState &state, const TicketData &data);

} // namespace pawn
