#include "postaccount.h"

#include "busywait.h"
#include "opendatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The last `size` bytes of a regular file (all of a shorter one), read as vx::files reads:
// never through a link, never blocking.
vx::files::ReadResult readTail(const QString &path, qint64 size)
{
    vx::files::ReadResult r;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.status = errno == ELOOP ? vx::files::Status{vx::files::Failure::NotRegular, ELOOP}
                                  : vx::files::Status::fromErrno(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.status = vx::files::Status::fromErrno(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.status = {vx::files::Failure::NotRegular, 0};
    } else {
        const qint64 from = std::max<qint64>(0, qint64(st.st_size) - size);
        r.bytes.resize(qsizetype(qint64(st.st_size) - from));
        qint64 done = 0;
        while (done < r.bytes.size()) {
            const ssize_t n = ::pread(fd, r.bytes.data() + done, size_t(r.bytes.size() - done), off_t(from + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                r.status = vx::files::Status::fromErrno(errno);
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        r.bytes.truncate(qsizetype(done));
    }
    ::close(fd);
    return r;
}

// Makes the table of recorded lines as the schema has it, or gives an older one the columns
// of the journal lines.
void ensureSalesLineTable(vx::db::Connection &db)
{
    vx::db::Recordset columns = db.query(QStringLiteral("PRAGMA main.table_info(tblAccountSalesLine)"));
    if (columns.eof()) {
        for (QString statement : vx::schema::tableSql(QStringLiteral("PAWNDATA"), SalesLineTable)) {
            statement.replace(QRegularExpression(QStringLiteral("^CREATE\\s+TABLE\\s+"),
                                                 QRegularExpression::CaseInsensitiveOption),
                              QStringLiteral("CREATE TABLE IF NOT EXISTS "));
            db.execute(statement);
        }
        return;
    }
    QStringList names;
    for (; !columns.eof(); columns.moveNext())
        names << columns.text(QStringLiteral("name")).toLower();
    if (!names.contains(QStringLiteral("journal")))
        db.execute(QStringLiteral("ALTER TABLE main.tblAccountSalesLine ADD COLUMN Journal TEXT"));
    if (!names.contains(QStringLiteral("journalbegun")))
        db.execute(QStringLiteral("ALTER TABLE main.tblAccountSalesLine ADD COLUMN JournalBegun INTEGER NOT NULL "
                                  "DEFAULT 0"));
}

// Appends lines ended by CR LF, on a line of their own: never glued onto what a failed append
// left at the file's end.
void appendLines(const QString &path, const QByteArray &text)
{
    const vx::files::Status appended = vx::files::appendLine(path, text.chopped(2));
    if (!appended)
        throw vx::db::Error(QStringLiteral("Cannot write %1: %2").arg(path, appended.text()));
}

// Appends text unless the file holds it already (written before a stop).
void appendOnce(const QString &path, const QByteArray &text, const vx::files::ReadResult &file)
{
    if (!file && file.status.failure != vx::files::Failure::Missing)
        throw vx::db::Error(QStringLiteral("Cannot read %1: %2").arg(path, file.status.text(SalesFileLimit)));
    if (TextAlreadyThere(file.bytes, text))
        return;
    appendLines(path, text);
}

} // namespace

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
    const QString mainDb = vx::ReadINI(state.AppDir + QStringLiteral("\\Posdata\\Accounts.ini"),
                                       QStringLiteral("ACCOUNTS"), QStringLiteral("MAINDB"),
                                       state.AppDir + QStringLiteral("\\Posdata"));
    return vx::paths::resolve(AccountDatabaseFolder(state.AppDir, mainDb) + QStringLiteral("\\") + fileName);
}

QString AccountSalesLine(const PostingValues &v)
{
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
    const QString idText = request.CustomerId.trimmed();
    bool ok = false;
    v.CustomerId = idText.toInt(&ok);
    v.CustomerIdValid = ok;
    v.SaleValue = vx::Currency::fromText(request.SaleValue);
    v.SaleNumber = request.SaleNumber;
    v.Comment = request.Comment;
    v.Reference = request.Reference;
    v.Taken = vx::Clock::now();
    v.SaleDate = v.Taken.date().toString(QStringLiteral("yyyy-MM-dd"));
    v.SaleTime = v.Taken.time().toString(QStringLiteral("HH:mm:ss"));
    v.Cashier = vx::GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("ACCOUNTSALES"),
                               QStringLiteral("AccountCashier"));
    return v;
}

QStringList PostingJournalLines(const PostingValues &v)
{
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
    if (!values.CustomerIdValid)
        throw vx::db::Error(QStringLiteral("The customer account id is not a whole number."));
    vx::db::Recordset rs =
        db.query(QStringLiteral("SELECT CurrentRunBalance FROM acc.tblAccountDetail WHERE CUSTID = ?"),
                 {values.CustomerId});
    if (rs.eof())
        throw vx::db::Error(QStringLiteral("There is no account %1.").arg(values.CustomerId));
    values.CurrentBalance = rs.isNull(QStringLiteral("CurrentRunBalance"))
                                ? vx::Currency()
                                : vx::Currency::fromDouble(rs.number(QStringLiteral("CurrentRunBalance")));
}

void CalculateBalancesandAddtoTrans(vx::db::Connection &db, PostingValues &values)
{
    values.NewBalance = values.CurrentBalance + values.SaleValue;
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
    if (changed != 1)
        throw vx::db::Error(QStringLiteral("There is no account %1.").arg(values.CustomerId));
    ensureSalesLineTable(db);
    db.execute(QStringLiteral("INSERT INTO main.tblAccountSalesLine (Folder, Line, Recorded, Journal) "
                              "VALUES (?, ?, ?, ?)"),
               {appDir, AccountSalesLine(values), vx::Clock::now(), PostingJournalBlock(values)});
}

bool TextAlreadyThere(const QByteArray &file, const QByteArray &text)
{
    if (text.isEmpty() || file.startsWith(text) || file.contains("\n" + text))
        return true;
    // At the end, cut short only in its line end.
    QByteArray body = text;
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    for (qsizetype keep = body.size(); keep < text.size(); ++keep) {
        const QByteArray start = text.left(keep);
        if (file == start || file.endsWith("\n" + start))
            return true;
    }
    return false;
}

bool FinishAccountSalesLines(const PawnState &state, QString *error, bool *busy)
{
    if (busy)
        *busy = false;
    const QString file = PawnDatabaseFolder(state) + QStringLiteral("\\PAWNDATA.mdb");
    vx::db::Connection db;
    const QString salesFile = salesFilePath(state.AppDir);
    const QString journalFile = journalPath(state.AppDir);
    try {
        // A lock that another program holds is waited for while the windows' events are
        // served, not in the engine. The write lock keeps a second program of this folder
        // from appending a line too.
        db.setBusyTimeout(TryBusyMs);
        bool unopened = false;
        WhileBusy([&] {
            if (!db.isOpen()) {
                try {
                    db.openFile(file);
                } catch (const vx::db::Error &e) {
                    unopened = !e.isBusy();
                    if (unopened)
                        return;
                    throw;
                }
            }
            if (db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = "
                                        "'tblAccountSalesLine'"))
                    .eof())
                return;
            db.beginTrans();
        });
        if (unopened)
            return true;   // no pawn database: nothing was recorded
        if (!db.inTransaction())
            return true;
        ensureSalesLineTable(db);
        vx::db::Recordset rs = db.query(QStringLiteral("SELECT id, Line, Journal, JournalBegun FROM tblAccountSalesLine "
                                                       "WHERE Folder = ? ORDER BY id"),
                                        {state.AppDir});
        if (rs.eof())
            return true;
        // A line found in AccountSales.txt was appended before a stop; it is not repeated.
        vx::files::ReadResult sales = vx::files::readFile(salesFile, SalesFileLimit);
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant id = rs.value(QStringLiteral("id"));
            const QByteArray block = vx::text::encode1252(rs.text(QStringLiteral("Journal")));
            if (!block.isEmpty() && rs.integer(QStringLiteral("JournalBegun")) == 0) {
                // Noted first: after a stop from here on the lines may be in the journal.
                db.execute(QStringLiteral("UPDATE tblAccountSalesLine SET JournalBegun = 1 WHERE id = ?"), {id});
                WhileBusy([&] { db.commitTrans(); });
                WhileBusy([&] { db.beginTrans(); });
                appendLines(journalFile, block);
            } else if (!block.isEmpty()) {
                // Begun before a stop: written unless the journal's end holds them.
                appendOnce(journalFile, block, readTail(journalFile, JournalTailBytes));
            }
            vx::failpoint("pledgebook.after-journal");
            const QByteArray line = vx::text::encode1252(rs.text(QStringLiteral("Line"))) + "\r\n";
            appendOnce(salesFile, line, sales);
            if (sales || sales.status.failure == vx::files::Failure::Missing) {
                sales.status = {};
                sales.bytes += line;
            }
            vx::failpoint("pledgebook.after-append");
            db.execute(QStringLiteral("DELETE FROM tblAccountSalesLine WHERE id = ?"), {id});
        }
        WhileBusy([&] { db.commitTrans(); });
        return true;
    } catch (const vx::db::Error &e) {
        db.close();   // rolls back what was not committed
        if (error)
            *error = e.description();
        if (busy)
            *busy = e.isBusy();
        return false;
    }
}

void AppendAccountSalesLines(const PawnState &state)
{
    QString error;
    bool busy = false;
    if (FinishAccountSalesLines(state, &error, &busy))
        return;
    if (busy) {
        vx::MessageService::msgBox(PawnBusyMessage, vx::MsgButtons::Ok, vx::MsgIcon::Exclamation);
        return;
    }
    vx::AppendJournalDetail(QStringLiteral("Error in module UpdateWithNewBalance. Error ") + error);
    vx::MessageService::msgBox(QStringLiteral("Error opening the database."), vx::MsgButtons::Ok, vx::MsgIcon::None);
}

} // namespace pawn
