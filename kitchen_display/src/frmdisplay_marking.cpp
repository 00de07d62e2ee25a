// Panel selection, the viewed state and line marking of the order screen.
#include "frmdisplay.h"

#include "frmlargescreen.h"
#include "module1.h"
#include "orderstore.h"

#include <QPointer>
#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/offthread.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace kds {

namespace {

const QString Picked = QStringLiteral("X");

} // namespace

std::int32_t frmDisplay::captionOrderId(const QString &caption)
{
    bool ok = false;
    const int id = caption.trimmed().toInt(&ok);
    return ok && id > 0 ? id : 0;
}

void frmDisplay::SetFrameCol(std::int16_t panelNo, const QString &gridName)
{
    if (panelNo < 1 || panelNo > PanelCount)
        return;
    CloseLargeScreen(state);
    GridMenu->hide();
    for (int n = 1; n <= PanelCount; ++n) {
        vx::setBackColour(panel[n].Frame, panel[n].lblView->text() == QLatin1String("0") ? vx::colours::Blue
                                                                                    : vx::colours::White);
        panel[n].cmdTick->hide();
    }
    OrderPanel &p = panel[panelNo];
    vx::setBackColour(p.Frame, vx::colours::Yellow);
    p.cmdTick->setAppearance(4);
    p.cmdTick->setBackColor(vx::colours::Yellow);
    p.cmdTick->setPressedColor(vx::colours::Yellow);
    p.cmdTick->setFocusColor(vx::colours::Yellow);
    p.cmdTick->setHoverColor(vx::colours::Yellow);
    p.cmdTick->show();

    currentGridName = gridName;
    currentPanel = panelNo;
    state.SelectedPanel = panelNo;
    selectedOrderId = captionOrderId(p.lblID->text());

    const QPointer<frmDisplay> alive(this);
    if (p.lblView->text() == QLatin1String("0") && selectedOrderId != 0) {
        const std::int32_t orderId = selectedOrderId;
        // Off the window's thread: a time-out leaves the order unviewed, to be marked on the
        // next click (a failure to store it shows it new again on reload).
        const std::optional<QString> stored =
            writeOffThread([orderId](vx::db::Connection &c) { orderstore::MarkOrderViewed(c, orderId); });
        if (!alive)
            return;
        if (stored && captionOrderId(p.lblID->text()) == orderId) {
            p.lblView->setText(QStringLiteral("-1"));
            markMainGrid(orderId);
        }
    }
    kitchen.run<bool>(
        [kdsPath = state.KdsPath] {
            return vx::text::createEmpty(vx::paths::join(kdsPath, QStringLiteral("\\KDSResult\\PickedOrder")));
        });
}

void frmDisplay::MarkFrameViewed(std::int32_t orderId)
{
    writeOffThread([orderId](vx::db::Connection &c) { orderstore::MarkOrderViewed(c, orderId); });
}

void frmDisplay::markMainGrid(std::int32_t orderId)
{
    bool anyNew = false;
    for (int r = 1; r < Grid0->rows(); ++r) {
        if (vx::LeadingNumber(Grid0->cellText(r, 0)) == double(orderId))
            Grid0->setCellText(r, 4, QStringLiteral("1"));
        if (Grid0->cellText(r, 4) == QLatin1String("0"))
            anyNew = true;
    }
    cmdNew->setVisible(anyNew);
}

void frmDisplay::MarkItem(const QString &comment)
{
    // The grid last clicked, "n_k".
    const QStringList parts = currentGridName.split(QLatin1Char('_'));
    if (parts.size() != 2)
        return;
    const int n = parts[0].toInt();
    const int k = parts[1].toInt();
    if (n < 1 || n > PanelCount || k < 0 || k > 3)
        return;
    // A panel hidden since it was clicked (a rebuild, a completion) no longer shows that
    // order: a menu comment then goes nowhere.
    if (panel[n].Frame->isHidden())
        return;
    vx::Grid *grid = panel[n].Grid[k];
    const int row = grid->activeRow();
    currentLineGrid = grid;
    currentRow = row;
    if (grid->cellText(row, 4) != QLatin1String("1"))
        return;   // header or modifier line
    // The line belongs to the order of its own panel.
    const std::int32_t orderId = captionOrderId(panel[n].lblID->text());
    bool lineOk = false;
    const qlonglong lineId = grid->cellText(row, 0).trimmed().toLongLong(&lineOk);
    if (orderId == 0 || !lineOk)
        return;

    const bool markedBefore = !grid->cellText(row, 3).isEmpty();
    const bool picked = !markedBefore && comment.isEmpty();
    // The line and the order's picked state are stored together or not at all, off the
    // window's thread; a time-out leaves the line as it was.
    const QPointer<frmDisplay> alive(this);
    const QPointer<vx::Grid> shown(grid);
    const std::optional<QString> error = writeOffThread([lineId, picked, comment, orderId](vx::db::Connection &c) {
        vx::db::Transaction transaction(c);
        orderstore::MarkLine(c, lineId, picked, comment);
        orderstore::MarkPickedWhenAllPicked(c, orderId);
        transaction.commit();
    });
    if (!alive || !error || !shown || panel[n].Frame->isHidden() || grid->cellText(row, 0).trimmed().toLongLong() != lineId)
        return;   // not stored, or the panel shows another order now
    grid->setCellText(row, 3, markedBefore ? QString() : Picked);
    const std::uint32_t back = markedBefore ? vx::colours::White : vx::colours::Green;
    grid->setCellBackColor(row, 1, back);
    grid->setCellBackColor(row, 2, back);
    if (!error->isEmpty())
        vx::MessageService::msgBox(QStringLiteral(" Error :") + *error);
}

void frmDisplay::ScrollUp(vx::Grid *grid)
{
    if (grid)
        grid->setTopRow(grid->topRow() - 1);
}

void frmDisplay::ScrollDown(vx::Grid *grid)
{
    if (grid)
        grid->setTopRow(grid->topRow() + 1);
}

} // namespace kds
