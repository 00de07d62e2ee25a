#pragma once
// Posting a saved buy or loan to the customer's POS account: the journal lines, the balance
// in Accounts.mdb, the transaction row in AccountTrans.mdb, and the line for the POS in
// \Posdata\AccountSales.txt. The database steps run inside the Save's one write transaction
// (SaveTicket), on the pawn connection with Accounts.mdb attached as "acc" and
// AccountTrans.mdb as "trans"; the journal lines and the AccountSales.txt line are recorded
// in that transaction and written to their files after the commit.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vx/currency.h>
#include <vx/database.h>

#include "pawnstate.h"

namespace pawn {

// What the entry window's Save knows when it posts.
struct PostingRequest {
    QString CustomerId;  // the hidden account-id holder's text (a whole number)
    QString SaleValue;   // the total-repurchase box's text ("800.00"; for a buy the fee)
    QString SaleNumber;  // the ticket number
    QString Comment;     // the comment box
    QString Reference;   // the banner caption, "BUY" or "LOAN"
};

// The values of one posting.
struct PostingValues {
    qint32 CustomerId = 0;
    vx::Currency SaleValue;
    QString SaleNumber;
    QString Comment;
    int TransType = 4;
    QString Reference;
    QString SaleDate;              // "YYYY-MM-DD"
    QString SaleTime;              // "hh:mm:ss"
    vx::Currency CurrentBalance;
    vx::Currency NewBalance;
    bool CustomerIdValid = false;  // the id text was a whole number
    QString CustomerIdText;        // the id as handed over
    QString Cashier;               // ACCOUNTSALES\AccountCashier of the settings store
    QDateTime Taken;               // when the values were taken
};

// The folder of Accounts.mdb and AccountTrans.mdb: key MAINDB of section ACCOUNTS of
// \Posdata\Accounts.ini; empty or missing gives <program folder>\Posdata; a value that does
// not end in "Posdata" (case kept) gets "\Posdata" appended.
QString AccountDatabaseFolder(const QString &appDir, const QString &mainDb);
QString AccountDatabasePath(const PawnState &state, const QString &fileName);

// Shown when an accounts database cannot be opened.
extern const QString AccountsWritingMessage;

// Takes the posting values (now from vx::Clock). Writes nothing.
PostingValues PrepareAccountPosting(const PostingRequest &request);

// The seven journal lines of a posting (texts, without stamps).
QStringList PostingJournalLines(const PostingValues &values);
// The same as they go to JournalDetail.txt: stamped lines with CR LF, stamped when the
// values were taken.
QString PostingJournalBlock(const PostingValues &values);

// ---- inside the Save transaction; each throws vx::db::Error or vx::RuntimeError ----

// The current balance of the customer (Null reads as 0).
void GetBalFromAccountDB(vx::db::Connection &db, PostingValues &values);
// The new balance (Overflow beyond the currency's range) and the transaction row.
void CalculateBalancesandAddtoTrans(vx::db::Connection &db, PostingValues &values);
// The new balance on the account, and the journal lines and the AccountSales.txt line
// recorded for this program folder, to be written after the commit.
void UpdateWithNewBalance(vx::db::Connection &db, const PostingValues &values, const QString &appDir);

// The AccountSales.txt line (without line end). The comment's commas and line breaks become
// blanks: the line's fields are split at commas.
QString AccountSalesLine(const PostingValues &values);

// ---- the journal lines and AccountSales.txt lines of committed postings ----

// Whether `file` already holds `text` (lines ended by CR LF): as whole lines, or at its end
// lacking only some of the final line end (what a failed append may leave).
bool TextAlreadyThere(const QByteArray &file, const QByteArray &text);

// What finishing the recorded lines came to.
struct FinishedLines {
    bool busy = false;       // another program held the pawn database past the wait
    QString databaseError;   // the records could not be read or updated (busy too)
    QString salesError;      // AccountSales.txt: the file and why it was not written
    QString journalError;    // JournalDetail.txt: likewise
    bool ok() const { return databaseError.isEmpty() && salesError.isEmpty() && journalError.isEmpty(); }
};

// Writes the journal lines and appends the AccountSales.txt lines recorded for this program
// folder (known by its device and inode, whatever path spells it; rows recorded before it was
// known by the path) that the files do not hold yet, and removes their records: each reaches
// its file once, also when the program was stopped between the commit and the append (then
// at its next start). The two files are finished each on its own: lines that cannot be
// written stay recorded for the next try without holding back the other file's. Nothing
// recorded, or no pawn database: ok.
FinishedLines FinishAccountSalesLines(const PawnState &state);
// The same, with a failure journalled and shown ("Error opening the database." with the file
// and the cause for AccountSales.txt; the journal's file and cause for JournalDetail.txt;
// that the pawn database is in use); at start and after each Save.
void AppendAccountSalesLines(const PawnState &state);

// Shown when the pawn database stayed locked by another program past the wait.
extern const QString PawnBusyMessage;

} // namespace pawn
