// Save of the entry window: ticket number, summary row and the next number in one
// transaction of the pawn database, then the posting, the "Saved" notice and the ticket.
#include "frmbuystock.h"

#include "frmsaved.h"
#include "opendatabase.h"
#include "pawnrules.h"
#include "postaccount.h"
#include "ticketform.h"

#include <vx/clock.h>
#include <vx/messages.h>
#include <vx/numbers.h>

namespace pawn {

namespace {

void stageError(const QString &title, const QString &text, const QString &description)
{
    vx::MessageService::msgBox(text + description, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, title);
}

} // namespace

void frmBuyStock::cmdSave_Click()
{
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

    // Number, summary row and the next number belong together: two stations saving at once
    // never take one number, and a Save that stops leaves the number for the next one.
    OpenPawnDatabase(state, QStringLiteral("PAWNDATA"));
    bool stored = GetNum() && SaveData() && IncrementNum();
    if (stored) {
        try {
            state.PawnConnection->commitTrans();
        } catch (const vx::db::Error &e) {
            stageError(QStringLiteral("ERR3"),
                       QStringLiteral("Error updating the database.    Module SaveData.  Error "), e.description());
            stored = false;
        }
    }
    vx::CloseConnection(state.PawnConnection);   // rolls back what was not committed
    if (!stored)
        return;

    if (!PostToAccount(state, {lblCustID->text(), txtTotalRePurchCost->text(), lblBuyNumber->caption(),
                               txtComment->text(), lblType->caption()}))
        return;

    frmSaved notice(this);
    vx::MessageService::showModal(&notice);

    CreatetheprintForm();
    Unload();
}

bool frmBuyStock::GetNum()
{
    if (!PawnDatabaseOpen(state)) {
        stageError(QStringLiteral("ERR2"),
                   QStringLiteral("Error opening the database table. . Module GetNum. Error "), state.PawnOpenError);
        return false;
    }
    try {
        state.PawnConnection->beginTrans();
    } catch (const vx::db::Error &e) {
        stageError(QStringLiteral("ERR1"), QStringLiteral("Error opening the database. Module GetNum.  Error "),
                   e.description());
        return false;
    }
    try {
        lblBuyNumber->setCaption(ReadTicketNumber(*state.PawnConnection));
    } catch (const vx::db::Error &e) {
        stageError(QStringLiteral("ERR2"),
                   QStringLiteral("Error opening the database table. . Module GetNum. Error "), e.description());
        return false;
    }
    return true;
}

bool frmBuyStock::SaveData()
{
    SummaryRow row;
    row.CustID = lblCustID->text();
    row.BuyNumber = lblBuyNumber->caption();
    row.TransType = lblType->caption();
    row.TotalPurchaseCost = vx::LeadingNumber(txtTotalCost->text());
    row.TotalRepurchCost = vx::LeadingNumber(txtTotalRePurchCost->text());
    row.PurchaseDate = vx::Clock::today();
    row.RepurchaseDate = txtRepurchDate->text();
    row.Fees = txtFees->text();
    row.Comment = txtComment->text();
    row.Custname = txtCustomer->text();
    row.Cell = lblTel->text();
    row.IDnumber = lblPassport->text();
    row.Address = lblAddress->text();
    try {
        InsertSummary(*state.PawnConnection, row);
    } catch (const vx::db::Error &e) {
        stageError(QStringLiteral("ERR3"), QStringLiteral("Error updating the database.    Module SaveData.  Error "),
                   e.description());
        return false;
    }
    return true;
}

bool frmBuyStock::IncrementNum()
{
    try {
        AdvanceTicketNumber(*state.PawnConnection, lblBuyNumber->caption());
    } catch (const vx::db::Error &e) {
        stageError(QStringLiteral("ERR2"),
                   QStringLiteral("Error opening the database table.    Module IncrementNum. Error "),
                   e.description());
        return false;
    }
    return true;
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
