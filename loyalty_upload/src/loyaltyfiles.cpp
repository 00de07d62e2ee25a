#include "loyaltyfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <vx/failpoint.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace loyal {

namespace {

// Merges the moved-aside file `pending` into `mergedFile` and removes it, as one FileChange.
bool mergePending(const QString &pending, const QString &localCopy, const QString &mergedFile, int row,
                  CollectResult &result)
{
    QFile::remove(localCopy);
    if (!QFile::copy(pending, localCopy)) {
        result.error = QStringLiteral("%1 could not be copied.").arg(pending);
        return false;
    }
    const auto lines = vx::text::readLines(localCopy);
    QFile::remove(localCopy);
    if (!lines) {
        result.error = QStringLiteral("%1 could not be read.").arg(localCopy);
        return false;
    }
    QStringList added;
    for (const QString &line : *lines) {
        if (!line.trimmed().isEmpty())
            added << line + QLatin1Char(',') + QString::number(row);
    }
    bool readable = true;
    const QStringList current = ReadWorkFile(mergedFile, &readable);
    if (!readable) {
        result.error = QStringLiteral("%1 could not be read.").arg(mergedFile);
        return false;
    }
    FileChange change;
    if (!added.isEmpty())
        change.write.append({mergedFile, current + added});
    change.remove << pending;
    const ApplyResult applied =
        CommitFileChange(mergedFile + JournalSuffix, change, QByteArrayLiteral("loyaltypush.collect"));
    if (applied != ApplyResult::Applied) {
        result.error = QStringLiteral("%1 could not be written.").arg(mergedFile);
        return false;
    }
    result.lines += int(added.size());
    if (QFileInfo::exists(pending))
        result.error = QStringLiteral("%1 was collected but could not be deleted.").arg(pending);
    return result.error.isEmpty();
}

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList fromArray(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray())
        list << v.toString();
    return list;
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

    ReplayWorkJournals(QFileInfo(merged).absolutePath());
    if (QFileInfo(pending).isFile() && !mergePending(pending, copy, merged, row, result))
        return result;
    if (!QFileInfo(station).isFile())
        return result;
    if (!QFile::rename(station, pending)) {
        result.error = QStringLiteral("%1 could not be moved aside for collection.").arg(station);
        return result;
    }
    vx::failpoint("loyaltypush.collect.after-claim");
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

bool ReplaceWorkFile(const QString &path, const QStringList &lines)
{
    if (lines.isEmpty()) {
        const QString resolved = vx::paths::resolve(path);
        return !QFileInfo::exists(resolved) || QFile::remove(resolved);
    }
    return vx::text::writeLines(path, lines);
}

bool HoldsLines(const QString &path)
{
    bool readable = true;
    const QStringList lines = ReadWorkFile(path, &readable);
    return !readable || !lines.isEmpty();
}

bool WriteJournal(const QString &journal, const FileChange &change)
{
    QJsonObject o;
    if (!change.batch.isEmpty())
        o.insert(QStringLiteral("batch"), change.batch);
    QJsonArray writes;
    for (const auto &w : change.write)
        writes.append(QJsonObject{{QStringLiteral("path"), w.first}, {QStringLiteral("lines"), toArray(w.second)}});
    o.insert(QStringLiteral("write"), writes);
    o.insert(QStringLiteral("remove"), toArray(change.remove));
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    QSaveFile file(vx::paths::resolve(journal));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<FileChange> ReadJournal(const QString &journal)
{
    QFile file(vx::paths::resolve(journal));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    FileChange change;
    change.batch = o.value(QStringLiteral("batch")).toString();
    for (const QJsonValue &w : o.value(QStringLiteral("write")).toArray()) {
        const QJsonObject wo = w.toObject();
        change.write.append({wo.value(QStringLiteral("path")).toString(), fromArray(wo.value(QStringLiteral("lines")))});
    }
    change.remove = fromArray(o.value(QStringLiteral("remove")));
    return change;
}

ApplyResult ApplyJournal(const QString &journal, const FileChange &change, bool mayUndo,
                         const QByteArray &failpointPrefix)
{
    const QString journalPath = vx::paths::resolve(journal);
    for (const auto &w : change.write) {
        if (!ReplaceWorkFile(w.first, w.second)) {
            if (!mayUndo)
                return ApplyResult::Failed;
            QFile::remove(journalPath);
            return ApplyResult::Undone;
        }
    }
    vx::failpoint(QByteArray(failpointPrefix + ".after-write").constData());
    for (const QString &r : change.remove) {
        const QString path = vx::paths::resolve(r);
        // Its lines are placed already: a file that stays must not be taken up again.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            QFile::resize(path, 0);
    }
    vx::failpoint(QByteArray(failpointPrefix + ".after-remove").constData());
    QFile::remove(journalPath);
    return ApplyResult::Applied;
}

ApplyResult CommitFileChange(const QString &journal, const FileChange &change, const QByteArray &failpointPrefix)
{
    // A journal that could not be applied yet still holds lines: never replace it.
    if (QFileInfo::exists(vx::paths::resolve(journal)))
        return ApplyResult::Undone;
    if (!WriteJournal(journal, change)) {
        QFile::remove(vx::paths::resolve(journal));
        return ApplyResult::Undone;
    }
    vx::failpoint(QByteArray(failpointPrefix + ".after-journal").constData());
    return ApplyJournal(journal, change, true, failpointPrefix);
}

void ReplayWorkJournals(const QString &folder)
{
    const QDir dir(vx::paths::resolve(folder));
    const QStringList journals = dir.entryList({QLatin1Char('*') + JournalSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : journals) {
        if (name.compare(PointsBatchJournal, Qt::CaseInsensitive) == 0)
            continue;
        const QString path = dir.filePath(name);
        if (const auto change = ReadJournal(path); change && change->batch.isEmpty())
            ApplyJournal(path, *change, false, QByteArrayLiteral("loyaltypush.replay"));
    }
}

} // namespace loyal
