#include "loyaltyfiles.h"

#include <QFile>
#include <QFileInfo>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace loyal {

namespace {

// Merges the moved-aside file `pending` into `mergedFile`, then deletes it.
bool mergePending(const QString &pending, const QString &localCopy, const QString &mergedFile, int row,
                  CollectResult &result)
{
    QFile::remove(localCopy);
    if (!QFile::copy(pending, localCopy)) {
        result.error = QStringLiteral("%1 could not be copied.").arg(pending);
        return false;
    }
    const auto lines = vx::text::readLines(localCopy);
    if (!lines) {
        result.error = QStringLiteral("%1 could not be read.").arg(localCopy);
        return false;
    }
    QStringList merged;
    for (const QString &line : *lines) {
        if (!line.trimmed().isEmpty())
            merged << line + QLatin1Char(',') + QString::number(row);
    }
    if (!merged.isEmpty() && !AppendWorkFile(mergedFile, merged)) {
        result.error = QStringLiteral("%1 could not be written.").arg(mergedFile);
        QFile::remove(localCopy);
        return false;
    }
    result.lines += int(merged.size());
    if (!QFile::remove(pending)) {
        result.error = QStringLiteral("%1 was collected but could not be deleted.").arg(pending);
        // Its lines are merged already: leaving it would collect them twice.
        QFile::resize(pending, 0);
    }
    QFile::remove(localCopy);
    return result.error.isEmpty();
}

} // namespace

CollectResult CollectStationFile(const QString &stationFile, const QString &localCopy,
                                 const QString &mergedFile, int row)
{
    CollectResult result;
    const QString station = vx::paths::resolve(stationFile);
    const QString pending = vx::paths::resolve(stationFile + CollectingSuffix);
    const QString copy = vx::paths::resolve(localCopy);
    const QString merged = vx::paths::resolve(mergedFile);

    if (QFileInfo(pending).isFile() && !mergePending(pending, copy, merged, row, result))
        return result;
    if (!QFileInfo(station).isFile())
        return result;
    if (!QFile::rename(station, pending)) {
        result.error = QStringLiteral("%1 could not be moved aside for collection.").arg(station);
        return result;
    }
    mergePending(pending, copy, merged, row, result);
    return result;
}

QStringList SplitFields(const QString &line)
{
    return line.split(QLatin1Char(','));
}

bool IsUploadableCardLine(const QString &line)
{
    const QStringList f = SplitFields(line);
    return f.size() >= 3 && !f[0].trimmed().isEmpty();
}

bool IsUploadablePointsLine(const QString &line)
{
    const QStringList f = SplitFields(line);
    return f.size() >= 6 && !f[0].trimmed().isEmpty();
}

QStringList ReadWorkFile(const QString &path, bool *ok)
{
    if (ok)
        *ok = true;
    if (!vx::paths::fileExists(path))
        return {};
    const auto lines = vx::text::readLines(path);
    if (!lines) {
        if (ok)
            *ok = false;
        return {};
    }
    return *lines;
}

bool AppendWorkFile(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty())
        return true;
    bool ok = true;
    QStringList all = ReadWorkFile(path, &ok);
    if (!ok)
        return false;
    all << lines;
    return vx::text::writeLines(path, all);
}

bool ReplaceWorkFile(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty()) {
        const QString resolved = vx::paths::resolve(path);
        return !QFileInfo::exists(resolved) || QFile::remove(resolved);
    }
    return vx::text::writeLines(path, lines);
}

} // namespace loyal
