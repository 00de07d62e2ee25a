#pragma once
// Save of a buy or loan as one unit: the ticket number's read and advance, the summary row
// (PAWNDATA.mdb), the transaction row (AccountTrans.mdb), the new balance (Accounts.mdb) and
// the record of the AccountSales.txt line commit together in one write transaction of one
// connection, or nothing is stored. The outcome carries the messages to show; they are
// shown by the caller once the connection is closed, so no lock is held while one is on
// screen.
#include "pawnrules.h"
#include "pawnstate.h"
#include "postaccount.h"

#include <QList>
#include <QString>
#include <vx/messages.h>

namespace pawn {

struct SaveMessage {
    QString text;
    vx::MsgIcon icon = vx::MsgIcon::None;
    QString title;   // empty: the program's own title
};

struct SaveOutcome {
    bool saved = false;           // committed
    QString ticketNumber;         // the number the ticket took, when saved
    QList<SaveMessage> messages;  // to show in this order
    bool endProgram = false;      // the customer's balance could not be read
};

// The accounts (or the pawn database) stayed locked by another program past the wait.
extern const QString AccountsBusyMessage;

// Stores the ticket: row.BuyNumber and posting.SaleNumber are the number taken here. Opens
// and closes state.PawnConnection. Journals the posting (and a failure of its steps) in the
// POS journal. A database in another journal mode than a rollback journal (WAL above all:
// a commit across files would not be atomic) is refused before anything is stored.
SaveOutcome SaveTicket(PawnState &state, SummaryRow row, PostingRequest posting);

} // namespace pawn
