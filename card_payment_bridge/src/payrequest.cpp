#include "payrequest.h"

#include <vx/paths.h>
#include <vx/programlock.h>
#include <vx/settings.h>
#include <vx/safefile.h>

#include <QFile>

namespace bridge {

namespace {
const QString kApp = QStringLiteral("VELTRIX");
const QString kSection = QStringLiteral("CARDPAYMENT");
// Four short values.
constexpr qint64 RequestLimit = 64 * 1024;
} // namespace

PaymentRequest CurrentRequest()
{
    return {vx::GetSetting(kApp, kSection, QStringLiteral("TERMINAL")),
            vx::GetSetting(kApp, kSection, QStringLiteral("CASHIERID")),
            vx::GetSetting(kApp, kSection, QStringLiteral("REFERENCE")),
            vx::GetSetting(kApp, kSection, QStringLiteral("AMOUNT"))};
}

QStringList RequestLines(const PaymentRequest &r)
{
    return {r.Terminal, r.CashierId, r.Reference, r.Amount};
}

std::optional<PaymentRequest> ParseRequest(const QStringList &lines)
{
    if (lines.size() != 4)
        return std::nullopt;
    return PaymentRequest{lines[0], lines[1], lines[2], lines[3]};
}

QString KeptRequestPath()
{
    QString path = vx::ProgramLock::lockPath(QStringLiteral("Paybridge"));
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".request");
}

QString KeepRequest(const PaymentRequest &request)
{
    // A value holding a line break would not read back as itself.
    for (const QString &v : RequestLines(request))
        if (v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')))
            return QStringLiteral("a value of the request holds a line break");
    const vx::files::Status written =
        vx::files::writeFile(KeptRequestPath(), RequestLines(request).join(QLatin1Char('\n')).toUtf8());
    return written ? QString() : written.text();
}

void ForgetKeptRequest()
{
    QFile::remove(KeptRequestPath());
}

std::optional<PaymentRequest> KeptRequest()
{
    const vx::files::ReadResult read = vx::files::readFile(KeptRequestPath(), RequestLimit);
    if (!read)
        return std::nullopt;
    return ParseRequest(QString::fromUtf8(read.bytes).split(QLatin1Char('\n')));
}

bool DeclineAnotherSale()
{
    const auto kept = KeptRequest();
    if (kept && *kept == CurrentRequest())
        return false;
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE"));
    return true;
}

} // namespace bridge
