#pragma once
// Rules of buy and loan entry (amounts, fees, loan days, repurchase date, item rows) and
// the ticket numbering and summary row of the pawn database. Plain functions, no windows.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <vx/currency.h>
#include <vx/database.h>

namespace pawn {

// ---- entry ----

constexpr int MaxItemsPerTicket = 3;
constexpr int DefaultLoanDays = 30;
constexpr int MaxLoanDays = 90;
constexpr int FirstTicketNumber = 5000;

// Dates in the entry window: "dd MMM yyyy" with English month abbreviations (05 Jun 2024).
QString EntryDateText(const QDate &date);
// The date of an entry-window text; invalid when the text is not "dd MMM yyyy".
QDate EntryDate(const QString &text);

// today + the leading number of the loan-days text, in days.
QDate RepurchaseDateFor(const QDate &today, const QString &loanDays);

// Loan days as the Add button leaves them: "30" when empty, "90" when above 90, else as
// typed.
QString CheckedLoanDays(const QString &loanDays);

// The fee: key FEES of section FEES of \Posdata\PawnFees.ini, "150" when missing.
QString ConfiguredFee(const QString &appDir);

// Key filters of the amount boxes (backspace, "." and digits) and of the loan-days box
// (backspace and digits). Codes outside 0-255 pass both.
bool AmountKeyAllowed(int code);
bool DayKeyAllowed(int code);

// Amounts are read from the boxes by the leading-number rule into vx::Currency; a sum beyond
// its range throws the runtime's Overflow error (vx::RuntimeError 6).

// The texts of item-grid columns 1..10 for one added item (index 0 is column 1).
struct ItemEntry {
    QString Item, Make, Model, Serial, ReleaseDate, Purchase, RePurchase;
};
QStringList ItemRowTexts(const ItemEntry &entry);

// The amounts of one item row, as added: its purchase cost and re-purchase.
struct ItemAmounts {
    vx::Currency Purchase, RePurchase;
};
ItemAmounts ItemAmountsOf(const QString &purchase, const QString &rePurchase);

// The totals of the item rows, as "0.00": the purchase costs, and the re-purchases with the
// fee (taken when the first row was added) counted once. No rows: both "0.00".
struct Totals {
    QString TotalCost;
    QString TotalRePurchCost;
};
Totals TotalsOf(const QList<ItemAmounts> &items, vx::Currency fee);

// ---- the POS accounts program ----

// The command line that starts the accounts program: the program folder's
// veltrix_Accounts.exe (veltrix_Accounts when only that exists), quoted.
QString AccountsProgramCommand(const QString &appDir);

// The customer that the accounts program left in section ACCOUNTSALES of the settings
// store. picked is CONTINUE read as a Boolean ("True"/"False" in any case, or a number,
// nonzero true; anything else false); the other fields are read only when picked.
struct PickedCustomer {
    bool picked = false;
    QString CustID, CustName, Address, IDPassport, Tel;
};
// Reads the hand-over and then writes "False" to CONTINUE, picked or not.
PickedCustomer TakePickedCustomer();
// Writes "False" to CONTINUE: no customer is picked until the accounts program picks one.
void ClearPickedCustomer();

// ---- ticket numbering and the summary row (all within the caller's transaction) ----

// The largest number a ticket takes: the one after it still fits the POS's whole numbers.
constexpr qint64 MaxTicketNumber = 2147483646;

// The stored next number is not a whole number from 0 to MaxTicketNumber.
class TicketNumberError : public std::runtime_error {
public:
    TicketNumberError() : std::runtime_error("ticket number") {}
};
extern const QString TicketNumberMessage;

// A stored next number: a whole number (an integer, a real without fraction, or such a text)
// from 0 to MaxTicketNumber; nothing otherwise (Null, "abc", 12.5, out of range).
std::optional<qint64> StoredTicketNumber(const QVariant &value);

// The number the next ticket takes: BuyNumber of tblNumber's first row, "5000" when the
// table is empty. Throws vx::db::Error, or TicketNumberError.
QString ReadTicketNumber(vx::db::Connection &db);

// Stores the number after `used` as tblNumber's next number: the first row's BuyNumber + 1,
// or, in an empty table, a new row with the leading number of `used` + 1. Returns the value
// stored. Throws vx::db::Error, or TicketNumberError.
qint64 AdvanceTicketNumber(vx::db::Connection &db, const QString &used);

// One row of tblSummary as Save writes it.
struct SummaryRow {
    QString CustID;
    QString BuyNumber;
    QString TransType;            // "BUY" or "LOAN"
    vx::Currency TotalPurchaseCost;
    vx::Currency TotalRepurchCost;
    QDate PurchaseDate;
    QString RepurchaseDate;       // entry-window text "dd MMM yyyy"; stored as YYYY-MM-DD
    QString Fees;                 // fee box text; stored as its leading number
    QString Comment;
    QString Custname;
    QString Cell;
    QString IDnumber;
    QString Address;
};

// Inserts the row (GoodsCollected and Completed 0); returns its id. Throws vx::db::Error,
// also when the repurchase date is not a date.
qint64 InsertSummary(vx::db::Connection &db, const SummaryRow &row);

} // namespace pawn
