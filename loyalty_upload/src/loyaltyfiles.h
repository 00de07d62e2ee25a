#pragma once
// The loyalty work files: their names, and moving the lines of one file onto another so that
// a kill at any moment neither loses nor doubles a line.
//
// Files are opened through the file layer (vx/safefile.h, vx/linefile.h): never through a
// symlink, never waited on (a FIFO is refused as not a regular file). Paths are native paths,
// already resolved (vx::paths::resolve).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vx/linefile.h>
#include <vx/safefile.h>

namespace loyal {

// Work files in the program folder.
inline const QString MasterCards = QStringLiteral("MASTERCARDS.TXT");
inline const QString MasterPoints = QStringLiteral("MASTERPOINTS.TXT");
inline const QString UnallocatedPoints = QStringLiteral("UNALLOCATEDPOINTS.TXT");
inline const QString UnallocatedPointsOld = QStringLiteral("UNALLOCATEDPOINTSOLD.TXT");
// Lines that cannot be uploaded are set aside here.
inline const QString BadCards = QStringLiteral("MASTERCARDS.BAD.TXT");
inline const QString BadPoints = QStringLiteral("MASTERPOINTS.BAD.TXT");

// Station files below a station folder.
inline const QString StationCardFile = QStringLiteral("\\CARD_REGISTRATION.TXT");
inline const QString StationPointsFile = QStringLiteral("\\Posdata\\FinPoints.txt");

// A piece of a station file that is no whole line goes into its merged file behind a mark:
// a NUL byte, which no collected line holds, and a letter saying why. The upload sets such a
// line aside, without its mark.
enum class Cut : char {
    None = 0,
    NulRun = 'N',   // ended by a run of NUL bytes (what a power cut leaves)
    Rest = 'R',     // a line whose first part was taken before the station had ended it,
                    // joined to the rest that followed
};
QByteArray MarkCut(const QByteArray &line, Cut why);
Cut CutOf(const QByteArray &line);
QByteArray WithoutCutMark(const QByteArray &line);

// The largest station or work file read: a regular file cannot be endless, but one this
// large is no file the POS writes.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

// The native path of a work file in the program folder.
QString workPath(const QString &appDir, const QString &name);

// Reading and writing lines go through the file layer (vx/linefile.h).
using vx::files::LineReader;
using vx::files::LineSplitter;
using vx::files::LineWriter;

// Every line of a work file; no line when it is missing. The status says why it could not
// be read.
vx::files::Status forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &line);

// Entries, sizes and removals go through the file layer too.
using vx::files::entryExists;
using vx::files::fileSize;
using vx::files::removeFile;

// Moves the lines of `source` behind those of `target` (both in one folder) exactly once:
// `source` is renamed to target + "." + target's size + ".APPENDING", copied onto the
// target cut back to that size, and removed. A kill at any moment leaves that file, and
// FinishAppends completes it. Without a target, the source is renamed to it.
vx::files::Status AppendOnce(const QString &source, const QString &target);
// Completes every AppendOnce a kill interrupted in `folder`. The failures, as messages.
QStringList FinishAppends(const QString &folder);

// Puts the lines of a claimed file back in front of those of `home` (the file it was
// claimed from, which may have been made again since): `home` is appended to the claim,
// which then takes its name. An empty claim is removed.
vx::files::Status PutBack(const QString &claim, const QString &home);

// "NAME could not be written: the disk is full (...)."
QString FileProblem(const QString &file, const QString &what, const vx::files::Status &status);

} // namespace loyal
