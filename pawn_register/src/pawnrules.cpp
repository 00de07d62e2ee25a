/*
 * Business rules of the pawn entries: date text, loan days, fees, money totals, the customer
 * handed over through the ACCOUNTSALES settings, the ticket number counter and the summary record.
 * ReadTicketNumber reads the ticket number for display and AdvanceTicketNumber moves it on at a
 * save; both use the first row of tblNumber by rowid. A stored value that is not a whole number in
 * range throws TicketNumberError. InsertSummary checks the repurchase date before it writes
 * anything.
 */
#include "pawnrules.h"

#include <QLocale>
#include <cmath>
#include <vx/ini.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/settings.h>

namespace pawn {

namespace {
const QString kEntryDateFormat = QStringLiteral("dd MMM yyyy");
}

QString EntryDateText(const QDate &date)
{
    // The C locale keeps English month abbreviations whatever the system language, so EntryDate
    // reads back what this writes.
    return QLocale::c().toString(date, kEntryDateFormat);
}

QDate EntryDate(const QString &text)
{
    // Leading and trailing blanks are ignored; any other difference from the format gives an
    // invalid date.
    return QLocale::c().toDate(text.trimmed(), kEntryDateFormat);
}

QDate RepurchaseDateFor(const QDate &today, const QString &loanDays)
{
    // The leading number is truncated toward zero, so 14.9 days adds 14.
    return today.addDays(qint64(std::trunc(vx::LeadingNumber(loanDays))));
}

QString CheckedLoanDays(const QString &loanDays)
{
    // Empty text gets the default and a number above the maximum is capped; any other text is
    // returned unchanged.
    if (loanDays.isEmpty())
        return QString::number(DefaultLoanDays);
    if (vx::LeadingNumber(loanDays) > MaxLoanDays)
        return QString::number(MaxLoanDays);
    return loanDays;
}

QString ConfiguredFee(const QString &appDir)
{
    return vx::ReadINI(appDir + QStringLiteral("\\Posdata\\PawnFees.ini"), QStringLiteral("FEES"),
                       QStringLiteral("FEES"), QStringLiteral("150"));
}

bool AmountKeyAllowed(int code)
{
    // Codes outside 0..255 are let through; inside that range only Backspace (8), the digits and,
    // for amounts, the point are allowed.
    if (code < 0 || code > 255)
        return true;
    return code == 8 || code == '.' || (code >= '0' && code <= '9');
}

bool DayKeyAllowed(int code)
{
    if (code < 0 || code > 255)
        return true;
    return code == 8 || (code >= '0' && code <= '9');
}

namespace {
vx::Currency money(const QString &text)
{
    return vx::Currency::fromText(text);
}
} // namespace

QStringList ItemRowTexts(const ItemEntry &e)
{
    const QString rePurchase = e.RePurchase.trimmed();
    const QString price = rePurchase.isEmpty() ? QString() : vx::FormatMoney(money(rePurchase));
    // Interest is the repurchase minus the purchase, parsed from the untrimmed texts, and it is
    // formatted even when the repurchase price is blank.
    const QString interest = vx::FormatMoney(money(e.RePurchase) - money(e.Purchase));
    return {e.Item.trimmed(),  e.Make.trimmed(), e.Model.trimmed(), e.Serial.trimmed(), e.ReleaseDate,
            e.Purchase.trimmed(), rePurchase,     QStringLiteral("1"), price,           interest};
}

ItemAmounts ItemAmountsOf(const QString &purchase, const QString &rePurchase)
{
    return {money(purchase), money(rePurchase)};
}

Totals TotalsOf(const QList<ItemAmounts> &items, vx::Currency fee)
{
    if (items.isEmpty())
        return {vx::FormatMoney(vx::Currency()), vx::FormatMoney(vx::Currency())};
    // The fee is counted once, on the repurchase total only, and only when there are items:
    // purchases 100 and 200, repurchases 150 and 260 and a fee of 150 give 300 and 560.
    vx::Currency cost, rePurchase = fee;
    for (const ItemAmounts &item : items) {
        cost = cost + item.Purchase;
        rePurchase = rePurchase + item.RePurchase;
    }
    return {vx::FormatMoney(cost), vx::FormatMoney(rePurchase)};
}

// Quoted so a folder path with spaces stays one argument.
QString AccountsProgramCommand(const QString &appDir)
{
    // The process layer also finds the program without its ".exe" ending.
    return QLatin1Char('"') + vx::paths::join(appDir, QStringLiteral("veltrix_Accounts.exe")) + QLatin1Char('"');
}

namespace {
bool settingAsBoolean(const QString &value)
{
    const QString v = value.trimmed();
    if (v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool isNumber = false;
    // "True" in any letter case or any nonzero number is true: "-1" is true, while "0" and "Yes"
    // are false.
    const double n = v.toDouble(&isNumber);
    return isNumber && n != 0;
}
} // namespace

PickedCustomer TakePickedCustomer()
{
    const QString app = QStringLiteral("VELTRIX"), section = QStringLiteral("ACCOUNTSALES");
    PickedCustomer c;
    c.picked = settingAsBoolean(vx::GetSetting(app, section, QStringLiteral("CONTINUE"), QStringLiteral("False")));
    if (c.picked) {
        c.CustID = vx::GetSetting(app, section, QStringLiteral("CUSTID"));
        c.CustName = vx::GetSetting(app, section, QStringLiteral("CUSTNAME"));
        c.Address = vx::GetSetting(app, section, QStringLiteral("CUSTDETAIL3"));
        c.IDPassport = vx::GetSetting(app, section, QStringLiteral("IDPassport"));
        c.Tel = vx::GetSetting(app, section, QStringLiteral("TEL"));
    }
    // Cleared whether or not a customer was picked, so each pick is taken at most once.
    ClearPickedCustomer();
    return c;
}

void ClearPickedCustomer()
{
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("ACCOUNTSALES"), QStringLiteral("CONTINUE"),
                    QStringLiteral("False"));
}

const QString TicketNumberMessage = QStringLiteral(
    "The ticket number in the pawn database is not a whole number in range. Nothing was saved.");

std::optional<qint64> StoredTicketNumber(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    qint64 n = 0;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        n = value.toLongLong(&ok);
        break;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // A double counts only when it is finite and whole: 12.0 gives 12, while 12.5 or a value
        // above MaxTicketNumber gives none.
        ok = std::isfinite(d) && std::trunc(d) == d && d >= 0 && d <= double(MaxTicketNumber);
        n = ok ? qint64(d) : 0;
        break;
    }
    default:
        // Other types are read through their text, trimmed: " 42 " gives 42.
        n = value.toString().trimmed().toLongLong(&ok);
        break;
    }
    if (!ok || n < 0 || n > MaxTicketNumber)
        return std::nullopt;
    return n;
}

QString ReadTicketNumber(vx::db::Connection &db)
{
    vx::db::Recordset rs = db.query(QStringLiteral("SELECT BuyNumber FROM tblNumber ORDER BY rowid LIMIT 1"));
    if (rs.eof())
        return QString::number(FirstTicketNumber);
    const std::optional<qint64> n = StoredTicketNumber(rs.value(QStringLiteral("BuyNumber")));
    if (!n)
        throw TicketNumberError();
    return QString::number(*n);
}

qint64 AdvanceTicketNumber(vx::db::Connection &db, const QString &used)
{
    vx::db::Recordset rs =
        db.query(QStringLiteral("SELECT rowid AS rid, BuyNumber FROM tblNumber ORDER BY rowid LIMIT 1"));
    if (rs.eof()) {
        // With no row yet, the counter starts at the used number plus one, taking the integer part
        // of its leading number.
        const qint64 next = qint64(std::trunc(vx::LeadingNumber(used) + 1));
        db.execute(QStringLiteral("INSERT INTO tblNumber (BuyNumber) VALUES (?)"), {next});
        return next;
    }
    const std::optional<qint64> stored = StoredTicketNumber(rs.value(QStringLiteral("BuyNumber")));
    if (!stored)
        throw TicketNumberError();
    const qint64 next = *stored + 1;
    // The row is updated by its rowid, the same first row that ReadTicketNumber reads.
    db.execute(QStringLiteral("UPDATE tblNumber SET BuyNumber = ? WHERE rowid = ?"),
               {next, rs.value(QStringLiteral("rid"))});
    return next;
}

qint64 InsertSummary(vx::db::Connection &db, const SummaryRow &row)
{
    const QDate repurchase = EntryDate(row.RepurchaseDate);
    // Checked before the insert, so an invalid date writes nothing; GoodsCollected and Completed
    // start at 0.
    if (!repurchase.isValid())
        throw vx::db::Error(QStringLiteral("The repurchase date '%1' is not a date.").arg(row.RepurchaseDate));
    db.execute(QStringLiteral("INSERT INTO tblSummary (CustID, BuyNumber, TransType, TotalPurchaseCost, "
                              "TotalRepurchCost, PurchaseDate, RepurchaseDate, Fees, Comment, Custname, Cell, "
                              "IDnumber, Address, GoodsCollected, Completed) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
               {row.CustID, row.BuyNumber, row.TransType, row.TotalPurchaseCost.toDouble(),
                row.TotalRepurchCost.toDouble(), row.PurchaseDate, repurchase,
                vx::Currency::fromText(row.Fees).toDouble(), row.Comment, row.Custname, row.Cell,
                row.IDnumber, row.Address});
    return db.lastInsertId();
}

} // namespace pawn
