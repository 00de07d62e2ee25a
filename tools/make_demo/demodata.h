#pragma once
// The demo program folder: settings files, exchange folders, the alert sound and every
// database of the suite with a few plausible rows. Existing files are never overwritten.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vx::demo {

struct Result {
    QStringList created; // paths relative to the folder, in creation order
    QStringList kept;    // already present, left as they were
};

// Creates what is missing below `folder` (made when missing). Times and dates of the
// demo rows are taken relative to `now`. Throws vx::db::Error when a database cannot be
// made, std::runtime_error when a file or folder cannot be written.
Result makeDemoFolder(const QString &folder, const QDateTime &now);

// A short alert: 0.2 s of 440 Hz, 16-bit mono PCM at 22050 Hz, faded in and out.
QByteArray beepWav();

} // namespace vx::demo
