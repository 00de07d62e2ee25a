#include "orderinbox.h"

#include "module1.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vx/clock.h>
#include <vx/failpoint.h>
#include <vx/importrecord.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/textfile.h>

namespace kds {

namespace orderinbox {

namespace {

bool taken(const QString &folder, const QString &name)
{
    const QString path = vx::paths::join(folder, name);
    return vx::paths::fileExists(path) || vx::paths::dirExists(path);
}

} // namespace

QString freeName(const QString &folder, const QString &name)
{
    if (!taken(folder, name))
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!taken(folder, candidate))
            return candidate;
    }
}

std::optional<QString> moveInto(const QString &file, const QString &folder)
{
    if (!vx::paths::makeDir(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    QFile f(file);
    const QString target = vx::paths::join(folder, freeName(folder, QFileInfo(file).fileName()));
    if (!f.rename(target))
        return f.errorString();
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

// The entries of a folder other than folders and hidden names, in name (byte) order.
template <typename Entry>
std::vector<Entry> listEntries(const QByteArray &folder)
{
    std::vector<Entry> entries;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    while (const dirent *d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;
        struct stat st{};
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        Entry e;
        e.name = QByteArray(d->d_name);
        e.shown = QString::fromUtf8(e.name);
        e.regular = S_ISREG(st.st_mode);
        e.size = qint64(st.st_size);
        e.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        e.inode = quint64(st.st_ino);
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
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
    if (!e.regular)
        return QStringLiteral("it is not a regular file");
    if (e.size > OrderInbox::MaxFileBytes)
        return QStringLiteral("it is larger than %1 bytes").arg(OrderInbox::MaxFileBytes);
    return {};
}

// A name fit for Failed: characters that cannot be handled become "_".
QString usableName(QString name)
{
    for (QChar &c : name) {
        if (c == QChar::ReplacementCharacter || c == QLatin1Char('\\') || c == QLatin1Char('/'))
            c = QLatin1Char('_');
    }
    return name;
}

// The POS's name of a claimed file ("<claim>~<name>").
QString originalName(const QString &claimed)
{
    const qsizetype tilde = claimed.indexOf(QLatin1Char('~'));
    return tilde < 0 ? claimed : claimed.mid(tilde + 1);
}

// A claimed file's bytes: a regular file of at most MaxFileBytes; nullopt with the reason else.
std::optional<QByteArray> readClaimed(const QByteArray &path, QString *reason)
{
    vx::files::ReadResult read = vx::files::readFile(path, OrderInbox::MaxFileBytes);
    if (read)
        return std::move(read.bytes);
    switch (read.status.failure) {
    case vx::files::Failure::NotRegular:
    case vx::files::Failure::TooLarge:
        *reason = read.status.text(OrderInbox::MaxFileBytes);
        break;
    default:
        *reason = QStringLiteral("the file cannot be read (") + systemError(read.status.error) + QLatin1Char(')');
    }
    return std::nullopt;
}

} // namespace

OrderInbox::OrderInbox(KdsState &s, std::function<QString()> folder) : state(s), m_folder(std::move(folder))
{
    // Watch from the start, so that files written from now on are known by their writer's close.
    const QString resolved = vx::paths::resolve(this->folder());
    if (QFileInfo(resolved).isDir())
        watch(QFile::encodeName(resolved));
}

OrderInbox::~OrderInbox()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

QString OrderInbox::folder() const
{
    return m_folder();
}

QString OrderInbox::failedFolder() const
{
    return vx::paths::join(folder(), QStringLiteral("\\Failed"));
}

QString OrderInbox::station() const
{
    QString host = QSysInfo::machineHostName();
    for (QChar &c : host) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    const QByteArray where = QCryptographicHash::hash(QDir::cleanPath(state.AppDir).toUtf8(), QCryptographicHash::Sha1);
    return (host.isEmpty() ? QStringLiteral("station") : host) + QLatin1Char('-')
        + QString::fromLatin1(where.toHex().left(8));
}

QString OrderInbox::workingFolder() const
{
    return vx::paths::join(folder(), QStringLiteral("\\Working\\") + station());
}

void OrderInbox::watch(const QByteArray &folder)
{
    if (m_watch >= 0 && m_watched == folder)
        return;
    if (m_inotify < 0)
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    if (m_watch >= 0)
        ::inotify_rm_watch(m_inotify, m_watch);
    m_writing.clear();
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
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                m_writing.clear();   // what was missed is judged by size and time
                continue;
            }
            if (ev->wd != m_watch)
                continue;
            if (ev->mask & IN_IGNORED) {   // the folder went away
                m_watch = -1;
                m_watched.clear();
                m_writing.clear();
                continue;
            }
            if (ev->len == 0)
                continue;
            const QByteArray name(ev->name);
            if (ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                m_writing.insert(name, Writing::Closed);
            else if (ev->mask & (IN_CREATE | IN_MODIFY))
                m_writing.insert(name, Writing::Open);
        }
    }
}

bool OrderInbox::look()
{
    const QString resolved = vx::paths::resolve(folder());
    m_lookedAt = QFile::encodeName(resolved);
    if (QFileInfo(resolved).isDir())
        watch(m_lookedAt);
    readEvents();
    m_entries = listEntries<Entry>(m_lookedAt);
    m_claimed.clear();
    const QString working = workingFolder();
    if (QFileInfo(working).isDir()) {
        for (Entry &e : listEntries<Entry>(QFile::encodeName(working))) {
            if (e.regular && !m_unmoved.contains(QFile::encodeName(working) + '/' + e.name))
                m_claimed.push_back(std::move(e));
        }
    }

    // Forget what is no longer there.
    QSet<QByteArray> present;
    for (const Entry &e : m_entries)
        present.insert(e.name);
    m_writing.removeIf([&present](const auto &it) { return !present.contains(it.key()); });
    m_seen.removeIf([&present](const auto &it) { return !present.contains(it.key()); });
    m_unmoved.removeIf([this](const QByteArray &path) { return ::access(path.constData(), F_OK) != 0 && errno == ENOENT; });
    return !m_entries.empty() || !m_claimed.empty();
}

bool OrderInbox::whole(const Entry &e, qint64 nowMs)
{
    if (m_watch >= 0) {
        const auto known = m_writing.constFind(e.name);
        if (known != m_writing.cend())
            return *known == Writing::Closed;
    }
    Seen &seen = m_seen[e.name];
    if (seen.atMs != 0 && seen.size == e.size && seen.mtimeNs == e.mtimeNs && seen.inode == e.inode)
        return nowMs - seen.atMs >= SettleMs;
    seen = Seen{e.size, e.mtimeNs, e.inode, nowMs};
    return false;
}

int OrderInbox::importReady(const Reader &read, const Writer &write, const QStringList &skip)
{
    m_messages.clear();
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const QByteArray folderPath = m_lookedAt;

    // Entries that can never be an order file go to Failed now; new files wait until whole.
    std::vector<Entry> fresh;
    for (const Entry &e : m_entries) {
        const QByteArray path = folderPath + '/' + e.name;
        if (skip.contains(e.shown) || m_unmoved.contains(path))
            continue;
        const QString reason = unusable(e);
        if (!reason.isEmpty()) {
            m_writing.remove(e.name);
            m_seen.remove(e.name);
            reject(path, e.shown, reason);
        } else if (whole(e, nowMs)) {
            fresh.push_back(e);
        }
    }
    if (fresh.empty() && m_claimed.empty()) {
        showMessages();
        return 0;
    }

    const QString stationName = station();
    const QString working = workingFolder();
    const QByteArray workingPath = QFile::encodeName(working);
    const QString firstName = m_claimed.empty() ? fresh.front().shown : originalName(m_claimed.front().shown);

    OpenConnection(state);
    ClosesConnection closes(state);   // on every way out; an open transaction is rolled back
    vx::db::Connection &c = *state.KdsConnection;
    const vx::ImportRecord records(vx::ImportRecord::ImportedFile);
    try {
        c.beginTrans();
        records.ensureTable(c);
        if (m_prunedOn != vx::Clock::today())
            records.prune(c, RecordDays);
    } catch (const vx::db::Error &e) {
        // The database cannot be written now: nothing is claimed, every file stays.
        databaseFailed(firstName, e);
        showMessages();
        return 0;
    }

    struct Done {
        QByteArray path;
        QString claim;
        QString name;
        QStringList notes;
    };
    std::vector<Done> done;

    // One claimed file: its rows and its record under a savepoint of its own.
    const auto importClaimed = [&](const QString &claim) {
        const QByteArray path = workingPath + '/' + QFile::encodeName(claim);
        const QString name = originalName(claim);
        QString reason;
        const auto bytes = readClaimed(path, &reason);
        if (!bytes) {
            reject(path, name, reason);
            return;
        }
        const QString key = stationName + QLatin1Char('/') + claim;
        const QString hash = vx::ImportRecord::sha256(*bytes);
        try {
            c.execute(QStringLiteral("SAVEPOINT ") + Savepoint);
        } catch (const vx::db::Error &e) {
            reject(path, name, QStringLiteral("the kitchen database refused it (") + e.description() + QLatin1Char(')'));
            return;
        }
        try {
            if (records.isRecorded(c, key, {qint64(bytes->size()), hash})) {   // imported before a crash: only the removal is left
                c.execute(QStringLiteral("RELEASE ") + Savepoint);
                done.push_back({path, claim, name, {}});
                return;
            }
            if (!read(name, vx::text::splitLines(vx::text::decode1252(*bytes)), &reason)) {
                c.execute(QStringLiteral("RELEASE ") + Savepoint);
                reject(path, name, reason);
                return;
            }
            QStringList notes = write(c);
            records.write(c, key,
                          {{QStringLiteral("FileName"), name}, {QStringLiteral("FileSize"), qint64(bytes->size())},
                           {QStringLiteral("FileHash"), hash}});
            c.execute(QStringLiteral("RELEASE ") + Savepoint);
            done.push_back({path, claim, name, std::move(notes)});
        } catch (const vx::db::Error &e) {
            try {
                c.execute(QStringLiteral("ROLLBACK TO ") + Savepoint);
                c.execute(QStringLiteral("RELEASE ") + Savepoint);
            } catch (const vx::db::Error &) {
            }
            reject(path, name, QStringLiteral("the kitchen database refused it (") + e.description() + QLatin1Char(')'));
        }
    };

    // Claimed files left over come first, then new files claimed one by one.
    for (const Entry &e : m_claimed)
        importClaimed(e.shown);
    if (!fresh.empty() && !vx::paths::makeDir(working)) {
        if (!m_reported.contains(working)) {
            m_reported.insert(working);
            m_messages.push_back({QStringLiteral("The order files cannot be taken: the folder ") + working
                                      + QStringLiteral(" cannot be created. They stay in KDSOrders."),
                                  true});
        }
        fresh.clear();
    }
    const QString stamp = QString::number(nowMs, 16);
    for (const Entry &e : fresh) {
        // "<claim>~<name>", within the file system's 255 bytes for a name.
        QByteArray claimBytes = QFile::encodeName(QStringLiteral("%1-%2~").arg(stamp).arg(++m_claimCounter, 0, 16));
        claimBytes += e.name.left(255 - claimBytes.size());
        const QString claim = QString::fromUtf8(claimBytes);
        const vx::files::Status claimed =
            vx::files::renameNoReplace(folderPath + '/' + e.name, workingPath + '/' + QFile::encodeName(claim));
        if (!claimed) {
            // Missing: another station took it.
            if (claimed.failure != vx::files::Failure::Missing && !m_reported.contains(e.shown)) {
                m_reported.insert(e.shown);
                m_messages.push_back({QStringLiteral("The order file \"") + e.shown
                                          + QStringLiteral("\" cannot be taken from KDSOrders (") + systemError(claimed.error)
                                          + QStringLiteral("). It is tried again on every poll."),
                                      true});
            }
            continue;
        }
        m_writing.remove(e.name);
        m_seen.remove(e.name);
        vx::failpoint("orderwall.after-claim");
        importClaimed(claim);
    }

    try {
        c.commitTrans();
    } catch (const vx::db::Error &e) {
        // Nothing of this tick is stored; the claimed files are finished on a later tick.
        databaseFailed(firstName, e);
        showMessages();
        return 0;
    }
    vx::failpoint("orderwall.after-commit");
    vx::CloseConnection(state.KdsConnection);
    m_prunedOn = vx::Clock::today();
    m_databaseFailureShown = false;

    for (Done &d : done) {
        if (::unlink(d.path.constData()) == 0 || errno == ENOENT) {
            vx::failpoint("orderwall.after-delete");
        } else if (!m_reported.contains(d.claim)) {
            m_reported.insert(d.claim);
            d.notes.prepend(QStringLiteral("the imported order file \"") + d.name
                            + QStringLiteral("\" could not be deleted (") + systemError(errno)
                            + QStringLiteral("); it is not imported again"));
        }
        if (!d.notes.isEmpty()) {
            QString text = QStringLiteral("Error ") + d.notes.first();
            if (d.notes.size() > 1)
                text += QStringLiteral(" (and %1 more in this file)").arg(d.notes.size() - 1);
            m_messages.push_back({text, false});
        }
    }
    showMessages();
    return int(done.size());
}

void OrderInbox::databaseFailed(const QString &name, const vx::db::Error &e)
{
    vx::CloseConnection(state.KdsConnection);
    if (m_databaseFailureShown)
        return;
    m_databaseFailureShown = true;
    m_messages.push_back({QStringLiteral("The order file \"") + name
                              + QStringLiteral("\" could not be saved in the kitchen database: ") + e.description()
                              + QStringLiteral("\r\nIt stays in KDSOrders and is imported as soon as the database can "
                                               "be written."),
                          true});
}

void OrderInbox::reject(const QByteArray &path, const QString &shown, const QString &reason)
{
    const QString failed = failedFolder();
    std::optional<QString> failure;
    if (!vx::paths::makeDir(failed)) {
        failure = QStringLiteral("the folder cannot be created");
    } else {
        const QString resolved = vx::paths::resolve(failed);
        const QString target = resolved + QLatin1Char('/') + orderinbox::freeName(resolved, usableName(shown));
        if (const vx::files::Status moved = vx::files::renameNoReplace(path, QFile::encodeName(target)); !moved)
            failure = systemError(moved.error);
    }
    QString where = QStringLiteral("It has been moved to the folder ") + failed + QLatin1Char('.');
    if (failure) {
        m_unmoved.insert(path);
        where = QStringLiteral("It could not be moved to the folder ") + failed + QStringLiteral(" (") + *failure
            + QStringLiteral(") and stays in KDSOrders, where it is not imported again.");
    }
    m_messages.push_back({QStringLiteral("The order file \"") + shown + QStringLiteral("\" was not imported: ") + reason
                              + QStringLiteral(".\r\n") + where,
                          true});
}

void OrderInbox::showMessages()
{
    // Taken first: a message box may run a later tick.
    const std::vector<Message> messages = std::exchange(m_messages, {});
    for (const Message &m : messages) {
        if (m.fileError)
            vx::MessageService::msgBox(m.text, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, ImportTitle);
        else
            vx::MessageService::msgBox(m.text);
    }
}

} // namespace kds
