#pragma once
// The loyalty work files: collection of a station's file into a merged file, and the
// checks of merged lines before they are uploaded.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace loyal {

// Work file names in the program folder.
inline const QString CardsCopy = QStringLiteral("CARDS.TXT");
inline const QString PointsCopy = QStringLiteral("POINTS.TXT");
inline const QString MasterCards = QStringLiteral("MASTERCARDS.TXT");
inline const QString MasterPoints = QStringLiteral("MASTERPOINTS.TXT");
inline const QString UnallocatedPoints = QStringLiteral("UNALLOCATEDPOINTS.TXT");
inline const QString UnallocatedPointsOld = QStringLiteral("UNALLOCATEDPOINTSOLD.TXT");
// Lines that cannot be uploaded are set aside here.
inline const QString BadCards = QStringLiteral("MASTERCARDS.BAD.TXT");
inline const QString BadPoints = QStringLiteral("MASTERPOINTS.BAD.TXT");
// MASTERPOINTS.TXT claimed for an upload: "MASTERPOINTS." + batch + ".UPLOADING".
inline const QString ClaimedPointsPrefix = QStringLiteral("MASTERPOINTS.");
inline const QString ClaimedPointsSuffix = QStringLiteral(".UPLOADING");
// The file changes of the points batch being posted (see UploadPoints).
inline const QString PointsBatchJournal = QStringLiteral("POINTSBATCH.JOURNAL");
// Suffix of the journal of a work file's own changes ("MASTERPOINTS.TXT.JOURNAL").
inline const QString JournalSuffix = QStringLiteral(".JOURNAL");

// Station files below a station folder.
inline const QString StationCardFile = QStringLiteral("\\CARD_REGISTRATION.TXT");
inline const QString StationPointsFile = QStringLiteral("\\Posdata\\FinPoints.txt");
// Suffix of a station file moved aside while it is collected.
inline const QString CollectingSuffix = QStringLiteral(".COLLECTING");

struct CollectResult {
    int lines = 0;     // lines appended to the merged file
    QString error;     // "" when everything went well; the station's file then stays
};

// Collects one station file into `mergedFile`: the file is first moved aside (name +
// ".COLLECTING", so lines the POS writes meanwhile go to a new file), copied to
// `localCopy`, and each non-blank line L is appended as L + "," + row. The new merged
// file and the removal of the moved file are one FileChange (journal mergedFile +
// ".JOURNAL"), so a kill at any moment neither loses nor doubles a line; a moved file
// left by an earlier run is collected first. A missing station file collects nothing.
CollectResult CollectStationFile(const QString &stationFile, const QString &localCopy,
                                 const QString &mergedFile, int row);

// Fields of a merged line (split at every comma, no quoting).
QStringList SplitFields(const QString &line);
// A merged card line holds card number, cell number and row number; a merged points line
// card number, points, sale id, date, cashier, till and row number (the upload uses the
// first three). Lines of fewer than three card fields or six points fields, or without a
// card number, cannot be uploaded.
bool IsUploadableCardLine(const QString &line);
bool IsUploadablePointsLine(const QString &line);

// Lines of a work file; empty when the file is missing. False in *ok when it exists but
// cannot be read.
QStringList ReadWorkFile(const QString &path, bool *ok = nullptr);
// Replaces a work file with `lines`, or deletes it when `lines` is empty.
bool ReplaceWorkFile(const QString &path, const QStringList &lines);
// Whether the file exists and holds at least one line.
bool HoldsLines(const QString &path);

// Changes to several files that take effect together, whatever moment the program is
// killed at. The whole change is first written to a journal file; applying it writes
// every file whole, then removes files, then deletes the journal. Each step can be done
// again, so a journal left behind is simply applied again before anything else touches
// those files.
struct FileChange {
    QString batch;                               // when set, valid only once the batch is recorded
    QList<QPair<QString, QStringList>> write;    // written whole; an empty list removes the file
    QStringList remove;                          // removed (emptied when it cannot be removed)
};

enum class ApplyResult { Applied, Undone, Failed };

bool WriteJournal(const QString &journal, const FileChange &change);
// nullopt when the journal is missing or unreadable.
std::optional<FileChange> ReadJournal(const QString &journal);
// Applies `change` and deletes the journal. A file that cannot be written: with `mayUndo`
// (nothing has been written yet by this change) the journal is deleted and nothing
// changes (Undone); otherwise the journal stays for a later attempt (Failed). Failpoints
// "<failpointPrefix>.after-write" and ".after-remove" lie between the steps.
ApplyResult ApplyJournal(const QString &journal, const FileChange &change, bool mayUndo,
                         const QByteArray &failpointPrefix);
// WriteJournal, failpoint "<prefix>.after-journal", ApplyJournal with mayUndo. Undone
// when the journal cannot be written or one is there already (not yet applied).
ApplyResult CommitFileChange(const QString &journal, const FileChange &change, const QByteArray &failpointPrefix);
// Applies every work-file journal ("*.JOURNAL" but the points batch's) in `folder`.
void ReplayWorkJournals(const QString &folder);

} // namespace loyal
