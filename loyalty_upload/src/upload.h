#pragma once
// Upload of collected cards and points into the customer-accounts databases.
//
// A merged file is claimed by a rename (MASTERCARDS.<batch>.UPLOADING,
// MASTERPOINTS.<batch>.UPLOADING, or UNALLOCATEDPOINTS.TXT to UNALLOCATEDPOINTSOLD.TXT) and
// read line by line. The lines that cannot go into the database are written to files of the
// batch (<merged>.<batch>.BAD, MASTERPOINTS.<batch>.UNALLOCATED), flushed before the commit.
// After the commit the claim is removed and those files are moved onto MASTERCARDS.BAD.TXT,
// MASTERPOINTS.BAD.TXT and UNALLOCATEDPOINTS.TXT (AppendOnce). After a failure the claim
// goes back where it came from.
//
// Points batches are recorded in tblLoyaltyBatch with their postings; POINTSBATCH.JOURNAL
// names the batch being posted, so a killed upload is finished (recorded) or undone (not
// recorded) before anything else. A killed card upload is simply undone: a card that has an
// account is never added again.
#include <QString>
#include <QStringList>
#include <vx/database.h>

namespace loyal {

struct LoyalState;

inline const QString AccountsDatabase = QStringLiteral("ACCOUNTS.MDB");
inline const QString AccountTransDatabase = QStringLiteral("ACCOUNTTRANS.MDB");
inline const QString PointsBatchJournal = QStringLiteral("POINTSBATCH.JOURNAL");

// The sale id's number as text: "00123" gives "123", a non-numeric id "0".
QString NumberText(double value);
// New points balance: previous + points rounded to the nearest whole number (halves to
// the even neighbour); throws vx::db::Error outside the 32-bit range.
qint64 PointsBalance(double previous, double points);
// Whether the points field holds a number (its leading numeric part is not empty).
bool IsNumericPoints(const QString &field);

// Fields of a merged line (split at every comma, no quoting).
QStringList SplitFields(const QString &line);
// A merged card line holds card number, cell number and row number; a merged points line
// card number, points, sale id, date, cashier, till and row number (the upload uses the
// first three). Lines of fewer than three card fields or six points fields, or without a
// card number, cannot be uploaded.
bool IsUploadableCardLine(const QString &line);
bool IsUploadablePointsLine(const QString &line);

// Finishes what a killed collection or upload left: interrupted moves of lines are
// completed, a half-made append to a merged file is cut back, claimed card files go back;
// a points batch named by POINTSBATCH.JOURNAL is finished when `trans` has its record and
// undone when it has not, and claimed points files without a journal go back. With a
// journal and no `trans`, points files are left as they are. False, with messages in
// *problems, when something could not be finished.
bool RecoverUploads(LoyalState &state, vx::db::Connection *trans, QStringList *problems);
// RecoverUploads at start-up, opening ACCOUNTTRANS.MDB itself only when a journal needs it,
// without messages: what cannot be finished now is finished by the next upload.
void RecoverAtStart(LoyalState &state);

// How one half of an upload (the cards or the points) ended.
enum class Outcome {
    Done,      // uploaded, the work files updated
    Nothing,   // there was nothing to upload
    Busy,      // an account database was held by another program past the wait: nothing
               // written, the lines kept, no message yet (ShowBusy)
    Failed,    // nothing written, the lines kept, the failure shown
};

// Adds an account to ACCOUNTS.MDB for every card of MASTERCARDS.TXT that has none, all in
// one transaction. Then MASTERCARDS.TXT is gone and lines that cannot be uploaded are set
// aside in MASTERCARDS.BAD.TXT (one message). On failure: nothing written, MASTERCARDS.TXT
// as it was.
Outcome UploadCards(LoyalState &state);

struct PointsUpload {
    Outcome outcome = Outcome::Failed;
    bool unallocated = false;  // some points found no account (UNALLOCATEDPOINTS.TXT)
    int posted = 0;
};

// Posts the points lines of MASTERPOINTS.TXT (in unallocated mode: UNALLOCATEDPOINTS.TXT)
// as one batch, in one transaction with the batch's row in tblLoyaltyBatch. Lines without
// an account go to UNALLOCATEDPOINTS.TXT, lines that cannot be posted to
// MASTERPOINTS.BAD.TXT (one message). After a failure every line is back where it was.
PointsUpload UploadPoints(LoyalState &state, const QString &storeName, bool unallocatedMode);

// The one message for an upload whose cards or points (or both) found an account database
// held by another program: which half was kept, and whether the other was uploaded.
void ShowBusy(Outcome cards, Outcome points);

} // namespace loyal
