#include "stationfiles.h"

#include "dashstate.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vx/ini.h>
#include <vx/paths.h>
#include <vx/safefile.h>

namespace dash {

int StationTimeoutMs(const QString &dashboardIniPath)
{
    const QString text = vx::ReadINI(dashboardIniPath, QStringLiteral("GENERAL"), QStringLiteral("STATION_TIMEOUT"),
                                     QString::number(DefaultStationTimeoutSeconds));
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    return (ok && seconds >= 1 && seconds <= 3600 ? seconds : DefaultStationTimeoutSeconds) * 1000;
}

QString NoAnswerText(const QString &share, int timeoutMs)
{
    return QStringLiteral("%1 did not answer within %2 seconds.").arg(share).arg((timeoutMs + 999) / 1000);
}

QString CopyToTemporary(const QString &source, const QString &target, qint64 limit, QString *error)
{
    const QString temporary = target + QStringLiteral(".%1.copy").arg(QRandomGenerator::global()->generate64(), 0, 36);
    const vx::files::Status copied = vx::files::copyFile(source, temporary, limit);
    if (copied)
        return temporary;
    if (error)
        *error = copied.failure == vx::files::Failure::Missing ? QStringLiteral("File not found: %1").arg(source)
                                                                : QStringLiteral("%1: %2").arg(source, copied.text(limit));
    return QString();
}

bool MoveIntoPlace(const QString &temporary, const QString &target, QString *error)
{
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
    QFile::remove(temporary);
    return false;
}

bool CopyStationFile(DashState &state, const QString &stationFolder, const QString &relative,
                     const QString &target, qint64 limit, const ShareWait &wait, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (stationFolder.trimmed().isEmpty())
        return fail(QStringLiteral("The station has no folder in the station list."));
    struct Copied {
        QString temporary;
        QString error;
    };
    const vx::OffThreadResult<Copied> copied = ReadFromShare<Copied>(
        state, stationFolder,
        [stationFolder, relative, target, limit] {
            Copied c;
            const QString source = vx::paths::join(stationFolder, relative);
            if (!vx::paths::isInside(stationFolder, source))
                c.error = QStringLiteral("%1 does not lie inside the station folder %2.").arg(source, stationFolder);
            else
                c.temporary = CopyToTemporary(source, target, limit, &c.error);
            return c;
        },
        wait, [](Copied &c) {
            if (!c.temporary.isEmpty())
                QFile::remove(c.temporary);
        });
    if (!copied.done())
        return fail(NoAnswerText(stationFolder, wait.timeoutMs));
    if (copied.value.temporary.isEmpty())
        return fail(copied.value.error);
    QString why;
    if (!MoveIntoPlace(copied.value.temporary, target, &why))
        return fail(why);
    return true;
}

} // namespace dash
