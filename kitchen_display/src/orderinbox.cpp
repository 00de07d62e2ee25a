/*
 * Imports order files that POS stations drop into KDSOrders into the kitchen database, with
 * several stations sharing the folder. look() lists the folder, turns inotify events into per-name
 * hints and gathers claims left in Working. importReady() then claims each whole, usable file by
 * renaming it into this station's Working folder. It stores the file through the caller's Reader
 * and Writer in one transaction, with a savepoint and an ImportRecord entry per file. Claimed
 * files are deleted after the commit, while a database failure rolls the tick back and leaves them
 * claimed. Files that cannot be imported move to Failed; messages gather in m_messages.
 */
#include "orderinbox.h"

#include "kdsstate.h"
#include "module1.h"
#include "orderfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vx/clock.h>
#include <vx/failpoint.h>
#include <vx/importrecord.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/safefile.h>

namespace kds {

namespace orderinbox {

int nameLimit(const QByteArray &folder)
{
    // An empty folder is asked as "."; a limit pathconf cannot give (-1), or one of 255 and more,
    // becomes 255: 143 stays 143, 1024 becomes 255.
    const long limit = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
    return limit > 0 && limit < 255 ? int(limit) : 255;
}

QByteArray cutName(const QByteArray &bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    qsizetype keep = std::max<qsizetype>(limit, 0);
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split: cutting
    // "é" (C3 A9) to 1 byte gives an empty result.
    while (keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80)
        --keep;
    return bytes.left(keep);
}

QString freeName(const QString &folder, const QString &name)
{
    const int limit = nameLimit(QFile::encodeName(vx::paths::resolve(folder)));
    const QFileInfo info(name);
    const QByteArray base = QFile::encodeName(info.completeBaseName());
    // For "a.b.txt" the base is "a.b" and the suffix ".txt".
    const QByteArray suffix = info.suffix().isEmpty() ? QByteArray() : '.' + QFile::encodeName(info.suffix());
    const auto candidate = [&](int n) {
        const QByteArray number = n > 1 ? " (" + QByteArray::number(n) + ')' : QByteArray();
        // The suffix takes at most half the limit; the base gets what the number and suffix leave.
        const QByteArray tail = number + cutName(suffix, limit / 2);
        return QFile::decodeName(cutName(base, limit - tail.size()) + tail);
    };
    const auto taken = [&folder](const QString &entry) {
        return vx::files::entryExists(vx::paths::join(folder, entry));
    };
    // The name itself is kept when it fits and is free; otherwise "order (2).txt", "order (3).txt"
    // and so on are tried until one is free.
    if (QFile::encodeName(name).size() <= limit && !taken(name))
        return name;
    for (int n = 2;; ++n) {
        const QString next = candidate(n);
        if (!taken(next))
            return next;
    }
}

std::optional<QString> moveInto(const QString &file, const QString &folder, const QString &name)
{
    if (!vx::paths::makeDir(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    const QString resolved = vx::paths::resolve(folder);
    vx::files::Status moved;
    for (int attempt = 0; attempt < 3; ++attempt) {   // another station may take the free name first
        const QString target =
            resolved + QLatin1Char('/') + freeName(resolved, name.isEmpty() ? QFileInfo(file).fileName() : name);
        moved = vx::files::renameNoReplace(file, target);
        // Only a name taken meanwhile is tried again; success or any other failure ends the loop.
        if (moved.failure != vx::files::Failure::Exists)
            break;
    }
    // Returns the failure's text, or nothing on success.
    if (!moved)
        return moved.text();
    return std::nullopt;
}

} // namespace orderinbox

namespace {

const QString ImportTitle = QStringLiteral("Order File Error");
const QString Savepoint = QStringLiteral("orderfile");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Calls f(name, stamp) for each entry of a folder but hidden names, a symlink not followed.
template <typename F>
void forEachEntry(const QByteArray &folder, F f)
{
    DIR *dir = ::opendir(folder.constData());
    // A folder that cannot be opened looks empty.
    if (!dir)
        return;
    while (const dirent *d = ::readdir(dir)) {
        // Skips ".", ".." and every name starting with a dot.
        if (d->d_name[0] == '.')
            continue;
        const QByteArray name(d->d_name);
        const vx::files::Stamp stamp = vx::files::stampOf(folder + '/' + name);
        // An entry removed between readdir and the stamp is skipped.
        if (stamp.exists())
            f(name, stamp);
    }
    ::closedir(dir);
}

// The entries of a folder other than folders and hidden names, in name (byte) order.
template <typename Entry>
std::vector<Entry> listEntries(const QByteArray &folder)
{
    std::vector<Entry> entries;
    forEachEntry(folder, [&entries](const QByteArray &name, const vx::files::Stamp &stamp) {
        // Leaves out the Working and Failed folders that live inside KDSOrders.
        if (stamp.isDirectory())
            return;
        Entry e;
        e.name = name;
        e.shown = QString::fromUtf8(name);
        e.stamp = stamp;
        entries.push_back(std::move(e));
    });
    // Files are taken in the byte order of their names.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

// The folders of a folder (not through a symlink) whose names are valid text, in name order.
QList<QByteArray> listFolders(const QByteArray &folder)
{
    QList<QByteArray> folders;
    forEachEntry(folder, [&folders](const QByteArray &name, const vx::files::Stamp &stamp) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(name);
        if (stamp.isDirectory() && !utf8.hasError())
            folders.append(name);
    });
    std::sort(folders.begin(), folders.end());
    return folders;
}

// Why an entry of KDSOrders is not taken as an order file; empty when it may be.
template <typename Entry>
QString unusable(const Entry &e)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(e.name);
    if (utf8.hasError())
        return QStringLiteral("its name is not valid text");
    if (decoded.contains(QLatin1Char('\\')))
        return QStringLiteral("its name holds a \"\\\"");
    if (!e.stamp.isRegular())
        return QStringLiteral("it is not a regular file");
    if (e.stamp.size > OrderInbox::MaxFileBytes)
        return QStringLiteral("it is larger than %1 bytes").arg(OrderInbox::MaxFileBytes);
    return {};
}

// A name fit for Failed: characters that cannot be handled become "_".
QString usableName(QString name)
{
    for (QChar &c : name) {
        // A replacement character stands where the name was not valid UTF-8.
        if (c == QChar::ReplacementCharacter || c == QLatin1Char('\\') || c == QLatin1Char('/'))
            c = QLatin1Char('_');
    }
    return name;
}

// The POS's name of a claimed file ("<claim>~<name>").
QString originalName(const QString &claimed)
{
    const qsizetype tilde = claimed.indexOf(QLatin1Char('~'));
    // Only the first "~" separates: the claim prefix holds none, so "1a-3f-2~a~b.txt" gives
    // "a~b.txt".
    return tilde < 0 ? claimed : claimed.mid(tilde + 1);
}

qint64 monotonicMs()
{
    // Started on the first call, so times are milliseconds since then and only their differences
    // count.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

// Ends a tick whose failure is not the file's fault: everything of the tick is rolled back.
struct TickFailed {
    QString key;
    QString text;
};

TickFailed databaseCondition(const vx::db::Error &e)
{
    // Errors with a code share one key per code; code 0 keys on the description, so each distinct
    // uncoded error is reported once.
    return {QStringLiteral("database:%1:%2").arg(e.code()).arg(e.code() ? QString() : e.description()),
            QStringLiteral("The order files could not be saved in the kitchen database: ") + e.description()
                + QStringLiteral("\r\nThey are kept and imported as soon as the database can be written.")};
}

} // namespace

OrderInbox::OrderInbox(Place place, bool watchNow)
    : m_place(std::move(place)), m_claimSalt(QRandomGenerator::global()->generate() & 0xffff)
{
    if (watchNow)
        startWatching();
}

void OrderInbox::startWatching()
{
    // Watch from the start, so that files written from now on are known by their writer's close.
    const QString resolved = vx::paths::resolve(this->folder());
    // Nothing is watched while the folder is missing; look() watches it once it exists.
    if (vx::files::stampOf(resolved, vx::files::Follow::Yes).isDirectory())
        watch(QFile::encodeName(resolved));
}

OrderInbox::~OrderInbox()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void OrderInbox::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

qint64 OrderInbox::nowMs() const
{
    // A clock set by setClock replaces the monotonic one.
    return m_clock ? m_clock() : monotonicMs();
}

QString OrderInbox::folder() const
{
    return KdsState::ordersFolderOf(m_place.ordersRoot);
}

QString OrderInbox::failedFolder() const
{
    return vx::paths::join(folder(), QStringLiteral("\\Failed"));
}

QString OrderInbox::station() const
{
    QString host = QSysInfo::machineHostName();
    for (QChar &c : host) {
        // Characters other than letters, digits, "-" and "_" become "_", so "pos 1.local" gives
        // "pos_1_local".
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    // The first 8 hex digits of the SHA-1 of the cleaned program folder tell two copies on one
    // host apart.
    const QByteArray where = QCryptographicHash::hash(QDir::cleanPath(m_place.appDir).toUtf8(), QCryptographicHash::Sha1);
    return (host.isEmpty() ? QStringLiteral("station") : host) + QLatin1Char('-')
        + QString::fromLatin1(where.toHex().left(8));
}

QString OrderInbox::workingFolder() const
{
    return vx::paths::join(folder(), QStringLiteral("\\Working\\") + station());
}

void OrderInbox::watch(const QByteArray &folder)
{
    // Watching the same folder again changes nothing.
    if (m_watch >= 0 && m_watched == folder)
        return;
    // Created on first use, and non-blocking so readEvents stops when no event is queued.
    if (m_inotify < 0)
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    if (m_watch >= 0)
        ::inotify_rm_watch(m_inotify, m_watch);
    // The hints and settle times belonged to the folder watched before.
    m_hints.clear();
    m_seen.clear();
    m_watch = ::inotify_add_watch(m_inotify, folder.constData(),
                                  IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
    m_watched = m_watch >= 0 ? folder : QByteArray();
}

void OrderInbox::readEvents()
{
    if (m_inotify < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // With IN_NONBLOCK an empty queue makes read fail, which ends the loop.
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header followed by len bytes of name.
            at += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                // Closes may have been lost: what was known closed is a hint of a change now,
                // and names first seen at the next look are judged the same way.
                ++m_overflows;
                m_overflowed = true;
                for (auto it = m_hints.begin(); it != m_hints.end(); ++it)
                    it.value() = Hint::Changed;
                continue;
            }
            // Events of a watch removed earlier can still be queued.
            if (ev->wd != m_watch)
                continue;
            if (ev->mask & IN_IGNORED) {   // the folder went away
                m_watch = -1;
                m_watched.clear();
                m_hints.clear();
                continue;
            }
            // An event about the folder itself carries no name.
            if (ev->len == 0)
                continue;
            const QByteArray name(ev->name);
            // The latest event wins: a modify after a close turns the hint back to Changed.
            if (ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                m_hints.insert(name, Hint::Closed);
            else if (ev->mask & (IN_CREATE | IN_MODIFY))
                m_hints.insert(name, Hint::Changed);
        }
    }
}

bool OrderInbox::holdOwnLock(const QString &working)
{
    const QString lockPath = vx::paths::resolve(working) + QLatin1Char('/') + QLatin1String(LockName);
    // Held, with its file still there: nothing to do.
    if (m_ownLock.held() && m_ownLockPath == lockPath && vx::files::entryExists(lockPath))
        return true;
    // The working folder (or KDSOrders) was removed under the station: made again below.
    m_ownLock.release();
    m_ownLockPath.clear();
    // Only a working folder that cannot be made returns false.
    if (!vx::paths::makeDir(working))
        return false;
    vx::LockFile lock = vx::LockFile::tryHold(lockPath);
    if (lock.held()) {
        m_ownLock = std::move(lock);
        m_ownLockPath = lockPath;
    }
    // Not held: another copy on this program folder has it. The records keep every file
    // imported once all the same; the lock is tried again on the next look.
    return true;
}

void OrderInbox::lookForClaims(const QString &working)
{
    // This station's folder name is the last part of its working path.
    const QString own = QFileInfo(vx::paths::resolve(working)).fileName();
    const QByteArray root = QFile::encodeName(vx::paths::resolve(vx::paths::join(folder(), QStringLiteral("\\Working"))));
    for (const QByteArray &name : listFolders(root)) {
        Claims claims;
        claims.station = QString::fromUtf8(name);
        claims.path = root + '/' + name;
        for (Entry &e : listEntries<Entry>(claims.path)) {
            // Files that could not be moved to Failed stay out of the claims.
            if (e.stamp.isRegular() && !m_unmoved.contains(claims.path + '/' + e.name))
                claims.files.push_back(std::move(e));
        }
        if (claims.files.empty())
            continue;
        const bool mine = claims.station == own;
        // Another station's claims are finished here once no running station holds its folder.
        if (!mine && !vx::lockIsFree(QFile::decodeName(claims.path + '/' + LockName)))
            continue;
        // This station's claims go first and the others after, each group in folder-name order.
        m_claims.insert(mine ? m_claims.begin() : m_claims.end(), std::move(claims));
    }
}

bool OrderInbox::look()
{
    // Messages of the previous look and import are dropped here.
    m_messages.clear();
    // KDSOrders removed under a running station is made again, or said once why it cannot be.
    const QString made = QStringLiteral("folder:") + folder();
    if (!vx::paths::dirExists(folder())) {
        if (vx::paths::makeDir(folder())) {
            m_reported.remove(made);
        } else {
            noteOnce(made, QStringLiteral("The folder ") + folder()
                               + QStringLiteral(" is missing and cannot be created: no order file can be taken. "
                                                "It is tried again on every poll."));
        }
    } else {
        m_reported.remove(made);
    }
    const QString resolved = vx::paths::resolve(folder());
    // readyFiles and claimAndImport build their paths from this listing's folder.
    m_lookedAt = QFile::encodeName(resolved);
    const bool exists = vx::files::stampOf(resolved, vx::files::Follow::Yes).isDirectory();
    if (exists)
        watch(m_lookedAt);
    // Events queued since the last look become hints before the folder is listed.
    readEvents();
    m_entries = listEntries<Entry>(m_lookedAt);
    // Claims are gathered anew on every look.
    m_claims.clear();
    if (exists) {
        const QString working = workingFolder();
        holdOwnLock(working);
        lookForClaims(working);
    }

    // Forget what is no longer there; after lost events, names not heard of may be in writing.
    QSet<QByteArray> present;
    for (const Entry &e : m_entries) {
        present.insert(e.name);
        // Only while the watch runs: without it, hints are not consulted.
        if (m_overflowed && m_watch >= 0 && !m_hints.contains(e.name))
            m_hints.insert(e.name, Hint::Changed);
    }
    m_overflowed = false;
    m_hints.removeIf([&present](const auto &it) { return !present.contains(it.key()); });
    m_seen.removeIf([&present](const auto &it) { return !present.contains(it.key()); });
    // A file held back from Failed is forgotten once it is gone, so a new file of that name is
    // judged again.
    m_unmoved.removeIf([](const QByteArray &path) { return !vx::files::stampOf(path).exists(); });
    // True when there is a file or a claim to work on.
    return !m_entries.empty() || !m_claims.empty();
}

bool OrderInbox::whole(const Entry &e, qint64 nowMs)
{
    const auto hint = m_watch >= 0 ? m_hints.constFind(e.name) : m_hints.cend();
    if (hint != m_hints.cend() && *hint == Hint::Closed) {
        m_seen.remove(e.name);
        return true;
    }
    // Otherwise size and times must stay unchanged for the settle period.
    const qint64 period = hint != m_hints.cend() ? WriterSettleMs : SettleMs;
    const auto seen = m_seen.find(e.name);
    // With the stamp unchanged since it was first seen at 1000 ms, the file counts as whole from
    // 1000 + period ms; a changed stamp starts the count again from now.
    if (seen != m_seen.end() && seen->stamp == e.stamp)
        return nowMs - seen->sinceMs >= period;
    m_seen.insert(e.name, Seen{e.stamp, nowMs});
    return false;
}

// One tick of importReady: its connection and what it stored.
struct OrderInbox::Tick {
    Tick(const Reader &r, const Writer &w) : read(r), write(w) {}
    // Reader and Writer are held by reference: they are importReady's arguments and outlive the
    // tick.
    const Reader &read;
    const Writer &write;
    vx::db::Connection c;
    vx::ImportRecord records{vx::ImportRecord::ImportedFile};
    struct Done {
        QByteArray path;
        QString claim;
        QString name;
        QStringList notes;
    };
    std::vector<Done> done;
    bool metCondition = false;
};

std::vector<OrderInbox::Entry> OrderInbox::readyFiles(const QStringList &skip)
{
    // Entries that can never be an order file go to Failed now; new files wait until whole.
    const qint64 now = nowMs();
    std::vector<Entry> fresh;
    for (const Entry &e : m_entries) {
        const QByteArray path = m_lookedAt + '/' + e.name;
        // A name in skip is passed over by its shown text; a file held back from Failed is never
        // tried again.
        if (skip.contains(e.shown) || m_unmoved.contains(path))
            continue;
        const QString reason = unusable(e);
        if (!reason.isEmpty()) {
            // Its hint and settle time go with it.
            m_hints.remove(e.name);
            m_seen.remove(e.name);
            reject(path, e.shown, reason);
        } else if (whole(e, now)) {
            fresh.push_back(e);
        }
    }
    return fresh;
}

int OrderInbox::importReady(const Reader &read, const Writer &write, const QStringList &skip)
{
    std::vector<Entry> fresh = readyFiles(skip);
    const QString working = workingFolder();
    // holdOwnLock fails only when the working folder cannot be made; the new files then stay in
    // KDSOrders.
    if (!fresh.empty() && !holdOwnLock(working)) {
        cannotClaim(working);
        fresh.clear();
    } else if (!fresh.empty()) {
        m_reported.remove(working);
    }
    // With nothing to import, no connection is opened.
    if (fresh.empty() && m_claims.empty())
        return 0;

    Tick tick(read, write);   // its connection: closing it rolls back what is open
    try {
        tick.c.open(vx::JetConnectionText(KdsState::databaseFileOf(m_place.kdsPath)));
    } catch (const vx::db::Error &e) {
        // The open failure leaves this function as NoDatabase, not as a tick condition.
        throw NoDatabase{e.description()};
    }
    try {
        try {
            // One transaction covers all files of the tick, so a failure stores none of them.
            tick.c.beginTrans();
            tick.records.ensureTable(tick.c);
        } catch (const vx::db::Error &e) {
            throw databaseCondition(e);
        }
        // Claimed files left over come first (this station's, then adopted ones), then new
        // files claimed one by one.
        for (const Claims &claims : m_claims) {
            for (const Entry &e : claims.files)
                importClaimed(tick, claims.station, claims.path, e.shown);
        }
        claimAndImport(tick, fresh, working);
        commit(tick);
    } catch (const TickFailed &failure) {
        // Nothing of this tick is stored; its files stay claimed and are tried again later.
        tick.c.close();
        // The condition is reported once by its key; the same key again stays silent until
        // cleared.
        noteCondition(failure.key, failure.text);
        return 0;
    }
    // A named failpoint between the commit and the removal of the files, the span the import
    // records cover.
    vx::failpoint("orderwall.after-commit");
    tick.c.close();
    if (!tick.metCondition)
        m_reported.removeIf([](const QString &key) { return key.startsWith(QLatin1String("condition:")); });
    removeImported(tick);
    // Counts the files stored or found recorded; rejected ones are not counted.
    return int(tick.done.size());
}

void OrderInbox::cannotClaim(const QString &working)
{
    noteOnce(working, QStringLiteral("The order files cannot be taken: the folder ") + working
                          + QStringLiteral(" cannot be created. They stay in KDSOrders and are tried again on every poll."));
}

void OrderInbox::claimAndImport(Tick &tick, const std::vector<Entry> &fresh, const QString &working)
{
    const QByteArray workingPath = QFile::encodeName(vx::paths::resolve(working));
    const int limit = orderinbox::nameLimit(workingPath);
    // Claim names are the time, the salt and a running counter in hex, for example
    // "18f3a2b4c5d-3f2a-1b~order.txt".
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 16) + '-'
        + QByteArray::number(m_claimSalt, 16) + '-';
    for (const Entry &e : fresh) {
        // "<claim>~<name>", the name cut on a character boundary to fit the name limit.
        const QByteArray prefix = stamp + QByteArray::number(++m_claimCounter, 16) + '~';
        // The original name is cut so the whole claim fits the folder's name limit.
        const QByteArray claimBytes = prefix + orderinbox::cutName(e.name, limit - prefix.size());
        const QByteArray source = m_lookedAt + '/' + e.name;
        vx::files::Status claimed = vx::files::renameNoReplace(source, workingPath + '/' + claimBytes);
        if (claimed.failure == vx::files::Failure::Missing && vx::files::stampOf(source).exists()) {
            // The file is there, so the working folder is gone: made again, and tried once more.
            if (!holdOwnLock(working)) {
                cannotClaim(working);
                tick.metCondition = true;
                // The file stays in KDSOrders for a later tick.
                continue;
            }
            claimed = vx::files::renameNoReplace(source, workingPath + '/' + claimBytes);
        }
        if (!claimed) {
            if (claimed.failure != vx::files::Failure::Missing) {   // Missing: another station took it
                tick.metCondition = true;
                noteCondition(QStringLiteral("claim:%1").arg(claimed.error),
                              QStringLiteral("The order file \"") + e.shown
                                  + QStringLiteral("\" cannot be taken from KDSOrders (") + systemError(claimed.error)
                                  + QStringLiteral("). It is tried again on every poll."));
            }
            continue;
        }
        // A claimed name leaves KDSOrders, so its hint and settle time are dropped.
        m_hints.remove(e.name);
        m_seen.remove(e.name);
        vx::failpoint("orderwall.after-claim");
        importClaimed(tick, station(), workingPath, QString::fromUtf8(claimBytes));
    }
}

void OrderInbox::importClaimed(Tick &tick, const QString &claimStation, const QByteArray &folderOfClaim,
                               const QString &claim)
{
    // One claimed file: its rows and its record under a savepoint of its own. Bad input is
    // rejected; a failure of the database ends the tick (TickFailed).
    const QByteArray path = folderOfClaim + '/' + QFile::encodeName(claim);
    const QString name = originalName(claim);
    const vx::files::ReadResult bytes = vx::files::readFile(path, MaxFileBytes);
    if (!bytes) {
        // A file that is not regular or is too large is rejected; any other read failure keeps the
        // claim for another tick.
        switch (bytes.status.failure) {
        case vx::files::Failure::NotRegular:
        case vx::files::Failure::TooLarge:
            reject(path, name, bytes.status.text(MaxFileBytes));
            break;
        case vx::files::Failure::Missing:   // finished by another station
            break;
        default:   // kept claimed and read again on a later tick
            tick.metCondition = true;
            noteCondition(QStringLiteral("read:%1").arg(int(bytes.status.failure)),
                          QStringLiteral("The order file \"") + name + QStringLiteral("\" cannot be read now: ")
                              + bytes.status.text() + QStringLiteral(".\r\nIt is kept and read again on every poll."));
        }
        return;
    }
    // The record key joins station and claim name; size and hash must match too for a file to
    // count as recorded.
    const QString key = claimStation + QLatin1Char('/') + claim;
    const QString hash = vx::ImportRecord::sha256(bytes.bytes);
    const QVariantList match{qint64(bytes.bytes.size()), hash};
    std::optional<vx::db::Savepoint> file;
    try {
        file.emplace(tick.c, Savepoint);
        if (tick.records.isRecorded(tick.c, key, match)) {   // imported before a crash: only the removal is left
            file->release();
            // Nothing is written again; the file only joins the list to be deleted.
            tick.done.push_back({path, claim, name, {}});
            return;
        }
    } catch (const vx::db::Error &e) {
        throw databaseCondition(e);
    }
    QString reason;
    // A file the Reader refuses has written nothing, so the savepoint is released and the file
    // goes to Failed with the Reader's reason.
    if (!tick.read(name, orderfile::orderLines(bytes.bytes), &reason)) {
        try {
            file->release();
        } catch (const vx::db::Error &e) {
            throw databaseCondition(e);
        }
        reject(path, name, reason);
        return;
    }
    try {
        QStringList notes = tick.write(tick.c);
        tick.records.write(tick.c, key,
                           {{QStringLiteral("FileName"), name}, {QStringLiteral("FileSize"), match[0]},
                            {QStringLiteral("FileHash"), hash}});
        file->release();
        tick.done.push_back({path, claim, name, std::move(notes)});
    } catch (const vx::db::Error &e) {
        // A data error is the file's fault: only its savepoint is rolled back and the file is
        // rejected; any other error ends the tick.
        if (!e.isDataError())
            throw databaseCondition(e);
        try {
            file->rollback();
        } catch (const vx::db::Error &inner) {
            throw databaseCondition(inner);
        }
        reject(path, name, QStringLiteral("the kitchen database refused it (") + e.description() + QLatin1Char(')'));
    }
}

void OrderInbox::commit(Tick &tick)
{
    // Old records go once a day, and only on a tick that met no claim left over: a claim that
    // a crash left between its commit and its removal keeps its record until removed.
    const bool prune = m_claims.empty() && m_prunedOn != vx::Clock::today();
    try {
        // Pruning runs in the tick's transaction, so a failed commit undoes it too and the day is
        // not marked.
        if (prune)
            tick.records.prune(tick.c, RecordDays);
        tick.c.commitTrans();
    } catch (const vx::db::Error &e) {
        throw databaseCondition(e);
    }
    if (prune)
        m_prunedOn = vx::Clock::today();
}

void OrderInbox::removeImported(Tick &tick)
{
    for (Tick::Done &d : tick.done) {
        // A claim that cannot be deleted is reported once; its record keeps it from being imported
        // again.
        const vx::files::Status removed = vx::files::removeFile(QFile::decodeName(d.path));
        if (removed) {
            vx::failpoint("orderwall.after-delete");
        } else if (!m_reported.contains(d.claim)) {
            m_reported.insert(d.claim);
            d.notes.prepend(QStringLiteral("the imported order file \"") + d.name
                            + QStringLiteral("\" could not be deleted (") + systemError(removed.error)
                            + QStringLiteral("); it is not imported again"));
        }
        if (!d.notes.isEmpty()) {
            QString text = QStringLiteral("Error ") + d.notes.first();
            // With three notes the message reads "Error <first> (and 2 more in this file)".
            if (d.notes.size() > 1)
                text += QStringLiteral(" (and %1 more in this file)").arg(d.notes.size() - 1);
            // false: a plain message, not an order file error.
            m_messages.push_back({text, false});
        }
    }
}

void OrderInbox::noteCondition(const QString &key, const QString &text)
{
    // Keys get a "condition:" prefix, so importReady can clear just these once a tick meets no
    // condition.
    const QString reported = QStringLiteral("condition:") + key;
    if (m_reported.contains(reported))
        return;
    m_reported.insert(reported);
    m_messages.push_back({text, true});
}

void OrderInbox::reject(const QByteArray &path, const QString &shown, const QString &reason)
{
    const QString failed = failedFolder();
    std::optional<QString> failure;
    if (!vx::paths::makeDir(failed)) {
        failure = QStringLiteral("the folder cannot be created");
    } else {
        const QString resolved = vx::paths::resolve(failed);
        vx::files::Status moved;
        for (int attempt = 0; attempt < 3; ++attempt) {   // another station may take the free name first
            // Characters that cannot be handled become "_", and a name that is taken gets a
            // number.
            const QString target = resolved + QLatin1Char('/') + orderinbox::freeName(resolved, usableName(shown));
            moved = vx::files::renameNoReplace(path, QFile::encodeName(target));
            if (moved.failure != vx::files::Failure::Exists)
                break;
        }
        if (!moved)
            failure = systemError(moved.error);
    }
    QString where = QStringLiteral("It has been moved to the folder ") + failed + QLatin1Char('.');
    if (failure) {
        // Held back from later looks until the file is gone.
        m_unmoved.insert(path);
        where = QStringLiteral("It could not be moved to the folder ") + failed + QStringLiteral(" (") + *failure
            + QStringLiteral(") and stays in KDSOrders, where it is not imported again.");
    }
    m_messages.push_back({QStringLiteral("The order file \"") + shown + QStringLiteral("\" was not imported: ") + reason
                              + QStringLiteral(".\r\n") + where,
                          true});
}

void OrderInbox::noteOnce(const QString &key, const QString &text)
{
    // Keys without a prefix are cleared by their own callers once the condition ends.
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    m_messages.push_back({text, true});
}

void OrderInbox::show(const std::vector<Message> &messages)
{
    for (const Message &m : messages) {
        // File errors show with an exclamation icon and the title "Order File Error"; the others
        // show as a plain message box.
        if (m.fileError)
            vx::MessageService::msgBox(m.text, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, ImportTitle);
        else
            vx::MessageService::msgBox(m.text);
    }
}

} // namespace kds
