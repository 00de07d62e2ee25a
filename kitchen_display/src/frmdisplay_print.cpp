// "Print": the docket of the selected order.
#include "frmdisplay.h"
#include "frmprint.h"

#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace kds {

namespace {

const QString QtyGap = QStringLiteral("       ");   // between quantity and description

} // namespace

void frmDisplay::cmdPrint_Click()
{
    // Only the order the user selected, while its panel still shows it.
    const std::int16_t n = state.SelectedPanel;
    if (selectedOrderOn(n) == 0)
        return;
    const OrderPanel &p = panel[n];
    state.PrintGrid = p.Grid[0];
    state.PrintTableNo = p.lblTableNo->text();
    state.PrintCashier = p.lblCashier->text();
    state.PrintTime = p.lblTime->text();
    state.PrintCustomer = p.lblCust->text();

    // Every line of the order: the first grid keeps the lines it handed to the further
    // grids (at height 0).
    QStringList docket;
    vx::Grid *grid = state.PrintGrid;
    for (int r = 1; r < grid->rows(); ++r)
        docket << grid->cellText(r, 1) + QtyGap + grid->cellText(r, 2);
    const QString file = vx::paths::join(state.AppDir, QStringLiteral("\\printDetail.txt"));
    if (!vx::text::writeLines(file, docket)) {
        vx::MessageService::msgBox(QStringLiteral("The docket could not be printed: the file ") + file
                                       + QStringLiteral(" cannot be written."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return;
    }

    // The loaded docket window, unless it is still delivering an earlier docket.
    auto *printer = qobject_cast<frmPrint *>(state.frmPrint.data());
    if (!printer || printer->delivering()) {
        printer = new frmPrint(state);
        state.frmPrint = printer;
    }
    // Delivered while serving events; a docket that fails is not reported.
    printer->PrintDetail();
}

} // namespace kds
