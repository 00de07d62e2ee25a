#pragma once
// A program folder set up for the bridge, and the card service's answers.
#include <QFile>
#include <QString>
#include <vx/closedport.h>
#include <vx/httpservice.h>
#include <vx/settings.h>
#include <vx/testfolder.h>

namespace bridgetest {

inline const QString kApp = QStringLiteral("VELTRIX");
inline const QString kSection = QStringLiteral("CARDPAYMENT");
inline const QString kUnknown = QStringLiteral("The outcome is unknown: check the terminal before trying again.");

inline QString success() { return vx::GetSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("<none>")); }

// The service's answer to a payment: status 200 with the JSON outcome.
inline vx::test::HttpAnswer outcome(const QByteArray &json)
{
    return vx::test::HttpAnswer::reply(200, json, "application/json");
}

inline vx::test::HttpAnswer approval()
{
    return outcome(R"({"approved":true,"responseText":"APPROVED","receipt":"KORVA CARD\nAMOUNT  19.99\nAPPROVED"})");
}

// A service that approves every payment.
struct CardService : vx::test::HttpService {
    CardService() { fallback = approval(); }
    QString siteUrl() const { return url(QStringLiteral("/payment")).toString(); }
};

// The POS's request and the bridge's settings.
inline void setUp(vx::test::ProgramFolder &f, const QString &siteUrl, const QString &amount = QStringLiteral("19.99"))
{
    vx::SaveSetting(kApp, kSection, QStringLiteral("TERMINAL"), QStringLiteral("3"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("CASHIERID"), QStringLiteral("17"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("REFERENCE"), QStringLiteral("INV-1042"));
    vx::SaveSetting(kApp, kSection, QStringLiteral("AMOUNT"), amount);
    f.writeLines(QStringLiteral("Posdata/Posconfig.ini"),
                 {QStringLiteral("[PRINTER_SETUP]"), QStringLiteral("RECEIPT_NAME=Receipt Printer"),
                  QStringLiteral("[KORVA_CARD_INTEGRATION]"), QStringLiteral("SITEID=SITE-0042"),
                  QStringLiteral("SITEURL=") + siteUrl});
}

// The service's address on a port where nothing listens (held by `port` while it lives).
inline QString deadUrl(const vx::test::ClosedPort &port)
{
    return QStringLiteral("http://127.0.0.1:%1/payment").arg(port.port());
}

// A copy of the folder's settings store that can be read but not written: its name is as
// long as a file name may be, so the lock file beside it cannot be made. Returns its path;
// this process uses it from now on (until the folder is gone).
inline QString unwritableStore(const vx::test::ProgramFolder &f)
{
    const QString relative = QStringLiteral("store/") + QString(250, QLatin1Char('s')) + QStringLiteral(".ini");
    QFile settings(f.settingsPath());
    settings.open(QIODevice::ReadOnly);
    f.writeBytes(relative, settings.readAll());
    qputenv("VELTRIX_SETTINGS", f.file(relative).toLocal8Bit());
    return f.file(relative);
}

} // namespace bridgetest
