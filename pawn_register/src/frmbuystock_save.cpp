// Save of the entry window: the ticket and its posting stored as one unit (SaveTicket), the
// AccountSales.txt line, the "Saved" notice and the ticket.
#include "frmbuystock.h"

#include "frmsaved.h"
#include "opendatabase.h"
#include "pawnrules.h"
#include "postaccount.h"
#include "saveticket.h"
#include "ticketform.h"

#include <vx/clock.h>
#include <vx/dbconnect.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/programexit.h>
#include <vx/runtimeerror.h>

namespace pawn {

void frmBuyStock::cmdSave_Click()
{
    // Closed meanwhile (Exit, or its own Close while Save waits), the window stays whole until
    // this returns: a stored ticket is still announced and shown.
    const vx::WindowLife::Handler running(m_life);
    if (m_life.isClosed())
        return;
    if (txtCustomer->text().isEmpty()) {
        vx::MessageService::msgBox(QStringLiteral("You must select an account. "), vx::MsgButtons::Ok,
                                   vx::MsgIcon::Information);
        return;
    }
    if (Grid1->rows() <= 1) {
        vx::MessageService::msgBox(QStringLiteral("There are no items linked to the account"), vx::MsgButtons::Ok,
                                   vx::MsgIcon::Information);
        return;
    }

    SummaryRow row;
    row.CustID = lblCustID->text();
    row.TransType = lblType->caption();
    row.PurchaseDate = vx::Clock::today();
    row.RepurchaseDate = txtRepurchDate->text();
    row.Fees = txtFees->text();
    row.Comment = txtComment->text();
    row.Custname = txtCustomer->text();
    row.Cell = lblTel->text();
    row.IDnumber = lblPassport->text();
    row.Address = lblAddress->text();
    try {
        row.TotalPurchaseCost = vx::Currency::fromText(txtTotalCost->text());
        row.TotalRepurchCost = vx::Currency::fromText(txtTotalRePurchCost->text());
    } catch (const vx::RuntimeError &e) {
        vx::MessageService::msgBox(QStringLiteral("Error updating the database.    Module SaveData.  Error ")
                                       + e.description(),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("ERR3"));
        return;
    }
    const PostingRequest posting{lblCustID->text(), txtTotalRePurchCost->text(), QString(), txtComment->text(),
                                 lblType->caption()};

    const SaveOutcome saved = SaveTicket(state, row, posting);
    for (const SaveMessage &m : saved.messages)
        vx::MessageService::msgBox(m.text, vx::MsgButtons::Ok, m.icon, m.title);
    if (saved.endProgram) {
        vx::CloseConnection(state.PawnConnection);
        vx::ProgramExit::endProgram(vx::ExitFatal);
    }
    if (!saved.saved)
        return;   // nothing stored: the entries stay for another Save
    lblBuyNumber->setCaption(saved.ticketNumber);

    // The line for the POS, after the commit; one that cannot be written stays recorded and is
    // written at the next Save or start.
    AppendAccountSalesLines(state);

    frmSaved notice;   // a window of its own: no window's child outlives it
    vx::MessageService::showModal(&notice);

    CreatetheprintForm();
    Unload();
}

void frmBuyStock::CreatetheprintForm()
{
    TicketData data;
    data.CustomerName = txtCustomer->text();
    data.TicketNumber = lblBuyNumber->caption();
    data.Address = lblAddress->text();
    data.IdNumber = lblPassport->text();
    data.CellNumber = lblTel->text();
    data.TotalPurchase = vx::LeadingNumber(txtTotalCost->text());
    data.Fee = vx::LeadingNumber(txtFees->text());
    data.TotalRepurchase = vx::LeadingNumber(txtTotalRePurchCost->text());
    data.RepurchaseDate = EntryDate(txtRepurchDate->text());
    data.TransactionDate = EntryDate(txtDate->text());
    data.Items = TicketItemsFromGrid(*Grid1);
    ShowTicket(state, data);
}

} // namespace pawn
