#pragma once
// The files roomlink shares with the POS in its program folder: the sale (Hotel.txt), the
// answer (HOTEL_RESPONSE.TXT), the history copies (Roomlink_History) and the posting records
// (ROOMLINK_POSTING.TXT).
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

    bool saleExists() const;
    vx::files::ReadResult readSale() const;
    bool removeSale() const;

    // Removes what an earlier run left: temporaries of the files written here, and the answer
    // file (removed tells whether there was one). The failure to remove the answer file.
    vx::files::Status clearEarlierRun(bool *removed) const;
    // HOTEL_RESPONSE.TXT with the line and CR LF, in Windows-1252.
    vx::files::Status writeAnswer(const QString &line) const;
    // A copy of the sale in the history folder (made when missing, never written through a
    // link) under name. False when it could not be made.
    bool copyToHistory(const QString &name) const;
};

} // namespace hotel
