// The built pledgebook started unattended in a program folder, clicked through by the robot
// (vx/robot.h): a loan is entered for the customer that the accounts program hands over and
// saved, with what the databases then say.
#include <QtTest>

#include <QFile>
#include <vx/database.h>
#include <vx/robot.h>
#include <vx/settings.h>
#include <vx/testfolder.h>
#include <vx/textfile.h>

namespace {

const QString Loan = QStringLiteral("click MDIForm1/MyButton5\n"
                                    "click frmBuyStock/MyButton3\n"
                                    "expect frmBuyStock/txtCustomer Thandi O'Neill\n"
                                    "set frmBuyStock/txtItem Gold ring\n"
                                    "set frmBuyStock/txtPurchase 500\n"
                                    "set frmBuyStock/txtRePurchase 650\n"
                                    "click frmBuyStock/cmdAdd\n"
                                    "click frmBuyStock/cmdSave\n");
const QString Exit = QStringLiteral("click MDIForm1/MyButton2\n");

qint64 count(const QString &file, const QString &table)
{
    vx::db::Connection c;
    c.openFile(file);
    return c.query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).integer(QStringLiteral("n"));
}

double balanceOf(const QString &accounts)
{
    vx::db::Connection a;
    a.openFile(accounts);
    return a.query("SELECT CurrentRunBalance FROM tblAccountDetail WHERE CUSTID = 1234").number("CurrentRunBalance");
}

struct Databases {
    QString pawn, accounts, trans;
    bool templateCopied = false;
};

// The databases (account 1234 at 100), the ticket template and the accounts program.
Databases prepare(const vx::test::ProgramFolder &folder, bool pawnDatabase = true)
{
    Databases db;
    db.pawn = pawnDatabase ? folder.createDatabase("Posdata/PAWNDATA.mdb", "PAWNDATA") : QString();
    db.accounts = folder.createDatabase("Posdata/Accounts.mdb", "Accounts");
    db.trans = folder.createDatabase("Posdata/AccountTrans.mdb", "AccountTrans");
    {
        vx::db::Connection a;
        a.openFile(db.accounts);
        a.execute("INSERT INTO tblAccountDetail (CUSTID, CUSTNAME, CurrentRunBalance) VALUES (?, ?, ?)",
                  {1234, "Thandi O'Neill", 100});
    }
    db.templateCopied = QFile::copy(QStringLiteral(VELTRIX_SOURCE_DIR "/pawn_register/templates/Vornel.cel"),
                                    folder.file("Vornel.cel"));
    folder.writeBytes("veltrix_Accounts", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(folder.file("veltrix_Accounts"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return db;
}

// The environment for one run clicked through `steps`; the accounts program has picked
// customer 1234 (or `customer`) before it ends.
QProcessEnvironment robotEnvironment(const vx::test::ProgramFolder &folder, const QString &steps, int customer = 1234)
{
    for (const auto &[key, value] : {std::pair{"CONTINUE", QStringLiteral("True")},
                                     std::pair{"CUSTID", QString::number(customer)},
                                     std::pair{"CUSTNAME", QStringLiteral("Thandi O'Neill")}})
        vx::SaveSetting("VELTRIX", "ACCOUNTSALES", key, value);
    return vx::test::withRobot(folder.environment(), steps);
}

} // namespace

class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void loanSaved_data();
    void loanSaved();
    void killedWhilePosting_data();
    void killedWhilePosting();
};

void TestE2E::loanSaved_data()
{
    QTest::addColumn<bool>("pawnDatabase");
    QTest::addColumn<int>("customer");     // the account the accounts program hands over
    QTest::addColumn<QString>("then");     // robot steps after Save
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");  // a MSGBOX line expected on standard error
    QTest::addColumn<qint64>("summaryRows");
    QTest::addColumn<double>("balance");   // of account 1234 afterwards

    // Save unloads the entry window; then Exit.
    QTest::newRow("posted") << true << 1234 << "gone frmBuyStock\n" + Exit << 0 << "MSGBOX Pledgebook: Saved"
                            << qint64(1) << 900.0;
    QTest::newRow("no pawn database") << false << 1234 << Exit << 0
                                      << "MSGBOX ERR2: Error opening the database table. . Module GetNum. Error "
                                      << qint64(-1) << 100.0;
    // The balance cannot be read: the program cannot go on.
    QTest::newRow("no account row") << true << 999 << QString() << 1
                                    << "MSGBOX Pledgebook: Error opening the database." << qint64(1) << 100.0;
}

void TestE2E::loanSaved()
{
    QFETCH(bool, pawnDatabase);
    QFETCH(int, customer);
    QFETCH(QString, then);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(qint64, summaryRows);
    QFETCH(double, balance);

    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder, pawnDatabase);
    QVERIFY(db.templateCopied);
    const vx::test::ProgramRun run =
        vx::test::runProgram("pledgebook", robotEnvironment(folder, Loan + then, customer), {}, {}, 60000);
    QVERIFY(run.started);
    QVERIFY2(run.finished, qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.standardError.contains(message), qPrintable(run.standardError));

    if (pawnDatabase)
        QCOMPARE(count(db.pawn, "tblSummary"), summaryRows);
    else
        QVERIFY(!folder.exists("Posdata/PAWNDATA.mdb"));
    const bool posted = balance != 100.0;
    QCOMPARE(count(db.trans, "tblTransaction"), qint64(posted ? 1 : 0));
    QCOMPARE(balanceOf(db.accounts), balance);
    if (posted)
        QVERIFY2(folder.readBytes("Posdata/AccountSales.txt").endsWith(",1234,800,5000,LOAN,,100,900\r\n"),
                 folder.readBytes("Posdata/AccountSales.txt").constData());
    else
        QVERIFY(!folder.exists("Posdata/AccountSales.txt"));
    if (customer == 999) {
        const QStringList journal = vx::text::readLines(folder.file("Posdata/JournalDetail.txt")).value_or(QStringList());
        QVERIFY(!journal.isEmpty());
        QVERIFY2(journal.last().endsWith("\"Error in module GetBalFromAccountDB. Error There is no account 999.\""),
                 qPrintable(journal.last()));
    }
}

void TestE2E::killedWhilePosting_data()
{
    QTest::addColumn<QString>("failpoint");
    QTest::addColumn<qint64>("rows");      // transaction rows after the kill
    QTest::addColumn<double>("balance");   // of account 1234 after the kill
    QTest::newRow("after the row: neither") << "pledgebook.after-row" << qint64(0) << 100.0;
    QTest::newRow("after the commit: both") << "pledgebook.after-commit" << qint64(1) << 900.0;
}

// Killed while posting the loan, the row and the balance are both stored or neither is; the
// next loan, from a new run, is posted on top of what is there.
void TestE2E::killedWhilePosting()
{
    QFETCH(QString, failpoint);
    QFETCH(qint64, rows);
    QFETCH(double, balance);
    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder);
    QVERIFY(db.templateCopied);

    const vx::test::ProgramRun killed =
        vx::test::runProgram("pledgebook", robotEnvironment(folder, Loan), failpoint, {}, 60000);
    QVERIFY2(killed.killedAtFailpoint, qPrintable(killed.standardError));
    QCOMPARE(count(db.trans, "tblTransaction"), rows);
    QCOMPARE(balanceOf(db.accounts), balance);
    QCOMPARE(count(db.pawn, "tblSummary"), qint64(1));   // the ticket was stored before the posting

    const vx::test::ProgramRun again = vx::test::runProgram(
        "pledgebook", robotEnvironment(folder, Loan + "gone frmBuyStock\n" + Exit), {}, {}, 60000);
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("ROBOT STUCK"), qPrintable(again.standardError));
    QCOMPARE(count(db.trans, "tblTransaction"), rows + 1);
    QCOMPARE(balanceOf(db.accounts), balance + 800);
    const QByteArray line = QStringLiteral(",1234,800,5001,LOAN,,%1,%2\r\n").arg(balance).arg(balance + 800).toLatin1();
    QVERIFY2(folder.readBytes("Posdata/AccountSales.txt").endsWith(line),
             folder.readBytes("Posdata/AccountSales.txt").constData());
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
