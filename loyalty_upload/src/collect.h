#pragma once
// Collection of the stations' loyalty files into the merged work files.
//
// A station file is claimed by a rename on its station (name + "." + a unique tag +
// ".COLLECTING"), so the POS starts a new file for what it writes next, and the claims of
// another program folder are never mistaken for ours. A writer that still holds the file
// open goes on appending to the claimed file. After a tick, a claim that stayed unchanged
// is taken whole; one that grew is taken up to the last line end it had before the tick;
// the rest stays in the claim and is taken by a later collection. A last line without its line
// end waits in the claim until a later collection finds it ended, or finds the claim as the
// collection before left it; what the writer adds to that line later is its rest, and the
// whole line goes to the merged file once more, marked (Cut::Rest), never the rest as a line
// of its own. A claim taken whole is removed by the next collection that finds it unchanged,
// unless its last line was taken before its end. A run of NUL bytes ends a line, and the
// piece it ends is marked (Cut::NulRun); the file is reported as damaged. The upload sets
// marked lines aside.
//
// Which claims are ours and how far each was taken is kept in STATIONCLAIMS.JSON in the
// program folder; an entry that names anything but such a claim beside its station's file is
// refused, and only claims on the stations of the list are taken. A claim is entered there
// before its rename. Lines are appended to the
// merged file after the record notes the merged file's size; the record then takes the new
// offset in one write. A kill before that write leaves the note, and the next collection
// cuts the merged file back to the noted size: each line reaches the merged file once.
//
// A station folder is a share on another machine that may stop answering: every call on it
// (lookups, the claim rename, reads, the removal of a finished claim) runs off the window's
// thread, one station at a time, each within StationTimeoutMs. A station that does not
// answer in time is reported and passed over; it is not called again, in this collection or
// a later one, until its call has returned. Only the window's thread writes the record and
// the merged file, so a call that returns late changes neither: a late read is dropped, and
// a late rename leaves a claim the record already lists (the next collection takes it, or
// forgets it when it never came about).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vx/offthread.h>

namespace loyal {

inline const QString ClaimsRecordFile = QStringLiteral("STATIONCLAIMS.JSON");
inline const QString CollectingSuffix = QStringLiteral(".COLLECTING");

// The time a claimed file must stay unchanged to be taken whole.
inline constexpr int StableTickMs = 500;
// The time a station folder has to answer one call.
inline constexpr int StationTimeoutMs = 10000;

struct Station {
    int row = 0;          // the station's row in the station list, appended to its lines
    QString folder;       // the station folder as the list gives it
    bool active = true;   // its files are collected; an inactive one's earlier claims still are
};

// What the caller sees of a collection and how it can cut it short.
struct CollectHooks {
    std::function<void(int row)> reading;   // called before a station's file is read
    // The collection serves events while it waits (the tick, a station's answer). When the
    // context, once given, is destroyed, the wait ends at once and nothing more is taken.
    QPointer<QObject> context;
    // Stations whose call did not answer in time, kept across collections; the collection's
    // own when null.
    vx::ShareCalls *stations = nullptr;
    int tickMs = StableTickMs;
    int stationTimeoutMs = StationTimeoutMs;
};

struct CollectResult {
    int lines = 0;        // lines appended to the merged file
    QStringList errors;   // one per station file not (wholly) collected, and why
    QStringList warnings; // one per damaged station file taken, and per refused record entry
};

// Collects `stationFile` (below each station folder, "\Posdata\FinPoints.txt") of every
// station into `mergedFile` (a work file name) in appDir. Each line L becomes L + "," +
// row; blank lines are dropped. Events are served during the waits: the caller keeps them
// from starting another run. A collection cut short leaves what was claimed to the next.
CollectResult CollectStationFiles(const QString &appDir, const QString &stationFile, const QString &mergedFile,
                                  const QList<Station> &stations, const CollectHooks &hooks = {});

// Cuts back a merged file that a killed collection had begun to append to. Messages for
// what could not be done (the record cannot be read or written).
QStringList RecoverCollection(const QString &appDir);

} // namespace loyal
