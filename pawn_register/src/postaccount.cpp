/*
 * Posts a saved ticket to the customer's account inside the Save transaction, then later writes
 * the recorded lines to the POS files. PrepareAccountPosting fills the values.
 * GetBalFromAccountDB, CalculateBalancesandAddtoTrans and UpdateWithNewBalance then run in that
 * order on one connection; the last one stores the AccountSales.txt line and the journal block as
 * a tblAccountSalesLine row instead of writing files. After the commit, FinishAccountSalesLines
 * appends each stored row's texts to JournalDetail.txt and AccountSales.txt, skipping text a
 * stopped run already wrote, and deletes or trims the row. AppendAccountSalesLines turns that
 * outcome into journal entries and messages.
 */
#include "postaccount.h"

#include "busywait.h"
#include "opendatabase.h"

#include <QRegularExpression>
#include <QStringList>
#include <vx/clock.h>
#include <vx/failpoint.h>
#include <vx/ini.h>
#include <vx/journal.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/schema.h>
#include <vx/settings.h>
#include <vx/textfile.h>

namespace pawn {

const QString AccountsWritingMessage =
    QStringLiteral("There was a problem writing the ACCOUNTS details to the database.");
// Shown by AppendAccountSalesLines when the finish stayed busy; the rows stay in
// tblAccountSalesLine for the next try.
const QString PawnBusyMessage =
    QStringLiteral("The pawn database is in use by another program. The lines of stored postings for the POS "
                   "and the journal will be written at the next Save or start.");

namespace {

const QString SalesLineTable = QStringLiteral("tblAccountSalesLine");

// A line appended before a stop is looked for in AccountSales.txt, which the POS empties.
constexpr qint64 SalesFileLimit = vx::text::DefaultLimit;
// Journal lines written before a stop are looked for at the end of the journal, which only
// grows.
constexpr qint64 JournalTailBytes = 1024 * 1024;

QString salesFilePath(const QString &appDir)
{
    return vx::paths::join(appDir, QStringLiteral("\\Posdata\\AccountSales.txt"));
}

QString journalPath(const QString &appDir)
{
    return vx::paths::join(appDir, QStringLiteral("\\posdata\\JournalDetail.txt"));
}

// The program folder as the file system knows it (device and inode): the same whatever path
// spells it (a link, a folder moved). Nulls when it cannot be looked at.
struct FolderIdentity {
    // Both are null QVariants when the folder is not a directory; they are then stored as NULL
    // columns, and the finishing query matches such rows by the Folder path instead.
    QVariant device, inode;
};

FolderIdentity folderIdentity(const QString &appDir)
{
    // Links are followed, so a path through a link gives the target folder's device and inode.
    const vx::files::Stamp stamp = vx::files::stampOf(appDir, vx::files::Follow::Yes);
    if (!stamp.isDirectory())
        return {};
    return {qint64(stamp.device), qint64(stamp.inode)};
}

// Makes the table of recorded lines as the schema has it, or gives an older one the columns
// of the journal lines.
void ensureSalesLineTable(vx::db::Connection &db)
{
    // table_info returns no rows when the table does not exist, so eof here means the table must
    // be made.
    vx::db::Recordset columns = db.query(QStringLiteral("PRAGMA main.table_info(tblAccountSalesLine)"));
    if (columns.eof()) {
        for (QString statement : vx::schema::tableSql(QStringLiteral("PAWNDATA"), SalesLineTable)) {
            // The schema's CREATE TABLE is rewritten to IF NOT EXISTS, so the statement does not
            // fail if the table exists by the time it runs.
            statement.replace(QRegularExpression(QStringLiteral("^CREATE\\s+TABLE\\s+"),
                                                 QRegularExpression::CaseInsensitiveOption),
                              QStringLiteral("CREATE TABLE IF NOT EXISTS "));
            db.execute(statement);
        }
        return;
    }
    QStringList names;
    // Names are compared in lower case because SQLite column names are case-insensitive.
    for (; !columns.eof(); columns.moveNext())
        names << columns.text(QStringLiteral("name")).toLower();
    if (!names.contains(QStringLiteral("journal")))
        db.execute(QStringLiteral("ALTER TABLE main.tblAccountSalesLine ADD COLUMN Journal TEXT"));
    // NOT NULL DEFAULT 0 makes rows of an older table read as not begun.
    if (!names.contains(QStringLiteral("journalbegun")))
        db.execute(QStringLiteral("ALTER TABLE main.tblAccountSalesLine ADD COLUMN JournalBegun INTEGER NOT NULL "
                                  "DEFAULT 0"));
    // Added without a default, so older rows keep NULL identity and fall under the match by path.
    for (const char *column : {"FolderDevice", "FolderInode"}) {
        if (!names.contains(QString::fromLatin1(column).toLower()))
            db.execute(QStringLiteral("ALTER TABLE main.tblAccountSalesLine ADD COLUMN %1 INTEGER").arg(QLatin1String(column)));
    }
}

// Appends lines ended by CR LF, on a line of their own: never glued onto what a failed append
// left at the file's end. Empty when written, else the file and why not.
QString appendLines(const QString &path, const QByteArray &text)
{
    // Precondition: text ends in CR LF; those two bytes are chopped off, so text without them
    // would lose its last two real bytes. Returns an empty string on success.
    const vx::files::Status appended = vx::files::appendLine(path, text.chopped(2));
    return appended ? QString() : QStringLiteral("Cannot write %1: %2").arg(path, appended.text());
}

// Appends text unless the file holds it already (written before a stop).
QString appendOnce(const QString &path, const QByteArray &text, const vx::files::ReadResult &file)
{
    // A missing file counts as empty and the text is appended; any other read failure returns an
    // error and writes nothing.
    if (!file && file.status.failure != vx::files::Failure::Missing)
        return QStringLiteral("Cannot read %1: %2").arg(path, file.status.text(SalesFileLimit));
    if (TextAlreadyThere(file.bytes, text))
        return {};
    return appendLines(path, text);
}

} // namespace

// Example: "D:\Shop" gives "D:\Shop\Posdata"; an empty value gives "<appDir>\Posdata"; the check
// is case-sensitive, so "D:\Shop\posdata" gives "D:\Shop\posdata\Posdata".
QString AccountDatabaseFolder(const QString &appDir, const QString &mainDb)
{
    QString folder = mainDb;
    if (folder.isEmpty())
        folder = appDir + QStringLiteral("\\Posdata");
    if (!folder.endsWith(QStringLiteral("Posdata"), Qt::CaseSensitive))
        folder += QStringLiteral("\\Posdata");
    return folder;
}

QString AccountDatabasePath(const PawnState &state, const QString &fileName)
{
    // The default is already "<appDir>\Posdata", so a missing key needs no suffix.
    const QString mainDb = vx::ReadINI(state.AppDir + QStringLiteral("\\Posdata\\Accounts.ini"),
                                       QStringLiteral("ACCOUNTS"), QStringLiteral("MAINDB"),
                                       state.AppDir + QStringLiteral("\\Posdata"));
    return vx::paths::resolve(AccountDatabaseFolder(state.AppDir, mainDb) + QStringLiteral("\\") + fileName);
}

QString AccountSalesLine(const PostingValues &v)
{
    // Ten comma-joined fields: type, date, time, customer id, sale value, ticket number,
    // reference, comment, current balance, new balance. Only the comment is cleaned; the other
    // fields are joined as they are.
    QString comment = v.Comment;
    for (const QChar c : {QLatin1Char(','), QLatin1Char('\r'), QLatin1Char('\n')})
        comment.replace(c, QLatin1Char(' '));
    return QStringList{QString::number(v.TransType),
                       v.SaleDate,
                       v.SaleTime,
                       QString::number(v.CustomerId),
                       v.SaleValue.toString(),
                       v.SaleNumber,
                       v.Reference,
                       comment,
                       v.CurrentBalance.toString(),
                       v.NewBalance.toString()}
        .join(QLatin1Char(','));
}

PostingValues PrepareAccountPosting(const PostingRequest &request)
{
    PostingValues v;
    v.CustomerIdText = request.CustomerId;
    // The id is trimmed before conversion. Example: " 42 " gives 42, valid; "4a" or a number
    // outside the int range gives 0, invalid, and the raw text is kept for the journal.
    const QString idText = request.CustomerId.trimmed();
    bool ok = false;
    v.CustomerId = idText.toInt(&ok);
    v.CustomerIdValid = ok;
    v.SaleValue = vx::Currency::fromText(request.SaleValue);
    v.SaleNumber = request.SaleNumber;
    v.Comment = request.Comment;
    v.Reference = request.Reference;
    // One clock reading drives the sale date, the sale time and the journal stamps, so all three
    // agree.
    v.Taken = vx::Clock::now();
    v.SaleDate = v.Taken.date().toString(QStringLiteral("yyyy-MM-dd"));
    v.SaleTime = v.Taken.time().toString(QStringLiteral("HH:mm:ss"));
    v.Cashier = vx::GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("ACCOUNTSALES"),
                               QStringLiteral("AccountCashier"));
    return v;
}

QStringList PostingJournalLines(const PostingValues &v)
{
    // The empty first entry gives the block a line with no text of its own before the six detail
    // lines; an invalid id shows the text as handed over.
    return {QString(),
            QStringLiteral("Customer AccountID: ") + (v.CustomerIdValid ? QString::number(v.CustomerId) : v.CustomerIdText),
            QStringLiteral("Sale Value: ") + v.SaleValue.toString(),
            QStringLiteral("Cashier: ") + v.Cashier,
            QStringLiteral("Transaction type: ") + QString::number(v.TransType),
            QStringLiteral("Reference: ") + v.Reference,
            QStringLiteral("Date/Time: ") + v.Taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
}

QString PostingJournalBlock(const PostingValues &v)
{
    QString block;
    for (const QString &line : PostingJournalLines(v))
        block += vx::StampedLine(v.Taken, line);
    return block;
}

void GetBalFromAccountDB(vx::db::Connection &db, PostingValues &values)
{
    // Checked before the query, so an invalid id never reaches SQL as 0.
    if (!values.CustomerIdValid)
        throw vx::db::Error(QStringLiteral("The customer account id is not a whole number."));
    vx::db::Recordset rs =
        db.query(QStringLiteral("SELECT CurrentRunBalance FROM acc.tblAccountDetail WHERE CUSTID = ?"),
                 {values.CustomerId});
    // A missing account throws, which makes the caller roll back everything the Save stored.
    if (rs.eof())
        throw vx::db::Error(QStringLiteral("There is no account %1.").arg(values.CustomerId));
    // A Null balance reads as a zero currency value.
    values.CurrentBalance = rs.isNull(QStringLiteral("CurrentRunBalance"))
                                ? vx::Currency()
                                : vx::Currency::fromDouble(rs.number(QStringLiteral("CurrentRunBalance")));
}

void CalculateBalancesandAddtoTrans(vx::db::Connection &db, PostingValues &values)
{
    // Example: a current balance of 200.00 plus a sale value of 800.00 gives 1000.00.
    values.NewBalance = values.CurrentBalance + values.SaleValue;
    // The ticket number goes into both SaleNumber and PosSaleNumber; TransType is passed as a
    // double.
    db.execute(QStringLiteral("INSERT INTO trans.tblTransaction (CUSTID, SDATE, stime, SaleValue, SaleNumber, "
                              "CurBal, NewBal, Comment, TransType, REFERENCE, PosSaleNumber) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {values.CustomerId, values.SaleDate, values.SaleTime, values.SaleValue.toDouble(), values.SaleNumber,
                values.CurrentBalance.toDouble(), values.NewBalance.toDouble(), values.Comment,
                double(values.TransType), values.Reference, values.SaleNumber});
}

void UpdateWithNewBalance(vx::db::Connection &db, const PostingValues &values, const QString &appDir)
{
    const int changed =
        db.execute(QStringLiteral("UPDATE acc.tblAccountDetail SET CurrentRunBalance = ? WHERE CUSTID = ?"),
                   {values.NewBalance.toDouble(), values.CustomerId});
    // Zero rows (the account vanished since it was read) or more than one matching row both throw,
    // so the whole Save rolls back.
    if (changed != 1)
        throw vx::db::Error(QStringLiteral("There is no account %1.").arg(values.CustomerId));
    // Run inside the transaction, so an older table gains its columns before the insert names
    // them.
    ensureSalesLineTable(db);
    const FolderIdentity folder = folderIdentity(appDir);
    // The texts are only recorded here; if the transaction rolls back the row goes with it, and
    // nothing reaches the files.
    db.execute(QStringLiteral("INSERT INTO main.tblAccountSalesLine (Folder, FolderDevice, FolderInode, Line, "
                              "Recorded, Journal) VALUES (?, ?, ?, ?, ?, ?)"),
               {appDir, folder.device, folder.inode, AccountSalesLine(values), vx::Clock::now(),
                PostingJournalBlock(values)});
}

bool TextAlreadyThere(const QByteArray &file, const QByteArray &text)
{
    // An empty text counts as present; otherwise the text must start the file or follow a newline,
    // so it matches only from a line start.
    if (text.isEmpty() || file.startsWith(text) || file.contains("\n" + text))
        return true;
    // At the end, cut short only in its line end.
    QByteArray body = text;
    // Example: text "A,B\r\n" gives body "A,B", and keep runs over 3 and 4, so a file equal to, or
    // ending in a newline followed by, "A,B" or "A,B\r" also counts.
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    for (qsizetype keep = body.size(); keep < text.size(); ++keep) {
        const QByteArray start = text.left(keep);
        if (file == start || file.endsWith("\n" + start))
            return true;
    }
    return false;
}

FinishedLines FinishAccountSalesLines(const PawnState &state)
{
    FinishedLines result;
    const QString file = PawnDatabaseFolder(state) + QStringLiteral("\\PAWNDATA.mdb");
    vx::db::Connection db;
    const QString salesFile = salesFilePath(state.AppDir);
    const QString journalFile = journalPath(state.AppDir);
    try {
        // A lock that another program holds is waited for while the windows' events are
        // served, not in the engine. The write lock keeps a second program of this folder
        // from appending a line too.
        db.setBusyTimeout(TryBusyMs);
        // Tells a pawn database that cannot be opened apart from one that is busy.
        bool unopened = false;
        WhileBusy([&] {
            // Opened only once across the retries of WhileBusy.
            if (!db.isOpen()) {
                try {
                    db.openFile(file);
                } catch (const vx::db::Error &e) {
                    // A failure that is not a lock ends the lambda with unopened set; a lock is
                    // rethrown so WhileBusy tries again.
                    unopened = !e.isBusy();
                    if (unopened)
                        return;
                    throw;
                }
            }
            // Without the table nothing was ever recorded; no transaction is begun, and the
            // inTransaction check below returns an empty result.
            if (db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = "
                                        "'tblAccountSalesLine'"))
                    .eof())
                return;
            // Begun last, so a retry after a busy begin reruns only the table check and the begin.
            db.beginTrans();
        });
        if (unopened)
            return result;   // no pawn database: nothing was recorded
        if (!db.inTransaction())
            return result;
        // Brings an older table up to date before its newer columns are selected.
        ensureSalesLineTable(db);
        // Rows of this program folder by its identity, whatever path spelt it; rows recorded
        // without one by the path.
        const FolderIdentity folder = folderIdentity(state.AppDir);
        vx::db::Recordset rs = db.query(QStringLiteral("SELECT id, Line, Journal, JournalBegun FROM tblAccountSalesLine "
                                                       "WHERE (FolderDevice = ? AND FolderInode = ?) "
                                                       "OR (FolderDevice IS NULL AND Folder = ?) ORDER BY id"),
                                        {folder.device, folder.inode, state.AppDir});
        if (rs.eof())
            return result;
        // A line found in AccountSales.txt was appended before a stop; it is not repeated.
        vx::files::ReadResult sales = vx::files::readFile(salesFile, SalesFileLimit);
        // Each file on its own: one that cannot be written holds back none of the other's
        // lines, and takes no later line of its own (they keep their order).
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant id = rs.value(QStringLiteral("id"));
            const QByteArray block = vx::text::encode1252(rs.text(QStringLiteral("Journal")));
            const QString lineText = rs.text(QStringLiteral("Line"));
            // An empty block counts as already written.
            bool journalDone = block.isEmpty();
            if (!journalDone && result.journalError.isEmpty()) {
                QString failed;
                // The begun mark is committed and the transaction reopened before the append.
                // After a stop past this point, the else branch checks the journal's end instead
                // of writing blindly.
                if (rs.integer(QStringLiteral("JournalBegun")) == 0) {
                    // Noted first: after a stop from here on the lines may be in the journal.
                    db.execute(QStringLiteral("UPDATE tblAccountSalesLine SET JournalBegun = 1 WHERE id = ?"), {id});
                    WhileBusy([&] { db.commitTrans(); });
                    WhileBusy([&] { db.beginTrans(); });
                    // Not checked against the file: until the mark was committed the journal could
                    // not hold this block.
                    failed = appendLines(journalFile, block);
                } else {
                    // Begun before a stop: written unless the journal's end holds them.
                    failed = appendOnce(journalFile, block, vx::files::readTail(journalFile, JournalTailBytes));
                }
                journalDone = failed.isEmpty();
                // Stays empty on success; once set, later rows skip the journal so their lines
                // keep their order.
                result.journalError = failed;
            }
            vx::failpoint("pledgebook.after-journal");
            bool lineDone = lineText.isEmpty();
            if (!lineDone && result.salesError.isEmpty()) {
                // CR LF is added here because appendLines chops exactly two bytes.
                const QByteArray line = vx::text::encode1252(lineText) + "\r\n";
                result.salesError = appendOnce(salesFile, line, sales);
                lineDone = result.salesError.isEmpty();
                // Clearing the status lets a file that was missing count as read and holding the
                // new line.
                if (lineDone && (sales || sales.status.failure == vx::files::Failure::Missing)) {
                    sales.status = {};
                    sales.bytes += line;
                }
            }
            vx::failpoint("pledgebook.after-append");
            // Both done: the row goes. Only the journal: its text is cleared and the mark reset.
            // Only the line: the Line is blanked. The part left is retried at the next finish.
            if (journalDone && lineDone)
                db.execute(QStringLiteral("DELETE FROM tblAccountSalesLine WHERE id = ?"), {id});
            else if (journalDone && !block.isEmpty())
                db.execute(QStringLiteral("UPDATE tblAccountSalesLine SET Journal = NULL, JournalBegun = 0 WHERE id = ?"),
                           {id});
            else if (lineDone && !lineText.isEmpty())
                db.execute(QStringLiteral("UPDATE tblAccountSalesLine SET Line = '' WHERE id = ?"), {id});
        }
        // Commits the deletes and updates; the files were written before it, and a stop here is
        // what TextAlreadyThere covers next time.
        WhileBusy([&] { db.commitTrans(); });
    } catch (const vx::db::Error &e) {
        db.close();   // rolls back what was not committed
        // A busy failure also fills databaseError, so callers check busy first.
        result.busy = e.isBusy();
        result.databaseError = e.description();
    }
    return result;
}

void AppendAccountSalesLines(const PawnState &state)
{
    const FinishedLines done = FinishAccountSalesLines(state);
    // A busy outcome shows only PawnBusyMessage and returns; this run's file errors are not shown.
    if (done.busy) {
        vx::MessageService::msgBox(PawnBusyMessage, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return;
    }
    // A database error takes precedence over the AccountSales.txt error: only one of the two is
    // journalled and shown.
    const QString failed = !done.databaseError.isEmpty() ? done.databaseError : done.salesError;
    if (!failed.isEmpty()) {
        vx::AppendJournalDetail(QStringLiteral("Error in module UpdateWithNewBalance. Error ") + failed);
        vx::MessageService::msgBox(QStringLiteral("Error opening the database.\r\n") + failed, vx::MsgButtons::Ok,
                                   vx::MsgIcon::None);
    }
    // The journal file's failure is shown but not appended to the journal.
    if (!done.journalError.isEmpty())
        vx::MessageService::msgBox(done.journalError + QStringLiteral("\r\nThe journal lines are kept and written at "
                                                                      "the next Save or start."),
                                   vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
}

} // namespace pawn
