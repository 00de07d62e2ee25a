#pragma once
// The files roomlink shares with the POS in its program folder: the sale (Hotel.txt), the
// answer (HOTEL_RESPONSE.TXT), the history copies (Roomlink_History), the posting records
// (ROOMLINK_POSTING.TXT) and the fingerprint of the sale the running copy loaded.
#include <QString>
#include <vx/safefile.h>

namespace hotel {

class SaleFiles {
public:
    // Hotel.txt is the POS's sale: a few hundred bytes, far below this.
    static constexpr qint64 SaleLimit = 1024 * 1024;

    // The native paths, matched against the program folder's entries at each call.
    QString salePath() const;
    QString answerPath() const;
    QString historyFolder() const;
    QString recordPath() const;
    // Beside the program lock: the fingerprint (SaleHash) of the sale this copy loaded.
    QString loadedMarkPath() const;

    bool saleExists() const;
    vx::files::ReadResult readSale() const;

    // What became of Hotel.txt when the sale charged was to be removed.
    enum class Removal {
        Removed,
        Changed,   // it holds other bytes than the sale charged: left as it is
        Gone,      // there is no Hotel.txt any more
        Failed,    // it could not be removed (status says why)
    };
    struct RemovalResult {
        Removal removal = Removal::Removed;
        vx::files::Status status;
    };
    // Removes Hotel.txt when it still holds `sale`, the bytes that were loaded and posted. It
    // is claimed under a temporary name first, so a sale the POS writes meanwhile is never
    // removed.
    RemovalResult removeSale(const QByteArray &sale) const;

    // Removes what an earlier run left: temporaries of the files written here, and the answer
    // file (removed tells whether there was one). The failure to remove the answer file.
    vx::files::Status clearEarlierRun(bool *removed) const;
    // HOTEL_RESPONSE.TXT with the line and CR LF, in Windows-1252.
    vx::files::Status writeAnswer(const QString &line) const;

    // The history folder, made when missing; true when it was made now.
    bool makeHistoryFolder() const;
    // A copy of `sale` in the history folder (never written through a link) under name.
    // False when it could not be made.
    bool writeHistoryCopy(const QString &name, const QByteArray &sale) const;

    // The fingerprint of the loaded sale ("" when none is kept), kept and cleared.
    QString loadedMark() const;
    vx::files::Status keepLoadedMark(const QString &saleHash) const;
    vx::files::Status clearLoadedMark() const;
};

} // namespace hotel
