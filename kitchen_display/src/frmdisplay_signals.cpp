// Signal files between the stations: the dispatch station's poll of KDSResult and the
// picking station's handling of OrderCompleted.
#include "frmdisplay.h"

#include <QPointer>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/safefile.h>
#include <vx/textfile.h>
#include <vx/timerguard.h>

namespace kds {

void frmDisplay::Timer2_Timer()
{
    if (kitchen.waiting())
        return;   // a read of the window waits: its result is shown first
    const QPointer<frmDisplay> alive(this);
    CheckForResults();
    if (alive && rebuildPending && lblStatus->isHidden())
        RefreshWindow();   // the rebuild that timed out, once the folder answers again
}

void frmDisplay::CheckForResults()
{
    // The folder is listed, and each signal deleted after its reload, off the window's thread.
    const QPointer<frmDisplay> alive(this);
    vx::TimerGuard guard(Timer2);
    const auto gone = [&] {
        if (!alive)
            guard.keepStopped();
        return !alive;
    };
    // Paths below KdsPath are resolved off the window's thread too (resolving lists folders).
    using Listing = std::pair<QString, QStringList>;
    const std::optional<Listing> listed = kitchen.run<Listing>([kdsPath = state.KdsPath] {
        const QString folder = KdsState::resultFolderOf(kdsPath);
        return std::make_pair(folder, vx::paths::listFiles(folder));
    });
    if (gone() || !listed || listed->second.isEmpty())
        return;
    const QString folder = listed->first;
    try {
        for (const QString &name : listed->second) {
            fileName = name;
            if (name == QLatin1String("OrderNew") || name == QLatin1String("PickedOrder")) {
                // A reload that timed out keeps the signal: the next poll reloads again.
                const bool reloaded = LoadPickingScreenOrders();
                if (gone() || !reloaded)
                    return;
                const QString path = vx::paths::join(folder, name);
                kitchen.run<bool>([path] { return bool(vx::files::removeFile(path)); });
                if (gone())
                    return;
            }
        }
    } catch (const vx::ProgramEnded &) {
        throw;
    } catch (const std::exception &) {
        // The poll ends here; the guard switches the timer on again.
    }
}

bool frmDisplay::LoadPickingScreenOrders()
{
    const std::optional<PageRows> rows = readRows(true, 1, true);
    if (!rows)
        return false;
    ResetAllFrames();
    applyList(*rows);
    startPages(*rows);
    return true;
}

void frmDisplay::RemovetheFileFromtheOrder()
{
    ExtractTheOrderNumber();
    RemoveOrderFromList();
}

void frmDisplay::ExtractTheOrderNumber()
{
    const CompletedFile completed = TakeCompletedFile(state.ordersFolder(), inbox->failedFolder());
    completedOrderIds = completed.ids;
    completedOrderId = completedOrderIds.value(0);
    ShowCompletedMessage(completed.message);
}

frmDisplay::CompletedFile frmDisplay::TakeCompletedFile(const QString &ordersFolder, const QString &failedFolder)
{
    CompletedFile result;
    const QString folder = vx::paths::resolve(ordersFolder);
    const QString path = folder + QStringLiteral("/OrderCompleted");
    const QString taken = folder + QStringLiteral("/.OrderCompleted.taken");
    const auto readIds = [&result](const QByteArray &bytes) {
        for (const QString &line : vx::text::splitLines(vx::text::decode1252(bytes))) {
            const QString id = line.trimmed();
            if (!id.isEmpty())
                result.ids << id;
        }
    };
    if (vx::files::entryExists(taken)) {
        // A take that a kill interrupted is finished first.
        result.found = true;
        if (const vx::files::ReadResult left = vx::files::readFile(taken, OrderInbox::MaxFileBytes))
            readIds(left.bytes);
        vx::files::removeFile(taken);
    }
    const vx::files::Stamp signal = vx::files::stampOf(path);
    if (!signal.exists() || signal.isDirectory())
        return result;   // gone, or a folder of that name, which is left alone
    result.found = true;
    // Take the file under a private (hidden, so never listed) name first: an id that the
    // dispatch station appends meanwhile goes into a new OrderCompleted, not into a file
    // that is about to be deleted.
    vx::files::removeFile(taken);
    if (!vx::files::renameNoReplace(path, taken))
        return result;   // gone, or cannot be taken now: read again on the next tick
    const vx::files::ReadResult read = vx::files::readFile(taken, OrderInbox::MaxFileBytes);
    if (!read) {
        if (read.status.failure == vx::files::Failure::NotRegular || read.status.failure == vx::files::Failure::TooLarge) {
            // Not a signal the dispatch station writes: set aside, once.
            const auto failure = orderinbox::moveInto(taken, failedFolder, QStringLiteral("OrderCompleted"));
            QString where = QStringLiteral("It has been moved to the folder ") + failedFolder + QLatin1Char('.');
            if (failure) {
                vx::files::removeFile(taken);
                where = QStringLiteral("It could not be moved to the folder ") + failedFolder + QStringLiteral(" (")
                    + *failure + QStringLiteral(") and has been removed.");
            }
            result.message = QStringLiteral("The file \"OrderCompleted\" was not read: ")
                + read.status.text(OrderInbox::MaxFileBytes) + QStringLiteral(".\r\n") + where;
        } else {
            vx::files::renameNoReplace(taken, path);   // stays and is read again on the next tick
        }
        return result;
    }
    readIds(read.bytes);
    vx::files::removeFile(taken);
    return result;
}

void frmDisplay::ShowCompletedMessage(const QString &message)
{
    if (!message.isEmpty())
        vx::MessageService::msgBox(message, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation,
                                   QStringLiteral("Order File Error"));
}

void frmDisplay::RemoveOrderFromList()
{
    for (const QString &id : std::as_const(completedOrderIds)) {
        for (int row = 1; row < Grid0->rows(); ++row) {
            if (Grid0->cellText(row, 0).trimmed() == id) {
                Grid0->removeRow(row);
                break;
            }
        }
        for (int n = 1; n <= PanelCount; ++n) {
            if (panel[n].lblID->text().trimmed() == id)
                panel[n].Frame->hide();
        }
    }
}

} // namespace kds
