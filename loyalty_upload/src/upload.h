#pragma once
// Upload of collected cards and points into the customer-accounts databases.
#include <QString>
#include <QStringList>
#include <vx/database.h>

namespace loyal {

struct LoyalState;

inline const QString AccountsDatabase = QStringLiteral("ACCOUNTS.MDB");
inline const QString AccountTransDatabase = QStringLiteral("ACCOUNTTRANS.MDB");

// The sale id's number as text: "00123" gives "123", a non-numeric id "0".
QString NumberText(double value);
// New points balance: previous + points rounded to the nearest whole number (halves to
// the even neighbour); throws vx::db::Error outside the 32-bit range.
qint64 PointsBalance(double previous, double points);

// Whether the points field holds a number (its leading numeric part is not empty).
bool IsNumericPoints(const QString &field);

// The table of posted points batches in ACCOUNTTRANS.MDB, made when the database lacks it.
inline const QString BatchTable = QStringLiteral("tblLoyaltyBatch");
void EnsureBatchTable(vx::db::Connection &trans);
bool BatchRecorded(vx::db::Connection &trans, const QString &batch);

// Finishes what a killed upload left: work-file journals are applied; the points batch
// journal is applied when its batch is recorded in `trans` and dropped when it is not;
// claimed points files not posted go back to MASTERPOINTS.TXT and UNALLOCATEDPOINTSOLD.TXT
// back to UNALLOCATEDPOINTS.TXT. With a batch journal and no `trans` nothing is touched.
// False when something could not be finished (the files then stay as they are).
bool RecoverUploads(LoyalState &state, vx::db::Connection *trans);
// RecoverUploads at start-up, opening ACCOUNTTRANS.MDB itself only when needed and
// without messages.
void RecoverAtStart(LoyalState &state);

// Adds an account to ACCOUNTS.MDB for every card of MASTERCARDS.TXT that has none, all in
// one transaction. Then MASTERCARDS.TXT is deleted and lines that cannot be uploaded are
// set aside in MASTERCARDS.BAD.TXT (one message). On failure: the error message, nothing
// written, MASTERCARDS.TXT unchanged. True on success.
bool UploadCards(LoyalState &state);

struct PointsUpload {
    bool ok = false;           // posted and the work files updated
    bool unallocated = false;  // some points found no account (UNALLOCATEDPOINTS.TXT)
    int posted = 0;
};

// Posts the points lines of MASTERPOINTS.TXT (in unallocated mode: UNALLOCATEDPOINTS.TXT
// with any lines left in UNALLOCATEDPOINTSOLD.TXT) as one batch. The file is claimed by a
// rename (MASTERPOINTS.<batch>.UPLOADING, or UNALLOCATEDPOINTSOLD.TXT); the postings and
// the batch's row in tblLoyaltyBatch commit in one transaction, and the file changes that
// follow (lines without account appended to UNALLOCATEDPOINTS.TXT, bad lines set aside in
// MASTERPOINTS.BAD.TXT, the claimed file removed) are journaled before that commit and
// applied after it. After a failure every line is back where it came from.
PointsUpload UploadPoints(LoyalState &state, const QString &storeName, bool unallocatedMode);

} // namespace loyal
