#pragma once
// The payment request from the settings store and the bridge's settings from Posconfig.ini.
#include <QString>
#include <functional>
#include <optional>
#include <vx/currency.h>

namespace bridge {

// The wait for the card service when TIMEOUT is not set, and the longest one allowed.
constexpr int DefaultWaitSeconds = 300;
constexpr int MaxWaitSeconds = 86400;

struct PaymentDetails {
    QString ConfigPath;
    QString Terminal, CashierId, Reference;
    QString AmountText;    // AMOUNT as stored
    vx::Currency Amount;   // AMOUNT
    qint32 Cents = 0;      // the amount in whole cents, greater than 0
    QString PrinterName, SiteId, SiteUrl;
    int WaitSeconds = DefaultWaitSeconds;   // how long the card service may take
};

// The title of every check message.
inline const QString DetailsTitle = QStringLiteral("KORVA Incorrect Details");

// The amount of an AMOUNT text: wholly a number (blanks around it allowed; digits with at
// most one "." as the decimal point), rounded half to even at the fourth decimal. nullopt
// for any other text and beyond the currency's range.
std::optional<vx::Currency> AmountValue(const QString &amount);
// The amount in whole cents, halves to the even neighbour (12.345 is 1234.5 cents, so
// 1234); nullopt unless greater than 0 and within 32 bits.
std::optional<qint32> WholeCents(vx::Currency amount);
// A whole number within 32 bits from the text (blanks around it allowed).
std::optional<qint32> WholeNumber(const QString &text);

// The wait in seconds from the TIMEOUT text: DefaultWaitSeconds when empty; nullopt unless a
// whole number from 1 to MaxWaitSeconds.
std::optional<int> WaitSecondsValue(const QString &text);

// Reads and checks the request and settings of folder's \Posdata\Posconfig.ini. Returns
// the message of the first failing check, or "" when all pass. beforeSite runs once the
// printer and amount checks have passed, before the site checks.
QString GetDetails(const QString &folder, PaymentDetails &d, const std::function<void()> &beforeSite = {});

} // namespace bridge
