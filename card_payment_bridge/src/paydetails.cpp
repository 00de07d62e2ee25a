/*
 * Reads and checks the payment the POS left in the VELTRIX/CARDPAYMENT settings, plus the printer
 * and site details from Posconfig.ini under the program folder. It fills a PaymentDetails and
 * returns the first problem as text, or an empty string when every check passed. The helpers turn
 * text into a currency amount, whole cents, integers and a bounded wait, each giving nullopt on
 * bad input. beforeSite runs only after the POS values, printer and amount have passed, just
 * before the site settings are read.
 */
#include "paydetails.h"

#include <QRegularExpression>
#include <limits>
#include <vx/ini.h>
#include <vx/runtimeerror.h>
#include <vx/paths.h>
#include <vx/settings.h>

namespace bridge {

std::optional<vx::Currency> AmountValue(const QString &amount)
{
    // Plain digits with an optional point pass: "12", "12.", "12.5", ".5"; signs, commas,
    // exponents and empty text do not.
    static const QRegularExpression number(QStringLiteral("^(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString text = amount.trimmed();
    if (!number.match(text).hasMatch())
        return std::nullopt;
    try {
        // A conversion error from fromText, such as an out-of-range amount, becomes nullopt.
        return vx::Currency::fromText(text);
    } catch (const vx::RuntimeError &) {
        return std::nullopt;
    }
}

std::optional<qint32> WholeCents(vx::Currency amount)
{
    constexpr qint64 perCent = vx::Currency::Scale / 100;
    const qint64 raw = amount.raw();
    qint64 cents = raw / perCent;
    const qint64 rest = raw % perCent;
    // Rounds half to even at the cent: a remainder above half a cent rounds up, and exactly half
    // rounds up only when cents is odd, so 0.125 gives 12 cents and 0.135 gives 14.
    if (rest * 2 > perCent || (rest * 2 == perCent && cents % 2 != 0))
        ++cents;
    // Non-positive amounts, those rounding to zero cents such as 0.004, and counts beyond qint32
    // are rejected.
    if (raw <= 0 || cents <= 0 || cents > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(cents);
}

std::optional<qint32> WholeNumber(const QString &text)
{
    bool ok = false;
    // Anything toInt accepts passes, negative values included.
    const qint32 v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<int> WaitSecondsValue(const QString &text)
{
    // An empty or blank TIMEOUT means the default wait.
    if (text.trimmed().isEmpty())
        return DefaultWaitSeconds;
    const auto seconds = WholeNumber(text);
    if (!seconds || *seconds < 1 || *seconds > MaxWaitSeconds)
        return std::nullopt;
    return *seconds;
}

QString GetDetails(const QString &folder, PaymentDetails &d, const std::function<void()> &beforeSite)
{
    const QString app = QStringLiteral("VELTRIX"), section = QStringLiteral("CARDPAYMENT");
    d.ConfigPath = vx::paths::join(folder, QStringLiteral("Posdata\\Posconfig.ini"));
    d.Terminal = vx::GetSetting(app, section, QStringLiteral("TERMINAL"));
    d.CashierId = vx::GetSetting(app, section, QStringLiteral("CASHIERID"));
    d.Reference = vx::GetSetting(app, section, QStringLiteral("REFERENCE"));
    if (!WholeNumber(d.Terminal))
        return QStringLiteral("Incorrect POS terminal number");
    if (!WholeNumber(d.CashierId))
        return QStringLiteral("Incorrect CASHIER id");

    // The receipt printer comes from PRINTER_SETUP/RECEIPT_NAME; an empty name stops the run.
    d.PrinterName = vx::ReadINI(vx::paths::join(folder, QStringLiteral("POSDATA\\POSCONFIG.INI")),
                                QStringLiteral("PRINTER_SETUP"), QStringLiteral("RECEIPT_NAME"));
    if (d.PrinterName.isEmpty())
        return QStringLiteral("No printer name setup");

    // AmountText keeps the text as stored, while Amount and Cents are set only when both
    // conversions succeed.
    d.AmountText = vx::GetSetting(app, section, QStringLiteral("AMOUNT"));
    const auto amount = AmountValue(d.AmountText);
    const auto cents = amount ? WholeCents(*amount) : std::nullopt;
    if (!cents)
        return QStringLiteral("Invalid amount entered");
    d.Amount = *amount;
    d.Cents = *cents;

    if (beforeSite)
        beforeSite();
    const QString korva = QStringLiteral("KORVA_CARD_INTEGRATION");
    d.SiteId = vx::ReadINI(d.ConfigPath, korva, QStringLiteral("SITEID"));
    if (d.SiteId.isEmpty())
        return QStringLiteral("Invalid Site ID");
    d.SiteUrl = vx::ReadINI(d.ConfigPath, korva, QStringLiteral("SITEURL"));
    if (d.SiteUrl.isEmpty())
        return QStringLiteral("Invalid Site URL");
    // A value outside 1 to MaxWaitSeconds, or one that is not a whole number, stops the run.
    const auto wait = WaitSecondsValue(vx::ReadINI(d.ConfigPath, korva, QStringLiteral("TIMEOUT")));
    if (!wait)
        return QStringLiteral("Invalid TIMEOUT: give the wait for the card service in whole seconds (1 to %1)")
            .arg(MaxWaitSeconds);
    d.WaitSeconds = *wait;
    return {};
}

} // namespace bridge
