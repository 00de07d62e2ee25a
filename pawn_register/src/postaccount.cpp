#include "postaccount.h"

#include "busywait.h"
#include "opendatabase.h"

#include <QStringList>
#include <vx/clock.h>
#include <vx/failpoint.h>
#include <vx/ini.h>
#include <vx/journal.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/settings.h>
#include <vx/textfile.h>

namespace pawn {

const QString AccountsWritingMessage =
    QStringLiteral("There was a problem writing the ACCOUNTS details to the database.");

namespace {

const char *const SalesLineTableSql =
    "CREATE TABLE IF NOT EXISTS tblAccountSalesLine (id INTEGER PRIMARY KEY, Folder TEXT NOT NULL, "
    "Line TEXT NOT NULL, Recorded TEXT)";

// A line appended before a stop is looked for in AccountSales.txt, which the POS empties.
constexpr qint64 SalesFileLimit = vx::text::DefaultLimit;

QString salesFilePath(const QString &appDir)
{
    return vx::paths::join(appDir, QStringLiteral("\\Posdata\\AccountSales.txt"));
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
    const QString idText = request.CustomerId.trimmed();
    bool ok = false;
    v.CustomerId = idText.toInt(&ok);
    v.CustomerIdValid = ok;
    v.SaleValue = vx::Currency::fromText(request.SaleValue);
    v.SaleNumber = request.SaleNumber;
    v.Comment = request.Comment;
    v.Reference = request.Reference;
    const QDateTime now = vx::Clock::now();
    v.SaleDate = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    v.SaleTime = now.time().toString(QStringLiteral("HH:mm:ss"));

    const QString cashier = vx::GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("ACCOUNTSALES"),
                                           QStringLiteral("AccountCashier"));
    vx::AppendJournalDetail(QString());
    vx::AppendJournalDetail(QStringLiteral("Customer AccountID: ")
                            + (ok ? QString::number(v.CustomerId) : request.CustomerId));
    vx::AppendJournalDetail(QStringLiteral("Sale Value: ") + v.SaleValue.toString());
    vx::AppendJournalDetail(QStringLiteral("Cashier: ") + cashier);
    vx::AppendJournalDetail(QStringLiteral("Transaction type: ") + QString::number(v.TransType));
    vx::AppendJournalDetail(QStringLiteral("Reference: ") + v.Reference);
    vx::AppendJournalDetail(QStringLiteral("Date/Time: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return v;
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
    db.execute(QString::fromLatin1(SalesLineTableSql));
    db.execute(QStringLiteral("INSERT INTO main.tblAccountSalesLine (Folder, Line, Recorded) VALUES (?, ?, ?)"),
               {appDir, AccountSalesLine(values), vx::Clock::now()});
}

bool FinishAccountSalesLines(const PawnState &state, QString *error)
{
    const QString file = PawnDatabaseFolder(state) + QStringLiteral("\\PAWNDATA.mdb");
    vx::db::Connection db;
    try {
        db.openFile(file);
    } catch (const vx::db::Error &) {
        return true;   // no pawn database: nothing was recorded
    }
    const QString salesFile = salesFilePath(state.AppDir);
    try {
        if (db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = "
                                    "'tblAccountSalesLine'"))
                .eof())
            return true;
        // The write lock keeps a second program of this folder from appending a line too.
        NoEngineWait(db);
        WhileBusy([&] { db.beginTrans(); });
        vx::db::Recordset rs = db.query(
            QStringLiteral("SELECT id, Line FROM tblAccountSalesLine WHERE Folder = ? ORDER BY id"), {state.AppDir});
        if (rs.eof())
            return true;
        // A line found in the file was appended before a stop; it is not repeated.
        const vx::files::ReadResult file = vx::files::readFile(salesFile, SalesFileLimit);
        if (!file && file.status.failure != vx::files::Failure::Missing)
            throw vx::db::Error(QStringLiteral("Cannot read %1: %2").arg(salesFile, file.status.text(SalesFileLimit)));
        for (; !rs.eof(); rs.moveNext()) {
            const QByteArray bytes = vx::text::encode1252(rs.text(QStringLiteral("Line"))) + "\r\n";
            const bool written = file.bytes.startsWith(bytes) || file.bytes.contains("\n" + bytes);
            if (!written) {
                const vx::files::Status appended = vx::files::appendFile(salesFile, bytes);
                if (!appended)
                    throw vx::db::Error(QStringLiteral("Cannot write %1: %2").arg(salesFile, appended.text()));
            }
            vx::failpoint("pledgebook.after-append");
            db.execute(QStringLiteral("DELETE FROM tblAccountSalesLine WHERE id = ?"), {rs.value(QStringLiteral("id"))});
        }
        WhileBusy([&] { db.commitTrans(); });
        return true;
    } catch (const vx::db::Error &e) {
        db.close();   // rolls back what was not committed
        if (error)
            *error = e.description();
        return false;
    }
}

void AppendAccountSalesLines(const PawnState &state)
{
    QString error;
    if (FinishAccountSalesLines(state, &error))
        return;
    vx::AppendJournalDetail(QStringLiteral("Error in module UpdateWithNewBalance. Error ") + error);
    vx::MessageService::msgBox(QStringLiteral("Error opening the database."), vx::MsgButtons::Ok, vx::MsgIcon::None);
}

} // namespace pawn
