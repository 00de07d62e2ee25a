#pragma once
// Text files in the ANSI code page (Windows-1252) with CR LF line ends.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx::text {

QString decode1252(const QByteArray &bytes);
// Characters that Windows-1252 cannot hold are written as '?'.
QByteArray encode1252(const QString &text);

// Whole file decoded; nullopt when it cannot be read. Paths are resolved (vx::paths).
std::optional<QString> readAll(const QString &path);
// Lines split on CR LF, CR or LF; a final line end does not add an empty line.
// nullopt when the file cannot be read.
std::optional<QStringList> readLines(const QString &path);
std::optional<QString> readFirstLine(const QString &path);
QStringList splitLines(const QString &text);

// Writes (replacing) the file; each line followed by CR LF. Atomic (temporary + rename).
bool writeLines(const QString &path, const QStringList &lines);
// Writes raw text as given, encoded; no line-end conversion. Atomic.
bool writeText(const QString &path, const QString &text);
// Appends one line followed by CR LF; creates the file when missing.
bool appendLine(const QString &path, const QString &line);
// Creates an empty file, replacing any file of that name.
bool createEmpty(const QString &path);

} // namespace vx::text
