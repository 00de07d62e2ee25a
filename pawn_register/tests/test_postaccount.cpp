// Save as one unit: the ticket and its posting to the customer's account (balance,
// transaction row, journal, the AccountSales.txt line) stored together or not at all, and
// the failures.
#include <QtTest>

#include "opendatabase.h"
#include "postaccount.h"
#include "saveticket.h"

#include <vx/clock.h>
#include <vx/database.h>
#include <vx/databaseholder.h>
#include <vx/messages.h>
#include <vx/settings.h>
#include <vx/testfolder.h>
#include <vx/textfile.h>
#include <vx/ticker.h>

using namespace pawn;

namespace {

// Pins vx::Clock to one fixed moment for as long as the object lives, so every transaction row,
// journal line and sales line carries the same date and time on each run. The destructor releases
// the clock for later tests.
struct FixedClock {
    FixedClock() { vx::Clock::setFixed(QDateTime(QDate(2024, 6, 5), QTime(14, 3, 9))); }
    ~FixedClock() { vx::Clock::clearFixed(); }
};

// A program folder with the pawn database and both accounts databases (in Posdata, or in
// accountsFolder).
struct Shop {
    vx::test::ProgramFolder folder;
    FixedClock clock;
    // Records the messages shown through the message layer. Checks on shown being empty prove that
    // Save returns its messages to the caller instead of showing them itself.
    vx::MessageScript messages;
    QString accountsFolder;

    // Creates the pawn database in Posdata and both accounts databases in accountsFolder, relative
    // to the temporary program folder.
    explicit Shop(const QString &accountsFolder = QStringLiteral("Posdata")) : accountsFolder(accountsFolder)
    {
        folder.createDatabase(QStringLiteral("Posdata/PAWNDATA.mdb"), QStringLiteral("PAWNDATA"));
        folder.createDatabase(accountsFolder + QStringLiteral("/Accounts.mdb"), QStringLiteral("Accounts"));
        folder.createDatabase(accountsFolder + QStringLiteral("/AccountTrans.mdb"), QStringLiteral("AccountTrans"));
    }
    // PAWNDATA.mdb always lives in Posdata, and any other file name is looked up in
    // accountsFolder.
    QString path(const QString &file) const
    {
        return folder.file((file == QLatin1String("PAWNDATA.mdb") ? QStringLiteral("Posdata") : accountsFolder)
                           + QLatin1Char('/') + file);
    }
    // Opens a fresh connection on each call, and it closes when the returned pointer goes. The
    // helpers below therefore hold nothing open between checks, which the lock checks depend on.
    std::unique_ptr<vx::db::Connection> db(const QString &file) const
    {
        auto c = std::make_unique<vx::db::Connection>();
        c->openFile(path(file));
        return c;
    }
    qint64 count(const QString &file, const QString &table) const
    {
        return db(file)->query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).integer(QStringLiteral("n"));
    }
    // The balance is taken as a QVariant so that a row can start with a NULL CurrentRunBalance.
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
        // Each journal line holds two quoted fields joined by "," with quotes on both sides, and
        // the text is what lies between that separator and the final quote. For the line "A","B"
        // the separator starts at index 2, and mid(5, 7 - 2 - 4) gives B. A missing file gives an
        // empty list.
        QStringList texts;
        const auto lines = vx::text::readLines(folder.file(QStringLiteral("Posdata/JournalDetail.txt")));
        for (const QString &line : lines.value_or(QStringList())) {
            const qsizetype start = line.indexOf(QStringLiteral("\",\""));
            texts << line.mid(start + 3, line.size() - start - 4);
        }
        return texts;
    }
    // A missing AccountSales.txt reads as empty, the same as an empty file.
    QByteArray accountSales() const
    {
        return folder.exists(QStringLiteral("Posdata/AccountSales.txt"))
                   ? folder.readBytes(QStringLiteral("Posdata/AccountSales.txt"))
                   : QByteArray();
    }
    // Nothing of a ticket or a posting is stored.
    void verifyNothingStored(double balance = 100.0) const
    {
        // Both the ticket side (summary and number tables) and the account side (transaction row
        // and balance) must be untouched. The balance defaults to the 100 that callers set up.
        QCOMPARE(count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblSummary")), qint64(0));
        QCOMPARE(count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblNumber")), qint64(0));
        QCOMPARE(count(QStringLiteral("AccountTrans.mdb"), QStringLiteral("tblTransaction")), qint64(0));
        QCOMPARE(this->balance(1234).toDouble(), balance);
        // tblAccountSalesLine may not exist yet when nothing was ever recorded, so either an
        // absent table or an empty one is accepted.
        QVERIFY(db(QStringLiteral("PAWNDATA.mdb"))
                    ->query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'tblAccountSalesLine'"))
                    .eof()
                || count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblAccountSalesLine")) == 0);
        QVERIFY(accountSales().isEmpty());
    }
    // Every file can be written at once by another program: Save holds no lock.
    void verifyNoLockHeld() const
    {
        for (const QString &file : {QStringLiteral("PAWNDATA.mdb"), QStringLiteral("Accounts.mdb"),
                                    QStringLiteral("AccountTrans.mdb")}) {
            const auto c = db(file);
            // With a zero busy timeout, a lock still held by Save would make the transaction on
            // the next line fail at once instead of after a wait.
            c->execute(QStringLiteral("PRAGMA busy_timeout = 0"));
            c->beginTrans();
            c->rollbackTrans();
        }
    }
};

// The posting fields Save receives. The defaults make a loan of 800.00 for account 1234.
struct Ticket {
    Ticket(const QString &customerId = QStringLiteral("1234"), const QString &saleValue = QStringLiteral("800.00"),
           const QString &comment = {}, const QString &reference = QStringLiteral("LOAN"))
        : customerId(customerId), saleValue(saleValue), comment(comment), reference(reference)
    {
    }
    QString customerId, saleValue, comment, reference;
};

SaveOutcome save(PawnState &state, const Ticket &t = Ticket())
{
    // Fills the summary row with a fixed purchase total of 500 and a re-purchase total equal to
    // the ticket's sale value. The purchase date comes from the pinned clock, and the third
    // posting field is passed empty.
    SummaryRow row;
    row.CustID = t.customerId;
    row.TransType = t.reference;
    row.TotalPurchaseCost = vx::Currency::fromText(QStringLiteral("500"));
    row.TotalRepurchCost = vx::Currency::fromText(t.saleValue);
    row.PurchaseDate = vx::Clock::today();
    row.RepurchaseDate = QStringLiteral("05 Jul 2024");
    row.Fees = QStringLiteral("150");
    row.Comment = t.comment;
    row.Custname = QStringLiteral("Customer");
    return SaveTicket(state, row, {t.customerId, t.saleValue, QString(), t.comment, t.reference});
}

// Collects the message texts so they can be compared as a list and joined into the failure output.
QStringList texts(const SaveOutcome &o)
{
    QStringList out;
    for (const SaveMessage &m : o.messages)
        out << m.text;
    return out;
}

// The seven text fields one posting writes to the journal, starting with an empty one, in the
// order expected. Type 4 and the date and time from the fixed clock appear in every posting.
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

// The sqlite3 shell holding a file's exclusive lock for holdMs, as the POS does while it
// commits: nobody else can even read the file meanwhile.

} // namespace

// Registers Ticket with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(Ticket)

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
    void waitsForThePos();
    void busyAccountsSaveNothing();
    void exclusiveLockIsWaitedFor_data();
    void exclusiveLockIsWaitedFor();
    void startFacingAnExclusiveLock();
    void storedNumberOutOfRange_data();
    void storedNumberOutOfRange();
    void textAlreadyThere_data();
    void textAlreadyThere();
    void journalLinesReachTheJournalOnce_data();
    void journalLinesReachTheJournalOnce();
    void unreadableBalanceEndsProgram_data();
    void unreadableBalanceEndsProgram();
    void failedStepStoresNothing_data();
    void failedStepStoresNothing();
    void salesLineReachesTheFileOnce_data();
    void salesLineReachesTheFileOnce();
    void eachFileFinishedOnItsOwn_data();
    void eachFileFinishedOnItsOwn();
    void linesFollowTheFolderNotItsPath();
};

void TestPostAccount::accountFolder_data()
{
    QTest::addColumn<QString>("mainDb");
    QTest::addColumn<QString>("folder");
    // An empty main database falls back to the given program folder plus "\Posdata". A path ending
    // in Posdata, with exactly that case, is used as it is. Any other path, POSDATA included, gets
    // "\Posdata" added.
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
    // In the ini lines, "<root>" is replaced by the temporary folder's path before they are
    // written, so MAINDB points inside it.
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
    // The accounts databases are created only where the row says they belong. A Save that looked
    // in the wrong folder would find no accounts there and would not save.
    Shop shop(dbFolder);
    if (!ini.isEmpty())
        shop.folder.writeLines(QStringLiteral("Posdata/Accounts.ini"), ini.replaceInStrings(QStringLiteral("<root>"), shop.folder.path()));
    shop.addCustomer(1234, 100.0);
    PawnState state;

    const SaveOutcome o = save(state);
    QVERIFY2(o.saved, qPrintable(texts(o).join('|')));
    // 100 + 800 = 900, with exactly one transaction row.
    QCOMPARE(shop.balance(1234).toDouble(), 900.0);
    QCOMPARE(shop.transactions().recordCount(), 1);
}

void TestPostAccount::postings_data()
{
    QTest::addColumn<Ticket>("ticket");
    QTest::addColumn<int>("storedNumber");   // tblNumber before; 0: empty
    QTest::addColumn<QVariant>("startBalance");
    QTest::addColumn<double>("newBalance");
    QTest::addColumn<QString>("journalValue");
    QTest::addColumn<QByteArray>("salesLine");

    // tblNumber starts empty, so the ticket gets 5000 and the table then holds 5001. The balance
    // becomes 100 + 800 = 900, and the journal and sales line show the value without trailing
    // zeros.
    QTest::newRow("loan: repurchase total")
        << Ticket() << 0 << QVariant(100.0) << 900.0 << QStringLiteral("800")
        << QByteArray("4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n");
    // A NULL starting balance counts as 0: 0 + 150 = 150, written as 0 in the sales line. The
    // stored 5001 becomes the ticket number.
    QTest::newRow("buy with the default fee, Null balance")
        << Ticket(QStringLiteral("77"), QStringLiteral("150.00"), QString(), QStringLiteral("BUY")) << 5001 << QVariant()
        << 150.0 << QStringLiteral("150") << QByteArray("4,2024-06-05,14:03:09,77,150,5001,BUY,,0,150\r\n");
    // The id " 42 " is trimmed to 42, and 37.25 + 812.50 = 849.75. The sales line is comma
    // separated, so the comment's commas turn into blanks there, while the transaction row keeps
    // them.
    QTest::newRow("cents; the comment's commas become blanks in the line only")
        << Ticket(QStringLiteral(" 42 "), QStringLiteral("812.50"), QStringLiteral("Gold ring, 18ct 'yellow',boxed"))
        << 7300 << QVariant(37.25) << 849.75 << QStringLiteral("812.5")
        << QByteArray("4,2024-06-05,14:03:09,42,812.5,7300,LOAN,Gold ring  18ct 'yellow' boxed,37.25,849.75\r\n");
    // -120.5 + 50 = -70.5: a negative balance is posted the same way.
    QTest::newRow("negative balance")
        << Ticket(QStringLiteral("9"), QStringLiteral("50"), QString(), QStringLiteral("BUY")) << 0 << QVariant(-120.5)
        << -70.5 << QStringLiteral("50") << QByteArray("4,2024-06-05,14:03:09,9,50,5000,BUY,,-120.5,-70.5\r\n");
    // 1.2345 + 0.01 = 1.2445: the balance keeps four decimals rather than being rounded to two.
    QTest::newRow("balance with four decimals kept")
        << Ticket(QStringLiteral("5"), QStringLiteral("0.01")) << 0 << QVariant(1.2345) << 1.2445
        << QStringLiteral("0.01") << QByteArray("4,2024-06-05,14:03:09,5,0.01,5000,LOAN,,1.2345,1.2445\r\n");
}

void TestPostAccount::postings()
{
    QFETCH(Ticket, ticket);
    QFETCH(int, storedNumber);
    QFETCH(QVariant, startBalance);
    QFETCH(double, newBalance);
    QFETCH(QString, journalValue);
    Shop shop;
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("ACCOUNTSALES"), QStringLiteral("AccountCashier"),
                    QStringLiteral("Thandi"));
    // A storedNumber of 0 leaves tblNumber empty, so numbering starts at the default 5000.
    if (storedNumber)
        shop.db(QStringLiteral("PAWNDATA.mdb"))->execute(QStringLiteral("INSERT INTO tblNumber (BuyNumber) VALUES (?)"), {storedNumber});
    const int id = ticket.customerId.trimmed().toInt();
    shop.addCustomer(id, startBalance);
    // The account next to the ticket's keeps its 5.0, which shows that only the ticket's account
    // is updated.
    shop.addCustomer(id + 1, 5.0); // another account stays as it is
    PawnState state;

    const SaveOutcome o = save(state, ticket);

    QVERIFY2(o.saved, qPrintable(texts(o).join('|')));
    QVERIFY(o.messages.isEmpty());
    const QString number = QString::number(storedNumber ? storedNumber : 5000);
    QCOMPARE(o.ticketNumber, number);
    // Save leaves no pawn connection open in the state after it returns.
    QVERIFY(!state.PawnConnection);
    QCOMPARE(shop.balance(id).toDouble(), newBalance);
    QCOMPARE(shop.balance(id + 1).toDouble(), 5.0);

    vx::db::Recordset s = shop.db(QStringLiteral("PAWNDATA.mdb"))->query(QStringLiteral("SELECT * FROM tblSummary"));
    QCOMPARE(s.recordCount(), 1);
    QCOMPARE(s.text("BuyNumber"), number);
    QCOMPARE(s.number("TotalRepurchCost"), ticket.saleValue.toDouble());
    // The number table holds the ticket number plus one after the save.
    QCOMPARE(shop.db(QStringLiteral("PAWNDATA.mdb"))->query(QStringLiteral("SELECT BuyNumber FROM tblNumber")).integer("BuyNumber"),
             number.toLongLong() + 1);

    vx::db::Recordset rs = shop.transactions();
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer("CUSTID"), qint64(id));
    QCOMPARE(rs.text("SDATE"), QStringLiteral("2024-06-05"));
    QCOMPARE(rs.text("stime"), QStringLiteral("14:03:09"));
    QCOMPARE(rs.number("SaleValue"), ticket.saleValue.toDouble());
    QCOMPARE(rs.text("SaleNumber"), number);
    // CurBal is the balance before the posting, with a NULL balance written as 0.
    QCOMPARE(rs.number("CurBal"), startBalance.isNull() ? 0.0 : startBalance.toDouble());
    QCOMPARE(rs.number("NewBal"), newBalance);
    QCOMPARE(rs.text("Comment"), ticket.comment);   // commas kept
    QCOMPARE(rs.number("TransType"), 4.0);
    QCOMPARE(rs.text("REFERENCE"), ticket.reference);
    QCOMPARE(rs.text("PosSaleNumber"), number);
    QVERIFY(rs.isNull("POINTS"));
    QVERIFY(rs.isNull("STORENAME"));
    QVERIFY(rs.isNull("NEWPOINTS"));

    // The journal lines and the line for the POS are recorded with the commit and go to
    // their files after it, once.
    QVERIFY(shop.accountSales().isEmpty());
    QVERIFY(shop.journal().isEmpty());
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblAccountSalesLine")), qint64(1));
    // The first finish appends the recorded line and journal block and removes the record, so the
    // count drops to 0. The second finish finds nothing to do, and both files stay exactly as they
    // were.
    QVERIFY(FinishAccountSalesLines(state).ok());
    QTEST(shop.accountSales(), "salesLine");
    QCOMPARE(shop.journal(), journalHeader(QString::number(id), journalValue, ticket.reference));
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblAccountSalesLine")), qint64(0));
    QVERIFY(FinishAccountSalesLines(state).ok());
    QTEST(shop.accountSales(), "salesLine");
    QCOMPARE(shop.journal(), journalHeader(QString::number(id), journalValue, ticket.reference));
}

void TestPostAccount::postingsAddUp()
{
    Shop shop;
    shop.addCustomer(1234, 100.0);
    PawnState state;
    // Two saves in a row take the consecutive numbers 5000 and 5001, and the second posting starts
    // from the first one's 900: 900 + 150 = 1050.
    QVERIFY(save(state).saved);
    QVERIFY(save(state, Ticket(QStringLiteral("1234"), QStringLiteral("150.00"), QString(), QStringLiteral("BUY"))).saved);
    QVERIFY(FinishAccountSalesLines(state).ok());
    QCOMPARE(shop.balance(1234).toDouble(), 1050.0);
    vx::db::Recordset rs = shop.transactions();
    QCOMPARE(rs.recordCount(), 2);
    rs.moveNext();
    QCOMPARE(rs.number("CurBal"), 900.0);
    QCOMPARE(rs.number("NewBal"), 1050.0);
    QCOMPARE(shop.accountSales(), QByteArray("4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n"
                                             "4,2024-06-05,14:03:09,1234,150,5001,BUY,,900,1050\r\n"));
    // The same posting again in the same second has journal lines of its own.
    QVERIFY(save(state).saved);
    QVERIFY(FinishAccountSalesLines(state).ok());
    // Three postings to 1234 give three header blocks, two of them for 800, even though the third
    // repeats the first at the same clock time.
    QCOMPARE(shop.journal().filter(QStringLiteral("Customer AccountID: 1234")).size(), 3);
    QCOMPARE(shop.journal().filter(QStringLiteral("Sale Value: 800")).size(), 2);
}

// The POS adds 500 to the account in a write transaction of its own that it holds for a
// second: Save waits for it and posts on top.
void TestPostAccount::waitsForThePos()
{
    Shop shop;
    shop.addCustomer(1234, 100.0);
    // The holder keeps a write transaction on Accounts.mdb for 1000 ms and adds 500 in it. Save
    // waits, reads 600 once the holder commits, and posts 600 + 150 = 750.
    vx::test::DatabaseHolder pos(shop.path(QStringLiteral("Accounts.mdb")), 1000,
                                 "UPDATE tblAccountDetail SET CurrentRunBalance = CurrentRunBalance + 500 WHERE CUSTID = 1234;");
    QVERIFY(pos.holding());
    PawnState state;

    const SaveOutcome o = save(state, Ticket(QStringLiteral("1234"), QStringLiteral("150.00"), QString(), QStringLiteral("BUY")));

    QVERIFY2(o.saved, qPrintable(texts(o).join('|')));
    QVERIFY2(pos.finish(), pos.errors().constData());
    QCOMPARE(shop.balance(1234).toDouble(), 750.0);
    vx::db::Recordset rs = shop.transactions();
    QCOMPARE(rs.number("CurBal"), 600.0);
    QCOMPARE(rs.number("NewBal"), 750.0);
}

// The POS holds the accounts longer than the wait: nothing is saved, no lock is held when
// the message comes, and the next Save goes through.
void TestPostAccount::busyAccountsSaveNothing()
{
    Shop shop;
    shop.addCustomer(1234, 100.0);
    // A hold of 7000 ms is longer than the connection's busy timeout, so Save has to give up.
    vx::test::DatabaseHolder pos(shop.path(QStringLiteral("AccountTrans.mdb")), 7000);
    QVERIFY(pos.holding());
    PawnState state;
    // The windows are not frozen meanwhile: timers go on.
    const vx::test::Ticker timer;

    QElapsedTimer waited;
    waited.start();
    const SaveOutcome o = save(state);
    const qint64 ms = waited.elapsed();

    QVERIFY(!o.saved);
    QVERIFY(!o.endProgram);
    // The busy case returns only AccountsBusyMessage, and endProgram stays false, so the user can
    // try again.
    QCOMPARE(texts(o), QStringList{AccountsBusyMessage});
    QVERIFY2(ms >= vx::db::Connection::BusyTimeoutMs, qPrintable(QString::number(ms)));   // it waited
    // The ticker counts timer events while Save waits. At least 10 ticks show the event loop kept
    // running and the windows did not freeze.
    QVERIFY2(timer.ticks() >= 10, qPrintable(QString::number(timer.ticks())));
    QVERIFY(shop.messages.shown.empty());   // shown by the caller, after the locks are gone
    QVERIFY(!state.PawnConnection);
    // The holder is still running after Save returned, so Save stopped waiting on its own and not
    // because the lock went away.
    QVERIFY(pos.running());   // still holding
    QVERIFY(pos.finish());
    shop.verifyNothingStored();
    shop.verifyNoLockHeld();
    QVERIFY(shop.journal().isEmpty());

    // Once the holder ends, the same state saves normally: 100 + 800 = 900.
    QVERIFY(save(state).saved);
    QCOMPARE(shop.balance(1234).toDouble(), 900.0);
}

void TestPostAccount::exclusiveLockIsWaitedFor_data()
{
    QTest::addColumn<QString>("file");
    // One row for each of the three database files, so each takes its turn being held.
    for (const char *file : {"PAWNDATA.mdb", "Accounts.mdb", "AccountTrans.mdb"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

// The POS holds a file so that not even its schema can be read when Save opens and attaches
// the files, for less than the wait: Save waits and stores the ticket.
void TestPostAccount::exclusiveLockIsWaitedFor()
{
    QFETCH(QString, file);
    Shop shop;
    shop.addCustomer(1234, 100.0);
    // The true argument asks for the exclusive hold described above, for 2500 ms, with no SQL to
    // run.
    vx::test::DatabaseHolder pos(shop.path(file), 2500, {}, true);
    QVERIFY(pos.holding());
    PawnState state;
    // The windows are not frozen meanwhile, not even while the pawn database is opened.
    const vx::test::Ticker timer;

    const SaveOutcome o = save(state);

    QVERIFY2(o.saved, qPrintable(texts(o).join('|')));
    QVERIFY(!o.endProgram);
    QVERIFY2(timer.ticks() >= 5, qPrintable(QString::number(timer.ticks())));
    QVERIFY2(pos.finish(), pos.errors().constData());
    QCOMPARE(shop.balance(1234).toDouble(), 900.0);
    QCOMPARE(shop.transactions().recordCount(), 1);
    QVERIFY(shop.journal().isEmpty());   // written after the commit, with the line for the POS
    QVERIFY(FinishAccountSalesLines(state).ok());
    // Seven journal lines make one posting's header block, written only by the finish.
    QCOMPARE(shop.journal().size(), 7);
}

// At the start the POS holds the pawn database so that not even its schema can be read,
// longer than the wait: the lines of the earlier Save stay recorded, the caller is told the
// file is busy, the windows go on meanwhile, and the lines follow once the POS is done.
void TestPostAccount::startFacingAnExclusiveLock()
{
    Shop shop;
    shop.addCustomer(1234, 100.0);
    PawnState state;
    QVERIFY(save(state).saved);
    // The hold starts after the first save recorded its lines, so the lines are waiting when
    // FinishAccountSalesLines runs into the lock.
    vx::test::DatabaseHolder pos(shop.path(QStringLiteral("PAWNDATA.mdb")), 7000, {}, true);
    QVERIFY(pos.holding());
    const vx::test::Ticker timer;

    const FinishedLines finished = FinishAccountSalesLines(state);

    // The finish reports busy instead of an error. If it does not, the database error text
    // explains why.
    QVERIFY2(finished.busy, qPrintable(finished.databaseError));
    QVERIFY2(timer.ticks() >= 10, qPrintable(QString::number(timer.ticks())));
    QVERIFY(shop.journal().isEmpty());
    QVERIFY(shop.accountSales().isEmpty());
    QVERIFY(pos.running());   // still holding
    QVERIFY2(pos.finish(), pos.errors().constData());
    QVERIFY(FinishAccountSalesLines(state).ok());
    QCOMPARE(shop.journal().size(), 7);
    // Once the holder ends, the held lines come through exactly once: one sales line and one
    // journal block.
    QCOMPARE(shop.accountSales().count("\r\n"), 1);
}

void TestPostAccount::storedNumberOutOfRange_data()
{
    QTest::addColumn<QString>("stored");   // SQL literal in tblNumber
    QTest::addColumn<QString>("ticket");   // the number taken; "" refused
    QTest::newRow("Null") << "NULL" << "";
    QTest::newRow("a word") << "'abc'" << "";
    QTest::newRow("a fraction") << "5001.5" << "";
    QTest::newRow("negative") << "-1" << "";
    QTest::newRow("largest 64-bit") << "9223372036854775807" << "";
    // 2147483646 is the highest number taken. After that save 2147483647 is stored as the next
    // number, and that value is itself refused when it is found in the table.
    QTest::newRow("one past the largest") << "2147483647" << "";
    QTest::newRow("largest") << "2147483646" << "2147483646";
    // A real with no fraction, and digit text with a leading blank, are read as whole numbers.
    // NULL, words, fractions and negatives are not.
    QTest::newRow("a real without fraction") << "5001.0" << "5001";
    QTest::newRow("a text of digits") << "' 7300'" << "7300";
}

void TestPostAccount::storedNumberOutOfRange()
{
    QFETCH(QString, stored);
    QFETCH(QString, ticket);
    Shop shop;
    shop.addCustomer(1234, 100.0);
    // The literal is placed into the SQL text so that NULL, text and real values go in with the
    // storage type they are written in.
    shop.db(QStringLiteral("PAWNDATA.mdb"))->execute(QStringLiteral("INSERT INTO tblNumber (BuyNumber) VALUES (%1)").arg(stored));
    PawnState state;

    const SaveOutcome o = save(state);

    QVERIFY(!o.endProgram);
    QVERIFY(!state.PawnConnection);
    // When the number is accepted, it becomes the ticket number and the table holds one more than
    // it.
    if (!ticket.isEmpty()) {
        QVERIFY2(o.saved, qPrintable(texts(o).join('|')));
        QCOMPARE(o.ticketNumber, ticket);
        QCOMPARE(shop.db(QStringLiteral("PAWNDATA.mdb"))->query(QStringLiteral("SELECT BuyNumber FROM tblNumber")).integer("BuyNumber"),
                 ticket.toLongLong() + 1);
        return;
    }
    // When the number is refused, nothing is saved: the single number row is left as it was, there
    // is no summary or transaction row, the balance stays 100, and the journal gets nothing.
    QVERIFY(!o.saved);
    QCOMPARE(texts(o), QStringList{QStringLiteral("The ticket number in the pawn database is not a whole number in "
                                                  "range. Nothing was saved.")});
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblSummary")), qint64(0));
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblNumber")), qint64(1));
    QCOMPARE(shop.transactions().recordCount(), 0);
    QCOMPARE(shop.balance(1234).toDouble(), 100.0);
    QVERIFY(shop.journal().isEmpty());
}

void TestPostAccount::textAlreadyThere_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("there");
    // The line exactly as an append writes it, ending in CR LF. The other line differs in time,
    // account and number.
    const QByteArray line = "4,2026-12-13,10:00:00,1234,800,5001,LOAN,,100,900\r\n";
    const QByteArray other = "4,2026-12-13,09:00:00,77,150,4999,BUY,,0,150\r\n";
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("the only line") << line << true;
    QTest::newRow("between others") << other + line + other << true;
    // Putting a "9" in front makes a longer line that ends in the same bytes. It must not match,
    // because the search is for a whole line.
    QTest::newRow("a longer line ending in it") << "9" + line << false;
    // The line at the end of the file with its CR LF, or only its LF, missing still counts,
    // because an append stopped at that point did write the line.
    QTest::newRow("at the end without CR LF") << other + line.chopped(2) << true;
    QTest::newRow("at the end without LF") << other + line.chopped(1) << true;
    // Only the first 12 bytes of the line, at the end of the file or followed by a line break, do
    // not count as the line.
    QTest::newRow("a fragment of it at the end") << other + line.left(12) << false;
    QTest::newRow("a fragment of it, then a line break and others") << line.left(12) + "\r\n" + other << false;
}

// What a failed or stopped append may have left is told from the whole line.
void TestPostAccount::textAlreadyThere()
{
    QFETCH(QByteArray, file);
    QTEST(TextAlreadyThere(file, "4,2026-12-13,10:00:00,1234,800,5001,LOAN,,100,900\r\n"), "there");
}

void TestPostAccount::journalLinesReachTheJournalOnce_data()
{
    QTest::addColumn<bool>("begun");       // a stop came after the write was begun
    QTest::addColumn<QString>("before");   // the journal before the finish: "" nothing, "block",
                                          // "block cut" (its last line end missing), "block, others"
    QTest::newRow("not begun") << false << "";
    QTest::newRow("begun, not written") << true << "";
    QTest::newRow("written before a stop") << true << "block";
    QTest::newRow("written but for its line end") << true << "block cut";
    QTest::newRow("written, others wrote since") << true << "block, others";
}

// The journal lines of a stored posting are written once, also when the program stopped
// after writing them and before removing their record.
void TestPostAccount::journalLinesReachTheJournalOnce()
{
    QFETCH(bool, begun);
    QFETCH(QString, before);
    Shop shop;
    shop.addCustomer(1234, 100.0);
    PawnState state;
    QVERIFY(save(state).saved);
    if (begun)
        shop.db(QStringLiteral("PAWNDATA.mdb"))->execute(QStringLiteral("UPDATE tblAccountSalesLine SET JournalBegun = 1"));
    const QByteArray block = shop.db(QStringLiteral("PAWNDATA.mdb"))
                                 ->query(QStringLiteral("SELECT Journal FROM tblAccountSalesLine"))
                                 .text("Journal")
                                 .toLatin1();
    // The recorded journal block ends in CR LF. The cut case removes exactly those two bytes.
    QVERIFY(block.endsWith("\r\n"));
    // A line from another program is written before the block, so the block never sits at the
    // start of the file.
    const QByteArray others = "\"05Jun2024 14:05:00   \",\"Another program\"\r\n";
    if (before == QLatin1String("block"))
        shop.folder.writeBytes(QStringLiteral("Posdata/JournalDetail.txt"), others + block);
    else if (before == QLatin1String("block cut"))
        shop.folder.writeBytes(QStringLiteral("Posdata/JournalDetail.txt"), others + block.chopped(2));
    else if (before == QLatin1String("block, others"))
        shop.folder.writeBytes(QStringLiteral("Posdata/JournalDetail.txt"), others + block + others);

    // Two finishes in a row: the second must find the record gone and add nothing.
    QVERIFY(FinishAccountSalesLines(state).ok());
    QVERIFY(FinishAccountSalesLines(state).ok());

    const QStringList journal = shop.journal();
    // Whatever the journal held before, whole block, cut block or block followed by others,
    // exactly one header block for the posting ends up in it.
    QCOMPARE(journal.filter(QStringLiteral("Customer AccountID: 1234")).size(), 1);
    QCOMPARE(journal.filter(QStringLiteral("Date/Time: 2024-06-05 14:03:09")).size(), 1);
    QCOMPARE(shop.accountSales(), QByteArray("4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n"));
}

void TestPostAccount::unreadableBalanceEndsProgram_data()
{
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("journalError");

    const QString dbMessage = QStringLiteral("Error opening the database.");
    // A missing account row and a non-numeric id show only the database message, and the journal
    // error names the cause. A missing or corrupt Accounts.mdb also puts the writing message
    // first.
    QTest::newRow("no account row") << QStringLiteral("5555") << QString() << QStringList{dbMessage}
                                    << QStringLiteral("There is no account 5555.");
    QTest::newRow("id not a whole number") << QStringLiteral("12a") << QString() << QStringList{dbMessage}
                                           << QStringLiteral("The customer account id is not a whole number.");
    for (const char *fault : {"missing", "not a database"})
        QTest::addRow("Accounts.mdb %s", fault)
            << QStringLiteral("1234") << QString::fromLatin1(fault)
            << QStringList{QStringLiteral("There was a problem writing the ACCOUNTS details to the database."), dbMessage}
            << QString();
}

void TestPostAccount::unreadableBalanceEndsProgram()
{
    QFETCH(QString, customerId);
    QFETCH(QString, fault);
    QFETCH(QString, journalError);
    Shop shop;
    shop.addCustomer(1234, 100.0);
    const QString accounts = shop.path(QStringLiteral("Accounts.mdb"));
    // The accounts file is removed, and for "not a database" it is replaced by 4096 bytes of 'x',
    // which cannot be read as a database.
    if (!fault.isEmpty())
        QVERIFY(QFile::remove(accounts));
    if (fault == QLatin1String("not a database"))
        shop.folder.writeBytes(QStringLiteral("Posdata/Accounts.mdb"), QByteArray(4096, 'x'));
    PawnState state;

    const SaveOutcome o = save(state, Ticket(customerId));

    QVERIFY(!o.saved);
    // An unreadable balance sets endProgram, unlike the other failures, and the messages are still
    // returned rather than shown.
    QVERIFY(o.endProgram);
    QTEST(texts(o), "messages");
    QVERIFY(shop.messages.shown.empty());
    const QStringList journal = shop.journal();
    // The only journal line is the error line, because no posting block is written for a posting
    // that was never stored.
    QCOMPARE(journal.size(), 1); // no posting lines for a posting never stored
    QVERIFY2(journal.last().startsWith(QStringLiteral("Error in module GetBalFromAccountDB. Error ") + journalError),
             qPrintable(journal.last()));
    QVERIFY(!state.PawnConnection);
    // No ticket is left behind.
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblSummary")), qint64(0));
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblNumber")), qint64(0));
    QCOMPARE(shop.transactions().recordCount(), 0);
    QVERIFY(shop.accountSales().isEmpty());
    // The balance can be read back only while Accounts.mdb is still the valid file.
    if (fault.isEmpty())
        QCOMPARE(shop.balance(1234).toDouble(), 100.0);
}

void TestPostAccount::failedStepStoresNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("messages");   // each the start of a shown text
    QTest::addColumn<QString>("journalError");   // the start of the last journal line; "" none

    const QString writing = QStringLiteral("There was a problem writing the ACCOUNTS details to the database.");
    // The module text comes with its odd spacing and a CR LF, so each expected message is matched
    // by how it starts.
    const QString calc = QStringLiteral("Error in module CalculateBalancesandAddtoTrans .  Error \r\n");
    QTest::newRow("AccountTrans.mdb missing")
        << "no transactions database" << "" << QStringList{writing, calc}
        << "Error in module CalculateBalancesandAddtoTrans. Error Could not find file";
    QTest::newRow("transaction row refused") << "row refused" << "" << QStringList{calc + "row refused"}
                                             << "Error in module CalculateBalancesandAddtoTrans. Error row refused";
    QTest::newRow("balance refused") << "balance refused" << "" << QStringList{"Error opening the database."}
                                     << "Error in module UpdateWithNewBalance. Error balance refused";
    QTest::newRow("new balance beyond the currency's range")
        << "overflow" << "" << QStringList{calc + "Overflow"}
        << "Error in module CalculateBalancesandAddtoTrans. Error Overflow";
    QTest::newRow("summary row refused")
        << "summary refused" << "ERR3"
        << QStringList{"Error updating the database.    Module SaveData.  Error summary refused"} << "";
    QTest::newRow("next number refused")
        << "number refused" << "ERR2"
        << QStringList{"Error opening the database table.    Module IncrementNum. Error number refused"}
        << "";   // no posting lines for a posting never stored, no error line
    // A database in WAL journal mode is refused before anything is written, with a message naming
    // the file.
    for (const char *file : {"PAWNDATA.mdb", "Accounts.mdb", "AccountTrans.mdb"})
        QTest::addRow("%s in WAL mode: refused before anything", file)
            << QString::fromLatin1(file) << ""
            << QStringList{QStringLiteral("Nothing was saved: %1 is in the journal mode WAL").arg(QLatin1String(file))}
            << "";
}

void TestPostAccount::failedStepStoresNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, title);
    QFETCH(QStringList, messages);
    QFETCH(QString, journalError);
    Shop shop;
    shop.addCustomer(1234, 100.0);
    double balance = 100.0;
    // Installs a trigger that aborts the given statement on the table with the fault's name as its
    // error text. That text then shows up in the message and in the journal line.
    const auto refuse = [&](const QString &file, const QString &when, const QString &table, const QString &what) {
        shop.db(file)->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, '%3'); END")
                                   .arg(when, table, what));
    };
    if (fault == QLatin1String("no transactions database"))
        QVERIFY(QFile::remove(shop.path(QStringLiteral("AccountTrans.mdb"))));
    else if (fault == QLatin1String("row refused"))
        refuse(QStringLiteral("AccountTrans.mdb"), QStringLiteral("INSERT"), QStringLiteral("tblTransaction"), fault);
    else if (fault == QLatin1String("balance refused"))
        refuse(QStringLiteral("Accounts.mdb"), QStringLiteral("UPDATE"), QStringLiteral("tblAccountDetail"), fault);
    else if (fault == QLatin1String("summary refused"))
        refuse(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("INSERT"), QStringLiteral("tblSummary"), fault);
    else if (fault == QLatin1String("number refused"))
        refuse(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("INSERT"), QStringLiteral("tblNumber"), fault);
    else if (fault == QLatin1String("overflow")) {
        // 922337203685000 + 800 goes past the currency range, so the posting fails with "Overflow"
        // and the balance is expected to stay at this value.
        balance = 922337203685000.0;
        shop.db(QStringLiteral("Accounts.mdb"))
            ->execute(QStringLiteral("UPDATE tblAccountDetail SET CurrentRunBalance = ? WHERE CUSTID = 1234"), {balance});
    } else
        QCOMPARE(shop.db(fault)->query(QStringLiteral("PRAGMA journal_mode = WAL")).text("journal_mode"),
                 QStringLiteral("wal"));
    PawnState state;

    const SaveOutcome o = save(state);

    QVERIFY(!o.saved);
    QVERIFY(!o.endProgram);
    const QStringList shown = texts(o);
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(shown[i].startsWith(messages[i]), qPrintable(shown[i]));
    // The title of the last message is ERR3 for a refused summary row, ERR2 for a refused next
    // number, and empty for the account-side faults.
    QCOMPARE(o.messages.last().title, title);
    QVERIFY(shop.messages.shown.empty());
    const QStringList journal = shop.journal();
    if (journalError.isEmpty())
        QVERIFY2(journal.isEmpty(), qPrintable(journal.join('|')));
    else
        QVERIFY2(journal.last().startsWith(journalError), qPrintable(journal.join('|')));
    QVERIFY(!state.PawnConnection);
    // Save did not create the missing AccountTrans.mdb. It is made again here only so that
    // verifyNothingStored can count its rows.
    if (fault == QLatin1String("no transactions database")) {
        QVERIFY(!QFileInfo::exists(shop.path(QStringLiteral("AccountTrans.mdb"))));   // never made
        shop.folder.createDatabase(shop.accountsFolder + QStringLiteral("/AccountTrans.mdb"), QStringLiteral("AccountTrans"));
    }
    shop.verifyNothingStored(balance);
    shop.verifyNoLockHeld();
}

void TestPostAccount::salesLineReachesTheFileOnce_data()
{
    QTest::addColumn<QByteArray>("fileBefore");   // AccountSales.txt before the finish
    QTest::addColumn<QByteArray>("fileAfter");
    const QByteArray line = "4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n";
    const QByteArray other = "4,2024-06-05,09:00:00,77,150,4999,BUY,,0,150\r\n";
    QTest::newRow("not written yet") << QByteArray() << line;
    QTest::newRow("not written, file has other lines") << other << other + line;
    QTest::newRow("written before a stop") << line << line;
    QTest::newRow("written before a stop, the POS added one since") << other + line + other << other + line + other;
    // A CR LF is added after the leftover fragment, so the line starts on a line of its own
    // instead of joining the fragment.
    QTest::newRow("a fragment of it left by a failed append") << other + line.left(12)
                                                              << other + line.left(12) + "\r\n" + line;
    // A line that is only missing its CR LF counts as written, so nothing is appended.
    QTest::newRow("written but for its line end") << other + line.chopped(2) << other + line.chopped(2);
}

// A line recorded by a Save and stopped before (or after) its append is written once.
void TestPostAccount::salesLineReachesTheFileOnce()
{
    QFETCH(QByteArray, fileBefore);
    Shop shop;
    shop.addCustomer(1234, 100.0);
    PawnState state;
    QVERIFY(save(state).saved);
    // A line of another program folder that shares the pawn database is left to that one.
    shop.db(QStringLiteral("PAWNDATA.mdb"))
        ->execute(QStringLiteral("INSERT INTO tblAccountSalesLine (Folder, Line) VALUES ('/elsewhere', 'x')"));
    if (!fileBefore.isEmpty())
        shop.folder.writeBytes(QStringLiteral("Posdata/AccountSales.txt"), fileBefore);

    // The file cannot be written at first: the line stays recorded.
    if (fileBefore.isEmpty()) {
        // A directory at the file's path makes the append fail with "not a regular file". The
        // record stays, giving two rows with the other folder's one.
        QVERIFY(QDir(shop.folder.path()).mkpath(QStringLiteral("Posdata/AccountSales.txt")));
        const FinishedLines finished = FinishAccountSalesLines(state);
        QVERIFY2(finished.salesError.contains(shop.folder.file("Posdata/AccountSales.txt") + ": it is not a regular file"),
                 qPrintable(finished.salesError));
        QVERIFY(finished.journalError.isEmpty());
        QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblAccountSalesLine")), qint64(2));
        QVERIFY(QDir(shop.folder.path()).rmdir(QStringLiteral("Posdata/AccountSales.txt")));
    }

    QVERIFY(FinishAccountSalesLines(state).ok());
    QVERIFY(FinishAccountSalesLines(state).ok());
    QTEST(shop.accountSales(), "fileAfter");
    QCOMPARE(shop.db(QStringLiteral("PAWNDATA.mdb"))->query(QStringLiteral("SELECT Folder FROM tblAccountSalesLine")).text("Folder"),
             QStringLiteral("/elsewhere"));
}

void TestPostAccount::eachFileFinishedOnItsOwn_data()
{
    QTest::addColumn<QString>("blocked");   // the file that cannot be written (a folder in its place)
    QTest::newRow("journal") << "Posdata/JournalDetail.txt";
    QTest::newRow("AccountSales.txt") << "Posdata/AccountSales.txt";
}

// Two Saves while one of the two files cannot be written: the other file gets both postings'
// lines at once, each Save says which file failed and why, and the held lines follow, once
// each and in order, when the file can be written again.
void TestPostAccount::eachFileFinishedOnItsOwn()
{
    QFETCH(QString, blocked);
    const bool journalBlocked = blocked.endsWith(QLatin1String("JournalDetail.txt"));
    Shop shop;
    shop.addCustomer(1234, 100.0);
    PawnState state;
    // A directory put in the file's place keeps that one file from being written during both
    // saves.
    QVERIFY(QDir(shop.folder.path()).mkpath(blocked));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(save(state).saved);
        // AppendAccountSalesLines shows its failures through the message layer, which is why they
        // are read from shop.messages below.
        AppendAccountSalesLines(state);   // as Save does after its commit
    }
    // Two saves chain the balances 100 → 900 → 1700 and take the numbers 5000 and 5001.
    const QByteArray lines = "4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n"
                             "4,2024-06-05,14:03:09,1234,800,5001,LOAN,,900,1700\r\n";
    // "Cannot write" or "Cannot read" (a file looked for lines written before a stop).
    const QString cause = QStringLiteral(" %1: it is not a regular file").arg(shop.folder.file(blocked));
    const QStringList shown = shop.messages.texts();
    QCOMPARE(shown.size(), 2);
    for (const QString &text : shown) {
        // A journal failure message starts with "Cannot" directly. A sales-file failure starts
        // with the database message and then "Cannot".
        QVERIFY2(text.startsWith(journalBlocked ? QStringLiteral("Cannot ")
                                                : QStringLiteral("Error opening the database.\r\nCannot ")),
                 qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
    }
    if (journalBlocked) {
        QCOMPARE(shop.accountSales(), lines);
    } else {
        QCOMPARE(shop.journal().filter(QStringLiteral("Customer AccountID: 1234")).size(), 2);
        // When the sales file is blocked, each failure is also logged to the journal under
        // UpdateWithNewBalance and names the blocked path.
        QCOMPARE(shop.journal().filter(QStringLiteral("Error in module UpdateWithNewBalance. Error Cannot")).filter(cause).size(), 2);
    }
    // Both records stay, because each still has one of its two files to finish.
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblAccountSalesLine")), qint64(2));

    QVERIFY(QDir(shop.folder.path()).rmdir(blocked));
    shop.messages.clear();
    // Once the directory is gone, the held lines are appended in order, once each, with no
    // message, and the records are removed.
    AppendAccountSalesLines(state);
    QVERIFY2(shop.messages.texts().isEmpty(), qPrintable(shop.messages.texts().join('|')));
    QCOMPARE(shop.accountSales(), lines);
    const QStringList journal = shop.journal();
    QCOMPARE(journal.filter(QStringLiteral("Customer AccountID: 1234")).size(), 2);
    QCOMPARE(journal.filter(QStringLiteral("Sale Value: 800")).size(), 2);
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblAccountSalesLine")), qint64(0));
}

// Recorded lines belong to the program folder, not to the path it was reached by: a start
// through a link finishes what a start by the real path recorded. A row recorded before the
// folder's identity was kept matches by its path.
void TestPostAccount::linesFollowTheFolderNotItsPath()
{
    Shop shop;
    shop.addCustomer(1234, 100.0);
    // A symbolic link to the program folder lets a second program start reach the same folder by
    // another path.
    const QString link = shop.folder.path() + QStringLiteral("-link");
    QVERIFY(QFile::link(shop.folder.path(), link));
    {
        PawnState state;
        QVERIFY(save(state).saved);
        // Beside the save's own record, one row is recorded under the real path and one under the
        // link path.
        shop.db(QStringLiteral("PAWNDATA.mdb"))
            ->execute(QStringLiteral("INSERT INTO tblAccountSalesLine (Folder, Line) VALUES (?, 'older, by path')"),
                      {state.AppDir});
        shop.db(QStringLiteral("PAWNDATA.mdb"))
            ->execute(QStringLiteral("INSERT INTO tblAccountSalesLine (Folder, Line) VALUES (?, 'older, by the link')"),
                      {link});
    }
    {
        // The program-folder environment variable points at the link only while byLink is built
        // and is then restored, so byLink's AppDir is the link path.
        const QByteArray real = qgetenv("VELTRIX_APP_DIR");
        qputenv("VELTRIX_APP_DIR", link.toLocal8Bit());
        PawnState byLink;
        qputenv("VELTRIX_APP_DIR", real);
        QCOMPARE(byLink.AppDir, link);
        // Finishing through the link writes the save's line, found by the folder itself, and the
        // row recorded under the link path. The row recorded under the real path waits.
        QVERIFY(FinishAccountSalesLines(byLink).ok());
    }
    QCOMPARE(shop.accountSales(), QByteArray("4,2024-06-05,14:03:09,1234,800,5000,LOAN,,100,900\r\n"
                                             "older, by the link\r\n"));
    QCOMPARE(shop.journal().filter(QStringLiteral("Customer AccountID: 1234")).size(), 1);
    // A state built from the real path finishes the row recorded under that path, which leaves no
    // records.
    PawnState state;
    QVERIFY(FinishAccountSalesLines(state).ok());
    QVERIFY(shop.accountSales().endsWith("older, by path\r\n"));
    QCOMPARE(shop.count(QStringLiteral("PAWNDATA.mdb"), QStringLiteral("tblAccountSalesLine")), qint64(0));
    QFile::remove(link);
}

QTEST_MAIN(TestPostAccount)
#include "test_postaccount.moc"
