/*
 * Locates the interface's files in the program folder and does the careful file steps on them. It
 * reads the POS sale with a size limit and removes it only while it is still the exact file that
 * was read. It also clears what an earlier run left, writes the answer and the history copies, and
 * keeps the loaded sale's hash across restarts.
 */
#include "salefiles.h"

#include <QRandomGenerator>
#include <vx/failpoint.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace hotel {

namespace {

QString below(const char *name)
{
    return vx::paths::join(vx::paths::appDir(), QLatin1String(name));
}

// A name of the file layer's temporaries beside path: one a killed run leaves is removed at
// the next start.
QString claimName(const QString &path)
{
    // The claim is '.name.<10 random letters or digits>.tmp' in the same folder, so the rename
    // stays in one directory; with no '/' in the path, left(0) gives no folder part.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < 10; ++i)
        random += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
    return path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1) + QLatin1Char('.') + random
           + QStringLiteral(".tmp");
}

// The same file with the same content: a rename changes neither.
bool sameFile(const vx::files::Stamp &a, const vx::files::Stamp &b)
{
    // Requires the same entry, both regular files, and equal size and modification time; the name
    // is not compared, so the claim can be checked against the stamp taken before the rename.
    return a.sameEntry(b) && a.isRegular() && b.isRegular() && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

// A fingerprint is 64 hex digits.
constexpr qint64 MarkLimit = 256;

} // namespace

QString SaleFiles::salePath() const { return below("\\Hotel.txt"); }
QString SaleFiles::answerPath() const { return below("\\HOTEL_RESPONSE.TXT"); }
QString SaleFiles::historyFolder() const { return below("\\Roomlink_History"); }
QString SaleFiles::recordPath() const { return below("\\ROOMLINK_POSTING.TXT"); }
QString SaleFiles::loadedMarkPath() const { return below("\\.roomlink.sale"); }

bool SaleFiles::saleExists() const
{
    return vx::paths::fileExists(salePath());
}

vx::files::ReadResult SaleFiles::readSale() const
{
    return vx::files::readFile(salePath(), SaleLimit);
}

SaleFiles::RemovalResult SaleFiles::removeSale(const QByteArray &sale) const
{
    const QString path = salePath();
    const vx::files::Stamp before = vx::files::stampOf(path);
    if (!before.exists())
        return {Removal::Gone, {}};
    const vx::files::ReadResult now = readSale();
    // The caller's bytes must still be what is on disk, and the stamp unchanged across the read,
    // or nothing is removed.
    if (!now || now.bytes != sale || !sameFile(before, vx::files::stampOf(path)))
        return {Removal::Changed, {}};
    const QString claim = claimName(path);
    // Renaming without replacing takes the file away from its name in one step, so a new sale
    // written under the name afterwards is not removed; a missing source means it is already gone.
    if (const vx::files::Status claimed = vx::files::renameNoReplace(path, claim); !claimed) {
        if (claimed.failure == vx::files::Failure::Missing)
            return {Removal::Gone, {}};
        return {Removal::Failed, claimed};
    }
    vx::failpoint("roomlink.sale-claimed");
    if (!sameFile(before, vx::files::stampOf(claim))) {
        // Written between the read and the claim: it goes back under its name.
        vx::files::renameNoReplace(claim, path);
        return {Removal::Changed, {}};
    }
    const vx::files::Status removed = vx::files::removeFile(claim);
    return {removed ? Removal::Removed : Removal::Failed, removed};
}

vx::files::Status SaleFiles::clearEarlierRun(bool *removed) const
{
    *removed = false;
    vx::files::removeStaleTemporaries(vx::paths::resolve(vx::paths::appDir()));
    vx::files::removeStaleTemporaries(historyFolder());
    const QString answer = answerPath();
    const bool present = vx::files::stampOf(answer).exists();
    const vx::files::Status status = vx::files::removeFile(answer);
    *removed = present && status.ok();
    return status;
}

vx::files::Status SaleFiles::writeAnswer(const QString &line) const
{
    return vx::files::writeFile(answerPath(), vx::text::encode1252(line + QStringLiteral("\r\n")));
}

bool SaleFiles::makeHistoryFolder() const
{
    const QString folder = historyFolder();
    // False when the folder, or what a link there points to, is already a directory; true means
    // makeDir was just asked for it.
    if (vx::files::stampOf(folder, vx::files::Follow::Yes).isDirectory())
        return false;
    vx::paths::makeDir(folder);
    return true;
}

bool SaleFiles::writeHistoryCopy(const QString &name, const QByteArray &sale) const
{
    const QString folder = historyFolder();
    // No copy is written through a history folder that is itself a link.
    return vx::files::stampOf(folder).kind != vx::files::Kind::Link
           && vx::files::writeFile(folder + QLatin1Char('/') + name, sale);
}

QString SaleFiles::loadedMark() const
{
    const vx::files::ReadResult read = vx::files::readFile(loadedMarkPath(), MarkLimit);
    // A missing or unreadable mark gives an empty text; blanks and line ends around the hash are
    // trimmed.
    return read ? QString::fromLatin1(read.bytes).trimmed() : QString();
}

vx::files::Status SaleFiles::keepLoadedMark(const QString &saleHash) const
{
    return vx::files::writeFile(loadedMarkPath(), saleHash.toLatin1());
}

vx::files::Status SaleFiles::clearLoadedMark() const
{
    return vx::files::removeFile(loadedMarkPath());
}

} // namespace hotel
