/*
 * Uploads two kinds of text file from the program folder into the account databases: card lines
 * become new accounts in tblAccountDetail, and points lines become tblTransaction rows that carry
 * each customer's running balance. Each upload first claims its file by renaming it to a
 * batch-named work file. It reads the file line by line inside one transaction and writes rejected
 * lines, and for points also lines whose card has no account, to per-batch side files. Only after
 * the commit does it remove the claim and append the side files to their long-lived files. A
 * points batch also writes a journal before its transaction and records the batch in an import
 * record inside it, so RecoverUploads can tell after a kill whether to finish or undo the batch. A
 * busy database becomes Outcome::Busy for ShowBusy; other errors show a message and move the files
 * back.
 */
#include "upload.h"

#include "collect.h"
#include "loyalstate.h"
#include "loyaltyfiles.h"
#include "mdmain.h"
#include "mdopendatabase.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vx/clock.h>
#include <vx/dbconnect.h>
#include <vx/failpoint.h>
#include <vx/importrecord.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/textfile.h>

namespace loyal {

using vx::files::Failure;
using vx::files::Status;

namespace {

// A claimed source is renamed to <prefix><batch>.UPLOADING while its batch is read; recovery finds
// unfinished batches by this suffix.
const QString UploadingSuffix = QStringLiteral(".UPLOADING");
const QString CardsPrefix = QStringLiteral("MASTERCARDS.");
const QString PointsPrefix = QStringLiteral("MASTERPOINTS.");
// Per-batch side files are named <prefix><batch>.BAD for set-aside lines and
// <prefix><batch>.UNALLOCATED for points lines without an account. They are kept apart until the
// batch's outcome is known.
const QString BadSuffix = QStringLiteral(".BAD");
const QString UnallocatedSuffix = QStringLiteral(".UNALLOCATED");
const QString TooFewFields = QStringLiteral("too few fields or no card number");

// Rows written by one statement.
constexpr int RowsPerInsert = 1000;
// Lines a set-aside message names; the rest are counted.
constexpr int ListedLines = 20;

// Used for database errors and for file problems alike; the description is appended to the fixed
// text.
void showWriteError(const QString &description)
{
    vx::MessageService::msgBox(QStringLiteral("An error occurred writing the card data to the database. \r\nError:")
                                   + description,
                               vx::MsgButtons::Ok, vx::MsgIcon::None, AppTitle);
}

// A database held by another program past the wait is not the input's fault: the caller
// says so once both halves of the upload are done (ShowBusy).
Outcome uploadError(const vx::db::Error &e)
{
    // A busy database shows nothing here, so ShowBusy can report both halves in one message; every
    // other error is shown at once.
    if (e.isBusy())
        return Outcome::Busy;
    showWriteError(e.description());
    return Outcome::Failed;
}

// An empty list shows nothing, so callers can pass their problem lists without checking them
// first.
void showFileProblems(const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    vx::MessageService::msgBox(problems.join(QStringLiteral("\r\n")), vx::MsgButtons::Ok, vx::MsgIcon::Exclamation,
                               AppTitle);
}

// Lines set aside while a file is read: the first ones for the message, and how many.
struct SetAside {
    QStringList listed;
    int count = 0;

    // count goes on rising past ListedLines while listed stops growing, so showSetAside can still
    // report the total.
    void add(int line, const QString &source, const QString &reason, const QString &text)
    {
        if (++count <= ListedLines)
            listed << QStringLiteral("%1 line %2 (%3): %4").arg(source).arg(line).arg(reason, text);
    }
};

// One message for the lines set aside from a file into `keptIn`.
void showSetAside(const SetAside &lines, const QString &keptIn)
{
    if (lines.count == 0)
        return;
    QStringList rows = lines.listed;
    // With 25 set-aside lines, the first 20 are listed and "... and 5 more." is added.
    if (lines.count > ListedLines)
        rows << QStringLiteral("... and %1 more.").arg(lines.count - ListedLines);
    vx::MessageService::msgBox(QStringLiteral("%1 line(s) could not be uploaded and have been set aside in %2:\r\n")
                                       .arg(lines.count)
                                       .arg(keptIn)
                                   + rows.join(QStringLiteral("\r\n")),
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, AppTitle);
}

// A file of the batch, made when its first line comes.
class BatchFile {
public:
    // Construction creates no file; the first writeLine creates it, and used() then tells callers
    // whether any line was written.
    explicit BatchFile(QString path) : m_path(std::move(path)) {}
    void writeLine(const QByteArray &line)
    {
        if (!m_writer)
            m_writer = std::make_unique<LineWriter>(m_path, LineWriter::Mode::Create);
        m_writer->writeLine(line);
    }
    bool used() const { return bool(m_writer); }
    // Flushed to disk; throws vx::db::Error (the upload's error) when it cannot be written.
    void finish(const QString &name)
    {
        // An unused file is never created, so no empty side file is left behind.
        if (!m_writer)
            return;
        // The error names the file the caller passes in, so the message shows the long-lived
        // file's name rather than this work path.
        if (const Status s = m_writer->finish(); !s)
            throw vx::db::Error(FileProblem(name, QStringLiteral("could not be written"), s));
    }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<LineWriter> m_writer;
};

// Card numbers compare as the accounts table compares them: ASCII letters without regard
// to case.
QString cardKey(const QString &card)
{
    // Only characters below 0x80 are lowered, so "AB12" and "ab12" give one key, while a non-ASCII
    // letter keeps its case and can still tell two keys apart.
    QString key = card;
    for (QChar &c : key) {
        if (c.unicode() < 0x80)
            c = c.toLower();
    }
    return key;
}

// Rows handed to the database a thousand at a time, as one JSON array bound to one statement
// ("INSERT ... SELECT ... FROM json_each(?)"): the rows go in in their order, numbers as
// numbers and texts as texts, as bound values would.
class RowInserter {
public:
    // For columns A,B the statement becomes "INSERT INTO t (A,B) SELECT json_extract(value,
    // '$[0]'),json_extract(value, '$[1]') FROM json_each(?)". The table and column names are
    // pasted into the text, and the callers here pass only literals.
    RowInserter(vx::db::Connection &cn, const QString &table, const QStringList &columns) : m_cn(cn)
    {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values << QStringLiteral("json_extract(value, '$[%1]')").arg(i);
        m_sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM json_each(?)")
                    .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    }
    void add(const QJsonArray &row)
    {
        m_rows.append(row);
        // Rows go out whenever the buffer reaches RowsPerInsert. For example, 2500 rows go as
        // statements of 1000 and 1000, and the last 500 go at flush().
        if (m_rows.size() == RowsPerInsert)
            flush();
    }
    void flush()
    {
        // An empty buffer sends no statement, so an extra flush() does no harm.
        if (m_rows.isEmpty())
            return;
        m_cn.execute(m_sql, {QString::fromUtf8(QJsonDocument(m_rows).toJson(QJsonDocument::Compact))});
        // The buffer is cleared only after execute returns, and a later add starts a new batch.
        m_rows = QJsonArray();
    }

private:
    vx::db::Connection &m_cn;
    QString m_sql;
    QJsonArray m_rows;
};

// New loyalty accounts: the next customer id is taken once and stored once at the end.
class CardAdder {
public:
    // The column order here must match the order of the values in add().
    explicit CardAdder(vx::db::Connection &cn)
        : m_cn(cn), m_rows(cn, QStringLiteral("tblAccountDetail"),
                           {QStringLiteral("CARDNO"), QStringLiteral("CUSTID"), QStringLiteral("CELL"),
                            QStringLiteral("ACCOUNTTYPE"), QStringLiteral("CUSTNAME"), QStringLiteral("SIGNUPDATE")})
    {
    }

    // Adds the card unless it has an account or was added before.
    void add(const QString &card, const QString &cell)
    {
        const QString key = cardKey(card);
        // Duplicates within the file are caught by key before any query. A card is marked as seen
        // even when it already has an account, so it is never queried twice.
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        // An existing account uses up no id.
        if (!m_cn.query(QStringLiteral("SELECT CARDNO from tblAccountDetail WHERE cardno = ?"), {card}).eof())
            return;
        // The id is read on first need, so a file holding only known cards neither reads nor
        // updates tblNextID.
        if (!m_next)
            m_next = firstId();
        // The id after this one is stored for the next card: it must be a whole number too.
        if (*m_next == std::numeric_limits<qint64>::max())
            throw vx::db::Error(QStringLiteral("The next customer id in tblNextID, %1, is the largest id there can be: "
                                               "no account can be given an id after it. No card was added.")
                                    .arg(*m_next));
        // Post-increment: when idnum holds 500, this card gets 500 and the name "Cust_500", and
        // 501 is kept for the next card and for tblNextID.
        const qint64 customerId = (*m_next)++;
        m_rows.add({card, customerId, cell, QStringLiteral("Loyalty Points"),
                    QStringLiteral("Cust_") + QString::number(customerId),
                    vx::Clock::today().toString(Qt::ISODate)});
    }

    void finish()
    {
        // The remaining rows are inserted before tblNextID is updated. Both happen on the caller's
        // connection before the caller commits.
        m_rows.flush();
        // When no card needed an id, tblNextID is left untouched.
        if (m_next)
            m_cn.execute(QStringLiteral("UPDATE tblNextID set idnum = ?"), {*m_next});
    }

private:
    // Throws vx::db::Error, which ends the upload, when tblNextID has no row, when its idnum is
    // Null, or when the value does not convert to a 64-bit integer.
    qint64 firstId()
    {
        auto rs = m_cn.query(QStringLiteral("SELECT idnum FROM tblNextID"));
        if (rs.eof())
            throw vx::db::Error(QStringLiteral("tblNextID holds no row."));
        if (rs.value(0).isNull())
            throw vx::db::Error(QStringLiteral("tblNextID holds no idnum."));
        bool ok = false;
        const qint64 id = rs.value(0).toLongLong(&ok);
        if (!ok)
            throw vx::db::Error(QStringLiteral("tblNextID holds no number."));
        return id;
    }

    vx::db::Connection &m_cn;
    RowInserter m_rows;
    // Keys from cardKey of every card add() has seen in this upload.
    QSet<QString> m_seen;
    // The id the next new card gets; it stays unset until the first new card.
    std::optional<qint64> m_next;
};

// Points rows: each customer's running balance is read once and then carried, since the
// transaction holds the database's write lock (no other row can come in between).
class PointsPoster {
public:
    // The date is fixed once, so every row of one upload carries the same SDATE even if the upload
    // runs past midnight.
    PointsPoster(vx::db::Connection &accounts, vx::db::Connection &trans, QString storeName)
        : m_accounts(accounts), m_trans(trans), m_store(std::move(storeName)),
          m_today(vx::Clock::today().toString(Qt::ISODate)),
          m_rows(trans, QStringLiteral("tblTransaction"),
                 {QStringLiteral("CUSTID"), QStringLiteral("SDATE"), QStringLiteral("SALENUMBER"),
                  QStringLiteral("POINTS"), QStringLiteral("STORENAME"), QStringLiteral("NEWPOINTS")})
    {
    }

    // The customer of a card; none when the card has no account (asked again each time, as
    // an account may be made meanwhile).
    std::optional<qint64> customerOf(const QString &card)
    {
        const QString key = cardKey(card);
        // Only cards that have an account are cached; a card without one is queried again the next
        // time it appears.
        if (const auto it = m_customers.constFind(key); it != m_customers.constEnd())
            return *it;
        const auto rs = m_accounts.query(QStringLiteral("SELECT CARDNO,CUSTID from tblAccountDetail WHERE cardno = ?"),
                                         {card});
        if (rs.eof())
            return std::nullopt;
        const qint64 id = rs.integer(QStringLiteral("CustID"));
        m_customers.insert(key, id);
        return id;
    }

    // The balance the customer's last row holds; 0 when its POINTS is Null; none without rows.
    std::optional<double> previous(qint64 customerId)
    {
        // After post() has run for a customer, the carried balance is returned instead of a query.
        // This is needed because the posted rows may still sit in the RowInserter buffer and not
        // yet be in the table.
        if (const auto it = m_balances.constFind(customerId); it != m_balances.constEnd())
            return *it;
        // The customer's row with the highest ID is taken as the last one; both parameters are the
        // same customer id.
        const auto last = m_trans.query(QStringLiteral("SELECT ID,CUSTID,POINTS from tblTransaction where Custid = ? "
                                                       "AND ID = (SELECT MAX(ID) from tblTransaction where Custid = ?)"),
                                        {customerId, customerId});
        if (last.eof())
            return std::nullopt;
        if (last.isNull(QStringLiteral("POINTS")))
            return 0.0;
        bool ok = false;
        const double points = last.value(QStringLiteral("POINTS")).toDouble(&ok);
        // A stored POINTS value that is not a number throws. UploadPoints does not catch this per
        // line, so it fails the whole batch.
        if (!ok)
            throw vx::db::Error(QStringLiteral("Type mismatch"));
        return points;
    }

    void post(qint64 customerId, qint64 balance, const QString &saleNumber, double points)
    {
        // The new balance goes into POINTS and the line's own points into NEWPOINTS. The balance
        // is cached so the customer's next line builds on it.
        m_balances.insert(customerId, double(balance));
        m_rows.add({customerId, m_today, saleNumber, balance, m_store, points});
    }

    void flush() { m_rows.flush(); }

private:
    vx::db::Connection &m_accounts;
    vx::db::Connection &m_trans;
    QString m_store;
    QString m_today;
    RowInserter m_rows;
    // Card keys mapped to customer ids, holding only cards found in tblAccountDetail.
    QHash<QString, qint64> m_customers;
    // Customer ids mapped to the balance last posted in this upload.
    QHash<qint64, double> m_balances;
};

// Why a line cannot be uploaded: fewer than `needed` fields, no card number, or a card number
// holding control characters (a damaged file's). Empty when it can.
QString lineProblem(const QStringList &fields, int needed)
{
    // Cards need 3 fields and points need 6. For example, "C1,0821" has two fields, and ",a,b" has
    // a blank card, so both get TooFewFields.
    if (fields.size() < needed || fields[0].trimmed().isEmpty())
        return TooFewFields;
    // Code points below 0x20, tab included, and DEL (0x7F) count as control characters.
    if (std::any_of(fields[0].begin(), fields[0].end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return QStringLiteral("the card number holds control characters");
    return {};
}

// Why a marked piece is no line to upload; empty for a line as the station wrote it.
QString cutProblem(const QByteArray &bytes)
{
    // CutOf classifies the piece as LineReader marked it. A cut is reported in place of any field
    // check.
    switch (CutOf(bytes)) {
    case Cut::NulRun:
        return QStringLiteral("no whole line: cut short by a run of NUL bytes");
    case Cut::Rest:
        return QStringLiteral("no whole line: its first part was collected before the station had ended it");
    case Cut::None:
        break;
    }
    return {};
}

QString newBatchName()
{
    // The name starts with the UTC time to the millisecond, so names sort by time. The first 12
    // uppercase hex digits of a random UUID keep two names made in the same millisecond apart.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

// Names in the program folder that start with `prefix` and end with `suffix`, in order.
QStringList namesLike(const QString &appDir, const QString &prefix, const QString &suffix)
{
    // Names are sorted, and batch names start with their timestamp, so batches come in the order
    // they were made. QDir::System also lists entries that Files alone would skip.
    return QDir(appDir).entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files | QDir::System, QDir::Name);
}

QString batchOf(const QString &name, const QString &prefix, const QString &suffix)
{
    // "MASTERCARDS.X.UPLOADING" with the 12-character prefix and the 10-character suffix gives
    // "X".
    return name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
}

// The batch being posted: its claimed file and the file the claim came from.
struct Journal {
    QString batch;
    QString claim;    // work file names
    QString source;
};

Status writeJournal(const QString &appDir, const Journal &j)
{
    const QJsonObject o{{QStringLiteral("batch"), j.batch},
                        {QStringLiteral("claim"), j.claim},
                        {QStringLiteral("source"), j.source}};
    // The journal is a compact JSON object holding the batch and the two work file names.
    return vx::files::writeFile(workPath(appDir, PointsBatchJournal), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The journal; none, with the reason in *problem, when it cannot be read or is not one.
std::optional<Journal> readJournal(const QString &appDir, QString *problem)
{
    // Reading is capped at 64 KiB.
    const vx::files::ReadResult read = vx::files::readFile(workPath(appDir, PointsBatchJournal), 64 * 1024);
    if (!read) {
        *problem = FileProblem(PointsBatchJournal, QStringLiteral("could not be read"), read.status);
        return std::nullopt;
    }
    // Text that is not a JSON object gives an empty object, so all three names come out empty and
    // the check below rejects it.
    const QJsonObject o = QJsonDocument::fromJson(read.bytes).object();
    Journal j{o.value(QStringLiteral("batch")).toString(), o.value(QStringLiteral("claim")).toString(),
              o.value(QStringLiteral("source")).toString()};
    // Only names of the program's own work files.
    const auto plain = [](const QString &name) {
        // Rejects empty names, names holding '/', and "." or "..".
        return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..")
               && name != QLatin1String(".");
    };
    // The batch only has to be non-empty; it is used in the side-file names and in the import
    // record lookup.
    if (j.batch.isEmpty() || !plain(j.claim) || !plain(j.source)) {
        *problem = QStringLiteral("%1 could not be read: it does not name a batch and its files.").arg(PointsBatchJournal);
        return std::nullopt;
    }
    return j;
}

QString pointsSide(const QString &batch, const QString &suffix)
{
    // pointsSide("B", ".BAD") gives "MASTERPOINTS.B.BAD".
    return PointsPrefix + batch + suffix;
}

// After the batch's commit: the claim goes, its set-aside lines join their files.
QStringList finishPointsBatch(const QString &appDir, const Journal &j)
{
    QStringList problems;
    // The claim is removed first. If that fails, the side files and the journal stay, so the next
    // recovery still sees a recorded batch and runs this again.
    if (const Status s = removeFile(workPath(appDir, j.claim)); !s) {
        problems << FileProblem(j.claim, QStringLiteral("could not be removed"), s);
        return problems;
    }
    vx::failpoint("loyaltypush.points.after-remove");
    const QList<QPair<QString, QString>> moves{{pointsSide(j.batch, UnallocatedSuffix), UnallocatedPoints},
                                               {pointsSide(j.batch, BadSuffix), BadPoints}};
    for (const auto &[side, target] : moves) {
        const QString path = workPath(appDir, side);
        // A side file that does not exist, for example because no line of that kind came, is
        // skipped.
        if (!entryExists(path))
            continue;
        if (const Status s = AppendOnce(path, workPath(appDir, target)); !s) {
            problems << FileProblem(target, QStringLiteral("could not be written"), s);
            return problems;
        }
    }
    vx::failpoint("loyaltypush.points.after-move");
    // The journal goes last, so a stop at any earlier step leaves it for recovery to repeat the
    // remaining steps.
    if (const Status s = removeFile(workPath(appDir, PointsBatchJournal)); !s)
        problems << FileProblem(PointsBatchJournal, QStringLiteral("could not be removed"), s);
    return problems;
}

// A batch that was not posted: its files go, its claim goes back.
QStringList undoPointsBatch(const QString &appDir, const Journal &j)
{
    QStringList problems;
    // Both side files are removed whether or not they were ever written.
    for (const QString &side : {pointsSide(j.batch, UnallocatedSuffix), pointsSide(j.batch, BadSuffix)}) {
        if (const Status s = removeFile(workPath(appDir, side)); !s)
            problems << FileProblem(side, QStringLiteral("could not be removed"), s);
    }
    // The claim is renamed back to the file it came from.
    if (const Status s = PutBack(workPath(appDir, j.claim), workPath(appDir, j.source)); !s)
        problems << FileProblem(j.source, QStringLiteral("could not be put back"), s);
    // The journal is kept if any step failed, so the next recovery tries the undo again.
    if (problems.isEmpty()) {
        if (const Status s = removeFile(workPath(appDir, PointsBatchJournal)); !s)
            problems << FileProblem(PointsBatchJournal, QStringLiteral("could not be removed"), s);
    }
    return problems;
}

// Files of a card upload that a kill interrupted. Before its claim is removed a card batch
// may or may not be committed: it goes back (its cards are not added twice). Without its
// claim it was committed: its set-aside lines join MASTERCARDS.BAD.TXT.
QStringList recoverCards(const QString &appDir)
{
    QStringList problems;
    const QStringList claims = namesLike(appDir, CardsPrefix, UploadingSuffix);
    for (const QString &claim : claims) {
        // The side file is named after the claim's batch and removed before the claim is put back;
        // if the removal fails, the claim is left where it is.
        const QString side = CardsPrefix + batchOf(claim, CardsPrefix, UploadingSuffix) + BadSuffix;
        if (const Status s = removeFile(workPath(appDir, side)); !s)
            problems << FileProblem(side, QStringLiteral("could not be removed"), s);
        else if (const Status p = PutBack(workPath(appDir, claim), workPath(appDir, MasterCards)); !p)
            problems << FileProblem(MasterCards, QStringLiteral("could not be put back"), p);
    }
    // The claims list was taken before the loop above, so side files of those batches are skipped.
    // Any other side file belongs to a batch whose claim was already gone, which means it was
    // committed.
    for (const QString &side : namesLike(appDir, CardsPrefix, BadSuffix)) {
        if (claims.contains(CardsPrefix + batchOf(side, CardsPrefix, BadSuffix) + UploadingSuffix))
            continue;
        if (const Status s = AppendOnce(workPath(appDir, side), workPath(appDir, BadCards)); !s)
            problems << FileProblem(BadCards, QStringLiteral("could not be written"), s);
    }
    return problems;
}

} // namespace

QString NumberText(double value)
{
    // Whole values below 1e15 in magnitude print without a decimal point, so 12.0 gives "12";
    // other values use 15 significant digits, so 12.5 gives "12.5".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

qint64 PointsBalance(double previous, double points)
{
    // nearbyint uses the current rounding mode, by default to nearest with ties to even, so a
    // previous balance of 10 plus 2.5 points gives 12.
    const double balance = std::nearbyint(previous + points);
    // The negated test also rejects NaN, whose comparisons are all false. A result outside qint32,
    // or NaN, throws "Overflow".
    if (!(balance >= std::numeric_limits<qint32>::min() && balance <= std::numeric_limits<qint32>::max()))
        throw vx::db::Error(QStringLiteral("Overflow"));
    return qint64(balance);
}

bool IsNumericPoints(const QString &field)
{
    QString s = field;
    // Spaces and tabs are removed anywhere in the field. Then an optional sign and an optional dot
    // may come, and next an ASCII digit is required: "- 5" and "+.5" pass, "." and "abc" fail.
    // Only the first digit is checked, so "5x" passes too.
    s.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    if (i < s.size() && s[i] == QLatin1Char('.'))
        ++i;
    return i < s.size() && s[i].isDigit() && s[i].unicode() < 0x80;
}

QStringList SplitFields(const QString &line)
{
    // There is no quoting, so a comma inside a field splits it.
    return line.split(QLatin1Char(','));
}

bool IsUploadableCardLine(const QString &line)
{
    // Cards need 3 fields.
    return lineProblem(SplitFields(line), 3).isEmpty();
}

bool IsUploadablePointsLine(const QString &line)
{
    // Points lines need 6 fields.
    return lineProblem(SplitFields(line), 6).isEmpty();
}

bool RecoverUploads(LoyalState &state, vx::db::Connection *trans, QStringList *problems)
{
    const QString &dir = state.AppDir;
    // Pending appends, collection and card recovery run first and need no database; their problems
    // are gathered in found.
    QStringList found = FinishAppends(dir);
    found += RecoverCollection(dir);
    found += recoverCards(dir);

    if (entryExists(workPath(dir, PointsBatchJournal))) {
        // Without a transaction connection the journal cannot be judged. It is left in place and
        // false is returned even when found is empty.
        if (!trans) {
            *problems += found;
            return false;
        }
        QString problem;
        const std::optional<Journal> j = readJournal(dir, &problem);
        if (!j) {
            found << problem;
        } else {
            const vx::ImportRecord batches(vx::ImportRecord::LoyaltyBatch);
            // The batch record is written inside the points transaction, so a recorded batch was
            // committed and is finished, and an unrecorded one is undone.
            found += batches.isRecorded(*trans, j->batch) ? finishPointsBatch(dir, *j) : undoPointsBatch(dir, *j);
        }
    }
    // Without a journal a claimed points file was never posted: the journal is written
    // before the transaction and removed only after the claim.
    if (!entryExists(workPath(dir, PointsBatchJournal))) {
        // Reached only when no journal remains, including after a finish or undo that removed it.
        for (const QString &claim : namesLike(dir, PointsPrefix, UploadingSuffix)) {
            if (const Status s = PutBack(workPath(dir, claim), workPath(dir, MasterPoints)); !s)
                found << FileProblem(MasterPoints, QStringLiteral("could not be put back"), s);
        }
        // In unallocated mode the claim is UnallocatedPointsOld, so it is put back as well.
        if (entryExists(workPath(dir, UnallocatedPointsOld))) {
            if (const Status s = PutBack(workPath(dir, UnallocatedPointsOld), workPath(dir, UnallocatedPoints)); !s)
                found << FileProblem(UnallocatedPoints, QStringLiteral("could not be put back"), s);
        }
    }
    *problems += found;
    // True only when no step of the recovery reported a problem.
    return found.isEmpty();
}

void RecoverAtStart(LoyalState &state)
{
    std::unique_ptr<vx::db::Connection> trans;
    // The transaction database is opened only when a journal exists, since only the journal's
    // batch needs it.
    if (entryExists(workPath(state.AppDir, PointsBatchJournal))) {
        try {
            auto c = std::make_unique<vx::db::Connection>();
            c->open(vx::JetConnectionText(
                vx::paths::join(state.AppDir, QStringLiteral("\\Posdata\\") + AccountTransDatabase)));
            // Makes sure the import record table exists before isRecorded queries it.
            vx::ImportRecord(vx::ImportRecord::LoyaltyBatch).ensureTable(*c);
            trans = std::move(c);
        } catch (const vx::db::Error &) {
            // Finished at the next upload, which says why it cannot go on.
        }
    }
    // Problems found here are not shown; the next upload runs the same recovery and reports them.
    QStringList problems;
    try {
        RecoverUploads(state, trans.get(), &problems);
    } catch (const vx::db::Error &) {
        // As above.
    }
}

Outcome UploadCards(LoyalState &state)
{
    const QString &dir = state.AppDir;
    QStringList problems = FinishAppends(dir);
    problems += RecoverCollection(dir);
    // Recovery runs before the database opens, and any problem it leaves stops the upload before a
    // new claim is made.
    problems += recoverCards(dir);
    bool busy = false;
    if (!OpenAccCn(state, AccountsDatabase, &busy))
        return busy ? Outcome::Busy : Outcome::Failed;
    if (!problems.isEmpty()) {
        vx::CloseConnection(state.Cn);
        showWriteError(QStringLiteral("An earlier upload could not be finished. ") + problems.join(QLatin1Char(' ')));
        return Outcome::Failed;
    }

    const QString batch = newBatchName();
    const QString master = workPath(dir, MasterCards);
    const QString claim = workPath(dir, CardsPrefix + batch + UploadingSuffix);
    // Renaming without replace never overwrites an older claim. A missing MasterCards means there
    // is nothing to upload.
    if (const Status s = vx::files::renameNoReplace(master, claim); !s) {
        vx::CloseConnection(state.Cn);
        if (s.failure == Failure::Missing)
            return Outcome::Nothing;
        showWriteError(FileProblem(MasterCards, QStringLiteral("could not be claimed for the upload"), s));
        return Outcome::Failed;
    }
    vx::failpoint("loyaltypush.cards.after-claim");
    // Collects this batch's set-aside lines until the commit.
    BatchFile bad(workPath(dir, CardsPrefix + batch + BadSuffix));
    SetAside rejected;
    try {
        const LineReader file(claim, MaxFileBytes);
        if (!file.isOpen())
            throw vx::db::Error(FileProblem(MasterCards, QStringLiteral("could not be read"), file.status()));
        vx::db::Transaction transaction(*state.Cn);
        CardAdder cards(*state.Cn);
        int n = 0;
        // The lines are read up to the size the reader saw at opening; n gives 1-based line
        // numbers for the messages.
        const Status read = file.forEachLine(0, file.look().size, [&](const QByteArray &marked) {
            const QByteArray bytes = WithoutCutMark(marked);
            const QString line = vx::text::decode1252(bytes);
            ++n;
            const QStringList f = SplitFields(line);
            // A cut line is set aside for its cut even when its fields would pass.
            QString problem = cutProblem(marked);
            if (problem.isEmpty())
                problem = lineProblem(f, 3);
            if (!problem.isEmpty()) {
                rejected.add(n, MasterCards, problem, line);
                bad.writeLine(bytes);
            } else {
                // The first field is the card and the second the cell number; the third field is
                // required but not stored.
                cards.add(f[0], f[1]);
            }
            return true;
        });
        if (!read)
            throw vx::db::Error(FileProblem(MasterCards, QStringLiteral("could not be read"), read));
        // Account rows and tblNextID are written first, then the side file is flushed to disk,
        // then the commit. A failure in any of these throws before the commit.
        cards.finish();
        bad.finish(BadCards);
        transaction.commit();
    } catch (const vx::db::Error &e) {
        // On error the side file is removed and the claim is renamed back to MasterCards, so the
        // whole file is tried again next time.
        vx::CloseConnection(state.Cn);
        QStringList undo;
        if (const Status s = removeFile(bad.path()); !s)
            undo << FileProblem(bad.path(), QStringLiteral("could not be removed"), s);
        if (const Status s = PutBack(claim, master); !s)
            undo << FileProblem(MasterCards, QStringLiteral("could not be put back"), s);
        const Outcome outcome = uploadError(e);
        showFileProblems(undo);
        return outcome;
    }
    vx::CloseConnection(state.Cn);
    vx::failpoint("loyaltypush.cards.after-commit");
    // A kill before the claim is gone puts the file back: its cards have accounts now, so a
    // later upload adds none of them again.
    QStringList finish;
    // The claim is removed before the side file is appended. If the removal fails, both are left
    // for recoverCards at the next run.
    if (const Status s = removeFile(claim); !s) {
        finish << FileProblem(MasterCards, QStringLiteral("could not be removed"), s);
    } else if (bad.used()) {
        vx::failpoint("loyaltypush.cards.after-remove");
        if (const Status m = AppendOnce(bad.path(), workPath(dir, BadCards)); !m)
            finish << FileProblem(BadCards, QStringLiteral("could not be written"), m);
    }
    showFileProblems(finish);
    showSetAside(rejected, BadCards);
    return Outcome::Done;
}

PointsUpload UploadPoints(LoyalState &state, const QString &storeName, bool unallocatedMode)
{
    PointsUpload result;
    const QString &dir = state.AppDir;
    const auto closeBoth = [&] {
        vx::CloseConnection(state.Cn);
        vx::CloseConnection(state.Cn2);
    };
    bool busy = false;
    // The transaction database is not opened when the accounts database fails, and busy may come
    // from either.
    if (!OpenAccCn(state, AccountsDatabase, &busy) || !OpenTransCn(state, AccountTransDatabase, &busy)) {
        closeBoth();
        result.outcome = busy ? Outcome::Busy : Outcome::Failed;
        return result;
    }
    const vx::ImportRecord batches(vx::ImportRecord::LoyaltyBatch);
    try {
        batches.ensureTable(*state.Cn2);
        QStringList problems;
        // A pending points batch is finished or undone on Cn2 before a new one starts; any
        // leftover problem fails this upload.
        if (!RecoverUploads(state, state.Cn2.get(), &problems))
            throw vx::db::Error(QStringLiteral("An earlier upload could not be finished. ")
                                + problems.join(QLatin1Char(' ')));
    } catch (const vx::db::Error &e) {
        closeBoth();
        result.outcome = uploadError(e);
        return result;
    }

    Journal journal;
    journal.batch = newBatchName();
    // In unallocated mode, UnallocatedPoints is posted again under the fixed claim
    // UnallocatedPointsOld; otherwise MasterPoints is claimed under a batch name.
    journal.source = unallocatedMode ? UnallocatedPoints : MasterPoints;
    journal.claim = unallocatedMode ? UnallocatedPointsOld : PointsPrefix + journal.batch + UploadingSuffix;
    const QString source = workPath(dir, journal.source);
    const QString claim = workPath(dir, journal.claim);
    if (const Status s = vx::files::renameNoReplace(source, claim); !s) {
        closeBoth();
        if (s.failure == Failure::Missing) {
            result.outcome = Outcome::Nothing;
            return result;
        }
        showWriteError(FileProblem(journal.source, QStringLiteral("could not be claimed for the upload"), s));
        return result;
    }
    vx::failpoint("loyaltypush.points.after-claim");
    // The journal is written after the claim and before the transaction; if it cannot be written,
    // the claim is renamed back.
    if (const Status s = writeJournal(dir, journal); !s) {
        closeBoth();
        PutBack(claim, source);
        showWriteError(FileProblem(PointsBatchJournal, QStringLiteral("could not be written"), s));
        return result;
    }
    vx::failpoint("loyaltypush.points.after-journal");

    BatchFile unallocated(workPath(dir, pointsSide(journal.batch, UnallocatedSuffix)));
    BatchFile bad(workPath(dir, pointsSide(journal.batch, BadSuffix)));
    SetAside rejected;
    try {
        const LineReader file(claim, MaxFileBytes);
        if (!file.isOpen())
            throw vx::db::Error(FileProblem(journal.source, QStringLiteral("could not be read"), file.status()));
        vx::db::Transaction transaction(*state.Cn2);
        PointsPoster poster(*state.Cn, *state.Cn2, storeName);
        int n = 0;
        // Uses n, which already counts the current line.
        const auto setAside = [&](const QByteArray &bytes, const QString &line, const QString &reason) {
            rejected.add(n, journal.source, reason, line);
            bad.writeLine(bytes);
        };
        const Status read = file.forEachLine(0, file.look().size, [&](const QByteArray &marked) {
            const QByteArray bytes = WithoutCutMark(marked);
            const QString line = vx::text::decode1252(bytes);
            ++n;
            const QStringList f = SplitFields(line);
            if (const QString cut = cutProblem(marked); !cut.isEmpty()) {
                setAside(bytes, line, cut);
                return true;
            }
            if (const QString problem = lineProblem(f, 6); !problem.isEmpty()) {
                setAside(bytes, line, problem);
                return true;
            }
            // The points field must look numeric before any account lookup.
            if (!IsNumericPoints(f[1])) {
                setAside(bytes, line, QStringLiteral("the points are not a number"));
                return true;
            }
            const std::optional<qint64> customer = poster.customerOf(f[0]);
            if (!customer) {
                // A line without an account goes to the unallocated side file; it is neither
                // counted as set aside nor named in the message.
                unallocated.writeLine(bytes);
                return true;
            }
            const double points = vx::LeadingNumber(f[1]);
            // A customer without earlier rows starts from 0.
            const double previous = poster.previous(*customer).value_or(0.0);
            if (!std::isfinite(points)) {
                setAside(bytes, line, QStringLiteral("the points are out of range"));
                return true;
            }
            qint64 balance = 0;
            try {
                // PointsBalance throws for a balance outside qint32; here that only sets the line
                // aside.
                balance = PointsBalance(previous, points);
            } catch (const vx::db::Error &) {
                setAside(bytes, line, QStringLiteral("the points balance is out of range"));
                return true;
            }
            // The sale number field is reduced to its leading number and written through
            // NumberText, so "17" and "17.0" are stored alike.
            poster.post(*customer, balance, NumberText(vx::LeadingNumber(f[2])), points);
            ++result.posted;
            return true;
        });
        if (!read)
            throw vx::db::Error(FileProblem(journal.source, QStringLiteral("could not be read"), read));
        // Rows are flushed, then the batch is recorded with its line and posted counts in the same
        // transaction, then the side files are flushed to disk, and then the commit.
        poster.flush();
        batches.write(*state.Cn2, journal.batch,
                      {{QStringLiteral("SourceFile"), journal.source},
                       {QStringLiteral("LineCount"), n},
                       {QStringLiteral("Posted"), result.posted}});
        unallocated.finish(UnallocatedPoints);
        bad.finish(BadPoints);
        vx::failpoint("loyaltypush.points.before-commit");
        transaction.commit();
    } catch (const vx::db::Error &e) {
        closeBoth();
        // The side files are removed, the claim is put back and the journal is removed, all before
        // the message.
        const QStringList undo = undoPointsBatch(dir, journal);
        result.outcome = uploadError(e);
        showFileProblems(undo);
        // Nothing is posted after a rollback, so the count is reset.
        result.posted = 0;
        return result;
    }
    vx::failpoint("loyaltypush.points.after-commit");
    closeBoth();
    // Tells the caller whether any lines went to the unallocated file.
    result.unallocated = unallocated.used();
    // Posted; files that cannot be put right now are put right at the next start or upload.
    showFileProblems(finishPointsBatch(dir, journal));
    showSetAside(rejected, BadPoints);
    result.outcome = Outcome::Done;
    return result;
}

// One message for both halves: for cards Busy and points Done, it says the cards are kept and adds
// that the points were posted. It shows nothing when neither half was busy.
void ShowBusy(Outcome cards, Outcome points)
{
    const bool cardsKept = cards == Outcome::Busy, pointsKept = points == Outcome::Busy;
    if (!cardsKept && !pointsKept)
        return;
    QString text = QStringLiteral("The account databases are in use by another program, so ");
    if (cardsKept && pointsKept)
        text += QStringLiteral("nothing was uploaded; the lines are kept for the next upload.");
    else if (cardsKept)
        text += QStringLiteral("the cards were not uploaded; they are kept for the next upload.")
            + (points == Outcome::Done ? QStringLiteral(" The points were posted.") : QString());
    else
        text += QStringLiteral("the points were not posted; they are kept for the next upload.")
            + (cards == Outcome::Done ? QStringLiteral(" The cards were uploaded.") : QString());
    vx::MessageService::msgBox(text + QStringLiteral(" Try again in a moment."), vx::MsgButtons::Ok,
                               vx::MsgIcon::Exclamation, AppTitle);
}

} // namespace loyal
