#pragma once
// The loyalty work files: collection of a station's file into a merged file, and the
// checks of merged lines before they are uploaded.
#include <QString>
#include <QStringList>

namespace loyal {

// Work file names in the program folder.
inline const QString CardsCopy = QStringLiteral("CARDS.TXT");
inline const QString PointsCopy = QStringLiteral("POINTS.TXT");
inline const QString MasterCards = QStringLiteral("MASTERCARDS.TXT");
inline const QString MasterPoints = QStringLiteral("MASTERPOINTS.TXT");
inline const QString UnallocatedPoints = QStringLiteral("UNALLOCATEDPOINTS.TXT");
inline const QString UnallocatedPointsOld = QStringLiteral("UNALLOCATEDPOINTSOLD.TXT");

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
// `localCopy`, and each non-blank line L is appended as L + "," + row. The moved file is
// deleted only after the merged file was written; a moved file left by an earlier run is
// collected first. A missing station file collects nothing.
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
// Appends lines to a work file atomically (the whole file is rewritten). False on failure.
bool AppendWorkFile(const QString &path, const QStringList &lines);
// Replaces a work file with `lines`, or deletes it when `lines` is empty.
bool ReplaceWorkFile(const QString &path, const QStringList &lines);

} // namespace loyal
