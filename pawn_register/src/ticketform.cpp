/*
 * Shows a printed ticket for a stored transaction. ShowTicket makes a frmPrint that deletes itself
 * on close and loads Vornel.cel into its grid; if that fails, it warns and falls back to a bare
 * grid. FillTicket then writes a TicketData into fixed template cells, along with the place read
 * by TicketPlace and the day's date. TicketItemsFromGrid turns the entry window's item rows into
 * the TicketItem list that becomes ticket rows 18 onward.
 */
#include "ticketform.h"

#include "frmprint.h"
#include "pawnrules.h"
#include "pawnstate.h"

#include <QApplication>
#include <QLocale>
#include <vx/clock.h>
#include <vx/grid.h>
#include <vx/ini.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/paths.h>

namespace pawn {

namespace {

// Day, month and year of the place-and-date row; English names like the entry dates.
QString dayText(const QDate &d, const char *format)
{
    // The C locale gives English names whatever the desktop's language, so "MMMM" of a December
    // date is always "December".
    return QLocale::c().toString(d, QString::fromLatin1(format));
}

} // namespace

QVector<TicketItem> TicketItemsFromGrid(const vx::Grid &itemGrid)
{
    QVector<TicketItem> items;
    // Row 0 is the grid's header, so a grid holding only that row gives an empty list.
    for (int r = 1; r < itemGrid.rows(); ++r) {
        items.push_back({itemGrid.cellText(r, 1), itemGrid.cellText(r, 2),
                         itemGrid.cellText(r, 8), itemGrid.cellText(r, 9),
                         itemGrid.cellText(r, 10)});
    }
    return items;
}

void FillTicket(vx::Grid &grid, const TicketData &data, const QString &place,
                const QDate &today)
{
    const QString total = vx::FormatMoney(data.TotalRepurchase);
    const QString repurchaseDate = EntryDateText(data.RepurchaseDate);
    grid.setCellText(5, 3, data.CustomerName);
    grid.setCellText(5, 8, data.TicketNumber);
    grid.setCellText(7, 2, data.Address);
    // The re-purchase total goes into two cells of row 8 and again into row 30 below.
    grid.setCellText(8, 3, total);
    grid.setCellText(8, 6, total);
    grid.setCellText(8, 8, repurchaseDate);
    grid.setCellText(9, 2, data.IdNumber);
    grid.setCellText(9, 5, data.CellNumber);
    grid.setCellText(9, 8, EntryDateText(data.TransactionDate));

    grid.setCellText(27, 7, vx::FormatMoney(data.TotalPurchase));
    grid.setCellText(28, 7, vx::FormatMoney(data.Fee));
    grid.setCellText(29, 7, repurchaseDate);
    grid.setCellText(30, 7, total);
    // Only the four summary cells of column 7 are made bold at 10 pt; the rest keep the template's
    // font.
    for (int r = 27; r <= 30; ++r) {
        grid.setCellFontBold(r, 7, true);
        grid.setCellFontSize(r, 7, 10);
    }

    // Item i lands on row 17 + i, so three items fill rows 18, 19 and 20.
    for (int i = 1; i <= data.Items.size(); ++i) {
        const TicketItem &item = data.Items[i - 1];
        const int row = 17 + i;
        grid.setCellText(row, 1, item.Description);
        grid.setCellText(row, 4, item.Make);
        grid.setCellText(row, 6, item.Quantity);
        grid.setCellText(row, 7, item.Price);
        grid.setCellText(row, 8, item.Interest);
    }

    grid.setCellText(55, 2, place);
    grid.setCellText(55, 5, dayText(today, "dd"));
    grid.setCellText(55, 7, dayText(today, "MMMM"));
    grid.setCellText(55, 9, dayText(today, "yyyy"));

    grid.setColumnWidthUnits(0, 0);
    grid.setRowHeightUnits(0, 0);
}

QString TicketPlace(const PawnState &state)
{
    return vx::ReadINI(vx::paths::join(state.AppDir, QStringLiteral("Posdata\\Pawnfees.ini")),
                       QStringLiteral("setup"), QStringLiteral("Location"),
                       QStringLiteral("Cape Town"));
}

frmPrint *ShowTicket(PawnState &state, const TicketData &data)
{
    auto *form = new frmPrint(state);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!form->Grid1->loadTemplate(vx::paths::join(state.AppDir, QStringLiteral("Vornel.cel")),
                                   &error)) {
        // Save has stored the transaction already: show the values on a plain grid.
        vx::MessageService::msgBox(QStringLiteral("The ticket template could not be loaded.\r\n")
                                       + error,
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        // 56 rows by 10 columns is just enough for every cell FillTicket writes (up to row 55,
        // column 9).
        form->Grid1->setRows(TicketRows);
        form->Grid1->setCols(TicketCols);
    }
    QApplication::processEvents();
    // The date comes from vx::Clock, so a clock fixed with setFixed also fixes the date printed on
    // row 55.
    FillTicket(*form->Grid1, data, TicketPlace(state), vx::Clock::today());
    form->show();
    return form;
}

} // namespace pawn
