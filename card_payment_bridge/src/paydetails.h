#pragma once
// The payment request from the settings store and the bridge's settings from Posconfig.ini.
#include <QString>
#include <functional>
#include <optional>

namespace bridge {

// The wait for the card service when TIMEOUT is not set, and the longest one allowed.
constexpr int DefaultWaitSeconds = 300;
constexpr int MaxWaitSeconds = 86400;

struct PaymentDetails {
    QString ConfigPath;
    QString Terminal, CashierId, Reference;
    QString AmountCents;   // 100 x AMOUNT, up to 15 significant digits
    QString PrinterName, SiteId, SiteUrl;
    int WaitSeconds = DefaultWaitSeconds;   // how long the card service may take
};

// The title of every check message.
inline const QString DetailsTitle = QStringLiteral("KORVA Incorrect Details");

// 100 x the leading number of the amount text, with up to 15 significant digits; empty
// when the product is not a finite number.
QString CentsText(const QString &amount);
// A whole number within 32 bits from the text (blanks around it allowed).
std::optional<qint32> WholeNumber(const QString &text);
// The cents text as a 32-bit whole number, halves to the even neighbour; empty when it is
// not a number or out of range.
std::optional<qint32> CentsValue(const QString &centsText);

// The wait in seconds from the TIMEOUT text: DefaultWaitSeconds when empty; nullopt unless a
// whole number from 1 to MaxWaitSeconds.
std::optional<int> WaitSecondsValue(const QString &text);

// Reads and checks the request and settings of folder's \Posdata\Posconfig.ini. Returns
// the message of the first failing check, or "" when all pass. beforeSite runs once the
// printer and amount checks have passed, before the site checks.
QString GetDetails(const QString &folder, PaymentDetails &d, const std::function<void()> &beforeSite = {});

} // namespace bridge
