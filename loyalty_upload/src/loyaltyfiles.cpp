/*
 * Implements the append that survives a kill. AppendOnce renames the source to a name recording
 * the target's size, and finishAppend copies it onto the target cut back to that size, then
 * removes it. A rerun after a kill therefore repeats the copy to the same result instead of
 * doubling lines. FinishAppends replays such leftovers, and PutBack uses AppendOnce to restore a
 * claimed file. The cut marks on partial lines and the text of file failures are here too.
 */
#include "loyaltyfiles.h"

#include <QDir>
#include <cerrno>
#include <vx/failpoint.h>
#include <vx/paths.h>

namespace loyal {

using vx::files::Failure;
using vx::files::Status;

namespace {

const QString AppendingSuffix = QStringLiteral(".APPENDING");

// Completes one ".APPENDING" file: the target cut back to the size in its name, the bytes
// copied behind, the file removed.
Status finishAppend(const QString &appending)
{
    // "MASTERCARDS.TXT.1200.APPENDING" gives base "MASTERCARDS.TXT.1200", size 1200 and target
    // "MASTERCARDS.TXT".
    const QString base = appending.left(appending.size() - AppendingSuffix.size());
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    bool ok = false;
    const qint64 size = dot < 0 ? -1 : base.mid(dot + 1).toLongLong(&ok);
    // A name with no number after its last dot is reported as not a regular file.
    if (!ok || size < 0)
        return {Failure::NotRegular, 0};
    const QString target = base.left(dot);
    if (!entryExists(target)) {
        // Nothing was there to append to: the lines become the target.
        return size == 0 ? vx::files::renameNoReplace(appending, target) : Status{Failure::Missing, ENOENT};
    }
    // Cutting the target back to the recorded size before copying makes a repeat after a kill
    // midway still leave each line once.
    if (const Status s = vx::files::appendFileContent(appending, target, MaxFileBytes, size); !s)
        return s;
    vx::failpoint("loyaltypush.append.after-copy");
    return removeFile(appending);
}

} // namespace

QString workPath(const QString &appDir, const QString &name)
{
    return vx::paths::join(appDir, QLatin1Char('\\') + name);
}

Status forEachLine(const QString &path, const std::function<bool(const QByteArray &)> &line)
{
    const LineReader file(path, MaxFileBytes);
    if (!file.isOpen())
        return file.status().failure == Failure::Missing ? Status{} : file.status();
    return file.forEachLine(line);
}

Status AppendOnce(const QString &source, const QString &target)
{
    if (!entryExists(target))
        return vx::files::renameNoReplace(source, target);
    const qint64 size = fileSize(target);
    if (size < 0)
        return {Failure::NotRegular, 0};
    // The target's size at this moment goes into the name, for example target + ".1200.APPENDING".
    const QString appending = target + QLatin1Char('.') + QString::number(size) + AppendingSuffix;
    if (const Status s = vx::files::renameNoReplace(source, appending); !s)
        return s;
    vx::failpoint("loyaltypush.append.after-rename");
    return finishAppend(appending);
}

QStringList FinishAppends(const QString &folder)
{
    QStringList problems;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QLatin1Char('*') + AppendingSuffix}, QDir::Files | QDir::System, QDir::Name)) {
        // Leftovers are completed in name order; a failure is noted and the rest are still tried.
        if (const Status s = finishAppend(dir.filePath(name)); !s)
            problems << FileProblem(name, QStringLiteral("could not be moved to the end of its file"), s);
    }
    return problems;
}

Status PutBack(const QString &claim, const QString &home)
{
    const qint64 size = fileSize(claim);
    if (size == 0)
        return removeFile(claim);
    if (entryExists(home)) {
        // When home was made again since the claim, its lines go behind the claim's, so the
        // claimed lines stay in front once the claim takes home's name.
        if (const Status s = AppendOnce(home, claim); !s)
            return s;
    }
    return vx::files::renameNoReplace(claim, home);
}

QByteArray MarkCut(const QByteArray &line, Cut why)
{
    // The mark is a NUL and then the Cut letter, so Rest on "123" gives "\0R123".
    return QByteArray(1, '\0') + char(why) + line;
}

Cut CutOf(const QByteArray &line)
{
    if (line.size() < 2 || line[0] != '\0')
        return Cut::None;
    // Any other letter after the NUL counts as no mark, so WithoutCutMark keeps such a line whole.
    return line[1] == char(Cut::NulRun) ? Cut::NulRun : line[1] == char(Cut::Rest) ? Cut::Rest : Cut::None;
}

QByteArray WithoutCutMark(const QByteArray &line)
{
    return CutOf(line) == Cut::None ? line : line.mid(2);
}

QString FileProblem(const QString &file, const QString &what, const Status &status)
{
    return QStringLiteral("%1 %2: %3.").arg(file, what, status.text(MaxFileBytes));
}

} // namespace loyal
