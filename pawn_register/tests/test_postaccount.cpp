// Posting a saved buy or loan to the customer's account: balances, transaction rows, the
// journal, AccountSales.txt and the failures.
#include <QtTest>

#include "postaccount.h"

#include <QProcess>
#include <vx/clock.h>
#include <vx/database.h>
#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/settings.h>
#include <vx/testfolder.h>
#include <vx/textfile.h>

using namespace pawn;

namespace {

struct ExitSeam {
    ExitSeam() { vx::ProgramExit::setHandler([](int code) { throw vx::ProgramEnded(code); }); }
    ~ExitSeam() { vx::ProgramExit::setHandler({}); }
};

struct FixedClock {
    FixedClock() { vx::Clock::setFixed(QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9))); }
    ~FixedClock() { vx::Clock::clearFixed(); }
};

// A program folder with both accounts databases in Posdata and customer 1234.
struct Accounts {
    vx::test::ProgramFolder folder;
    FixedClock clock;
    ExitSeam exitSeam;
    vx::MessageScript messages;

    explicit Accounts(const QString &dbFolder = QStringLiteral("Posdata"))
    {
        folder.createDatabase(dbFolder + QStringLiteral("/Accounts.mdb"), QStringLiteral("Accounts"));
        folder.createDatabase(dbFolder + QStringLiteral("/AccountTrans.mdb"), QStringLiteral("AccountTrans"));
        this->dbFolder = dbFolder;
    }
    QString dbFolder;

    std::unique_ptr<vx::db::Connection> db(const QString &file) const
    {
        auto c = std::make_unique<vx::db::Connection>();
        c->openFile(folder.file(dbFolder + QLatin1Char('/') + file));
        return c;
    }
    void addCustomer(int id, const QVariant &balance) const
    {
        db(QStringLiteral("Accounts.mdb"))
            ->execute(QStringLiteral("INSERT INTO tblAccountDetail (CUSTID, CUSTNAME, CurrentRunBalance) VALUES (?, ?, ?)"),
                      {id, QStringLiteral("Customer %1").arg(id), balance});
    }
    QVariant balance(int id) const
    {
        vx::db::Recordset rs = db(QStringLiteral("Accounts.mdb"))
                                   ->query(QStringLiteral("SELECT CurrentRunBalance FROM tblAccountDetail WHERE CUSTID = ?"), {id});
        return rs.eof() ? QVariant() : rs.value(QStringLiteral("CurrentRunBalance"));
    }
    vx::db::Recordset transactions() const
    {
        return db(QStringLiteral("AccountTrans.mdb"))->query(QStringLiteral("SELECT * FROM tblTransaction ORDER BY ID"));
    }
    // The text field of every journal line.
    QStringList journal() const
    {
        QStringList texts;
        const auto lines = vx::text::readLines(folder.file(QStringLiteral("Posdata/JournalDetail.txt")));
        for (const QString &line : lines.value_or(QStringList())) {
            const int start = line.indexOf(QStringLiteral("\",\""));
            texts << line.mid(start + 3, line.size() - start - 4);
        }
        return texts;
    }
    QByteArray accountSales() const
    {
        return folder.exists(QStringLiteral("Posdata/AccountSales.txt"))
                   ? folder.readBytes(QStringLiteral("Posdata/AccountSales.txt"))
                   : QByteArray();
    }
};

PostingRequest loan(const QString &id = QStringLiteral("1234"))
{
    return {id, QStringLiteral("800.00"), QStringLiteral("5000"), QString(), QStringLiteral("LOAN")};
}

QStringList journalHeader(const QString &id, const QString &value, const QString &reference)
{
    return {QString(),
            QStringLiteral("Customer AccountID: ") + id,
            QStringLiteral("Sale Value: ") + value,
            QStringLiteral("Cashier: Thandi"),
            QStringLiteral("Transaction type: 4"),
            QStringLiteral("Reference: ") + reference,
            QStringLiteral("Date/Time: 2024-06-05 14:03:09")};
}

} // namespace

Q_DECLARE_METATYPE(pawn::PostingRequest)

class TestPostAccount : public QObject {
    Q_OBJECT
private slots:
    void accountFolder_data();
    void accountFolder();
    void databasesFollowMainDb_data();
    void databasesFollowMainDb();
    void postings_data();
    void postings();
    void postingsAddUp();
    void concurrentPostingIsKept_data();
    void concurrentPostingIsKept();
    void unreadableBalanceEndsProgram_data();
    void unreadableBalanceEndsProgram();
    void failedWriteLeavesAccountUntouched_data();
    void failedWriteLeavesAccountUntouched();
    void unwritableSalesFileIsReported();
    void shortestTexts_data();
    void shortestTexts();
};

void TestPostAccount::accountFolder_data()
{
    QTest::addColumn<QString>("mainDb");
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty") << QString() << QStringLiteral("/pos\\Posdata");
    QTest::newRow("POS root") << QStringLiteral("D:\\POS") << QStringLiteral("D:\\POS\\Posdata");
    QTest::newRow("Posdata itself") << QStringLiteral("D:\\POS\\Posdata") << QStringLiteral("D:\\POS\\Posdata");
    QTest::newRow("other case is not Posdata")
        << QStringLiteral("D:\\POS\\POSDATA") << QStringLiteral("D:\\POS\\POSDATA\\Posdata");
}

void TestPostAccount::accountFolder()
{
    QFETCH(QString, mainDb);
    QTEST(AccountDatabaseFolder(QStringLiteral("/pos"), mainDb), "folder");
}

void TestPostAccount::databasesFollowMainDb_data()
{
    QTest::addColumn<QStringList>("ini");       // Posdata/Accounts.ini; "<root>" is the folder
    QTest::addColumn<QString>("dbFolder");
    QTest::newRow("no Accounts.ini") << QStringList() << QStringLiteral("Posdata");
    QTest::newRow("MAINDB empty") << QStringList{"[ACCOUNTS]", "MAINDB="} << QStringLiteral("Posdata");
    QTest::newRow("MAINDB a POS root") << QStringList{"[ACCOUNTS]", "MAINDB=<root>/Main"}
                                       << QStringLiteral("Main/Posdata");
    QTest::newRow("MAINDB a Posdata folder") << QStringList{"[accounts]", "maindb=<root>/Main/Posdata"}
                                             << QStringLiteral("Main/Posdata");
}

void TestPostAccount::databasesFollowMainDb()
{
    QFETCH(QStringList, ini);
    QFETCH(QString, dbFolder);
    Accounts a(dbFolder);
    if (!ini.isEmpty())
        a.folder.writeLines(QStringLiteral("Posdata/Accounts.ini"), ini.replaceInStrings(QStringLiteral("<root>"), a.folder.path()));
    a.addCustomer(1234, 100.0);
    PawnState state;

    QVERIFY(PostToAccount(state, loan()));
    QCOMPARE(a.balance(1234).toDouble(), 900.0);
    QCOMPARE(a.transactions().recordCount(), 1);
    QVERIFY(a.messages.shown.empty());
}

void TestPostAccount::postings_data()
{
    QTest::addColumn<PostingRequest>("request");
    QTest::addColumn<QVariant>("startBalance");
    QTest::addColumn<double>("saleValue");
    QTest::addColumn<double>("newBalance");
    QTest::addColumn<QString>("journalValue");
    QTest::addColumn<QByteArray>("salesLine");

    QTest::newRow("loan: repurchase total")
        << loan() << QVariant(100.0) << 800.0 << 900.0 << QStringLiteral("800")
        << QByteArray("4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n");
    QTest::newRow("buy with the default fee, Null balance")
        << PostingRequest{QStringLiteral("77"), QStringLiteral("150.00"), QStringLiteral("5001"), QString(),
                          QStringLiteral("BUY")}
        << QVariant() << 150.0 << 150.0 << QStringLiteral("150")
        << QByteArray("4,2024-06-05,14:03:09,77,150,5001,BUY,,0,150\r\n");
    QTest::newRow("cents, a comment with a comma and a quote")
        << PostingRequest{QStringLiteral(" 42 "), QStringLiteral("812.50"), QStringLiteral("5002"),
                          QStringLiteral("Gold ring, 18ct 'yellow'"), QStringLiteral("LOAN")}
        << QVariant(37.25) << 812.5 << 849.75 << QStringLiteral("812.5")
        << QByteArray("4,2024-06-05,14:03:09,42,812.5,5002,LOAN,Gold ring, 18ct 'yellow',37.25,849.75\r\n");
    QTest::newRow("negative balance")
        << PostingRequest{QStringLiteral("9"), QStringLiteral("50"), QStringLiteral("5003"), QString(),
                          QStringLiteral("BUY")}
        << QVariant(-120.5) << 50.0 << -70.5 << QStringLiteral("50")
        << QByteArray("4,2024-06-05,14:03:09,9,50,5003,BUY,,-120.5,-70.5\r\n");
}

void TestPostAccount::postings()
{
    QFETCH(PostingRequest, request);
    QFETCH(QVariant, startBalance);
    QFETCH(double, saleValue);
    QFETCH(double, newBalance);
    QFETCH(QString, journalValue);
    Accounts a;
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("ACCOUNTSALES"), QStringLiteral("AccountCashier"),
                    QStringLiteral("Thandi"));
    const int id = request.CustomerId.trimmed().toInt();
    a.addCustomer(id, startBalance);
    a.addCustomer(id + 1, 5.0); // another account stays as it is
    PawnState state;

    QVERIFY(PostToAccount(state, request));

    QVERIFY(a.messages.shown.empty());
    QCOMPARE(a.journal(), journalHeader(QString::number(id), journalValue, request.Reference));
    QCOMPARE(a.balance(id).toDouble(), newBalance);
    QCOMPARE(a.balance(id + 1).toDouble(), 5.0);

    vx::db::Recordset rs = a.transactions();
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer("CUSTID"), qint64(id));
    QCOMPARE(rs.text("SDATE"), QStringLiteral("2024-06-05"));
    QCOMPARE(rs.text("stime"), QStringLiteral("14:03:09"));
    QCOMPARE(rs.number("SaleValue"), saleValue);
    QCOMPARE(rs.text("SaleNumber"), request.SaleNumber);
    QCOMPARE(rs.number("CurBal"), startBalance.isNull() ? 0.0 : startBalance.toDouble());
    QCOMPARE(rs.number("NewBal"), newBalance);
    QCOMPARE(rs.text("Comment"), request.Comment);
    QCOMPARE(rs.number("TransType"), 4.0);
    QCOMPARE(rs.text("REFERENCE"), request.Reference);
    QCOMPARE(rs.text("PosSaleNumber"), request.SaleNumber);
    QVERIFY(rs.isNull("POINTS"));
    QVERIFY(rs.isNull("STORENAME"));
    QVERIFY(rs.isNull("NEWPOINTS"));

    QTEST(a.accountSales(), "salesLine");
    // The balances database stays open for the next posting; the transactions one is closed.
    QVERIFY(state.AccountsConnection && state.AccountsConnection->isOpen());
    QVERIFY(state.AccountsConnection->filePath().endsWith(QStringLiteral("Accounts.mdb")));
}

void TestPostAccount::postingsAddUp()
{
    Accounts a;
    a.addCustomer(1234, 100.0);
    PawnState state;
    QVERIFY(PostToAccount(state, loan()));
    QVERIFY(PostToAccount(state, {QStringLiteral("1234"), QStringLiteral("150.00"), QStringLiteral("5001"),
                                  QString(), QStringLiteral("BUY")}));
    QCOMPARE(a.balance(1234).toDouble(), 1050.0);
    vx::db::Recordset rs = a.transactions();
    QCOMPARE(rs.recordCount(), 2);
    rs.moveNext();
    QCOMPARE(rs.number("CurBal"), 900.0);
    QCOMPARE(rs.number("NewBal"), 1050.0);
    QCOMPARE(a.accountSales(), QByteArray("4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n"
                                          "4,2024-06-05,14:03:09,1234,150,5001,BUY,,900,1050\r\n"));
    QCOMPARE(a.journal().size(), 14);
}

void TestPostAccount::concurrentPostingIsKept_data()
{
    QTest::addColumn<bool>("posFirst");
    QTest::addColumn<double>("before");   // the balance this posting saw
    QTest::addColumn<double>("after");
    QTest::newRow("the POS holds the account first") << true << 600.0 << 750.0;
    QTest::newRow("this posting holds it first") << false << 100.0 << 250.0;
}

// The POS adds 500 to the account (a second process, in a write transaction of its own)
// while a pawn fee of 150 is posted: the balance ends at 100 + 500 + 150 whichever comes
// first, and the posting's row and AccountSales.txt line show the balances it saw.
void TestPostAccount::concurrentPostingIsKept()
{
    QFETCH(bool, posFirst);
    Accounts a;
    a.addCustomer(1234, 100.0);
    const QString mark = a.folder.file(QStringLiteral("pos-"));
    const QByteArray add = "UPDATE tblAccountDetail SET CurrentRunBalance = CurrentRunBalance + 500 WHERE CUSTID = 1234;\n";
    QProcess pos;
    const auto startPos = [&](const QByteArray &script) {
        pos.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), a.folder.file(QStringLiteral("Posdata/Accounts.mdb"))});
        QVERIFY2(pos.waitForStarted(), qPrintable(pos.errorString()));
        pos.write(".timeout 5000\n" + script + ".shell touch '" + mark.toUtf8() + "done'\n");
        pos.closeWriteChannel();
    };
    PawnState state;
    PostingValues values = PrepareAccountPosting(
        {QStringLiteral("1234"), QStringLiteral("150.00"), QStringLiteral("5001"), QString(), QStringLiteral("BUY")});
    if (posFirst) {
        startPos("BEGIN IMMEDIATE;\n.shell touch '" + mark.toUtf8() + "held'\n.shell sleep 1\n" + add + "COMMIT;\n");
        QTRY_VERIFY(QFileInfo::exists(mark + QStringLiteral("held")));
        QVERIFY(GetBalFromAccountDB(state, values));   // waits for the POS's commit
        QVERIFY(WriteAccountPosting(state, values));
    } else {
        QVERIFY(GetBalFromAccountDB(state, values));
        startPos(".shell touch '" + mark.toUtf8() + "ready'\n" + add);
        QTRY_VERIFY(QFileInfo::exists(mark + QStringLiteral("ready")));
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(mark + QStringLiteral("done")));   // the POS waits for the posting
        QVERIFY(WriteAccountPosting(state, values));
    }
    QVERIFY(pos.waitForFinished(10000));
    QCOMPARE(pos.exitCode(), 0);
    QCOMPARE(pos.readAllStandardError(), QByteArray());
    QVERIFY(a.messages.shown.empty());

    QFETCH(double, before);
    QFETCH(double, after);
    QCOMPARE(a.balance(1234).toDouble(), 750.0);
    vx::db::Recordset rs = a.transactions();
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.number("CurBal"), before);
    QCOMPARE(rs.number("NewBal"), after);
    QCOMPARE(a.accountSales(), QStringLiteral("4,2024-06-05,14:03:09,1234,150,5001,BUY,,%1,%2\r\n")
                                   .arg(before).arg(after).toLatin1());
}

void TestPostAccount::unreadableBalanceEndsProgram_data()
{
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<bool>("removeAccounts");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("journalError");

    const QString dbMessage = QStringLiteral("Error opening the database.");
    QTest::newRow("no account row") << QStringLiteral("5555") << false << QStringList{dbMessage}
                                    << QStringLiteral("There is no account 5555.");
    QTest::newRow("id not a whole number") << QStringLiteral("12a") << false << QStringList{dbMessage}
                                           << QStringLiteral("The customer account id is not a whole number.");
    QTest::newRow("Accounts.mdb missing")
        << QStringLiteral("1234") << true
        << QStringList{QStringLiteral("There was a problem writing the ACCOUNTS details to the database."), dbMessage}
        << QString();
}

void TestPostAccount::unreadableBalanceEndsProgram()
{
    QFETCH(QString, customerId);
    QFETCH(bool, removeAccounts);
    QFETCH(QString, journalError);
    Accounts a;
    a.addCustomer(1234, 100.0);
    if (removeAccounts)
        QVERIFY(QFile::remove(a.folder.file(QStringLiteral("Posdata/Accounts.mdb"))));
    PawnState state;
    state.PawnConnection = std::make_unique<vx::db::Connection>();
    state.PawnConnection->openFile(a.folder.createDatabase(QStringLiteral("Posdata/PAWNDATA.mdb"), QStringLiteral("PAWNDATA")));

    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, PostToAccount(state, loan(customerId)));

    QTEST(a.messages.texts(), "messages");
    const QStringList journal = a.journal();
    QCOMPARE(journal.size(), 8); // the posting's header lines stay
    QVERIFY2(journal.last().startsWith(QStringLiteral("Error in module GetBalFromAccountDB. Error ") + journalError),
             qPrintable(journal.last()));
    QVERIFY(!state.PawnConnection);
    QVERIFY(a.accountSales().isEmpty());
    QCOMPARE(a.transactions().recordCount(), 0);
    if (!removeAccounts)
        QCOMPARE(a.balance(1234).toDouble(), 100.0);
}

void TestPostAccount::failedWriteLeavesAccountUntouched_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("journalError");

    QTest::newRow("AccountTrans.mdb missing")
        << QStringLiteral("no transactions database")
        << QStringList{QStringLiteral("There was a problem writing the ACCOUNTS details to the database."),
                       QStringLiteral("Error in module CalculateBalancesandAddtoTrans .  Error \r\n")}
        << QStringLiteral("Error in module CalculateBalancesandAddtoTrans. Error ");
    QTest::newRow("transaction row refused")
        << QStringLiteral("row refused")
        << QStringList{QStringLiteral("Error in module CalculateBalancesandAddtoTrans .  Error \r\nrow refused")}
        << QStringLiteral("Error in module CalculateBalancesandAddtoTrans. Error row refused");
    QTest::newRow("balance refused: the row is not kept either")
        << QStringLiteral("balance refused") << QStringList{QStringLiteral("Error opening the database.")}
        << QStringLiteral("Error in module UpdateWithNewBalance. Error balance refused");
    // One commit would not store both together.
    const QString walError = QStringLiteral("The accounts databases use journal mode 'wal'");
    for (const char *file : {"AccountTrans.mdb", "Accounts.mdb"})
        QTest::addRow("%s in WAL mode", file)
            << QString::fromLatin1(file)
            << QStringList{QStringLiteral("Error in module CalculateBalancesandAddtoTrans .  Error \r\n") + walError}
            << QStringLiteral("Error in module CalculateBalancesandAddtoTrans. Error ") + walError;
}

void TestPostAccount::failedWriteLeavesAccountUntouched()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, messages);
    QFETCH(QString, journalError);
    Accounts a;
    a.addCustomer(1234, 100.0);
    if (fault == QLatin1String("no transactions database"))
        QVERIFY(QFile::remove(a.folder.file(QStringLiteral("Posdata/AccountTrans.mdb"))));
    else if (fault == QLatin1String("row refused"))
        a.db(QStringLiteral("AccountTrans.mdb"))
            ->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblTransaction "
                                     "BEGIN SELECT RAISE(ABORT, 'row refused'); END"));
    else if (fault == QLatin1String("balance refused"))
        a.db(QStringLiteral("Accounts.mdb"))
            ->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tblAccountDetail "
                                     "BEGIN SELECT RAISE(ABORT, 'balance refused'); END"));
    else
        QCOMPARE(a.db(fault)->query(QStringLiteral("PRAGMA journal_mode = WAL")).text("journal_mode"), QStringLiteral("wal"));
    PawnState state;

    QVERIFY(PostToAccount(state, loan())); // Save goes on

    const QStringList shown = a.messages.texts();
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(shown[i].startsWith(messages[i]), qPrintable(shown[i]));
    const QStringList journal = a.journal();
    QCOMPARE(journal.size(), 8);
    QVERIFY2(journal.last().startsWith(journalError), qPrintable(journal.last()));
    QCOMPARE(a.balance(1234).toDouble(), 100.0);
    if (fault != QLatin1String("no transactions database"))
        QCOMPARE(a.transactions().recordCount(), 0);
    else
        QVERIFY(!a.folder.exists(QStringLiteral("Posdata/AccountTrans.mdb")));   // never made
    QVERIFY(a.accountSales().isEmpty());
    // Nothing is held.
    QVERIFY(!state.AccountsConnection || !state.AccountsConnection->inTransaction());
}

void TestPostAccount::unwritableSalesFileIsReported()
{
    Accounts a;
    a.addCustomer(1234, 100.0);
    QVERIFY(QDir(a.folder.path()).mkpath(QStringLiteral("Posdata/AccountSales.txt"))); // a folder in its way
    PawnState state;

    PostingValues values = PrepareAccountPosting(loan());
    QVERIFY(GetBalFromAccountDB(state, values));
    QVERIFY(!WriteAccountPosting(state, values));

    QCOMPARE(a.balance(1234).toDouble(), 900.0);
    QCOMPARE(a.transactions().recordCount(), 1);
    QCOMPARE(a.messages.texts().size(), 1);
    QCOMPARE(a.messages.texts().first(), QStringLiteral("Error opening the database."));
    QVERIFY(a.journal().last().startsWith(QStringLiteral("Error in module UpdateWithNewBalance. Error Cannot write")));
}

void TestPostAccount::shortestTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("currency");
    QTest::newRow("whole") << 800.0 << QStringLiteral("800") << QStringLiteral("800");
    QTest::newRow("half") << 812.5 << QStringLiteral("812.5") << QStringLiteral("812.5");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("cents") << 0.07 << QStringLiteral("0.07") << QStringLiteral("0.07");
    QTest::newRow("negative") << -70.5 << QStringLiteral("-70.5") << QStringLiteral("-70.5");
    QTest::newRow("four places kept in currency") << 1.23456 << QStringLiteral("1.23456") << QStringLiteral("1.2346");
    QTest::newRow("large") << 1234567.89 << QStringLiteral("1234567.89") << QStringLiteral("1234567.89");
}

void TestPostAccount::shortestTexts()
{
    QFETCH(double, value);
    QTEST(NumberText(value), "number");
    QTEST(CurrencyText(std::llround(value * 10000)), "currency");
}

QTEST_MAIN(TestPostAccount)
#include "test_postaccount.moc"
