#pragma once
// Upload of collected cards and points into the customer-accounts databases.
#include <QString>
#include <QStringList>

namespace loyal {

struct LoyalState;

inline const QString AccountsDatabase = QStringLiteral("ACCOUNTS.MDB");
inline const QString AccountTransDatabase = QStringLiteral("ACCOUNTTRANS.MDB");

// The sale id's number as text: "00123" gives "123", a non-numeric id "0".
QString NumberText(double value);
// New points balance: previous + points rounded to the nearest whole number (halves to
// the even neighbour); throws vx::db::Error outside the 32-bit range.
qint64 PointsBalance(double previous, double points);

// Adds an account to ACCOUNTS.MDB for every card of the merged card lines that has none,
// all in one transaction. On success MASTERCARDS.TXT is deleted, or keeps only the lines
// that could not be uploaded (with a message). On failure: the error message, nothing
// written, MASTERCARDS.TXT unchanged. True on success.
bool UploadCards(LoyalState &state, const QStringList &lines);

struct PointsUpload {
    bool ok = false;           // posted and the work files updated
    bool unallocated = false;  // some points found no account (UNALLOCATEDPOINTS.TXT)
    int posted = 0;
};

// Posts every merged points line of a known card to ACCOUNTTRANS.MDB in one transaction;
// lines of unknown cards are appended to UNALLOCATEDPOINTS.TXT. In unallocated mode the
// lines came from UNALLOCATEDPOINTS.TXT, which is backed up in UNALLOCATEDPOINTSOLD.TXT
// during the upload and restored from it after a failure; otherwise MASTERPOINTS.TXT is
// deleted after success (or keeps the lines that could not be uploaded) and stays after
// a failure.
PointsUpload UploadPoints(LoyalState &state, const QStringList &lines, const QString &storeName,
                          bool unallocatedMode);

} // namespace loyal
