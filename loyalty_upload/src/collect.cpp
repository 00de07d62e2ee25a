#include "collect.h"

#include "loyaltyfiles.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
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
    LineReader::Look seen;   // as the last collection found it (size -1: not looked at yet)
    // Where the last line taken begins when it was taken before its end; -1 when none. What
    // follows it later is its rest.
    qint64 openLine = -1;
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
                    c.value(QStringLiteral("station")).toString(), {},
                    qint64(c.value(QStringLiteral("openLine")).toDouble(-1))};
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
        if (c.openLine >= 0)
            o.insert(QStringLiteral("openLine"), double(c.openLine));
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
    // Only a merged file of ours is cut back.
    if (isWorkFileName(r.pendingMerged)) {
        const QString merged = workPath(appDir, r.pendingMerged);
        if (const Status s = vx::files::truncateFile(merged, r.pendingSize); !s && s.failure != Failure::Missing) {
            problems << FileProblem(r.pendingMerged, QStringLiteral("could not be put right"), s);
            return false;
        }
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

// Hands bytes on to a line splitter with every run of NUL bytes turned into one line end, and
// keeps where the piece not yet ended begins. While the line a run ends is handed on,
// `endedByRun` is set.
class NulRunsEndLines {
public:
    NulRunsEndLines(LineSplitter &lines, bool &endedByRun, qint64 at)
        : m_lines(lines), m_endedByRun(endedByRun), m_at(at), m_pieceStart(at)
    {
    }
    bool feed(const char *bytes, qint64 size)
    {
        qint64 start = 0;
        for (qint64 i = 0; i < size; ++i) {
            if (bytes[i] == '\r' || bytes[i] == '\n')
                m_pieceStart = m_at + i + 1;
            if (bytes[i] != '\0') {
                m_inRun = false;
                continue;
            }
            m_pieceStart = m_at + i + 1;
            if (!m_lines.feed(bytes + start, i - start))
                return false;
            start = i + 1;
            if (!m_inRun) {
                m_inRun = true;
                ++m_runs;
                m_endedByRun = true;
                const bool more = m_lines.feed("\n", 1);
                m_endedByRun = false;
                if (!more)
                    return false;
            }
        }
        m_at += size;
        return m_lines.feed(bytes + start, size - start);
    }
    // The runs met.
    int runs() const { return m_runs; }
    // The offset where the bytes after the last line end or NUL begin.
    qint64 pieceStart() const { return m_pieceStart; }

private:
    LineSplitter &m_lines;
    bool &m_endedByRun;
    qint64 m_at;
    qint64 m_pieceStart;
    bool m_inRun = false;
    int m_runs = 0;
};

// The folder part of a path as written ("/" for an entry of the root), and its last name.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool folderReachable(const QString &file)
{
    return vx::files::stampOf(folderOf(file), vx::files::Follow::Yes).isDirectory();
}

QString stationProblem(int row, const QString &path, const QString &what)
{
    return QStringLiteral("POS %1: %2 %3").arg(row).arg(QDir::toNativeSeparators(path), what);
}

// The station folder whose share a claim lies on; for a claim of an older record, which
// does not name it, the claim's own folder.
QString shareOf(const Claim &c)
{
    return c.station.isEmpty() ? folderOf(c.path) : c.station;
}

// The station folder a claim belongs to: the one the record names, or (older records) the
// folder as far above the claim as the station file lies below its station folder.
QString stationOf(const Claim &c, const QString &stationFile)
{
    if (!c.station.isEmpty())
        return c.station;
    QString folder = folderOf(c.path);
    const qsizetype depth = stationFile.split(QLatin1Char('\\'), Qt::SkipEmptyParts).size() - 1;
    for (qsizetype i = 0; i < depth; ++i)
        folder = folderOf(folder);
    return folder;
}

// Whether a claim of the record is one this program makes: the station file's name, a tag
// and ".COLLECTING", beside where the station file lies in the claim's station folder; a row
// and an offset in range. Anything else (a damaged or edited record) is never read or removed.
bool isSoundClaim(const Claim &c, const QString &stationFile)
{
    if (c.row < 1 || c.taken < 0 || c.openLine > c.taken || !QDir::isAbsolutePath(c.path))
        return false;
    const QString station = stationOf(c, stationFile);
    if (station.trimmed().isEmpty())
        return false;
    const QString expected = vx::paths::join(station, stationFile);
    if (QDir::cleanPath(folderOf(c.path)) != QDir::cleanPath(folderOf(expected)))
        return false;
    const QString name = nameOf(c.path);
    const QString base = nameOf(expected) + QLatin1Char('.');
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

using FileRef = std::shared_ptr<const LineReader>;   // shared with the calls that use it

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
        if (vx::serveEventsUntil([this] { return stopped(); }, ms, m_hooks.context.data()) == vx::Waited::GaveUp)
            m_gaveUp = true;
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
    LineReader::Look look;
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
            auto file = std::make_shared<const LineReader>(path, MaxFileBytes);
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
    LineReader::Look look;
};

Claimed claimFile(const QString &file, const QString &claim)
{
    Claimed c;
    c.renamed = vx::files::renameNoReplace(file, claim);
    if (c.renamed) {
        auto opened = std::make_shared<const LineReader>(claim, MaxFileBytes);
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
    LineReader::Look before;      // as it was before the tick
    bool leftover = false;      // claimed by an earlier collection
    qint64 takenBefore = 0;
    LineReader::Look seen;        // as the previous collection found it
};

// A claim as found after the tick: how far to take it, or whether it was removed.
struct Looked {
    LineReader::Look after;
    qint64 end = 0;
    bool removed = false;
};

Looked lookAgain(const Taking &t, const QString &path, qint64 taken, bool lineOpen)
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
    // Taken whole by an earlier collection and unchanged since: no writer holds it, unless
    // its last line was taken before its end (the rest may still come).
    if (l.end == taken && unchanged && t.leftover && t.takenBefore == l.after.size && !lineOpen)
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

namespace {

// One collection of one station file into its merged file, step by step. Each step returns
// false when the collection stops there (cut short, or the record cannot be kept).
class Collection {
public:
    Collection(const QString &appDir, const QString &stationFile, const QString &mergedFile,
               const QList<Station> &stations, const CollectHooks &hooks)
        : m_appDir(appDir), m_stationFile(stationFile), m_mergedFile(mergedFile), m_stations(stations),
          m_hooks(hooks), m_merged(workPath(appDir, mergedFile)), m_calls(hooks, m_result.errors)
    {
    }

    CollectResult run()
    {
        if (!openRecord() || !refuseForeignEntries() || !takeOnEarlierClaims() || !claimStationFiles()
            || m_taking.empty())
            return m_result;
        m_calls.waitTick(m_hooks.tickMs);
        if (m_calls.stopped())
            return m_result;
        std::stable_sort(m_taking.begin(), m_taking.end(), [&](const Taking &a, const Taking &b) {
            return m_record.claims[a.index].row < m_record.claims[b.index].row;
        });
        for (const Taking &t : m_taking) {
            if (!take(t))
                return m_result;
        }
        forgetRemoved();
        return m_result;
    }

private:
    // The record as the last collection left it, an append a kill interrupted undone.
    bool openRecord()
    {
        QString problem;
        std::optional<Record> loaded = loadRecord(m_appDir, &problem);
        if (!loaded) {
            m_result.errors << problem + QStringLiteral(" Nothing was collected.");
            return false;
        }
        m_record = std::move(*loaded);
        return undoPending(m_appDir, m_record, m_result.errors);
    }

    // Entries of the record that are no claims this program makes are refused: their files
    // are never read or removed.
    bool refuseForeignEntries()
    {
        bool refused = false;
        for (qsizetype i = m_record.claims.size() - 1; i >= 0; --i) {
            const Claim &c = m_record.claims[i];
            if (c.merged != m_mergedFile || isSoundClaim(c, m_stationFile))
                continue;
            m_result.warnings << QStringLiteral("%1 named %2, which is no station file claimed by this program; the "
                                                "entry was refused and the file left as it is.")
                                     .arg(ClaimsRecordFile, QDir::toNativeSeparators(c.path));
            m_record.claims.removeAt(i);
            refused = true;
        }
        if (!refused)
            return true;
        if (const Status s = saveRecord(m_appDir, m_record); !s) {
            m_result.errors << FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), s)
                                   + QStringLiteral(" Nothing was collected.");
            return false;
        }
        return true;
    }

    // Claims an earlier collection made on the listed stations, looked up station by station:
    // gone ones are forgotten, the others taken on. Claims on stations of another list (a
    // store not chosen now) wait for theirs.
    bool takeOnEarlierClaims()
    {
        QStringList shares;
        QHash<QString, QStringList> claimsOn;
        QHash<QString, int> rowOf;
        for (const Claim &c : std::as_const(m_record.claims)) {
            if (c.merged != m_mergedFile || !isListed(c, m_stationFile, m_stations))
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
                m_calls.call<QList<Found>>(share, rowOf.value(share), [paths] { return findClaims(paths); });
            if (m_calls.stopped())
                return false;
            for (const Found &f : looked.value_or(QList<Found>()))
                found.insert(f.path, f);
        }
        for (qsizetype i = m_record.claims.size() - 1; i >= 0; --i) {
            const Claim &c = m_record.claims[i];
            if (c.merged == m_mergedFile && found.value(c.path).forget)
                m_record.claims.removeAt(i);
        }
        for (int i = 0; i < m_record.claims.size(); ++i) {
            const Claim &c = m_record.claims[i];
            const auto f = found.constFind(c.path);
            if (c.merged != m_mergedFile || f == found.cend() || f->unreachable)
                continue;   // not ours now, or its station does not answer
            if (!f->file) {
                m_result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be read: ") + f->status.text() + '.');
                continue;
            }
            m_taking.push_back({i, f->file, f->look, true, c.taken, c.seen});
        }
        return true;
    }

    // The stations' files, claimed by a rename: what the POS writes next goes to a new file.
    bool claimStationFiles()
    {
        for (const Station &s : m_stations) {
            if (!s.active || s.folder.trimmed().isEmpty())
                continue;
            const QString folder = s.folder;
            const QString stationFile = m_stationFile;
            const std::optional<StationFile> file =
                m_calls.call<StationFile>(folder, s.row, [folder, stationFile] { return lookUp(folder, stationFile); });
            if (m_calls.stopped())
                return false;
            if (!file || !file->present)
                continue;
            if (file->size < 0) {
                m_result.errors << stationProblem(s.row, file->path,
                                                  QStringLiteral("is not a regular file and was left as it is."));
                continue;
            }
            const QString claim = file->path + QLatin1Char('.') + uniqueTag() + CollectingSuffix;
            m_record.claims.append({claim, m_mergedFile, s.row, 0, folder, {}, -1});
            if (!save(s.row, file->path)) {
                m_record.claims.removeLast();
                continue;
            }
            const QString path = file->path;
            const std::optional<Claimed> claimed =
                m_calls.call<Claimed>(folder, s.row, [path, claim] { return claimFile(path, claim); });
            if (!claimed) {
                // The rename may still come about: the claim stays listed, to be taken by a
                // later collection, or forgotten by one that finds it never came.
                if (m_calls.stopped())
                    return false;
                continue;
            }
            if (!claimed->renamed) {
                m_record.claims.removeLast();
                if (claimed->renamed.failure != Failure::Missing)   // gone: taken by someone else meanwhile
                    m_result.errors << stationProblem(s.row, path, QStringLiteral("could not be claimed: ")
                                                                       + claimed->renamed.text() + '.');
                save(s.row, path);
                continue;
            }
            vx::failpoint("loyaltypush.collect.after-claim");
            if (!claimed->file || !claimed->file->isOpen()) {
                const Status why = claimed->file ? claimed->file->status() : Status{Failure::Io, EIO};
                m_result.errors << stationProblem(s.row, claim, QStringLiteral("could not be read: ") + why.text() + '.');
                continue;
            }
            m_taking.push_back({int(m_record.claims.size() - 1), claimed->file, claimed->look, false, 0, {}});
        }
        return true;
    }

    // Takes a claim as far as it is ready after the tick: its lines are appended to the merged
    // file, then the record notes how far it was taken.
    bool take(const Taking &t)
    {
        Claim &c = m_record.claims[t.index];
        const QString share = shareOf(c);
        if (m_calls.silent(share))
            return true;
        if (m_hooks.reading)
            m_hooks.reading(c.row);
        const QString path = c.path;
        const qint64 taken = c.taken;
        const bool lineOpen = c.openLine >= 0;
        const std::optional<Looked> looked =
            m_calls.call<Looked>(share, c.row, [t, path, taken, lineOpen] { return lookAgain(t, path, taken, lineOpen); });
        if (m_calls.stopped())
            return false;
        if (!looked)
            return true;
        c.seen = looked->after;
        m_looks = true;
        if (looked->after.size < c.taken) {
            m_result.errors << stationProblem(c.row, c.path, QStringLiteral("was cut shorter by another program and was "
                                                                            "left as it is."));
            return true;
        }
        const qint64 end = looked->end;
        if (end == c.taken) {
            if (looked->removed)
                m_removed << t.index;
            return true;
        }

        const qint64 mergedSize = fileSize(m_merged);
        if (mergedSize < 0) {
            m_result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                + FileProblem(m_mergedFile, QStringLiteral("could not be written"),
                                                                              {Failure::NotRegular, 0}));
            return true;
        }
        m_record.pendingMerged = m_mergedFile;
        m_record.pendingSize = mergedSize;
        if (!save(c.row, c.path)) {
            m_record.pendingSize = -1;
            return true;
        }
        const Appended appended = append(t, c, share, end);
        const bool appendedAll = appended.answered && appended.read && appended.written;
        if (appendedAll)
            vx::failpoint("loyaltypush.collect.after-append");
        const qint64 takenFrom = c.taken;
        const qint64 openBefore = c.openLine;
        m_record.pendingSize = -1;
        c.taken = end;
        c.openLine = appended.pieceStart < end ? appended.pieceStart : -1;
        const Status recorded = appendedAll ? saveRecord(m_appDir, m_record) : Status{};
        if (!appendedAll || !recorded) {
            c.taken = takenFrom;
            c.openLine = openBefore;
            return putRight(c, mergedSize, appended, recorded);
        }
        vx::failpoint("loyaltypush.collect.after-record");
        m_result.lines += appended.lines;
        if (appended.nulRuns > 0)
            m_result.warnings << stationProblem(c.row, c.path, QStringLiteral("was damaged: it holds runs of NUL bytes, as a "
                                                                              "power cut leaves. The lines around them were "
                                                                              "collected; pieces that are no whole line are "
                                                                              "set aside at the upload."));
        return true;
    }

    // What an append of a claim's lines came to.
    struct Appended {
        bool answered = true;   // the station answered every read
        Status read;
        Status written;
        int lines = 0;
        int nulRuns = 0;
        qint64 pieceStart = 0;   // where the bytes after the last line end begin
    };

    // Appends the claim's lines from how far it was taken to `end` to the merged file, each
    // with its station's row. A run of NUL bytes ends a line: the lines around what a power
    // cut left are taken whole, and the piece it cut short is marked, so that the upload sets
    // it aside. After a line taken before its end, the bytes up to the next line end are its
    // rest: the whole line goes in once more, marked as such, never the rest as a line.
    Appended append(const Taking &t, const Claim &c, const QString &share, qint64 end)
    {
        Appended a;
        LineWriter out(m_merged, LineWriter::Mode::Append);
        const QByteArray suffix = ',' + QByteArray::number(c.row);
        const qint64 from = c.openLine >= 0 ? c.openLine : c.taken;
        bool rest = c.openLine >= 0;   // the first line handed on is the open one, now with its rest
        bool endedByRun = false;
        LineSplitter splitter([&](const QByteArray &line) {
            const Cut cut = rest ? Cut::Rest : endedByRun ? Cut::NulRun : Cut::None;
            rest = false;
            if (!isBlank(line)) {
                out.writeLine(cut == Cut::None ? line + suffix : MarkCut(line + suffix, cut));
                ++a.lines;
            }
            return out.status().ok();
        });
        NulRunsEndLines pieces(splitter, endedByRun, from);
        // The claim is read a piece at a time, each piece in one call on its station.
        a.read = end > MaxFileBytes ? Status{Failure::TooLarge, 0} : Status{};
        for (qint64 at = from; a.read && at < end && out.status().ok();) {
            const FileRef file = t.file;
            const qint64 size = qMin(PieceBytes, end - at);
            const std::optional<Piece> piece =
                m_calls.call<Piece>(share, c.row, [file, at, size] { return readPiece(file, at, size); });
            if (!piece) {
                a.answered = false;
                break;
            }
            a.read = piece->status;
            if (a.read) {
                pieces.feed(piece->bytes.constData(), piece->bytes.size());
                at += piece->bytes.size();
            }
        }
        if (a.answered && a.read)
            splitter.finish();
        a.written = out.finish();
        a.nulRuns = pieces.runs();
        a.pieceStart = pieces.pieceStart();
        return a;
    }

    // After a failed append, its lines stay in the claim and the merged file goes back to what
    // it was. When it cannot, the record on disk still notes the size: the next run cuts it
    // back, and this one stops.
    bool putRight(const Claim &c, qint64 mergedSize, const Appended &a, const Status &recorded)
    {
        if (const Status cut = vx::files::truncateFile(m_merged, mergedSize); !cut) {
            m_result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                + FileProblem(m_mergedFile, QStringLiteral("could not be put right"), cut));
            return false;
        }
        if (!a.answered) {
            // Said when the station did not answer.
        } else if (!a.read) {
            m_result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be read: ") + a.read.text(MaxFileBytes) + '.');
        } else if (!a.written) {
            m_result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                + FileProblem(m_mergedFile, QStringLiteral("could not be written"), a.written));
        } else {
            m_result.errors << stationProblem(c.row, c.path, QStringLiteral("could not be collected: ")
                                                                + FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), recorded));
        }
        saveRecord(m_appDir, m_record);
        return !m_calls.stopped();
    }

    // Claims taken whole and found unchanged since are forgotten; how each claim was found is
    // recorded.
    void forgetRemoved()
    {
        if (m_removed.isEmpty() && !m_looks)
            return;
        std::sort(m_removed.begin(), m_removed.end(), std::greater<int>());
        for (int i : std::as_const(m_removed))
            m_record.claims.removeAt(i);
        saveRecord(m_appDir, m_record);   // a claim that stays listed is forgotten when found gone
    }

    bool save(int row, const QString &path)
    {
        const Status s = saveRecord(m_appDir, m_record);
        if (!s)
            m_result.errors << stationProblem(row, path, FileProblem(ClaimsRecordFile, QStringLiteral("could not be written"), s));
        return s.ok();
    }

    const QString &m_appDir;
    const QString &m_stationFile;
    const QString &m_mergedFile;
    const QList<Station> &m_stations;
    const CollectHooks &m_hooks;
    const QString m_merged;
    CollectResult m_result;
    StationCalls m_calls;
    Record m_record;
    std::vector<Taking> m_taking;
    QList<int> m_removed;
    bool m_looks = false;   // claims found as they are now, to be recorded
};

} // namespace

CollectResult CollectStationFiles(const QString &appDir, const QString &stationFile, const QString &mergedFile,
                                  const QList<Station> &stations, const CollectHooks &hooks)
{
    return Collection(appDir, stationFile, mergedFile, stations, hooks).run();
}

} // namespace loyal
