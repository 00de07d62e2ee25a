#pragma once
// The cashier totals: reading, checking and storing a correction.
#include <QString>
#include <QStringList>
#include <vx/currency.h>

namespace tally {

// One cashier's figures as stored in tblSalesCashier.
struct CashierTotals {
    vx::Currency turnover, cash, card, card2, charge;
};

// The four new amounts as typed.
struct NewAmounts {
    QString cash, card, card2, charge;
};

// The amount key filter: true when the key code passes (backspace, ".", digits, codes
// outside 0-255).
bool AmountKeyPasses(int code);
// True when the text holds two or more "." characters.
bool HasTooManyDecimals(const QString &text);
// A typed amount (leading-number rule) to whole cents, as it is stored ("0.00" rounding).
// Amounts beyond the currency's range throw vx::RuntimeError 6 (Overflow), here and below.
vx::Currency AmountCents(const QString &typed);
// The sum of the four amounts in whole cents, as "0.00".
QString SumTotal(const NewAmounts &amounts);
// True when both texts give the same number once written as "0.00".
bool TotalsMatch(const QString &total, const QString &turnover);

// The five journal lines of a correction.
QStringList JournalLines(const QString &cashier, const CashierTotals &current, const NewAmounts &amounts);

// Cashier names in name order. Throws vx::db::Error when the database cannot be read (and
// vx::RuntimeError where amounts are read).
QStringList LoadCashiers(const QString &folder);
// The cashier's figures; false when the cashier has no row. Throws vx::db::Error.
bool ReadCashier(const QString &folder, const QString &cashier, CashierTotals &totals);
enum class SaveResult { Saved, TurnoverChanged };

// In one write transaction: reads the cashier's row again and, when its turnover is no
// longer `shownTurnover`, changes nothing and gives TurnoverChanged. Otherwise stores the
// amounts, in whole cents, in the cashier's row and sets the first row of tblSalesFinancial
// to the sums over all cashiers. `replaced` (when given) receives the row's figures as read
// inside that transaction: what the change replaced, whatever was shown when the cashier was
// picked. Throws vx::db::Error (nothing changed) when the database cannot be written, the
// cashier has no row or there is no day totals row. The journal lines follow the commit
// (JournalCorrection).
SaveResult AdjustTotals(const QString &folder, const QString &cashier, vx::Currency shownTurnover,
                        const NewAmounts &amounts, CashierTotals *replaced = nullptr);

// Appends the lines to the POS journal in one write, all or none; false when they could not
// be written.
bool JournalCorrection(const QStringList &lines);

} // namespace tally
