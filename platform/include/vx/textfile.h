#pragma once
// Text files in the ANSI code page (Windows-1252) with CR LF line ends, read and written
// through vx::files: a read never follows a symlink, never blocks and reads at most the size
// limit (DefaultLimit unless given); a write goes to a temporary name renamed into place.
// Every read and write gives its outcome (the cause of a failure) in *cause when cause is
// given:
//
//   vx::files::Status why;
//   if (!vx::text::writeLines(path, lines, &why) && why.isCondition()) retryLater();
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx::files {
struct Status;
}

namespace vx::text {

QString decode1252(const QByteArray &bytes);
// Characters that Windows-1252 cannot hold are written as '?'.
QByteArray encode1252(const QString &text);

// Size limit of a read when none is given.
constexpr qint64 DefaultLimit = 64 * 1024 * 1024;

// Whole file decoded; nullopt when it cannot be read (missing, not a regular file, larger
// than limit bytes). Paths are resolved (vx::paths).
std::optional<QString> readAll(const QString &path, qint64 limit = DefaultLimit, files::Status *cause = nullptr);
// Lines split on CR LF, CR or LF; a final line end does not add an empty line.
// nullopt when the file cannot be read.
std::optional<QStringList> readLines(const QString &path, qint64 limit = DefaultLimit,
                                     files::Status *cause = nullptr);
std::optional<QString> readFirstLine(const QString &path, qint64 limit = DefaultLimit,
                                     files::Status *cause = nullptr);
QStringList splitLines(const QString &text);

// Writes (replacing) the file; each line followed by CR LF. Atomic (temporary + rename).
bool writeLines(const QString &path, const QStringList &lines, files::Status *cause = nullptr);
// Writes raw text as given, encoded; no line-end conversion. Atomic.
bool writeText(const QString &path, const QString &text, files::Status *cause = nullptr);
// Appends one line followed by CR LF; creates the file when missing. Never through a symlink.
// A failed append leaves the file as it was unless another writer appended meanwhile; a line
// never glues onto a fragment left at the file's end (vx::files::appendLine).
bool appendLine(const QString &path, const QString &line, files::Status *cause = nullptr);
// Creates an empty file, replacing any file of that name (a symlink of that name too, which
// is replaced, not written through). Atomic.
bool createEmpty(const QString &path, files::Status *cause = nullptr);

} // namespace vx::text
