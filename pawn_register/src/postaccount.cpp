#include "postaccount.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <cmath>
#include <vx/clock.h>
#include <vx/dbconnect.h>
#include <vx/failpoint.h>
#include <vx/ini.h>
#include <vx/journal.h>
#include <vx/messages.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/settings.h>
#include <vx/textfile.h>

namespace pawn {

namespace {

constexpr qint64 CurrencyScale = 10000;

qint64 toCurrency(double value) { return std::llround(value * double(CurrencyScale)); }
double fromCurrency(qint64 value) { return double(value) / double(CurrencyScale); }

// Journals and shows one failed step.
void reportFailure(const QString &module, const QString &description, const QString &message)
{
    vx::AppendJournalDetail(QStringLiteral("Error in module ") + module + QStringLiteral(". Error ") + description);
    vx::MessageService::msgBox(message, vx::MsgButtons::Ok, vx::MsgIcon::None);
}

QString moduleMessage(const QString &module, const QString &description)
{
    return QStringLiteral("Error in module ") + module + QStringLiteral(" .  Error \r\n") + description;
}

const QString DatabaseMessage = QStringLiteral("Error opening the database.");

// The balance read by GetBalFromAccountDB is still held (its write transaction is open).
bool holdsBalance(const PawnState &state)
{
    return state.AccountsConnection && state.AccountsConnection->isOpen()
           && state.AccountsConnection->inTransaction();
}

// Ends the balance's write transaction without storing anything.
void releaseBalance(PawnState &state)
{
    if (!holdsBalance(state))
        return;
    try {
        state.AccountsConnection->rollbackTrans();
    } catch (const vx::db::Error &) {
        vx::CloseConnection(state.AccountsConnection);   // closing rolls back too
    }
}

const QString WritingMessage = QStringLiteral("There was a problem writing the ACCOUNTS details to the database.");

// Attaches AccountTrans.mdb to the balances' connection as "trans", so that the transaction row
// and the balance commit in one transaction. Must run before the transaction begins. A
// failure is kept in state.AccountTransError for WriteAccountPosting to report.
void attachTransactions(PawnState &state)
{
    state.AccountTransError.clear();
    const QString path = AccountDatabasePath(state, QStringLiteral("AccountTrans.mdb"));
    try {
        // ATTACH would create a missing file: it must exist, and is opened read-write only.
        if (!QFileInfo(path).isFile())
            throw vx::db::Error(QStringLiteral("Could not find file '%1'.").arg(path));
        state.AccountsConnection->execute(
            QStringLiteral("ATTACH DATABASE ? AS trans"),
            {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw")});
    } catch (const vx::db::Error &e) {
        state.AccountTransError = e.description();
    }
}

// Ends the attachment; a connection that cannot detach is closed.
void detachTransactions(PawnState &state)
{
    if (!state.AccountsConnection || !state.AccountsConnection->isOpen()
        || state.AccountsConnection->inTransaction())
        return;
    try {
        if (!state.AccountsConnection
                 ->query(QStringLiteral("SELECT name FROM pragma_database_list WHERE name = 'trans'"))
                 .eof())
            state.AccountsConnection->execute(QStringLiteral("DETACH DATABASE trans"));
    } catch (const vx::db::Error &) {
        vx::CloseConnection(state.AccountsConnection);
    }
}

// One COMMIT is atomic across both files only when both keep a rollback journal (SQLite then
// writes a super-journal naming both); in WAL mode each file would commit on its own.
void requireRollbackJournals(vx::db::Connection &connection)
{
    for (const QString &sql : {QStringLiteral("PRAGMA main.journal_mode"), QStringLiteral("PRAGMA trans.journal_mode")}) {
        const QString mode = connection.query(sql).text(QStringLiteral("journal_mode")).toLower();
        if (mode != QLatin1String("delete") && mode != QLatin1String("truncate")
            && mode != QLatin1String("persist"))
            throw vx::db::Error(QStringLiteral("The accounts databases use journal mode '%1': the transaction "
                                               "row and the balance cannot be stored together.")
                                    .arg(mode));
    }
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

bool OpenAccountDatabase(PawnState &state, const QString &fileName, QString *error)
{
    vx::CloseConnection(state.AccountsConnection);
    auto connection = std::make_unique<vx::db::Connection>();
    try {
        connection->open(vx::JetConnectionText(AccountDatabasePath(state, fileName)));
        state.AccountsConnection = std::move(connection);
        return true;
    } catch (const vx::db::Error &e) {
        if (error)
            *error = e.description();
        vx::MessageService::msgBox(WritingMessage, vx::MsgButtons::Ok, vx::MsgIcon::None);
        return false;
    }
}

QString CurrencyText(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    const quint64 magnitude = negative ? quint64(-(tenThousandths + 1)) + 1 : quint64(tenThousandths);
    QString text = QString::number(magnitude / CurrencyScale);
    QString fraction = QStringLiteral("%1").arg(magnitude % CurrencyScale, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

QString NumberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

QString AccountSalesLine(const PostingValues &v)
{
    return QStringList{NumberText(v.TransType),
                       v.SaleDate,
                       v.SaleTime,
                       QString::number(v.CustomerId),
                       NumberText(v.SaleValue),
                       v.SaleNumber,
                       v.Reference,
                       v.Comment,
                       CurrencyText(v.CurrentBalance),
                       CurrencyText(v.NewBalance)}
        .join(QLatin1Char(','));
}

PostingValues PrepareAccountPosting(const PostingRequest &request)
{
    PostingValues v;
    const QString idText = request.CustomerId.trimmed();
    bool ok = false;
    v.CustomerId = idText.toInt(&ok);
    v.CustomerIdValid = ok;
    v.SaleValue = vx::LeadingNumber(request.SaleValue);
    v.SaleNumber = request.SaleNumber;
    v.Comment = request.Comment;
    v.TransType = 4;
    v.Reference = request.Reference;
    const QDateTime now = vx::Clock::now();
    v.SaleDate = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    v.SaleTime = now.time().toString(QStringLiteral("HH:mm:ss"));

    const QString cashier = vx::GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("ACCOUNTSALES"),
                                           QStringLiteral("AccountCashier"));
    vx::AppendJournalDetail(QString());
    vx::AppendJournalDetail(QStringLiteral("Customer AccountID: ")
                            + (ok ? QString::number(v.CustomerId) : request.CustomerId));
    vx::AppendJournalDetail(QStringLiteral("Sale Value: ") + NumberText(v.SaleValue));
    vx::AppendJournalDetail(QStringLiteral("Cashier: ") + cashier);
    vx::AppendJournalDetail(QStringLiteral("Transaction type: ") + NumberText(v.TransType));
    vx::AppendJournalDetail(QStringLiteral("Reference: ") + v.Reference);
    vx::AppendJournalDetail(QStringLiteral("Date/Time: ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return v;
}

bool GetBalFromAccountDB(PawnState &state, PostingValues &values)
{
    QString description;
    try {
        if (!values.CustomerIdValid)
            throw vx::db::Error(QStringLiteral("The customer account id is not a whole number."));
        if (!OpenAccountDatabase(state, QStringLiteral("Accounts.mdb"), &description))
            throw vx::db::Error(description);
        attachTransactions(state);
        // The write locks of both files are held from this read until the row and the new
        // balance are stored: a posting by another program waits for it, or this one waits
        // for that, and neither is lost.
        state.AccountsConnection->beginTrans();
        vx::db::Recordset rs = state.AccountsConnection->query(
            QStringLiteral("SELECT CurrentRunBalance FROM tblAccountDetail WHERE CUSTID = ?"),
            {values.CustomerId});
        if (rs.eof())
            throw vx::db::Error(QStringLiteral("There is no account %1.").arg(values.CustomerId));
        values.CurrentBalance = rs.isNull(QStringLiteral("CurrentRunBalance"))
                                    ? 0
                                    : toCurrency(rs.number(QStringLiteral("CurrentRunBalance")));
        rs.close();
        return true;
    } catch (const vx::db::Error &e) {
        releaseBalance(state);
        detachTransactions(state);
        reportFailure(QStringLiteral("GetBalFromAccountDB"), e.description(), DatabaseMessage);
        return false;
    }
}

bool WriteAccountPosting(PawnState &state, PostingValues &values)
{
    values.NewBalance = values.CurrentBalance + toCurrency(values.SaleValue);

    // The row and the balance, in the write transaction of the read; one COMMIT stores both.
    try {
        if (!holdsBalance(state))
            throw vx::db::Error(QStringLiteral("The account balance has not been read."));
        if (!state.AccountTransError.isEmpty()) {
            vx::MessageService::msgBox(WritingMessage, vx::MsgButtons::Ok, vx::MsgIcon::None);
            throw vx::db::Error(state.AccountTransError);
        }
        requireRollbackJournals(*state.AccountsConnection);
        state.AccountsConnection->execute(
            QStringLiteral("INSERT INTO trans.tblTransaction (CUSTID, SDATE, stime, SaleValue, SaleNumber, "
                           "CurBal, NewBal, Comment, TransType, REFERENCE, PosSaleNumber) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {values.CustomerId, values.SaleDate, values.SaleTime, values.SaleValue, values.SaleNumber,
             fromCurrency(values.CurrentBalance), fromCurrency(values.NewBalance), values.Comment,
             values.TransType, values.Reference, values.SaleNumber});
    } catch (const vx::db::Error &e) {
        releaseBalance(state);
        detachTransactions(state);
        reportFailure(QStringLiteral("CalculateBalancesandAddtoTrans"), e.description(),
                      moduleMessage(QStringLiteral("CalculateBalancesandAddtoTrans"), e.description()));
        return false;
    }
    vx::failpoint("pledgebook.after-row");

    try {
        const int changed = state.AccountsConnection->execute(
            QStringLiteral("UPDATE tblAccountDetail SET CurrentRunBalance = ? WHERE CUSTID = ?"),
            {fromCurrency(values.NewBalance), values.CustomerId});
        if (changed != 1)
            throw vx::db::Error(QStringLiteral("There is no account %1.").arg(values.CustomerId));
        state.AccountsConnection->commitTrans();
    } catch (const vx::db::Error &e) {
        releaseBalance(state);
        detachTransactions(state);
        reportFailure(QStringLiteral("UpdateWithNewBalance"), e.description(), DatabaseMessage);
        return false;
    }
    vx::failpoint("pledgebook.after-commit");
    detachTransactions(state);

    // Written after the commit: a process ended between the two leaves the posting stored
    // without its line here.
    const QString salesFile = vx::paths::join(state.AppDir, QStringLiteral("\\Posdata\\AccountSales.txt"));
    if (!vx::text::appendLine(salesFile, AccountSalesLine(values))) {
        const QString text = QStringLiteral("Cannot write ") + salesFile;
        reportFailure(QStringLiteral("UpdateWithNewBalance"), text, DatabaseMessage);
        return false;
    }
    return true;
}

bool PostToAccount(PawnState &state, const PostingRequest &request)
{
    PostingValues values = PrepareAccountPosting(request);
    if (!GetBalFromAccountDB(state, values)) {
        vx::CloseConnection(state.PawnConnection);
        vx::ProgramExit::endProgram(vx::ExitFatal);
    }
    WriteAccountPosting(state, values);
    return true;
}

} // namespace pawn
