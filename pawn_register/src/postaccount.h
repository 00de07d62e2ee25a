#pragma once
// Posting a saved buy or loan to the customer's POS account: journal lines, the transaction
// row in AccountTrans.mdb and the balance in Accounts.mdb (committed together), and the line
// for the POS in \Posdata\AccountSales.txt.
#include <QString>
#include <QtGlobal>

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

// Posts the transaction (UpdateAccount). When the account balance cannot be read, the
// failure is journalled and shown, the pawn connection closed and the program ended through
// vx::ProgramExit: the call does not return (a test's exit handler sees vx::ProgramEnded).
// Every other outcome returns true, meaning Save goes on: a failed transaction row, balance
// or AccountSales.txt line has been journalled and shown, and nothing is half-written in the
// databases (WriteAccountPosting tells whether everything was written).
bool PostToAccount(PawnState &state, const PostingRequest &request);

// ---- the steps, for tests ----

// The values of one posting. Money in the account's currency is kept in ten-thousandths.
struct PostingValues {
    qint32 CustomerId = 0;
    double SaleValue = 0;
    QString SaleNumber;
    QString Comment;
    double TransType = 4;
    QString Reference;
    QString SaleDate;              // "YYYY-MM-DD"
    QString SaleTime;              // "hh:mm:ss"
    qint64 CurrentBalance = 0;     // currency, 1/10000
    qint64 NewBalance = 0;         // currency, 1/10000
    bool CustomerIdValid = false;  // the id text was a whole number
};

// The folder of Accounts.mdb and AccountTrans.mdb: key MAINDB of section ACCOUNTS of
// \Posdata\Accounts.ini; empty or missing gives <program folder>\Posdata; a value that does
// not end in "Posdata" (case kept) gets "\Posdata" appended.
QString AccountDatabaseFolder(const QString &appDir, const QString &mainDb);
QString AccountDatabasePath(const PawnState &state, const QString &fileName);

// Opens state.AccountsConnection on fileName in the MAINDB folder, closing it first. On
// failure shows "There was a problem writing the ACCOUNTS details to the database.", keeps
// the reason in *error and returns false.
bool OpenAccountDatabase(PawnState &state, const QString &fileName, QString *error = nullptr);

// Takes the posting values (now from vx::Clock) and writes the seven journal lines.
PostingValues PrepareAccountPosting(const PostingRequest &request);
// Attaches AccountTrans.mdb to state.AccountsConnection (a failure to attach is reported by
// WriteAccountPosting) and reads the current balance in a write transaction of both files,
// which stays open for WriteAccountPosting: no other program changes the balance in between.
// False after journalling and showing the failure (nothing is held then).
bool GetBalFromAccountDB(PawnState &state, PostingValues &values);
// New balance, transaction row and balance, stored by the one commit of the transaction of
// GetBalFromAccountDB (atomic across both files: they keep rollback journals, which is
// checked); AccountTrans.mdb is detached again. Then the AccountSales.txt line. False after
// journalling and showing a failure.
bool WriteAccountPosting(PawnState &state, PostingValues &values);

// Currency and double in their shortest text forms (900, 812.5).
QString CurrencyText(qint64 tenThousandths);
QString NumberText(double value);
// The AccountSales.txt line (without line end).
QString AccountSalesLine(const PostingValues &values);

} // namespace pawn
