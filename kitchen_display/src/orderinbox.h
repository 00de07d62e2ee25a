#pragma once
// KDSOrders, the inbox of order files that POS stations drop for an order screen: importing
// each file whole or not at all, moving a file that is not an order to Failed, and keeping
// track of the files that could not be taken out of the folder.
#include "kdsstate.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vx/database.h>

namespace kds {

namespace orderinbox {

// A name that no entry of folder has yet (compared without regard to case): the name itself,
// else "name (2).ext", "name (3).ext", ...
QString freeName(const QString &folder, const QString &name);

// Moves the file into the folder (made when missing) under a free name; the reason when that
// fails.
std::optional<QString> moveInto(const QString &file, const QString &folder);

// True when the file was changed less than withinMs ago (before or after now).
bool recentlyChanged(const QString &file, int withinMs);

} // namespace orderinbox

class OrderInbox {
public:
    enum class Outcome {
        Imported,         // written in one transaction and deleted
        Rejected,         // unreadable, not an order file, or a row refused: reported, moved to Failed
        Deferred,         // unreadable or not an order file but just written: tried again later
        DatabaseFailed,   // the database cannot be written now: the file stays for a later tick
    };

    // A file that is not an order and changed less than this long ago may still be being written.
    static constexpr int SettleMs = 2000;

    // folder gives the inbox's path when it is used (the settings may move it after construction).
    OrderInbox(KdsState &s, std::function<QString()> folder);

    QString folder() const;
    QString failedFolder() const;   // folder + "\Failed"

    // Starts a pass over the files now in the folder: forgets the handled files that are gone.
    void beginPass(const QStringList &files);
    // True when the file is to be imported now. False for a file handled before (its delete or
    // move to Failed is tried again here) and, once the database failed in this pass, for every
    // other file: they wait for a later pass.
    bool toImport(const QString &name);

    // Imports one file of the folder. read parses its lines (false, with the reason, when it is
    // not an order file); write inserts its rows on the open kitchen connection inside one
    // transaction (throws vx::db::Error) and returns notes shown once the file is imported,
    // each as "Error " + note. The connection is opened and closed here; an imported file is
    // deleted, a rejected one moved to Failed.
    Outcome importFile(const QString &name, const std::function<bool(const QStringList &lines, QString *reason)> &read,
                       const std::function<QStringList(vx::db::Connection &)> &write);

    // Moves a file that is not imported to Failed and says so in one message.
    void reject(const QString &name, const QString &reason);

private:
    Outcome databaseFailed(const QString &name, const vx::db::Error &e);
    void removeImported(const QString &name, QStringList notes);

    KdsState &state;
    std::function<QString()> m_folder;
    // Handled files that could not be taken out of the folder: never imported again; the
    // delete (imported) or the move to Failed (rejected) is tried again on each pass.
    QStringList m_undeletedImports;
    QStringList m_unmovedRejects;
    bool m_databaseFailureShown = false;   // one message per run of database failures
    bool m_databaseDown = false;           // the database failed in this pass
};

} // namespace kds
