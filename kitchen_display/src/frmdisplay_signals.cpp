// Signal files between the stations: the dispatch station's poll of KDSResult and the
// picking station's handling of OrderCompleted.
#include "frmdisplay.h"

#include <QFile>
#include <sys/stat.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/safefile.h>
#include <vx/textfile.h>
#include <vx/timerguard.h>

namespace kds {

void frmDisplay::Timer2_Timer()
{
    CheckForResults();
}

void frmDisplay::CheckForResults()
{
    const QString folder = state.resultFolder();
    const QStringList files = vx::paths::listFiles(folder);
    if (files.isEmpty())
        return;

    vx::TimerGuard guard(Timer2);
    try {
        for (const QString &name : files) {
            fileName = name;
            if (name == QLatin1String("OrderNew") || name == QLatin1String("PickedOrder")) {
                LoadPickingScreenOrders();
                QFile::remove(vx::paths::join(folder, name));
            }
        }
    } catch (const vx::ProgramEnded &) {
        throw;
    } catch (const std::exception &) {
        // The poll ends here; the guard switches the timer on again.
    }
}

void frmDisplay::LoadPickingScreenOrders()
{
    ResetAllFrames();
    ExtractOrderFromDB(false);
    InitialDisplayofOrders();
}

void frmDisplay::RemovetheFileFromtheOrder()
{
    ExtractTheOrderNumber();
    RemoveOrderFromList();
}

void frmDisplay::ExtractTheOrderNumber()
{
    completedOrderIds.clear();
    completedOrderId.clear();
    const QString folder = vx::paths::resolve(state.ordersFolder());
    const QString path = folder + QStringLiteral("/OrderCompleted");
    const QString taken = folder + QStringLiteral("/.OrderCompleted.taken");
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return;   // gone, or a folder of that name, which is left alone
    // Take the file under a private (hidden, so never listed) name first: an id that the
    // dispatch station appends meanwhile goes into a new OrderCompleted, not into a file
    // that is about to be deleted.
    QFile::remove(taken);
    if (!vx::files::renameNoReplace(path, taken))
        return;   // gone, or cannot be taken now: read again on the next tick
    const vx::files::ReadResult read = vx::files::readFile(taken, OrderInbox::MaxFileBytes);
    if (!read) {
        if (read.status.failure == vx::files::Failure::NotRegular || read.status.failure == vx::files::Failure::TooLarge) {
            // Not a signal the dispatch station writes: set aside, once.
            const auto failure = orderinbox::moveInto(taken, inbox.failedFolder(), QStringLiteral("OrderCompleted"));
            QString where = QStringLiteral("It has been moved to the folder ") + inbox.failedFolder() + QLatin1Char('.');
            if (failure) {
                QFile::remove(taken);
                where = QStringLiteral("It could not be moved to the folder ") + inbox.failedFolder() + QStringLiteral(" (")
                    + *failure + QStringLiteral(") and has been removed.");
            }
            vx::MessageService::msgBox(QStringLiteral("The file \"OrderCompleted\" was not read: ")
                                           + read.status.text(OrderInbox::MaxFileBytes) + QStringLiteral(".\r\n") + where,
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Order File Error"));
        } else {
            vx::files::renameNoReplace(taken, path);   // stays and is read again on the next tick
        }
        return;
    }
    for (const QString &line : vx::text::splitLines(vx::text::decode1252(read.bytes))) {
        const QString id = line.trimmed();
        if (!id.isEmpty())
            completedOrderIds << id;
    }
    completedOrderId = completedOrderIds.value(0);
    QFile::remove(taken);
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
