#include "paydetails.h"

#include <cmath>
#include <vx/ini.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/settings.h>

namespace bridge {

QString CentsText(const QString &amount)
{
    const double cents = 100.0 * vx::LeadingNumber(amount);
    if (!std::isfinite(cents))
        return {};
    return QString::number(cents, 'g', 15);
}

std::optional<qint32> WholeNumber(const QString &text)
{
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qint32> CentsValue(const QString &centsText)
{
    bool ok = false;
    const double v = centsText.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double rounded = std::nearbyint(v);   // the default rounding: halves to even
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return qint32(rounded);
}

std::optional<int> WaitSecondsValue(const QString &text)
{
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

    d.PrinterName = vx::ReadINI(vx::paths::join(folder, QStringLiteral("POSDATA\\POSCONFIG.INI")),
                                QStringLiteral("PRINTER_SETUP"), QStringLiteral("RECEIPT_NAME"));
    if (d.PrinterName.isEmpty())
        return QStringLiteral("No printer name setup");

    d.AmountCents = CentsText(vx::GetSetting(app, section, QStringLiteral("AMOUNT")));
    if (d.AmountCents.isEmpty() || !CentsValue(d.AmountCents))
        return QStringLiteral("Invalid amount entered");

    if (beforeSite)
        beforeSite();
    const QString korva = QStringLiteral("KORVA_CARD_INTEGRATION");
    d.SiteId = vx::ReadINI(d.ConfigPath, korva, QStringLiteral("SITEID"));
    if (d.SiteId.isEmpty())
        return QStringLiteral("Invalid Site ID");
    d.SiteUrl = vx::ReadINI(d.ConfigPath, korva, QStringLiteral("SITEURL"));
    if (d.SiteUrl.isEmpty())
        return QStringLiteral("Invalid Site URL");
    const auto wait = WaitSecondsValue(vx::ReadINI(d.ConfigPath, korva, QStringLiteral("TIMEOUT")));
    if (!wait)
        return QStringLiteral("Invalid TIMEOUT: give the wait for the card service in whole seconds (1 to %1)")
            .arg(MaxWaitSeconds);
    d.WaitSeconds = *wait;
    return {};
}

} // namespace bridge
