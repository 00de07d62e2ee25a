/*
 * Turns typed tender amounts into whole-cent currency values, checks their sum against a cashier's
 * turnover, and stores a correction in the station's sales database. LoadCashiers, ReadCashier and
 * AdjustTotals each open their own connection through Open, which goes through OpenSalesDatabase
 * and so may restore the file from its backup first. AdjustTotals rereads the cashier row,
 * compares its turnover, writes the four tenders and then rewrites the first tblSalesFinancial row
 * from the sums over all cashiers, all inside one transaction. JournalCorrection is separate: it
 * is called after AdjustTotals has returned Saved, with lines built by JournalLines.
 */
#include "totals.h"

#include "mdopendatabase.h"

#include <vx/clock.h>
#include <vx/journal.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/textfile.h>


namespace tally {

namespace {

// Turns a failed open into a thrown vx::db::Error carrying OpenSalesDatabase's reason, so callers
// never get back an unopened connection.
vx::ConnectionPtr Open(const QString &folder)
{
    vx::ConnectionPtr c;
    QString error;
    if (!OpenSalesDatabase(c, folder, &error))
        throw vx::db::Error(error);
    return c;
}

// An amount to whole cents, rounded as "0.00" shows it.
vx::Currency Cents(vx::Currency amount)
{
    // Formats and parses again, so the result is exactly the value its "0.00" text shows. A stored
    // figure and a displayed one therefore never differ by a fraction of a cent.
    return vx::Currency::fromText(vx::FormatMoney(amount));
}

// A stored amount (the database keeps them as floating point).
vx::Currency Stored(const vx::db::Recordset &rs, const QString &column)
{
    // Values beyond the currency's range make this throw. A stored turnover of 1e17 reaches the
    // window as "Error Overflow".
    return vx::Currency::fromDouble(rs.number(column));
}

CashierTotals Figures(const vx::db::Recordset &rs)
{
    // Reads the record the recordset is on, so callers check eof first. The order follows
    // CashierTotals: turnover, cash, card, card2, charge.
    return {Stored(rs, QStringLiteral("turnoveramount")), Stored(rs, QStringLiteral("totalcash")),
            Stored(rs, QStringLiteral("totalcard")), Stored(rs, QStringLiteral("totalcard2")),
            Stored(rs, QStringLiteral("totalcharge"))};
}

} // namespace

bool AmountKeyPasses(int code)
{
    // Within 0-255, only backspace (8), "." (46) and the digits 48-57 pass. So "-" (45) and space
    // (32) are refused, which is what keeps a pasted "-500" or "5 00" out of an amount box.
    if (code < 0 || code > 255)
        return true;
    return code == 8 || code == 46 || (code >= 48 && code <= 57);
}

bool HasTooManyDecimals(const QString &text)
{
    // Counts every point in the text: "012." gives false and "012.." gives true.
    return text.count(QLatin1Char('.')) >= 2;
}

vx::Currency AmountCents(const QString &typed)
{
    return Cents(vx::Currency::fromText(typed));
}

QString SumTotal(const NewAmounts &a)
{
    // Each amount is rounded before the sum, so the total is what would be stored. "550",
    // "449.99", "0" and "0" give "999.99".
    return vx::FormatMoney(AmountCents(a.cash) + AmountCents(a.card) + AmountCents(a.card2) + AmountCents(a.charge));
}

bool TotalsMatch(const QString &total, const QString &turnover)
{
    // Both sides go through the same "0.00" formatting, so "1000" and "1000.00" match.
    return vx::FormatMoney(vx::Currency::fromText(total)) == vx::FormatMoney(vx::Currency::fromText(turnover));
}

QStringList JournalLines(const QString &cashier, const CashierTotals &c, const NewAmounts &a)
{
    // Old figures come formatted from the stored values; new ones are the typed text as it stands,
    // e.g. "Cash adjusted FROM 600.00 to 550".
    return {QStringLiteral("Sales adjusted for ") + cashier,
            QStringLiteral("Cash adjusted FROM ") + vx::FormatMoney(c.cash) + QStringLiteral(" to ") + a.cash,
            QStringLiteral("Card adjusted FROM ") + vx::FormatMoney(c.card) + QStringLiteral(" to ") + a.card,
            QStringLiteral("Card2 adjusted FROM ") + vx::FormatMoney(c.card2) + QStringLiteral(" to ") + a.card2,
            QStringLiteral("Charge adjusted FROM ") + vx::FormatMoney(c.charge) + QStringLiteral(" to ") + a.charge};
}

QStringList LoadCashiers(const QString &folder)
{
    auto c = Open(folder);
    auto rs = c->query(QStringLiteral("Select cashiername from tblSalesCashier order by cashiername"));
    QStringList names;
    for (; !rs.eof(); rs.moveNext())
        names << rs.text(QStringLiteral("cashiername"));
    vx::CloseConnection(c);
    return names;
}

bool ReadCashier(const QString &folder, const QString &cashier, CashierTotals &t)
{
    auto c = Open(folder);
    // The name is bound as a parameter, so a name with a quote such as O'Brien needs no escaping.
    auto rs = c->query(QStringLiteral("select * from tblSalesCashier where Cashiername = ?"), {cashier});
    vx::CloseConnection(c);
    // No row leaves `t` untouched.
    if (rs.eof())
        return false;
    t = Figures(rs);
    return true;
}

SaveResult AdjustTotals(const QString &folder, const QString &cashier, vx::Currency shownTurnover, const NewAmounts &a,
                        CashierTotals *replaced)
{
    auto c = Open(folder);
    {
        // An early return or throw leaves this block without commit, and nothing is stored. A POS
        // write that commits while this waits is seen by the reread below.
        vx::db::Transaction tx(*c);
        auto row = c->query(QStringLiteral("select * from tblSalesCashier where cashiername = ?"), {cashier});
        if (row.eof())
            throw vx::db::Error(QStringLiteral("No sales totals found for ") + cashier);
        const CashierTotals stored = Figures(row);
        // Exact comparison with the turnover shown at pick time. If the POS adds 100 to 1000, the
        // stored 1100 differs and nothing is written.
        if (stored.turnover != shownTurnover)
            return SaveResult::TurnoverChanged;
        // Checked before any update, so a missing day-totals row throws with the cashier row
        // untouched.
        auto first = c->query(QStringLiteral("select ID from tblSalesFinancial order by ID limit 1"));
        if (first.eof())
            throw vx::db::Error(QStringLiteral("No day totals found in tblSalesFinancial"));
        const vx::Currency cash = AmountCents(a.cash), card = AmountCents(a.card), card2 = AmountCents(a.card2),
                           charge = AmountCents(a.charge);
        c->execute(
            QStringLiteral("update tblSalesCashier set totalcash = ?, totalcard = ?, totalcard2 = ?, totalcharge = ? "
                           "where cashiername = ?"),
            {cash.toDouble(), card.toDouble(), card2.toDouble(), charge.toDouble(), cashier});
        // Read after the cashier update in the same transaction, so the sums include it. Thandi
        // 550/450, Andre 900/300 and O'Brien 0/0 give cash 1450 and card 750.
        auto sums = c->query(QStringLiteral(
            "select sum(totalcash) as NewCash, sum(totalcard) as newCard, sum(totalCard2) as newCard2, "
            "sum(totalCharge) as newcharge from tblSalesCashier"));
        // Sums of doubles can pick up fractions below a cent, so they are rounded to cents again
        // before being stored.
        c->execute(QStringLiteral("update tblSalesFinancial set totalcash = ?, totalcard = ?, totalcard2 = ?, "
                                  "totalcharge = ? where ID = ?"),
                   {Cents(Stored(sums, QStringLiteral("NewCash"))).toDouble(),
                    Cents(Stored(sums, QStringLiteral("newCard"))).toDouble(),
                    Cents(Stored(sums, QStringLiteral("newCard2"))).toDouble(),
                    Cents(Stored(sums, QStringLiteral("newcharge"))).toDouble(), first.integer(QStringLiteral("ID"))});
        tx.commit();
        // Set only after commit, with the figures read inside the transaction. A POS move from 600
        // to 549.50 cash is therefore what the journal reports as replaced.
        if (replaced)
            *replaced = stored;
    }
    vx::CloseConnection(c);
    return SaveResult::Saved;
}

bool JournalCorrection(const QStringList &lines)
{
    // One timestamp for all lines, so the lines of one correction carry the same stamp.
    const QDateTime now = vx::Clock::now();
    QString text;
    for (const QString &line : lines)
        text += vx::StampedLine(now, line);
    text.chop(2);   // appendLine ends the last one
    // A single appendLine call carries every line. When JournalDetail.txt is a directory, this
    // returns false while the totals are already stored.
    return vx::text::appendLine(vx::paths::join(vx::paths::appDir(), QStringLiteral("\\posdata\\JournalDetail.txt")),
                                text);
}

} // namespace tally
