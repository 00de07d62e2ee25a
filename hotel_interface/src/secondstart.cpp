/*
 * Answers the POS when roomlink is started while another copy holds the program lock. The lock is
 * only probed. Hotel.txt's bytes are then fingerprinted against the mark the running copy keeps,
 * and CLOSE is written and journalled when they differ.
 */
#include "secondstart.h"

#include "posting.h"
#include "roomlinkjournal.h"
#include "roomrules.h"
#include "salefiles.h"

#include <vx/failpoint.h>
#include <vx/programlock.h>

namespace hotel {

bool SecondStartCloses(const QString &loadedMark, const vx::files::Stamp &sale, const vx::files::ReadResult &read)
{
    if (loadedMark.isEmpty() || !sale.exists())
        return false;
    // An unreadable Hotel.txt counts as another sale, so the POS still gets CLOSE.
    return !read || SaleHash(read.bytes) != loadedMark;
}

void AnswerSecondStart()
{
    {
        // Released at once when free: the program lock is taken right after.
        const vx::LockFile probe = vx::LockFile::tryHold(vx::ProgramLock::lockPath(AppTitle));
        // A free lock means there is no running copy to answer for.
        if (!probe.heldElsewhere())
            return;
    }
    const SaleFiles files;
    const QString path = files.salePath();
    const vx::files::Stamp stamp = vx::files::stampOf(path);
    if (!SecondStartCloses(files.loadedMark(), stamp, files.readSale()))
        return;
    const vx::files::Status written = files.writeAnswer(QStringLiteral("CLOSE"));
    vx::failpoint("roomlink.second-start-closed");
    WriteJournal(written ? QStringLiteral("Started while running with another sale in Hotel.txt: CLOSE")
                         : QStringLiteral("Started while running with another sale in Hotel.txt: CLOSE not written, as ")
                               + written.text());
}

} // namespace hotel
