// Signal files between the stations: the dispatch station's poll of KDSResult and the
// picking station's handling of OrderCompleted.
#include "frmdisplay.h"

#include <QFile>
#include <vx/paths.h>
#include <vx/programexit.h>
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
    // Take the file under a private (hidden, so never listed) name first: an id that the
    // dispatch station appends meanwhile goes into a new OrderCompleted, not into a file
    // that is about to be deleted.
    const QString path = vx::paths::join(state.ordersFolder(), QStringLiteral("\\OrderCompleted"));
    const QString taken = vx::paths::join(state.ordersFolder(), QStringLiteral("\\.OrderCompleted.taken"));
    QFile::remove(taken);
    if (!QFile::rename(path, taken))
        return;   // gone, or cannot be taken now: read again on the next tick
    const auto lines = vx::text::readLines(taken);
    if (!lines) {
        QFile::rename(taken, path);   // stays and is read again on the next tick
        return;
    }
    for (const QString &line : *lines) {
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
