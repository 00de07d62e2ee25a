#pragma once
// KDSOrders, the inbox of order files that POS stations drop for an order screen.
//
// Each file is imported exactly once, whole, by one station:
// - a file is taken only once its writer is done with it: closed after its last write or
//   moved in (seen through inotify), or, when nothing is known of its writer, with size and
//   time unchanged over a full tick;
// - the station claims it by renaming it into a working folder of its own
//   (KDSOrders\Working\<station>), so no other station can take it;
// - the file's rows and a row of tblImportedFile naming the claim commit in one transaction
//   (one per tick, a savepoint per file), and the claimed file is removed after the commit;
// - a claimed file left over (a crash, a failed commit) is finished on the next tick: one
//   already recorded is removed, any other imported.
// Anything that is not a regular file of at most MaxFileBytes, a name that cannot be
// handled and a file that is not an order go to KDSOrders\Failed with one message.
#include "kdsstate.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>
#include <vx/database.h>

namespace kds {

namespace orderinbox {

// A name that no entry of folder has yet (compared without regard to case): the name itself,
// else "name (2).ext", "name (3).ext", ...
QString freeName(const QString &folder, const QString &name);

// Moves the file into the folder (made when missing) under a free name; the reason when that
// fails.
std::optional<QString> moveInto(const QString &file, const QString &folder);

} // namespace orderinbox

class OrderInbox {
public:
    // What a poll of the folder came to.
    enum class Outcome {
        Imported,   // at least one order was stored (or found stored by an earlier run)
        Nothing,    // no order was stored
    };

    static constexpr qint64 MaxFileBytes = 1024 * 1024;
    // A file whose writer is unknown is whole once unchanged for this long (a full tick).
    static constexpr int SettleMs = 300;
    // Records of imported files are kept this long.
    static constexpr int RecordDays = 7;

    // Parses the lines of an order file named name: false, with the reason, when it is not an
    // order file. The caller keeps what it parsed for write.
    using Reader = std::function<bool(const QString &name, const QStringList &lines, QString *reason)>;
    // Writes the rows of the file read last on the open connection, inside the tick's
    // transaction; throws vx::db::Error when a row is refused. Returns the problems met (the
    // first is shown, once, as "Error " + it).
    using Writer = std::function<QStringList(vx::db::Connection &)>;

    // folder gives the inbox's path when it is used (the settings may move it after construction).
    OrderInbox(KdsState &s, std::function<QString()> folder);
    ~OrderInbox();
    OrderInbox(const OrderInbox &) = delete;
    OrderInbox &operator=(const OrderInbox &) = delete;

    QString folder() const;
    QString failedFolder() const;    // folder + "\Failed"
    QString workingFolder() const;   // folder + "\Working\" + station()
    // This station's name among the stations sharing the folder: host and program folder.
    QString station() const;

    // Looks at the folder: true when it holds an entry (other than folders and hidden names)
    // or this station has claimed files to finish. Notes what it saw for the next import.
    bool look();

    // Imports what look() found ready, skipping the names in skip: claimed files left over
    // first, then new files in name order, all in one transaction. Rejected files go to Failed.
    // Messages are shown after the commit, one per file. Returns the number of orders stored
    // (or found stored by an earlier run). Ends the program when the database cannot be opened.
    int importReady(const Reader &read, const Writer &write, const QStringList &skip = {});

private:
    struct Entry {
        QByteArray name;   // as the folder holds it
        QString shown;     // as messages show it
        bool regular = false;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
    };
    struct Seen {   // a file of an unknown writer, as last looked at
        qint64 size = 0;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        qint64 atMs = 0;
    };
    enum class Writing { Open, Closed };

    void watch(const QByteArray &folder);
    void readEvents();
    bool whole(const Entry &e, qint64 nowMs);
    void reject(const QByteArray &path, const QString &shown, const QString &reason);
    void databaseFailed(const QString &name, const vx::db::Error &e);
    void showMessages();

    KdsState &state;
    std::function<QString()> m_folder;

    // What look() saw.
    QByteArray m_lookedAt;             // the folder, resolved
    std::vector<Entry> m_entries;      // KDSOrders, name order
    std::vector<Entry> m_claimed;      // the working folder, name order

    // inotify on the folder; -1 when not watching.
    int m_inotify = -1;
    int m_watch = -1;
    QByteArray m_watched;
    QHash<QByteArray, Writing> m_writing;   // names whose writer inotify saw
    QHash<QByteArray, Seen> m_seen;         // the others

    QSet<QString> m_reported;               // claims whose removal failure was reported
    quint32 m_claimCounter = 0;
    QDate m_prunedOn;
    bool m_databaseFailureShown = false;    // one message per run of database failures
    struct Message {
        QString text;
        bool fileError = false;   // titled "Order File Error", else a plain "Error ..." box
    };
    std::vector<Message> m_messages;        // shown once the tick's transaction has ended
    QSet<QByteArray> m_unmoved;             // rejected files that could not be moved: reported once
};

} // namespace kds
