#pragma once
// KDSOrders, the inbox of order files that POS stations drop for an order screen.
//
// Each file is imported exactly once, whole, by one station:
// - a file is taken once its writer is done with it. A close after the last write, or a move
//   into the folder, seen through inotify, says so at once. A writer seen at work (a create or
//   a write with no close after it) is waited for through its pauses: the file is whole at its
//   close, or once left unchanged for WriterSettleMs (a writer that hangs holding it open; a
//   hard link and events lost to a queue overflow are judged the same way). A file whose writer
//   cannot be seen (no inotify, a POS on another machine writing over a share, a file there
//   before the watch) is whole once its size and times stay unchanged for SettleMs, longer
//   than the pauses such a writer makes between lines. Both periods run on the monotonic
//   clock;
// - the station claims it by renaming it (never replacing) into a working folder of its own,
//   KDSOrders\Working\<station>, which it locks while it runs;
// - the file's rows and its record (vx::ImportRecord::ImportedFile, keyed by the working
//   folder and claim) commit in one transaction per tick, a savepoint per file, and the
//   claimed file is removed after the commit;
// - claimed files left over are finished on a later tick: one already recorded is removed,
//   any other imported. The station finishes its own, and adopts those of a working folder
//   whose lock is free (a station that was stopped for good, or this one under an earlier
//   host name).
// A database failure that is not the file's fault (full, read-only, busy, I/O) rolls the
// whole tick back; its files stay claimed and are tried again on later ticks, with one message
// per condition. Only bad input goes to KDSOrders\Failed, with one message: an entry that is
// not a regular file of at most MaxFileBytes, a name that cannot be handled, a file that is
// not an order, rows the database refuses.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <vx/database.h>
#include <vx/programlock.h>
#include <vx/safefile.h>

namespace kds {

namespace orderinbox {

// A name that no entry of folder has yet (compared without regard to case): the name itself,
// else "name (2).ext", "name (3).ext", ..., the name cut (on a character boundary) so that
// the whole stays within the folder's name limit.
QString freeName(const QString &folder, const QString &name);

// Moves the file into the folder (made when missing) under a free name (from name, else the
// file's own), never replacing an entry there; the reason when that fails.
std::optional<QString> moveInto(const QString &file, const QString &folder, const QString &name = {});

// The longest name, in bytes, that the file system of folder takes (255 when it cannot tell).
int nameLimit(const QByteArray &folder);

// bytes cut to at most limit bytes, on a UTF-8 character boundary.
QByteArray cutName(const QByteArray &bytes, qsizetype limit);

} // namespace orderinbox

class OrderInbox {
public:
    // What a poll of the folder came to.
    enum class Outcome {
        Imported,   // at least one order was stored (or found stored by an earlier run)
        Nothing,    // no order was stored
    };

    static constexpr qint64 MaxFileBytes = 1024 * 1024;
    // A file whose writer cannot be seen is whole once unchanged for this long: a writer that
    // pauses up to a second between lines is never taken mid-file.
    static constexpr qint64 SettleMs = 2000;
    // A file seen in writing and not closed (or a hard link, or one whose events were lost)
    // is whole at its writer's close, or once unchanged for this long.
    static constexpr qint64 WriterSettleMs = 30000;
    // Records of imported files are kept this long.
    static constexpr int RecordDays = 7;
    // The lock file of a working folder (hidden, so never taken for a claim).
    static constexpr const char *LockName = ".station.lock";

    // Parses the lines of an order file named name (blank lines left out): false, with the
    // reason, when it is not an order file. The caller keeps what it parsed for write.
    using Reader = std::function<bool(const QString &name, const QStringList &lines, QString *reason)>;
    // Writes the rows of the file read last on the open connection, inside the tick's
    // transaction; throws vx::db::Error when a row is refused. Returns the problems met (the
    // first is shown, once, as "Error " + it).
    using Writer = std::function<QStringList(vx::db::Connection &)>;

    // Where the inbox works. The inbox keeps copies: its work runs off the window's thread and
    // may outlive the program's state when a share stopped answering.
    // The paths below them are resolved when used, off the window's thread: resolving lists
    // folders of the share.
    struct Place {
        QString appDir;       // the program folder: names the station
        QString ordersRoot;   // the folder whose KDSOrders is the inbox
        QString kdsPath;      // the root of the kitchen database the orders go to
    };
    // Watches the folder at once unless watchNow is false; startWatching() then does (a caller
    // that runs it off its window's thread: the folder may be on a share that does not answer).
    explicit OrderInbox(Place place, bool watchNow = true);
    void startWatching();
    ~OrderInbox();
    OrderInbox(const OrderInbox &) = delete;
    OrderInbox &operator=(const OrderInbox &) = delete;

    QString folder() const;
    QString failedFolder() const;    // folder + "\Failed"
    QString workingFolder() const;   // folder + "\Working\" + station()
    // This station's name among the stations sharing the folder: host and program folder.
    QString station() const;

    // Looks at the folder: true when it holds an entry (other than folders and hidden names)
    // or claimed files wait to be finished (this station's, or those of a working folder whose
    // lock is free). Notes what it saw.
    bool look();

    // Imports what look() found ready, skipping the names in skip: claimed files left over
    // first, then new files in name order, all in one transaction on a connection of its own.
    // Rejected files go to Failed. Returns the number of orders stored (or found stored by an
    // earlier run). Throws NoDatabase when the kitchen database cannot be opened. Touches no
    // window: it may run off the window's thread (look() too).
    int importReady(const Reader &read, const Writer &write, const QStringList &skip = {});

    // The kitchen database could not be opened (the program's fatal end, Module1).
    struct NoDatabase {
        QString description;
    };

    // A message for the user, noted by look() and importReady().
    struct Message {
        QString text;
        bool fileError = false;   // titled "Order File Error", else a plain "Error ..." box
    };
    // The messages noted since the last take, for the window's thread to show.
    std::vector<Message> takeMessages() { return std::exchange(m_messages, {}); }
    static void show(const std::vector<Message> &messages);
    // Notes text once (until forget(key)): for conditions of the folder met by the window.
    void noteOnce(const QString &key, const QString &text);
    void forget(const QString &key) { m_reported.remove(key); }

    // Test hooks: the monotonic clock in milliseconds (restored by an empty function), and the
    // number of inotify queue overflows met.
    void setClock(std::function<qint64()> clock);
    int overflows() const { return m_overflows; }

private:
    struct Entry {
        QByteArray name;   // as the folder holds it
        QString shown;     // as messages show it
        vx::files::Stamp stamp;   // a symlink not followed
    };
    struct Seen {   // a file not known whole, as last looked at
        vx::files::Stamp stamp;
        qint64 sinceMs = 0;   // monotonic, since when it has this stamp
    };
    // What inotify says of a name: its writer closed it (or it was moved in), or a change
    // was seen after which no close came (a hint only).
    enum class Hint { Closed, Changed };
    // A working folder with claimed files: this station's own, or one adopted.
    struct Claims {
        QString station;           // the working folder's name: the station in record keys
        QByteArray path;           // resolved
        std::vector<Entry> files;  // name order
    };

    qint64 nowMs() const;
    void watch(const QByteArray &folder);
    void readEvents();
    bool whole(const Entry &e, qint64 nowMs);
    bool holdOwnLock(const QString &working);
    // The steps of importReady.
    struct Tick;
    std::vector<Entry> readyFiles(const QStringList &skip);
    void cannotClaim(const QString &working);
    void claimAndImport(Tick &tick, const std::vector<Entry> &fresh, const QString &working);
    void importClaimed(Tick &tick, const QString &claimStation, const QByteArray &folderOfClaim, const QString &claim);
    void commit(Tick &tick);
    void removeImported(Tick &tick);
    void lookForClaims(const QString &working);
    void reject(const QByteArray &path, const QString &shown, const QString &reason);
    // A failure that is not the file's fault: one message per key until a tick passes without one.
    void noteCondition(const QString &key, const QString &text);

    const Place m_place;
    std::function<qint64()> m_clock;

    // What look() saw.
    QByteArray m_lookedAt;             // the folder, resolved
    std::vector<Entry> m_entries;      // KDSOrders, name order
    std::vector<Claims> m_claims;      // working folders with claimed files, own first

    // The own working folder's lock, held from the first look that could make the folder.
    vx::LockFile m_ownLock;
    QString m_ownLockPath;

    // inotify on the folder; -1 when not watching.
    int m_inotify = -1;
    int m_watch = -1;
    QByteArray m_watched;
    bool m_overflowed = false;              // events were lost since the last look
    int m_overflows = 0;
    QHash<QByteArray, Hint> m_hints;        // names inotify said something of
    QHash<QByteArray, Seen> m_seen;         // names waiting for their settle period

    QSet<QString> m_reported;               // claims, folders and conditions reported once
    quint32 m_claimCounter = 0;
    quint32 m_claimSalt = 0;
    QDate m_prunedOn;
    std::vector<Message> m_messages;        // taken by the window once the tick has ended
    QSet<QByteArray> m_unmoved;             // rejected files that could not be moved: reported once
};

} // namespace kds
