#pragma once
// A sale's posting to the hotel, apart from the window: the records of the sales that were
// sent, and the reply of the posting that went out on the link.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "oneshot.h"

namespace hotel {

// The record of a posting sent for a sale: a sale whose posting was sent is never sent again
// without the user's say, also after a crash, a restart or other sales in between.
struct PostingRecord {
    QString SaleHash;      // SHA-256 of the sale file's bytes (hex)
    QString State;         // "SENT" or "CHARGED"
    QString ChangedAt;     // yyyy-MM-dd HH:mm:ss of the last change
    QString Reservation, Customer, Split;
};

inline const QString Sent = QStringLiteral("SENT");
inline const QString Charged = QStringLiteral("CHARGED");
// Records are dropped this many days after their last change.
constexpr int PostingRecordDays = 30;

QString SaleHash(const QByteArray &saleFile);
// One record per line: hash, state, time, reservation, customer, split, separated by tabs
// (tabs and line breaks inside a value written as blanks).
QStringList PostingRecordsLines(const QList<PostingRecord> &records);
// Reads the lines of ROOMLINK_POSTING.TXT; a line that is no record is left out. An earlier
// form of the file (five lines: hash, state, reservation, customer, time) is one record.
QList<PostingRecord> ParsePostingRecords(const QStringList &lines);
// The records whose last change lies less than PostingRecordDays before now.
QList<PostingRecord> RecentRecords(const QList<PostingRecord> &records, const QDateTime &now);
// The records with `record` in place of the one of its sale (or added).
QList<PostingRecord> WithRecord(QList<PostingRecord> records, const PostingRecord &record);
// What the user is told of an earlier posting of the sale at hand.
QString EarlierPostingText(const PostingRecord &record);

// ROOMLINK_POSTING.TXT in the program folder.
class PostingBook {
public:
    explicit PostingBook(QString path) : m_path(std::move(path)) {}
    // The record of the sale; nullopt when there is none (or the file cannot be read).
    std::optional<PostingRecord> find(const QString &saleHash) const;
    // Sets the sale's record, stamped now, keeping every other recent record. Why it could not
    // be written ("" when it was).
    QString put(PostingRecord record) const;

private:
    QString m_path;
};

// The reply to the posting sent on the link. Everything that arrives after the send is one
// reply: "Success" in it charges the room, whether it comes within the reply wait, after a
// quiet pause was judged an error, or after the wait has ended, as long as no newer posting
// went out and the link is the one the posting was sent on.
class PostingReply : public QObject {
    Q_OBJECT
public:
    enum When { WithinWait, AfterError, AfterWait };
    Q_ENUM(When)

    explicit PostingReply(DrivenClock *clock = nullptr);

    int QuietMs = 1000;        // a pause after a reply without "Success": an error
    int ReplyWaitMs = 30000;   // how long the posting counts as outstanding

    // The posting went out now.
    void sent();
    // An arrival on the link. False when no posting was sent on it (the data is no reply).
    bool arrival(const QString &data);
    // The link was closed or started anew: no reply can come for a posting sent before.
    void linkRestarted();

    // Within the reply wait: the room may still be charged, so the posting is not sent again
    // and Close asks first.
    bool outstanding() const { return m_outstanding; }
    // An error was reported for the posting of the link.
    bool errorShown() const { return m_errorShown; }
    // Everything received since the posting went out.
    const QString &text() const { return m_text; }

    OneShot Quiet;
    OneShot Wait;

signals:
    void charged(hotel::PostingReply::When when);
    // No "Success" after a pause, or when the wait ended without one.
    void failed();

private:
    void quietEnded();
    void waitEnded();
    bool m_sent = false;
    bool m_outstanding = false;
    bool m_errorShown = false;
    QString m_text;
};

} // namespace hotel
