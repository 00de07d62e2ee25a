#pragma once
// Time-stamped journal lines: "DDMmmYYYY HH:MM:SS   ","text" followed by CR LF.
#include <QDateTime>
#include <QString>

namespace vx {

// One journal line, CR LF included.
QString StampedLine(const QDateTime &when, const QString &text);

// Appends one StampedLine (now) to the file; false when it cannot be written (the folder
// must exist).
bool AppendStampedLine(const QString &path, const QString &text);

// The POS journal: program folder + "\posdata\JournalDetail.txt".
bool AppendJournalDetail(const QString &text);

} // namespace vx
