/*
 * Keeps a file of the sales sent to the hotel and judges the reply to a posting. Each record is
 * one tab-separated line keyed by the SHA-256 of the sale file. PostingBook::put reads the whole
 * file, drops records older than PostingRecordDays, replaces or adds the sale's record stamped
 * with the clock's time, and writes everything back. PostingReply gathers all text that arrives
 * after sent() and uses its Quiet and Wait timers to emit charged when Success appears, or failed
 * at most once per posting.
 */
#include "posting.h"

#include "roomrules.h"

#include <QCryptographicHash>
#include <vx/clock.h>
#include <vx/safefile.h>
#include <vx/textfile.h>

namespace hotel {

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A record is a line of about 200 bytes; years of sales stay far below this.
constexpr qint64 RecordFileLimit = 16 * 1024 * 1024;

QString oneLine(QString value)
{
    // Tabs and line breaks become blanks, so a value can never split a record into more fields or
    // lines.
    for (QChar &c : value)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return value;
}

bool isRecordHead(const QString &hash, const QString &state)
{
    // A record needs a 64-character hash (the hex SHA-256) and one of the two known states; any
    // other line is skipped.
    return hash.size() == 64 && (state == Sent || state == Charged);
}

} // namespace

QString SaleHash(const QByteArray &saleFile)
{
    return QString::fromLatin1(QCryptographicHash::hash(saleFile, QCryptographicHash::Sha256).toHex());
}

QStringList PostingRecordsLines(const QList<PostingRecord> &records)
{
    QStringList lines;
    for (const PostingRecord &r : records)
        lines << QStringList{r.SaleHash, r.State, r.ChangedAt, oneLine(r.Reservation), oneLine(r.Customer),
                             oneLine(r.Split)}
                     .join(QLatin1Char('\t'));
    return lines;
}

QList<PostingRecord> ParsePostingRecords(const QStringList &lines)
{
    QList<PostingRecord> records;
    // The earlier five-line form has no tab in its first line and holds hash, state, reservation,
    // customer, time in that order, so the fields are rearranged and Split is left empty.
    if (lines.size() >= 5 && !lines[0].contains(QLatin1Char('\t')) && isRecordHead(lines[0], lines[1])) {
        records.append({lines[0], lines[1], lines[4], lines[2], lines[3], QString()});
        return records;
    }
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 6 && isRecordHead(f[0], f[1]))
            records.append({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return records;
}

QList<PostingRecord> RecentRecords(const QList<PostingRecord> &records, const QDateTime &now)
{
    // The test is strictly later: with 30 days, a record changed 29 days ago is kept and one
    // changed exactly 30 days ago is dropped.
    const QDateTime oldest = now.addDays(-PostingRecordDays);
    QList<PostingRecord> recent;
    for (const PostingRecord &r : records) {
        const QDateTime changed = QDateTime::fromString(r.ChangedAt, TimeFormat);
        // A time that cannot be read is kept: better a warning too many than a charge twice.
        if (!changed.isValid() || changed > oldest)
            recent.append(r);
    }
    return recent;
}

QList<PostingRecord> WithRecord(QList<PostingRecord> records, const PostingRecord &record)
{
    // The first record with the same hash is replaced in place, keeping the file's order; a sale
    // with none is appended at the end.
    for (PostingRecord &r : records)
        if (r.SaleHash == record.SaleHash) {
            r = record;
            return records;
        }
    records.append(record);
    return records;
}

QString EarlierPostingText(const PostingRecord &r)
{
    const QString outcome = r.State == Charged ? QStringLiteral("The hotel reported it as charged.")
                                               : QStringLiteral("Its outcome is unknown.");
    return QStringLiteral("This sale was already sent to the hotel for reservation ") + r.Reservation
           + QStringLiteral(" (") + r.Customer + QStringLiteral(") at ") + r.ChangedAt + QStringLiteral(". ")
           + outcome + QStringLiteral(" Check the room's account in the hotel system before posting it again.");
}

std::optional<PostingRecord> PostingBook::find(const QString &saleHash) const
{
    const vx::files::ReadResult read = vx::files::readFile(m_path, RecordFileLimit);
    if (!read)
        return std::nullopt;
    for (const PostingRecord &r : ParsePostingRecords(vx::text::splitLines(QString::fromUtf8(read.bytes))))
        if (r.SaleHash == saleHash)
            return r;
    return std::nullopt;
}

QString PostingBook::put(PostingRecord record) const
{
    const vx::files::ReadResult read = vx::files::readFile(m_path, RecordFileLimit);
    // Records that cannot be read are not written over.
    if (!read && read.status.failure != vx::files::Failure::Missing)
        return read.status.text(RecordFileLimit);
    // One clock reading both stamps the record and dates the pruning; the record itself is added
    // after pruning, so it is never dropped.
    const QDateTime now = vx::Clock::now();
    record.ChangedAt = now.toString(TimeFormat);
    const QList<PostingRecord> records =
        WithRecord(RecentRecords(ParsePostingRecords(vx::text::splitLines(QString::fromUtf8(read.bytes))), now),
                   record);
    // The whole file is rewritten, with every line ended by CRLF, the last one included.
    const QString text = PostingRecordsLines(records).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const vx::files::Status written = vx::files::writeFile(m_path, text.toUtf8());
    return written ? QString() : written.text();
}

PostingReply::PostingReply(DrivenClock *clock) : Quiet(clock), Wait(clock)
{
    connect(&Quiet, &OneShot::timeout, this, &PostingReply::quietEnded);
    connect(&Wait, &OneShot::timeout, this, &PostingReply::waitEnded);
}

void PostingReply::sent()
{
    // A new posting drops the text and error state of the previous one, so earlier text can no
    // longer make it count as charged.
    m_sent = true;
    m_outstanding = true;
    m_errorShown = false;
    m_text.clear();
    Quiet.stop();
    Wait.start(ReplyWaitMs);
}

bool PostingReply::arrival(const QString &data)
{
    if (!m_sent)
        return false;
    m_text += data;
    if (IsPostingSuccess(m_text)) {
        // Success before the wait ends and before any pause error gives WithinWait; after failed()
        // within the wait it gives AfterError; after waitEnded cleared m_outstanding it gives
        // AfterWait.
        const When when = m_outstanding ? (m_errorShown ? AfterError : WithinWait) : AfterWait;
        // Resetting before the signal means a handler sees no posting pending, and further
        // arrivals return false until the next sent().
        linkRestarted();
        emit charged(when);
        return true;
    }
    // After the wait has ended no pause is timed any more, but the text still gathers, so a late
    // Success is recognised.
    if (m_outstanding)
        Quiet.start(QuietMs);
    return true;
}

void PostingReply::linkRestarted()
{
    m_sent = false;
    m_outstanding = false;
    m_errorShown = false;
    Quiet.stop();
    Wait.stop();
}

void PostingReply::quietEnded()
{
    // The pause error is reported once; the posting stays outstanding, so a Success later in the
    // wait still charges.
    if (m_outstanding && !m_errorShown) {
        m_errorShown = true;
        emit failed();
    }
}

void PostingReply::waitEnded()
{
    if (!m_outstanding)
        return;
    // Ending the wait keeps m_sent, which lets a later Success report AfterWait; failed is emitted
    // only if the pause had not already done so.
    m_outstanding = false;
    Quiet.stop();
    if (!m_errorShown) {
        m_errorShown = true;
        emit failed();
    }
}

} // namespace hotel
