/*
 * Reads the payment the POS asks for from the settings store and keeps a copy of it as UTF-8 text
 * beside the program's lock. KeptLines and ParseKept undo each other: the four texts one per line,
 * then "sent" when the request is marked. KeepRequest writes that text and KeptRequest reads it
 * back. DeclineAnotherSale compares the kept copy with the store's current request to decide
 * whether to write SUCCESS=DECLINE.
 */
#include "payrequest.h"

#include <vx/paths.h>
#include <vx/programlock.h>
#include <vx/settings.h>
#include <vx/safefile.h>

namespace bridge {

namespace {
const QString kApp = QStringLiteral("VELTRIX");
const QString kSection = QStringLiteral("CARDPAYMENT");
// Four short values.
constexpr qint64 RequestLimit = 64 * 1024;
const QString SentMark = QStringLiteral("sent");
} // namespace

PaymentRequest CurrentRequest()
{
    return {vx::GetSetting(kApp, kSection, QStringLiteral("TERMINAL")),
            vx::GetSetting(kApp, kSection, QStringLiteral("CASHIERID")),
            vx::GetSetting(kApp, kSection, QStringLiteral("REFERENCE")),
            vx::GetSetting(kApp, kSection, QStringLiteral("AMOUNT"))};
}

QStringList KeptLines(const KeptPayment &kept)
{
    QStringList lines = {kept.Request.Terminal, kept.Request.CashierId, kept.Request.Reference, kept.Request.Amount};
    if (kept.Sent)
        lines.append(SentMark);
    return lines;
}

std::optional<KeptPayment> ParseKept(const QStringList &lines)
{
    // A fifth line counts only when it is exactly the mark: {"3","17","INV-1042","19.99","sent"}
    // parses as sent, while a fifth line "x" or a sixth line gives nullopt.
    const bool sent = lines.size() == 5 && lines[4] == SentMark;
    if (lines.size() != 4 && !sent)
        return std::nullopt;
    return KeptPayment{{lines[0], lines[1], lines[2], lines[3]}, sent};
}

QString KeptRequestPath()
{
    QString path = vx::ProgramLock::lockPath(QStringLiteral("Paybridge"));
    // The lock path loses as many characters as ".lock" has, so a path ending in that suffix
    // becomes the same name ending in ".request".
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".request");
}

QString KeepRequest(const PaymentRequest &request, bool sent)
{
    const KeptPayment kept{request, sent};
    // A value holding a line break would not read back as itself.
    for (const QString &v : KeptLines(kept))
        if (v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')))
            return QStringLiteral("a value of the request holds a line break");
    // The values are checked before anything is written, so a refused request leaves the file as
    // it was.
    const vx::files::Status written =
        vx::files::writeFile(KeptRequestPath(), KeptLines(kept).join(QLatin1Char('\n')).toUtf8());
    return written ? QString() : written.text();
}

vx::files::Status ForgetKeptRequest()
{
    return vx::files::removeFile(KeptRequestPath());
}

std::optional<KeptPayment> KeptRequest()
{
    const vx::files::ReadResult read = vx::files::readFile(KeptRequestPath(), RequestLimit);
    if (!read)
        return std::nullopt;
    // split keeps empty parts, so a request with an empty REFERENCE still reads back as four
    // lines.
    return ParseKept(QString::fromUtf8(read.bytes).split(QLatin1Char('\n')));
}

bool DeclineAnotherSale()
{
    const auto kept = KeptRequest();
    // Only the request is compared, not its Sent mark; on a match nothing is written, so the
    // running copy's outcome stands.
    if (kept && kept->Request == CurrentRequest())
        return false;
    vx::SaveSetting(kApp, kSection, QStringLiteral("SUCCESS"), QStringLiteral("DECLINE"));
    return true;
}

} // namespace bridge
