#include "collect.h"

#include "loyaltyfiles.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <vector>
#include <vx/failpoint.h>
#include <vx/paths.h>

namespace loyal {

using vx::files::Failure;
using vx::files::Status;

namespace {

constexpr qint64 MaxRecordBytes = 16 * 1024 * 1024;

struct Claim {
    QString path;      // the claimed file on its station
    QString merged;    // the work file its lines go to
    int row = 0;
    qint64 taken = 0;  // bytes appended to the merged file so far
};

struct Record {
    QList<Claim> claims;
    QString pendingMerged;     // a merged file being appended to ...
    qint64 pendingSize = -1;   // ... and its size before
};

QString recordPath(const QString &appDir)
{
    return workPath(appDir, ClaimsRecordFile);
}

std::optional<Record> loadRecord(const QString &appDir, QString *problem)
{
    const QString path = recordPath(appDir);
    if (!entryExists(path))
        return Record{};
    const vx::files::ReadResult read = vx::files::readFile(path, MaxRecordBytes);
    QJsonParseError parsed{};
    const QJsonDocument doc = read ? QJsonDocument::fromJson(read.bytes, &parsed) : QJsonDocument();
    if (!read) {
        *problem = FileProblem(ClaimsRecordFile, QStringLiteral("could not be read"), read.status);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        *problem = QStringLiteral("%1 could not be read: it is not a record of station claims.").arg(ClaimsRecordFile);
        return std::nullopt;
    }
    Record r;
    const QJsonObject o = doc.object();
    for (const QJsonValue &v : o.value(QStringLiteral("claims")).toArray()) {
        const QJsonObject c = v.toObject();
        r.claims.append({c.value(QStringLiteral("claim")).toString(), c.value(QStringLiteral("merged")).toString(),
                         c.value(QStringLiteral("row")).toInt(), qint64(c.value(QStringLiteral("taken")).toDouble())});
    }
    const QJsonObject pending = o.value(QStringLiteral("pending")).toObject();
    if (!pending.isEmpty()) {
        r.pendingMerged = pending.value(QStringLiteral("merged")).toString();
        r.pendingSize = qint64(pending.value(QStringLiteral("size")).toDouble(-1));
    }
    return r;
}

Status saveRecord(const QString &appDir, const Record &r)
{
    QJsonArray claims;
    for (const Claim &c : r.claims)
        claims.append(QJsonObject{{QStringLiteral("claim"), c.path},
                                  {QStringLiteral("merged"), c.merged},
                                  {QStringLiteral("row"), c.row},
                                  {QStringLiteral("taken"), double(c.taken)}});
    QJsonObject o{{QStringLiteral("claims"), claims}};
    if (r.pendingSize >= 0)
        o.insert(QStringLiteral("pending"), QJsonObject{{QStringLiteral("merged"), r.pendingMerged},
                                                        {QStringLiteral("size"), double(r.pendingSize)}});
    return vx::files::writeFile(recordPath(appDir), QJsonDocument(o).toJson(QJsonDocument::Indented));
}

// Cuts the merged file of an append that was not recorded back to its size before.
bool undoPending(const QString &appDir, Record &r, QStringList &problems)
{
    if (r.pendingSize < 0)
        return true;
    const QString merged = workPath(appDir, r.pendingMerged);
    if (const Status s = truncateFile(merged, r.pendingSize); !s && s.failure != Failure::Missing) {
        problems << FileProblem(r.pendingMerged, QStringLiteral("could not be put right"), s);
        return false;
    }
    r.pendingMerged.clear();
    r.pendingSize = -1;
    if (const Status s = saveRecord(appDir, r); !s) {
        problems << FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), s);
        return false;
    }
    return true;
}

QString uniqueTag()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

bool isBlank(const QByteArray &line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; });
}

bool folderReachable(const QString &file)
{
    struct stat st{};
    return ::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Serves events for `ms`, or until `stopped` holds.
void waitTick(int ms, const std::function<bool()> &stopped)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QTimer poll;
    if (stopped) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stopped())
                loop.quit();
        });
        poll.start(10);
    }
    loop.exec();
}

// A claim opened for this run.
struct Taking {
    int index = 0;              // in the record
    ReadFile file;
    ReadFile::Look before;      // as it was before the tick
    bool leftover = false;      // claimed by an earlier collection
    qint64 takenBefore = 0;
};

QString stationProblem(int row, const QString &path, const QString &what)
{
    return QStringLiteral("POS %1: %2 %3").arg(row).arg(QDir::toNativeSeparators(path), what);
}

} // namespace

QStringList RecoverCollection(const QString &appDir)
{
    QStringList problems;
    QString problem;
    std::optional<Record> r = loadRecord(appDir, &problem);
    if (!r)
        return {problem};
    undoPending(appDir, *r, problems);
    return problems;
}

CollectResult CollectStationFiles(const QString &appDir, const QString &stationFile, const QString &mergedFile,
                                  const QList<Station> &stations, const CollectHooks &hooks)
{
    CollectResult result;
    QString problem;
    std::optional<Record> loaded = loadRecord(appDir, &problem);
    if (!loaded) {
        result.errors << problem + QStringLiteral(" Nothing was collected.");
        return result;
    }
    Record record = std::move(*loaded);
    if (!undoPending(appDir, record, result.errors))
        return result;
    const QString merged = workPath(appDir, mergedFile);
    const auto save = [&](int row, const QString &path) {
        const Status s = saveRecord(appDir, record);
        if (!s)
            result.errors << stationProblem(row, path, FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), s));
        return s.ok();
    };

    // Claims an earlier collection made: gone ones are forgotten, the others taken on.
    std::vector<Taking> taking;
    for (qsizetype i = record.claims.size() - 1; i >= 0; --i) {
        const Claim &c = record.claims[i];
        if (c.merged == mergedFile && !entryExists(c.path) && folderReachable(c.path))
            record.claims.removeAt(i);
    }
    for (int i = 0; i < record.claims.size(); ++i) {
        const Claim &c = record.claims[i];
        if (c.merged != mergedFile)
            continue;
        ReadFile file(c.path);
        if (!file.isOpen() && !folderReachable(c.path))
            continue;   // its station cannot be reached now
        if (!file.isOpen()) {
            result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be read: ") + file.status().text() + '.');
            continue;
        }
        const ReadFile::Look look = file.look();
        taking.push_back({i, std::move(file), look, true, c.taken});
    }

    // The stations' files, claimed by a rename: what the POS writes next goes to a new file.
    for (const Station &s : stations) {
        if (s.folder.trimmed().isEmpty() || !vx::paths::dirExists(s.folder))
            continue;
        const QString file = vx::paths::join(s.folder, stationFile);
        const qint64 size = fileSize(file);
        if (size == 0 && !entryExists(file))
            continue;
        if (size < 0) {
            result.errors << stationProblem(s.row, file, QStringLiteral("is not a regular file and was left as it is."));
            continue;
        }
        const QString claim = file + QLatin1Char('.') + uniqueTag() + CollectingSuffix;
        record.claims.append({claim, mergedFile, s.row, 0});
        if (!save(s.row, file)) {
            record.claims.removeLast();
            continue;
        }
        const Status renamed = vx::files::renameNoReplace(file, claim);
        if (!renamed) {
            record.claims.removeLast();
            if (renamed.failure != Failure::Missing)   // gone: taken by someone else meanwhile
                result.errors << stationProblem(s.row, file, QStringLiteral("could not be claimed: ") + renamed.text() + '.');
            save(s.row, file);
            continue;
        }
        vx::failpoint("loyaltypush.collect.after-claim");
        ReadFile opened(claim);
        if (!opened.isOpen()) {
            result.errors << stationProblem(s.row, claim, QStringLiteral("could not be read: ") + opened.status().text() + '.');
            continue;
        }
        const ReadFile::Look look = opened.look();
        taking.push_back({int(record.claims.size() - 1), std::move(opened), look, false, 0});
    }
    if (taking.empty())
        return result;

    waitTick(hooks.tickMs, hooks.stopped);
    if (hooks.stopped && hooks.stopped())
        return result;

    std::stable_sort(taking.begin(), taking.end(), [&](const Taking &a, const Taking &b) {
        return record.claims[a.index].row < record.claims[b.index].row;
    });
    QList<int> removed;
    for (const Taking &t : taking) {
        Claim &c = record.claims[t.index];
        if (hooks.reading)
            hooks.reading(c.row);
        const ReadFile::Look after = t.file.look();
        if (after.size < c.taken) {
            result.errors << stationProblem(c.row, c.path, QStringLiteral("was cut shorter by another program and was "
                                                                          "left as it is."));
            continue;
        }
        const bool unchanged = after == t.before;
        // A file still being written is taken up to the last line it held before the tick.
        const qint64 end = unchanged ? after.size : t.file.lastLineEnd(c.taken, qMax(c.taken, t.before.size));
        if (end == c.taken) {
            // Taken whole by an earlier collection and unchanged since: no writer holds it.
            if (unchanged && t.leftover && t.takenBefore == after.size) {
                if (const Status s = removeFile(c.path); s)
                    removed << t.index;
            }
            continue;
        }

        const qint64 mergedSize = fileSize(merged);
        if (mergedSize < 0) {
            result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                              + FileProblem(mergedFile, QStringLiteral("could not be written"),
                                                                            {Failure::NotRegular, 0}));
            continue;
        }
        record.pendingMerged = mergedFile;
        record.pendingSize = mergedSize;
        if (!save(c.row, c.path)) {
            record.pendingSize = -1;
            continue;
        }
        LineWriter out(merged, LineWriter::Mode::Append);
        const QByteArray suffix = ',' + QByteArray::number(c.row);
        int lines = 0;
        const Status read = t.file.forEachLine(c.taken, end, [&](const QByteArray &line) {
            if (!isBlank(line)) {
                out.writeLine(line + suffix);
                ++lines;
            }
            return out.status().ok();
        });
        const Status written = out.finish();
        if (read && written)
            vx::failpoint("loyaltypush.collect.after-append");
        const qint64 takenFrom = c.taken;
        record.pendingSize = -1;
        c.taken = end;
        Status recorded = read && written ? saveRecord(appDir, record) : Status{};
        if (!read || !written || !recorded) {
            // Its lines stay in the claim; the merged file goes back to what it was. When it
            // cannot, the record on disk still notes the size: the next run cuts it back.
            c.taken = takenFrom;
            if (const Status cut = truncateFile(merged, mergedSize); !cut) {
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                  + FileProblem(mergedFile, QStringLiteral("could not be put right"), cut));
                return result;
            }
            if (!read)
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be read: ") + read.text() + '.');
            else if (!written)
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                  + FileProblem(mergedFile, QStringLiteral("could not be written"), written));
            else
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                  + FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), recorded));
            saveRecord(appDir, record);
            continue;
        }
        vx::failpoint("loyaltypush.collect.after-record");
        result.lines += lines;
    }
    if (!removed.isEmpty()) {
        std::sort(removed.begin(), removed.end(), std::greater<int>());
        for (int i : removed)
            record.claims.removeAt(i);
        saveRecord(appDir, record);   // a claim that stays listed is forgotten when found gone
    }
    return result;
}

} // namespace loyal
