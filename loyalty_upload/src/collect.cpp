#include "collect.h"

#include "loyaltyfiles.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>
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
    QString station;   // its station folder as the list gave it ("" in older records)
    ReadFile::Look seen;   // as the last collection found it (size -1: not looked at yet)
};

struct Record {
    QList<Claim> claims;
    QString pendingMerged;     // a merged file being appended to ...
    qint64 pendingSize = -1;   // ... and its size before
};

// A file name in the program folder itself, as the merged files have.
bool isWorkFileName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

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
        Claim claim{c.value(QStringLiteral("claim")).toString(), c.value(QStringLiteral("merged")).toString(),
                    c.value(QStringLiteral("row")).toInt(), qint64(c.value(QStringLiteral("taken")).toDouble(-1)),
                    c.value(QStringLiteral("station")).toString(), {}};
        if (c.contains(QStringLiteral("seenSize"))) {
            claim.seen.size = qint64(c.value(QStringLiteral("seenSize")).toDouble(-1));
            claim.seen.changed = c.value(QStringLiteral("seenChanged")).toString().toLongLong();
        }
        r.claims.append(claim);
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
    for (const Claim &c : r.claims) {
        QJsonObject o{{QStringLiteral("claim"), c.path},
                      {QStringLiteral("merged"), c.merged},
                      {QStringLiteral("row"), c.row},
                      {QStringLiteral("taken"), double(c.taken)}};
        if (!c.station.isEmpty())
            o.insert(QStringLiteral("station"), c.station);
        if (c.seen.size >= 0) {
            o.insert(QStringLiteral("seenSize"), double(c.seen.size));
            o.insert(QStringLiteral("seenChanged"), QString::number(c.seen.changed));   // beyond a double's digits
        }
        claims.append(o);
    }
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
    if (!isWorkFileName(r.pendingMerged)) {
        // No merged file of ours: nothing is cut back.
        r.pendingMerged.clear();
        r.pendingSize = -1;
        if (const Status s = saveRecord(appDir, r); !s) {
            problems << FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), s);
            return false;
        }
        return true;
    }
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

QString stationProblem(int row, const QString &path, const QString &what)
{
    return QStringLiteral("POS %1: %2 %3").arg(row).arg(QDir::toNativeSeparators(path), what);
}

// The station folder whose share a claim lies on; for a claim of an older record, which
// does not name it, the claim's own folder.
QString shareOf(const Claim &c)
{
    return c.station.isEmpty() ? QFileInfo(c.path).absolutePath() : c.station;
}

// The station folder a claim belongs to: the one the record names, or (older records) the
// folder as far above the claim as the station file lies below its station folder.
QString stationOf(const Claim &c, const QString &stationFile)
{
    if (!c.station.isEmpty())
        return c.station;
    QString folder = QFileInfo(c.path).path();
    const qsizetype depth = stationFile.split(QLatin1Char('\\'), Qt::SkipEmptyParts).size() - 1;
    for (qsizetype i = 0; i < depth; ++i)
        folder = QFileInfo(folder).path();
    return folder;
}

// Whether a claim of the record is one this program makes: the station file's name, a tag
// and ".COLLECTING", beside where the station file lies in the claim's station folder; a row
// and an offset in range. Anything else (a damaged or edited record) is never read or removed.
bool isSoundClaim(const Claim &c, const QString &stationFile)
{
    if (c.row < 1 || c.taken < 0 || !QDir::isAbsolutePath(c.path) || QDir::cleanPath(c.path) != c.path)
        return false;
    const QString station = stationOf(c, stationFile);
    if (station.trimmed().isEmpty())
        return false;
    const QFileInfo expected(vx::paths::join(station, stationFile));
    const QFileInfo claim(c.path);
    if (claim.path() != QDir::cleanPath(expected.path()))
        return false;
    const QString name = claim.fileName();
    const QString base = expected.fileName() + QLatin1Char('.');
    if (!name.startsWith(base, Qt::CaseInsensitive) || !name.endsWith(CollectingSuffix))
        return false;
    const QString tag = name.mid(base.size(), name.size() - base.size() - CollectingSuffix.size());
    return !tag.isEmpty() && std::all_of(tag.begin(), tag.end(), [](QChar ch) {
        return ch == QLatin1Char('-') || (ch.unicode() < 0x80 && ch.isLetterOrNumber());
    });
}

// Whether the claim's station is in the station list: only those are collected.
bool isListed(const Claim &c, const QString &stationFile, const QList<Station> &stations)
{
    const QString station = stationOf(c, stationFile);
    return std::any_of(stations.begin(), stations.end(), [&](const Station &s) {
        return c.station.isEmpty() ? QDir::cleanPath(vx::paths::resolve(s.folder)) == station : s.folder == station;
    });
}

using FileRef = std::shared_ptr<const ReadFile>;   // shared with the calls that use it

// Calls on the station folders for one collection: each runs off the window's thread and is
// waited for at most the time-out. A station that does not answer is reported once.
class StationCalls {
public:
    StationCalls(const CollectHooks &hooks, QStringList &errors)
        : m_hooks(hooks), m_calls(hooks.stations ? *hooks.stations : m_own), m_errors(errors),
          m_watched(!hooks.context.isNull())
    {
    }

    // The context is gone or the application quits: nothing more is taken.
    bool stopped() const { return m_gaveUp || (m_watched && m_hooks.context.isNull()); }
    // Whether the station did not answer in this collection.
    bool silent(const QString &station) const { return m_silent.contains(station); }

    // The job's result; nothing when the station did not answer in time (or still has a call
    // that did not) or the wait was cut short. A result that comes too late is dropped: jobs
    // own what they touch and write nothing the collection keeps.
    template <class T>
    std::optional<T> call(const QString &station, int row, std::function<T()> job)
    {
        if (stopped() || silent(station))
            return std::nullopt;
        vx::OffThreadResult<T> r =
            m_calls.run<T>(station, std::move(job), m_hooks.stationTimeoutMs, m_hooks.context.data());
        if (r.done())
            return std::move(r.value);
        if (r.waited == vx::Waited::GaveUp) {
            m_gaveUp = true;
        } else {
            m_silent.insert(station);
            m_errors << stationProblem(row, station, QStringLiteral("did not answer within %1 seconds.")
                                                         .arg((m_hooks.stationTimeoutMs + 999) / 1000));
        }
        return std::nullopt;
    }

    // Serves events for `ms`, or until the collection is stopped.
    void waitTick(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        if (m_hooks.context)
            QObject::connect(m_hooks.context.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        if (!stopped())
            loop.exec();
    }

private:
    const CollectHooks &m_hooks;
    vx::ShareCalls m_own;
    vx::ShareCalls &m_calls;
    QStringList &m_errors;
    QSet<QString> m_silent;
    bool m_watched = false;
    bool m_gaveUp = false;
};

// A claim of the record as found on its station before the tick.
struct Found {
    QString path;
    bool forget = false;     // gone, with its folder there: no longer on the station
    FileRef file;            // opened; null when it could not be
    vx::files::Status status;
    bool unreachable = false;
    ReadFile::Look look;
};

// Claims of earlier collections on one station, looked up and opened.
QList<Found> findClaims(const QStringList &paths)
{
    QList<Found> found;
    for (const QString &path : paths) {
        Found f;
        f.path = path;
        if (!entryExists(path) && folderReachable(path)) {
            f.forget = true;
        } else {
            auto file = std::make_shared<const ReadFile>(path);
            if (file->isOpen()) {
                f.look = file->look();
                f.file = std::move(file);
            } else {
                f.status = file->status();
                f.unreachable = !folderReachable(path);
            }
        }
        found << f;
    }
    return found;
}

// A station's file before its claim.
struct StationFile {
    bool present = false;   // the folder is there and holds the file
    QString path;
    qint64 size = 0;        // -1: not a regular file
};

StationFile lookUp(const QString &folder, const QString &relative)
{
    StationFile f;
    if (!vx::paths::dirExists(folder))
        return f;
    f.path = vx::paths::join(folder, relative);
    f.size = fileSize(f.path);
    f.present = f.size != 0 || entryExists(f.path);
    return f;
}

// The claim rename, and the claimed file opened. (A job that failed to run at all leaves
// this failure.)
struct Claimed {
    vx::files::Status renamed{Failure::Io, EIO};
    FileRef file;
    ReadFile::Look look;
};

Claimed claimFile(const QString &file, const QString &claim)
{
    Claimed c;
    c.renamed = vx::files::renameNoReplace(file, claim);
    if (c.renamed) {
        auto opened = std::make_shared<const ReadFile>(claim);
        if (opened->isOpen())
            c.look = opened->look();
        c.file = std::move(opened);
    }
    return c;
}

// A claim opened for this run.
struct Taking {
    int index = 0;              // in the record
    FileRef file;
    ReadFile::Look before;      // as it was before the tick
    bool leftover = false;      // claimed by an earlier collection
    qint64 takenBefore = 0;
    ReadFile::Look seen;        // as the previous collection found it
};

// A claim as found after the tick: how far to take it, or whether it was removed.
struct Looked {
    ReadFile::Look after;
    qint64 end = 0;
    bool removed = false;
};

Looked lookAgain(const Taking &t, const QString &path, qint64 taken)
{
    Looked l;
    l.after = t.file->look();
    if (l.after.size < taken)
        return l;
    const bool unchanged = l.after == t.before;
    // A file is taken up to its last line end: the last line may still be being written (a
    // writer that holds the file open and stops mid-line), and one still growing is taken
    // only as far as it was before the tick. A last line without its line end is taken once
    // the file is found as the previous collection left it.
    const bool settled = unchanged && t.leftover && l.after == t.seen;
    l.end = settled ? l.after.size : t.file->lastLineEnd(taken, unchanged ? l.after.size : qMax(taken, t.before.size));
    // Taken whole by an earlier collection and unchanged since: no writer holds it.
    if (l.end == taken && unchanged && t.leftover && t.takenBefore == l.after.size)
        l.removed = removeFile(path).ok();
    return l;
}

// Bytes of a claim read in one call.
struct Piece {
    QByteArray bytes;
    vx::files::Status status{Failure::Io, EIO};
};

constexpr qint64 PieceBytes = 4 * 1024 * 1024;

Piece readPiece(const FileRef &file, qint64 at, qint64 size)
{
    Piece p;
    p.bytes.resize(size);
    const qint64 n = file->readAt(p.bytes.data(), size, at);
    if (n < 0)
        p.status = vx::files::Status::fromErrno(errno);
    else if (n > 0)
        p.status = {};
    // else the file became shorter than it was
    p.bytes.resize(qMax<qint64>(n, 0));
    return p;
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
    StationCalls calls(hooks, result.errors);
    const QString merged = workPath(appDir, mergedFile);
    const auto save = [&](int row, const QString &path) {
        const Status s = saveRecord(appDir, record);
        if (!s)
            result.errors << stationProblem(row, path, FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), s));
        return s.ok();
    };

    // Entries of the record that are no claims this program makes are refused: their files
    // are never read or removed.
    bool refused = false;
    for (qsizetype i = record.claims.size() - 1; i >= 0; --i) {
        const Claim &c = record.claims[i];
        if (c.merged != mergedFile || isSoundClaim(c, stationFile))
            continue;
        result.warnings << QStringLiteral("%1 named %2, which is no station file claimed by this program; the "
                                          "entry was refused and the file left as it is.")
                               .arg(ClaimsRecordFile, QDir::toNativeSeparators(c.path));
        record.claims.removeAt(i);
        refused = true;
    }
    if (refused) {
        if (const Status s = saveRecord(appDir, record); !s) {
            result.errors << FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), s)
                                 + QStringLiteral(" Nothing was collected.");
            return result;
        }
    }

    // Claims an earlier collection made on the listed stations, looked up station by station:
    // gone ones are forgotten, the others taken on. Claims on stations of another list (a
    // store not chosen now) wait for theirs.
    QStringList shares;
    QHash<QString, QStringList> claimsOn;
    QHash<QString, int> rowOf;
    for (const Claim &c : std::as_const(record.claims)) {
        if (c.merged != mergedFile || !isListed(c, stationFile, stations))
            continue;
        const QString share = shareOf(c);
        if (!claimsOn.contains(share)) {
            shares << share;
            rowOf.insert(share, c.row);
        }
        claimsOn[share] << c.path;
    }
    QHash<QString, Found> found;
    for (const QString &share : std::as_const(shares)) {
        const QStringList paths = claimsOn.value(share);
        const std::optional<QList<Found>> looked =
            calls.call<QList<Found>>(share, rowOf.value(share), [paths] { return findClaims(paths); });
        if (calls.stopped())
            return result;
        for (const Found &f : looked.value_or(QList<Found>()))
            found.insert(f.path, f);
    }
    for (qsizetype i = record.claims.size() - 1; i >= 0; --i) {
        const Claim &c = record.claims[i];
        if (c.merged == mergedFile && found.value(c.path).forget)
            record.claims.removeAt(i);
    }
    std::vector<Taking> taking;
    for (int i = 0; i < record.claims.size(); ++i) {
        const Claim &c = record.claims[i];
        const auto f = found.constFind(c.path);
        if (c.merged != mergedFile || f == found.cend() || f->unreachable)
            continue;   // not ours now, or its station does not answer
        if (!f->file) {
            result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be read: ") + f->status.text() + '.');
            continue;
        }
        taking.push_back({i, f->file, f->look, true, c.taken, c.seen});
    }

    // The stations' files, claimed by a rename: what the POS writes next goes to a new file.
    for (const Station &s : stations) {
        if (!s.active || s.folder.trimmed().isEmpty())
            continue;
        const QString folder = s.folder;
        const std::optional<StationFile> file =
            calls.call<StationFile>(folder, s.row, [folder, stationFile] { return lookUp(folder, stationFile); });
        if (calls.stopped())
            return result;
        if (!file || !file->present)
            continue;
        if (file->size < 0) {
            result.errors << stationProblem(s.row, file->path, QStringLiteral("is not a regular file and was left as it is."));
            continue;
        }
        const QString claim = file->path + QLatin1Char('.') + uniqueTag() + CollectingSuffix;
        record.claims.append({claim, mergedFile, s.row, 0, folder, {}});
        if (!save(s.row, file->path)) {
            record.claims.removeLast();
            continue;
        }
        const QString path = file->path;
        const std::optional<Claimed> claimed =
            calls.call<Claimed>(folder, s.row, [path, claim] { return claimFile(path, claim); });
        if (!claimed) {
            // The rename may still come about: the claim stays listed, to be taken by a later
            // collection, or forgotten by one that finds it never came.
            if (calls.stopped())
                return result;
            continue;
        }
        if (!claimed->renamed) {
            record.claims.removeLast();
            if (claimed->renamed.failure != Failure::Missing)   // gone: taken by someone else meanwhile
                result.errors << stationProblem(s.row, path, QStringLiteral("could not be claimed: ") + claimed->renamed.text() + '.');
            save(s.row, path);
            continue;
        }
        vx::failpoint("loyaltypush.collect.after-claim");
        if (!claimed->file || !claimed->file->isOpen()) {
            const Status why = claimed->file ? claimed->file->status() : Status{Failure::Io, EIO};
            result.errors << stationProblem(s.row, claim, QStringLiteral("could not be read: ") + why.text() + '.');
            continue;
        }
        taking.push_back({int(record.claims.size() - 1), claimed->file, claimed->look, false, 0, {}});
    }
    if (taking.empty())
        return result;

    calls.waitTick(hooks.tickMs);
    if (calls.stopped())
        return result;

    std::stable_sort(taking.begin(), taking.end(), [&](const Taking &a, const Taking &b) {
        return record.claims[a.index].row < record.claims[b.index].row;
    });
    QList<int> removed;
    bool looks = false;   // claims found as they are now, to be recorded
    for (const Taking &t : taking) {
        Claim &c = record.claims[t.index];
        const QString share = shareOf(c);
        if (calls.silent(share))
            continue;
        if (hooks.reading)
            hooks.reading(c.row);
        const QString path = c.path;
        const qint64 taken = c.taken;
        const std::optional<Looked> looked =
            calls.call<Looked>(share, c.row, [t, path, taken] { return lookAgain(t, path, taken); });
        if (calls.stopped())
            return result;
        if (!looked)
            continue;
        c.seen = looked->after;
        looks = true;
        if (looked->after.size < c.taken) {
            result.errors << stationProblem(c.row, c.path, QStringLiteral("was cut shorter by another program and was "
                                                                          "left as it is."));
            continue;
        }
        const qint64 end = looked->end;
        if (end == c.taken) {
            if (looked->removed)
                removed << t.index;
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
        // A run of NUL bytes ends a line: the lines around what a power cut left are taken
        // whole, and a piece cut short is set aside by the upload with the other bad lines.
        LineSplitter splitter(
            [&](const QByteArray &line) {
                if (!isBlank(line)) {
                    out.writeLine(line + suffix);
                    ++lines;
                }
                return out.status().ok();
            },
            LineSplitter::NulRuns::EndLines);
        // The claim is read a piece at a time, each piece in one call on its station.
        Status read = end > MaxFileBytes ? Status{Failure::TooLarge, 0} : Status{};
        bool answered = true;
        for (qint64 at = c.taken; read && at < end && out.status().ok();) {
            const FileRef file = t.file;
            const qint64 size = qMin(PieceBytes, end - at);
            const std::optional<Piece> piece =
                calls.call<Piece>(share, c.row, [file, at, size] { return readPiece(file, at, size); });
            if (!piece) {
                answered = false;
                break;
            }
            read = piece->status;
            if (read) {
                splitter.feed(piece->bytes.constData(), piece->bytes.size());
                at += piece->bytes.size();
            }
        }
        if (answered && read)
            splitter.finish();
        const Status written = out.finish();
        if (answered && read && written)
            vx::failpoint("loyaltypush.collect.after-append");
        const qint64 takenFrom = c.taken;
        record.pendingSize = -1;
        c.taken = end;
        Status recorded = answered && read && written ? saveRecord(appDir, record) : Status{};
        if (!answered || !read || !written || !recorded) {
            // Its lines stay in the claim; the merged file goes back to what it was. When it
            // cannot, the record on disk still notes the size: the next run cuts it back.
            c.taken = takenFrom;
            if (const Status cut = truncateFile(merged, mergedSize); !cut) {
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                  + FileProblem(mergedFile, QStringLiteral("could not be put right"), cut));
                return result;
            }
            if (!answered) {
                // Said when the station did not answer.
            } else if (!read) {
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be read: ") + read.text(MaxFileBytes) + '.');
            } else if (!written) {
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                  + FileProblem(mergedFile, QStringLiteral("could not be written"), written));
            } else {
                result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                  + FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), recorded));
            }
            saveRecord(appDir, record);
            if (calls.stopped())
                return result;
            continue;
        }
        vx::failpoint("loyaltypush.collect.after-record");
        result.lines += lines;
        if (splitter.nulRuns() > 0)
            result.warnings << stationProblem(c.row, c.path, QStringLiteral("was damaged: it holds runs of NUL bytes, as a "
                                                                            "power cut leaves. The lines around them were "
                                                                            "collected; pieces that are no whole line are "
                                                                            "set aside at the upload."));
    }
    if (!removed.isEmpty() || looks) {
        std::sort(removed.begin(), removed.end(), std::greater<int>());
        for (int i : removed)
            record.claims.removeAt(i);
        saveRecord(appDir, record);   // a claim that stays listed is forgotten when found gone
    }
    return result;
}

} // namespace loyal
