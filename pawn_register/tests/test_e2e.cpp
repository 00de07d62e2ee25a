// The built pledgebook started unattended in a program folder, clicked through by the robot
// (vx/robot.h): a loan is entered for the customer that the accounts program hands over and
// saved, with what the databases then say.
#include <QtTest>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>
#include <vx/database.h>
#include <vx/databaseholder.h>
#include <vx/robot.h>
#include <vx/seconduser.h>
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
    return db;
}

// The environment for one run clicked through `steps`; the accounts program picks customer
// 1234 (or `customer`) before it ends.
QProcessEnvironment robotEnvironment(const vx::test::ProgramFolder &folder, const QString &steps, int customer = 1234)
{
    const QByteArray script = "#!/bin/sh\ncat > \"$VELTRIX_SETTINGS\" <<'EOF'\n[VELTRIX\\ACCOUNTSALES]\nCONTINUE=True\n"
                              "CUSTID=" + QByteArray::number(customer) + "\nCUSTNAME=Thandi O'Neill\nEOF\n";
    folder.writeBytes("veltrix_Accounts", script);
    QFile::setPermissions(folder.file("veltrix_Accounts"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return vx::test::withRobot(folder.environment(), steps);
}

// The lines of AccountSales.txt.
QList<QByteArray> salesLines(const vx::test::ProgramFolder &folder)
{
    if (!folder.exists("Posdata/AccountSales.txt"))
        return {};
    QList<QByteArray> lines = folder.readBytes("Posdata/AccountSales.txt").split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// What a folder holds after n saved loans of 800 on account 1234 (balance 100 before):
// n tickets numbered from 5000, n postings, and one AccountSales.txt line each.
void verifyLoans(const vx::test::ProgramFolder &folder, const Databases &db, int n)
{
    QCOMPARE(count(db.pawn, "tblSummary"), qint64(n));
    QCOMPARE(count(db.trans, "tblTransaction"), qint64(n));
    QCOMPARE(balanceOf(db.accounts), 100.0 + 800.0 * n);
    vx::db::Connection c;
    c.openFile(db.pawn);
    vx::db::Recordset numbers = c.query("SELECT BuyNumber FROM tblNumber");
    QCOMPARE(numbers.eof() ? 0 : numbers.integer("BuyNumber"), n ? qint64(5000 + n) : 0);
    const QList<QByteArray> lines = salesLines(folder);
    QCOMPARE(lines.size(), n);
    // One set of journal lines per posting stored.
    const QStringList journal = vx::text::readLines(folder.file("Posdata/JournalDetail.txt")).value_or(QStringList());
    QCOMPARE(journal.filter("\"Customer AccountID: 1234\"").size(), n);
    QCOMPARE(journal.filter("\"Sale Value: 800\"").size(), n);
    for (int i = 0; i < n; ++i)
        QVERIFY2(lines[i].endsWith(QStringLiteral(",1234,800,%1,LOAN,,%2,%3\r").arg(5000 + i).arg(100 + 800 * i)
                                       .arg(900 + 800 * i).toLatin1()),
                 lines[i].constData());
}

} // namespace

class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void loanSaved_data();
    void loanSaved();
    void killedWhileSaving_data();
    void killedWhileSaving();
    void oneCopyPerProgramFolder();
    void startWhilePawnDatabaseBusy();
    void manyWindowsInOneRun();
    void journalOfAnotherOwner();
    void pendingLinesFollowTheFolder_data();
    void pendingLinesFollowTheFolder();
};

void TestE2E::loanSaved_data()
{
    QTest::addColumn<bool>("pawnDatabase");
    QTest::addColumn<int>("customer");     // the account the accounts program hands over
    QTest::addColumn<QString>("then");     // robot steps after Save
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");  // a MSGBOX line expected on standard error
    QTest::addColumn<int>("loans");        // saved

    // Save unloads the entry window; then Exit.
    QTest::newRow("posted") << true << 1234 << "gone frmBuyStock\n" + Exit << 0 << "MSGBOX Pledgebook: Saved" << 1;
    QTest::newRow("no pawn database") << false << 1234 << Exit << 0
                                      << "MSGBOX ERR2: Error opening the database table. . Module GetNum. Error "
                                      << 0;
    // The balance cannot be read: the program cannot go on, and leaves no ticket.
    QTest::newRow("no account row") << true << 999 << QString() << 1
                                    << "MSGBOX Pledgebook: Error opening the database." << 0;
}

void TestE2E::loanSaved()
{
    QFETCH(bool, pawnDatabase);
    QFETCH(int, customer);
    QFETCH(QString, then);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, loans);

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

    if (pawnDatabase) {
        verifyLoans(folder, db, loans);
    } else {
        QVERIFY(!folder.exists("Posdata/PAWNDATA.mdb"));
        QCOMPARE(count(db.trans, "tblTransaction"), qint64(0));
        QCOMPARE(balanceOf(db.accounts), 100.0);
    }
    if (customer == 999) {
        const QStringList journal = vx::text::readLines(folder.file("Posdata/JournalDetail.txt")).value_or(QStringList());
        QVERIFY(!journal.isEmpty());
        QVERIFY2(journal.last().endsWith("\"Error in module GetBalFromAccountDB. Error There is no account 999.\""),
                 qPrintable(journal.last()));
    }
}

void TestE2E::killedWhileSaving_data()
{
    QTest::addColumn<QString>("failpoint");
    QTest::addColumn<int>("loans");   // stored by the killed run
    for (const char *point : {"pledgebook.after-summary", "pledgebook.after-row", "pledgebook.after-balance",
                              "pledgebook.before-commit"})
        QTest::addRow("%s: nothing", point) << QString::fromLatin1(point) << 0;
    for (const char *point : {"pledgebook.after-commit", "pledgebook.after-journal", "pledgebook.after-append"})
        QTest::addRow("%s: all, one line", point) << QString::fromLatin1(point) << 1;
}

// Killed anywhere in Save, a loan is stored whole (ticket, posting and, by the next start at
// the latest, its one AccountSales.txt line) or not at all; the next loan follows on.
void TestE2E::killedWhileSaving()
{
    QFETCH(QString, failpoint);
    QFETCH(int, loans);
    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder);
    QVERIFY(db.templateCopied);

    const vx::test::ProgramRun killed =
        vx::test::runProgram("pledgebook", robotEnvironment(folder, Loan), failpoint, {}, 60000);
    QVERIFY2(killed.killedAtFailpoint, qPrintable(killed.standardError));

    // The next start finishes what the commit began.
    const vx::test::ProgramRun started = vx::test::runProgram("pledgebook", robotEnvironment(folder, Exit), {}, {}, 60000);
    QVERIFY2(started.finished && started.exitCode == 0, qPrintable(started.standardError));
    verifyLoans(folder, db, loans);

    const vx::test::ProgramRun again = vx::test::runProgram(
        "pledgebook", robotEnvironment(folder, Loan + "gone frmBuyStock\n" + Exit), {}, {}, 60000);
    QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.standardError));
    QVERIFY2(!again.standardError.contains("ROBOT STUCK"), qPrintable(again.standardError));
    verifyLoans(folder, db, loans + 1);
}

// A second copy on the same program folder says so and ends before it touches anything.
void TestE2E::oneCopyPerProgramFolder()
{
    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder);
    const QString running = folder.file("running"), go = folder.file("go");
    QProcess first;
    first.setProcessEnvironment(robotEnvironment(folder, "touch " + running + "\nwait " + go + "\n" + Exit));
    first.start(vx::test::executable("pledgebook"), {});
    QVERIFY(first.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(running), 60000);

    const vx::test::ProgramRun second = vx::test::runProgram("pledgebook", robotEnvironment(folder, Loan), {}, {}, 60000);
    QVERIFY2(second.finished, qPrintable(second.standardError));
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.standardError.contains("MSGBOX Pledgebook: Pledgebook is already running on this program folder."),
             qPrintable(second.standardError));
    QVERIFY2(!second.standardError.contains("ROBOT click"), qPrintable(second.standardError));

    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    verifyLoans(folder, db, 0);
}

// Another program holds the pawn database's write lock past the wait when the program starts:
// it says the database is in use and goes on; the lines of an earlier posting follow later.
void TestE2E::startWhilePawnDatabaseBusy()
{
    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder);
    const vx::test::ProgramRun killed =
        vx::test::runProgram("pledgebook", robotEnvironment(folder, Loan), "pledgebook.after-commit", {}, 60000);
    QVERIFY2(killed.killedAtFailpoint, qPrintable(killed.standardError));
    {
        vx::test::DatabaseHolder pos(db.pawn, 8000);
        QVERIFY(pos.holding());
        const vx::test::ProgramRun started =
            vx::test::runProgram("pledgebook", robotEnvironment(folder, Exit), {}, {}, 60000);
        QVERIFY2(started.finished && started.exitCode == 0, qPrintable(started.standardError));
        QVERIFY2(started.standardError.contains("MSGBOX Pledgebook: The pawn database is in use by another program."),
                 qPrintable(started.standardError));
        QVERIFY2(!started.standardError.contains("Error opening the database."), qPrintable(started.standardError));
        QVERIFY(salesLines(folder).isEmpty());
        QVERIFY(pos.finish());
    }
    const vx::test::ProgramRun later = vx::test::runProgram("pledgebook", robotEnvironment(folder, Exit), {}, {}, 60000);
    QVERIFY2(later.finished && later.exitCode == 0, qPrintable(later.standardError));
    verifyLoans(folder, db, 1);
}

// A shop's run: three loans saved one after the other, each entry window opened at once
// after the last Save closed one, each ticket preview printed (the print dialog answered
// by its default) and closed; then the report window opened, used (report, SMS) and closed
// three times; then Exit. Every Save is stored and the program ends with 0.
void TestE2E::manyWindowsInOneRun()
{
    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder);
    QVERIFY(db.templateCopied);
    // Due today, so that the report lists them.
    QString loanDueToday = Loan;
    loanDueToday.replace("click frmBuyStock/cmdAdd\n", "set frmBuyStock/txtLoandays 0\nclick frmBuyStock/cmdAdd\n");
    QString steps;
    for (int i = 0; i < 3; ++i)
        steps += loanDueToday + "shown frmPrint\nclick frmPrint/MyButton1\nclick frmPrint/cmdClose\n";
    for (int i = 0; i < 3; ++i)
        steps += "click MDIForm1/MyButton3\nclick frmReport/cmdShow\ncell frmReport/Grid1 1 3\nclick frmReport/cmdSMS\n"
                 "click frmReport/cmdClose\n";
    const vx::test::ProgramRun run =
        vx::test::runProgram("pledgebook", robotEnvironment(folder, steps + Exit), {}, {}, 120000);
    QVERIFY2(run.finished, qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardError.count("MSGBOX Pledgebook: Saved"), 3);
    QCOMPARE(run.standardError.count("MSGBOX Pledgebook: Send SMS"), 3);
    QVERIFY2(!run.standardError.contains("QMdiArea"), qPrintable(run.standardError));
    verifyLoans(folder, db, 3);
}

// The POS journal belongs to another user, the register runs as its own: both Saves store
// their ticket and posting and their AccountSales.txt line at once; each says that
// JournalDetail.txt cannot be written and why. Once it can, the next start writes the held
// journal lines, once.
void TestE2E::journalOfAnotherOwner()
{
    if (const QString why = vx::test::SecondUser::why(); !why.isEmpty())
        QSKIP(qPrintable(why));
    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder);
    QVERIFY(db.templateCopied);
    const QString journal = folder.file("Posdata/JournalDetail.txt");
    folder.writeBytes("Posdata/JournalDetail.txt", "\"05Jun2024 09:00:00   \",\"The POS\"\r\n");
    QVERIFY(vx::test::SecondUser::admit(QFileInfo(vx::test::executable("pledgebook")).path(), false));
    QVERIFY(vx::test::SecondUser::admit(QFileInfo(vx::test::robotLibrary()).path(), false));
    robotEnvironment(folder, {});   // the accounts program, made before the files change hands
    // Everything the register uses becomes the second user's, but the journal.
    const QString top = QFileInfo(folder.path()).path();
    QVERIFY(::chown(QFile::encodeName(top).constData(), vx::test::SecondUser::Uid, vx::test::SecondUser::Gid) == 0);
    for (QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString entry = it.next();
        if (entry != journal)
            QVERIFY(::lchown(QFile::encodeName(entry).constData(), vx::test::SecondUser::Uid, vx::test::SecondUser::Gid) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(journal).constData(), 0644) == 0);

    const auto asSecondUser = [&](const QString &steps) {
        const auto [program, arguments] = vx::test::SecondUser::command(vx::test::executable("pledgebook"));
        return vx::test::runProgram(QStandardPaths::findExecutable(program), robotEnvironment(folder, steps), {}, {},
                                    120000, arguments);
    };
    const QString loanThenGone = Loan + "gone frmBuyStock\n";
    const vx::test::ProgramRun run = asSecondUser(loanThenGone + loanThenGone + Exit);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.standardError));
    QVERIFY2(!run.standardError.contains("ROBOT STUCK"), qPrintable(run.standardError));
    QCOMPARE(run.standardError.count("MSGBOX Pledgebook: Cannot write " + journal + ": "), 2);
    QVERIFY2(!run.standardError.contains("Error opening the database."), qPrintable(run.standardError));
    const QList<QByteArray> lines = salesLines(folder);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(count(db.pawn, "tblSummary"), qint64(2));
    QCOMPARE(balanceOf(db.accounts), 1700.0);
    QCOMPARE(folder.readBytes("Posdata/JournalDetail.txt"), QByteArray("\"05Jun2024 09:00:00   \",\"The POS\"\r\n"));

    QVERIFY(::chown(QFile::encodeName(journal).constData(), vx::test::SecondUser::Uid, vx::test::SecondUser::Gid) == 0);
    const vx::test::ProgramRun later = asSecondUser(Exit);
    QVERIFY2(later.finished && later.exitCode == 0, qPrintable(later.standardError));
    QVERIFY2(!later.standardError.contains("MSGBOX"), qPrintable(later.standardError));
    verifyLoans(folder, db, 2);
}

void TestE2E::pendingLinesFollowTheFolder_data()
{
    QTest::addColumn<QString>("savedBy");      // how the killed run reached the folder
    QTest::addColumn<QString>("finishedBy");   // how the next start reaches it
    QTest::newRow("saved through a link, started by the path") << "link" << "path";
    QTest::newRow("saved by the path, started through a link") << "path" << "link";
    QTest::newRow("folder moved") << "path" << "moved";
}

// A Save killed right after its commit leaves its AccountSales.txt and journal lines pending;
// a start that reaches the same program folder by another spelling writes them.
void TestE2E::pendingLinesFollowTheFolder()
{
    QFETCH(QString, savedBy);
    QFETCH(QString, finishedBy);
    vx::test::ProgramFolder folder;
    const Databases db = prepare(folder);
    QVERIFY(db.templateCopied);
    const QString top = QFileInfo(folder.path()).path();
    const QString link = top + "/link", moved = top + "/moved";
    QVERIFY(QFile::link(folder.path(), link));
    const auto reachedBy = [&](const QString &how, const QString &steps) {
        QProcessEnvironment env = robotEnvironment(folder, steps);
        env.insert("VELTRIX_APP_DIR", how == "link" ? link : how == "moved" ? moved : folder.path());
        return env;
    };
    const vx::test::ProgramRun killed =
        vx::test::runProgram("pledgebook", reachedBy(savedBy, Loan), "pledgebook.after-commit", {}, 60000);
    QVERIFY2(killed.killedAtFailpoint, qPrintable(killed.standardError));
    QVERIFY(salesLines(folder).isEmpty());
    const QProcessEnvironment next = reachedBy(finishedBy, Exit);
    if (finishedBy == "moved")
        QVERIFY(QDir().rename(folder.path(), moved));
    const vx::test::ProgramRun started = vx::test::runProgram("pledgebook", next, {}, {}, 60000);
    if (finishedBy == "moved")
        QVERIFY(QDir().rename(moved, folder.path()));
    QVERIFY2(started.finished && started.exitCode == 0, qPrintable(started.standardError));
    QVERIFY2(!started.standardError.contains("MSGBOX"), qPrintable(started.standardError));
    verifyLoans(folder, db, 1);
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
