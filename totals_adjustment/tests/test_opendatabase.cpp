// Opening Sales.mdb and restoring it from SalesBak.mdb.
#include <QtTest>
#include <vx/ticker.h>

#include "mdopendatabase.h"
#include "tallyfolder.h"
#include "totals.h"

#include <QProcess>
#include <vx/messages.h>
#include <csignal>
#include <unistd.h>

using namespace tally;
using namespace tallytest;

// Each test slot builds its own vx::test::ProgramFolder, so no case sees files left by another;
// QTest::qExec in main runs the slots, calling each _data slot first to feed rows to its partner.
class TestOpenDatabase : public QObject {
    Q_OBJECT
private slots:
    void healthyDatabaseLeavesBackupAlone();
    void restore_data();
    void restore();
    void busyDatabaseIsNotReplaced();
    void databaseStillBeingMadeIsNotReplaced();
    void anyFolderPathOpens();
    void hotJournalGoesAsideWithDamagedFile_data();
    void hotJournalGoesAsideWithDamagedFile();
};

namespace {

// When this variable is set, main runs KilledWriter on the path it holds instead of the tests;
// MakeHotJournal sets it only in the environment of the child it starts.
const char *const kWriterVariable = "TALLYTEST_KILLED_WRITER";

// Child process: a write transaction big enough to spill into the database file, then
// SIGKILL, leaving a hot journal beside it.
[[noreturn]] void KilledWriter(const QString &path)
{
    vx::db::Connection c;
    c.openFile(path);
    // A page cache of only 10 pages cannot hold the 2000 inserted rows, so SQLite must write
    // changed pages into the database file before commit, and it logs their original content in
    // the journal first; this is what makes the journal hot and large.
    c.execute(QStringLiteral("PRAGMA cache_size = 10"));
    c.beginTrans();
    // Each row carries about 210 characters of text, so the transaction spans far more pages than
    // the cache holds.
    for (int i = 0; i < 2000; ++i)
        c.execute(QStringLiteral("insert into tblSalesCashier (cashiername, turnoveramount) values (?, ?)"),
                  {QStringLiteral("Writer %1 ").arg(i) + QString(200, QLatin1Char('w')), i});
    // The update touches every row again before the kill, so the uncommitted changes are still
    // open when the process dies.
    c.execute(QStringLiteral("update tblSalesCashier set totalcash = 1"));
    ::kill(::getpid(), SIGKILL);
    ::_exit(2);
}

// Runs KilledWriter on `path` in a child process; the hot journal's bytes.
QByteArray MakeHotJournal(const QString &path)
{
    // The child is this same test binary started with no arguments; main sees kWriterVariable and
    // runs KilledWriter before any test.
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWriterVariable), path);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
    // Only a crash counts: a normal exit, such as reaching _exit(2), or a run past 60 seconds
    // returns an empty array, which the caller's size check rejects.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::CrashExit)
        return {};
    // SQLite names the rollback journal after the database with "-journal" appended.
    QFile journal(path + QStringLiteral("-journal"));
    return journal.open(QIODevice::ReadOnly) ? journal.readAll() : QByteArray();
}

} // namespace

// Opening a healthy database must neither rewrite nor remove SalesBak.mdb: its bytes are compared
// before and after, and the three cashiers from makeStation must still load.
void TestOpenDatabase::healthyDatabaseLeavesBackupAlone()
{
    vx::test::ProgramFolder f;
    makeStation(f);
    const QString backup = f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak"));
    const QByteArray backupBytes = f.readBytes(QStringLiteral("Posdata/SalesBak.mdb"));
    vx::ConnectionPtr c;
    QVERIFY(OpenSalesDatabase(c, f.path()));
    QVERIFY(c && c->isOpen());
    vx::CloseConnection(c);
    QCOMPARE(LoadCashiers(f.path()).size(), 3);
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/SalesBak.mdb")), backupBytes);
    QVERIFY(QFileInfo::exists(backup));
}

// The live file's state, where the backup lies, and what comes out. Only a file that is
// missing, empty, not a database or holds none of the sales tables is replaced.
void TestOpenDatabase::restore_data()
{
    QTest::addColumn<QString>("live");          // see MakeLive
    QTest::addColumn<QString>("backupFolder");  // relative; "" = BACKUP_PATH unset (Posdata)
    QTest::addColumn<QString>("backup");        // "good", "none", "empty", "link"
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("earlierDamaged");   // a Sales.mdb.damaged from an earlier restore
    QTest::addColumn<QString>("error");         // part of the reason when not opened
    // Rows whose opened flag is true expect the backup to be copied in; the error column stays
    // empty for them.
    QTest::newRow("missing, default folder") << "missing" << "" << "good" << true << false << "";
    QTest::newRow("missing, BACKUP_PATH") << "missing" << "Backup" << "good" << true << false << "";
    QTest::newRow("damaged, BACKUP_PATH") << "damaged" << "Backup" << "good" << true << false << "";
    QTest::newRow("empty file") << "empty" << "" << "good" << true << false << "";
    QTest::newRow("no tables") << "tableless" << "Backup" << "good" << true << false << "";
    // With a Sales.mdb.damaged already present, the new damaged file is expected at
    // Sales.mdb.damaged.2 and the earlier one kept.
    QTest::newRow("damaged again") << "damaged" << "" << "good" << true << true << "";
    // Error texts are matched as substrings of the reason, so only a distinctive part is given.
    QTest::newRow("missing, no backup") << "missing" << "Backup" << "none" << false << false << "Could not find";
    QTest::newRow("damaged, no backup") << "damaged" << "" << "none" << false << false << "not a database";
    QTest::newRow("empty, no backup") << "empty" << "" << "none" << false << false << "empty";
    QTest::newRow("damaged, empty backup") << "damaged" << "" << "empty" << false << false << "cannot be used";
    QTest::newRow("missing, empty backup") << "missing" << "Backup" << "empty" << false << false << "cannot be used";
    // A backup that is a symlink is refused even though it points at a good database.
    QTest::newRow("damaged, backup a link") << "damaged" << "Backup" << "link" << false << false
                                            << "could not be read: it is not a regular file";
    // Live data that only cannot be opened now is never replaced.
    QTest::newRow("cashier table missing") << "nocashier" << "" << "good" << false << false
                                           << "no such table: tblSalesCashier";
    // A file that is a database but whose schema is corrupt counts as unopenable, not as
    // replaceable.
    QTest::newRow("malformed") << "malformed" << "" << "good" << false << false << "malformed";
    QTest::newRow("a folder") << "folder" << "" << "good" << false << false << "is not a file";
    QTest::newRow("a link") << "link" << "" << "good" << false << false << "is a link";
}

namespace {

// Puts the live Sales.mdb in the state `live` names; its bytes (for a file).
QByteArray MakeLive(vx::test::ProgramFolder &f, const QString &live)
{
    // Each branch leaves Sales.mdb in one state; "missing" matches no branch, so no file is made.
    const QString rel = QStringLiteral("Posdata/Sales.mdb");
    if (live == QLatin1String("damaged"))
        f.writeBytes(rel, "this is not a database file at all, just text that got in the way");
    else if (live == QLatin1String("empty"))
        f.writeBytes(rel, {});
    else if (live == QLatin1String("tableless"))
        vx::db::createDatabase(f.file(rel), QStringLiteral("CREATE TABLE other (a);"));
    else if (live == QLatin1String("nocashier"))
        vx::db::createDatabase(f.file(rel), QStringLiteral("CREATE TABLE tblSalesFinancial (ID INTEGER PRIMARY KEY);\n"
                                                           "CREATE TABLE tblVoid (ID INTEGER PRIMARY KEY);"));
    else if (live == QLatin1String("malformed")) {
        fillSales(f.createDatabase(rel, QStringLiteral("Sales")), demoCashiers());
        QByteArray bytes = f.readBytes(rel);
        // The first 100 bytes, the SQLite file header, stay intact so the file is still recognised
        // as a database, while the table list after it is overwritten with 0xff.
        bytes.replace(100, 200, QByteArray(200, '\xff'));   // the table list's page
        f.writeBytes(rel, bytes);
    } else if (live == QLatin1String("folder"))
        QDir().mkpath(f.file(rel));
    else if (live == QLatin1String("link")) {
        fillSales(f.createDatabase(QStringLiteral("Elsewhere/Sales.mdb"), QStringLiteral("Sales")), demoCashiers());
        // The live path becomes a symlink to a good database kept in Elsewhere.
        QFile::link(f.file(QStringLiteral("Elsewhere/Sales.mdb")), f.file(rel));
    }
    // QFileInfo::isFile follows symlinks, so the isSymLink check is needed to return empty bytes
    // for the link case; missing and folder cases also return empty.
    return QFileInfo(f.file(rel)).isFile() && !QFileInfo(f.file(rel)).isSymLink() ? f.readBytes(rel) : QByteArray();
}

} // namespace

void TestOpenDatabase::restore()
{
    QFETCH(QString, live);
    QFETCH(QString, backupFolder);
    QFETCH(QString, backup);
    QFETCH(bool, opened);
    QFETCH(bool, earlierDamaged);
    QFETCH(QString, error);
    vx::test::ProgramFolder f;
    vx::MessageScript messages;
    QStringList ini;
    // Without a backup folder the INI is written with no lines, so the lookup falls back to
    // Posdata.
    if (!backupFolder.isEmpty())
        ini << QStringLiteral("[BACKUP_PATH]") << QStringLiteral("path=") + f.file(backupFolder);
    f.writeLines(QStringLiteral("Posdata/POSCONFIG.INI"), ini);
    // The live bytes are taken before the open so the copy set aside can later be compared with
    // them.
    const QByteArray damaged = MakeLive(f, live);
    const QByteArray earlier("damage found at an earlier start");
    if (earlierDamaged)
        f.writeBytes(QStringLiteral("Posdata/Sales.mdb.damaged"), earlier);
    const QString backupRel = (backupFolder.isEmpty() ? QStringLiteral("Posdata") : backupFolder)
        + QStringLiteral("/SalesBak.mdb");
    if (backup == QLatin1String("good"))
        fillSales(f.createDatabase(backupRel, QStringLiteral("SalesBak")), {{QStringLiteral("Backup Bob"), 5, 5, 0, 0, 0}});
    else if (backup == QLatin1String("empty"))
        f.writeBytes(backupRel, {});
    else if (backup == QLatin1String("link")) {
        fillSales(f.createDatabase(QStringLiteral("Elsewhere/SalesBak.mdb"), QStringLiteral("SalesBak")), demoCashiers());
        QDir().mkpath(f.file(backupFolder));
        QFile::link(f.file(QStringLiteral("Elsewhere/SalesBak.mdb")), f.file(backupRel));
    }
    else
        QDir().mkpath(f.file(backupFolder.isEmpty() ? QStringLiteral("Posdata") : backupFolder));

    vx::ConnectionPtr c;
    QString why;
    // why is only read when the open fails.
    QCOMPARE(OpenSalesDatabase(c, f.path(), &why), opened);
    vx::CloseConnection(c);
    // Example: for "damaged again", Sales.mdb.damaged already holds the earlier text, so the new
    // damaged file must appear at Sales.mdb.damaged.2.
    const QString aside = earlierDamaged ? f.file(QStringLiteral("Posdata/Sales.mdb.damaged.2"))
                                         : f.file(QStringLiteral("Posdata/Sales.mdb.damaged"));
    if (opened) {
        QCOMPARE(LoadCashiers(f.path()), QStringList({"Backup Bob"}));
        QVERIFY(f.exists(backupRel));   // the backup stays
        // The user is told once, and where the unusable file was put; an earlier one is kept.
        QCOMPARE(int(messages.shown.size()), 1);
        QCOMPARE(messages.shown[0].title, QString("Tallyfix"));
        const QString text = messages.shown[0].text;
        QVERIFY2(text.contains(f.file(backupRel)), qPrintable(text));
        if (live == QLatin1String("missing")) {
            QVERIFY2(text.startsWith(QStringLiteral("The sales database was missing")), qPrintable(text));
        } else {
            QVERIFY2(text.endsWith(QStringLiteral("The damaged file was put in ") + aside + QLatin1Char('.')),
                     qPrintable(text));
            // mid drops the folder path and its separator, turning the absolute aside path back
            // into the relative form readBytes takes.
            QCOMPARE(f.readBytes(aside.mid(f.path().size() + 1)), damaged);
        }
        if (earlierDamaged)
            QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb.damaged")), earlier);
        // The log beside the database: two stamped lines.
        const QStringList log = QString::fromLatin1(f.readBytes(QStringLiteral("Posdata/TallyfixLog.txt")))
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(log.size(), 2);
        // Log lines are quoted comma-separated fields; the first names the missing file or where
        // the damaged one went.
        QVERIFY2(log[0].contains(live == QLatin1String("missing") ? QStringLiteral("\",\"Sales.mdb missing. Error: ")
                                                                  : QStringLiteral("\",\"Sales.mdb moved to ") + aside),
                 qPrintable(log[0]));
        QVERIFY(log[1].endsWith(QStringLiteral("\",\"Salesbak database copied as the main sales database.\"")));
    } else {
        QVERIFY2(why.contains(error), qPrintable(why));
        QVERIFY(messages.shown.empty());
        // LoadCashiers must still throw vx::db::Error, showing the live data was left unusable
        // rather than quietly replaced.
        QVERIFY_THROWS_EXCEPTION(vx::db::Error, LoadCashiers(f.path()));
        // The live file is left as it was, and nothing is set aside.
        QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb.damaged")));
        // No temporary .restoring copy may remain after a refused restore.
        QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb.restoring")));
        QVERIFY(!f.exists(QStringLiteral("Posdata/TallyfixLog.txt")));
        const QFileInfo info(f.file(QStringLiteral("Posdata/Sales.mdb")));
        if (live == QLatin1String("missing"))
            QVERIFY(!info.exists());
        else if (live == QLatin1String("folder"))
            QVERIFY(info.isDir());
        else if (live == QLatin1String("link"))
            QVERIFY(info.isSymLink());
        else
            QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb")), damaged);
    }
}

void TestOpenDatabase::busyDatabaseIsNotReplaced()
{
    vx::test::ProgramFolder f;
    vx::MessageScript messages;
    makeStation(f);
    // The backup has no cashiers, so a wrongful restore would make the final count 0 instead of 3.
    fillSales(f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak")), {});
    // The POS holds an exclusive lock on the live file.
    vx::db::Connection pos;
    pos.openFile(f.file(QStringLiteral("Posdata/Sales.mdb")));
    // An exclusive transaction keeps other connections from reading the file, so OpenSalesDatabase
    // must fail with a reason instead of treating it as damaged.
    pos.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    vx::ConnectionPtr c;
    QString error;
    QVERIFY(!OpenSalesDatabase(c, f.path(), &error));
    QVERIFY(!error.isEmpty());
    // The lock is released before the final check, which then reads the original three cashiers.
    pos.execute(QStringLiteral("ROLLBACK"));
    pos.close();
    QCOMPARE(LoadCashiers(f.path()).size(), 3);
}

// The POS is making an empty Sales.mdb: its writer holds the lock and has committed no table
// yet. The file is left to it; its rows arrive.
void TestOpenDatabase::databaseStillBeingMadeIsNotReplaced()
{
    vx::test::ProgramFolder f;
    vx::MessageScript messages;
    makeStation(f);
    fillSales(f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak")), demoCashiers());
    const QString sales = f.file(QStringLiteral("Posdata/Sales.mdb"));
    // Sales.mdb is replaced by a zero-byte file, which on its own would count as empty and be
    // restored.
    QVERIFY(QFile::remove(sales));
    QVERIFY(QFile(sales).open(QIODevice::WriteOnly));   // empty, as SQLite makes it
    {
        // The holder keeps the write lock on the empty file; the table and row it runs must end up
        // committed, as the final check expects.
        ShellHolder pos(sales, "BEGIN IMMEDIATE;", 7000,
                        "CREATE TABLE tblSalesCashier (cashiername TEXT, turnoveramount REAL); "
                        "INSERT INTO tblSalesCashier VALUES ('Made by the POS', 5);");
        QVERIFY(pos.holding);
        vx::ConnectionPtr c;
        QString error;
        const vx::test::Ticker ticker;   // the window goes on while the lock is waited for
        QVERIFY(!OpenSalesDatabase(c, f.path(), &error));
        QVERIFY2(error.startsWith(QStringLiteral("The sales database is in use by another program.")), qPrintable(error));
        // At least 5 ticks must pass during the failed open, showing the wait went on while the
        // lock was held.
        QVERIFY2(ticker.ticks() >= 5, qPrintable(QString::number(ticker.ticks())));
        QVERIFY(messages.shown.empty());
        QVERIFY(pos.finish());
    }
    // Nothing is set aside, so the holder's file was never moved.
    QCOMPARE(QDir(f.file(QStringLiteral("Posdata"))).entryList({QStringLiteral("*.damaged*")}), QStringList());
    QCOMPARE(rows(sales, "select cashiername from tblSalesCashier"), QList<QVariantList>({{QVariant("Made by the POS")}}));
}

// A program folder whose path holds characters of the connection text's syntax.
void TestOpenDatabase::anyFolderPathOpens()
{
    vx::test::ProgramFolder f;
    // Each name holds characters such as ';', '=' and quotes, and becomes its own subfolder of the
    // same ProgramFolder.
    for (const QString &name : {QStringLiteral("shop;1"), QStringLiteral("Data Source=x; y"), QStringLiteral("a'b\"c")}) {
        fillSales(f.createDatabase(name + QStringLiteral("/Posdata/Sales.mdb"), QStringLiteral("Sales")), demoCashiers());
        vx::ConnectionPtr c;
        QString error;
        QVERIFY2(OpenSalesDatabase(c, f.file(name), &error), qPrintable(error));
        QCOMPARE(LoadCashiers(f.file(name)).size(), 3);
    }
}

// A writer killed mid-transaction leaves a hot journal; then the live file is lost or emptied.
// The journal belongs to the lost file: it must go aside with it, never be rolled back into
// the restored backup.
void TestOpenDatabase::hotJournalGoesAsideWithDamagedFile_data()
{
    QTest::addColumn<QString>("live");   // what becomes of Sales.mdb after the kill
    QTest::newRow("emptied") << "empty";
    QTest::newRow("deleted") << "missing";
}

void TestOpenDatabase::hotJournalGoesAsideWithDamagedFile()
{
    QFETCH(QString, live);
    vx::test::ProgramFolder f;
    vx::MessageScript messages;
    makeStation(f);
    // The backup's single cashier, Backup Bob, lets the final check show which data was loaded.
    fillSales(f.createDatabase(QStringLiteral("Posdata/SalesBak.mdb"), QStringLiteral("SalesBak")),
              {{QStringLiteral("Backup Bob"), 5, 5, 0, 0, 0}});
    const QString sales = f.file(QStringLiteral("Posdata/Sales.mdb"));
    // The journal is made against the Sales.mdb that makeStation created, then that file is
    // emptied or deleted below.
    const QByteArray journal = MakeHotJournal(sales);
    // Over 1024 bytes shows the child really crashed mid-transaction and left the journal.
    QVERIFY2(journal.size() > 1024, "the killed writer left no journal");
    if (live == QLatin1String("empty"))
        f.writeBytes(QStringLiteral("Posdata/Sales.mdb"), {});
    else
        QVERIFY(QFile::remove(sales));

    vx::ConnectionPtr c;
    QString error;
    QVERIFY2(OpenSalesDatabase(c, f.path(), &error), qPrintable(error));
    // An "ok" integrity check shows the lost file's journal was not played back into the restored
    // copy.
    QCOMPARE(c->query(QStringLiteral("PRAGMA integrity_check")).value(0).toString(), QString("ok"));
    vx::CloseConnection(c);
    QCOMPARE(LoadCashiers(f.path()), QStringList({"Backup Bob"}));
    QVERIFY(!f.exists(QStringLiteral("Posdata/Sales.mdb-journal")));
    // The journal is moved beside the damaged file as Sales.mdb.damaged-journal, byte for byte.
    QCOMPARE(f.readBytes(QStringLiteral("Posdata/Sales.mdb.damaged-journal")), journal);
    // A deleted file leaves nothing to set aside, so only the emptied case has Sales.mdb.damaged.
    QCOMPARE(f.exists(QStringLiteral("Posdata/Sales.mdb.damaged")), live == QLatin1String("empty"));
}

int main(int argc, char *argv[])
{
    // This check runs before QCoreApplication is made; KilledWriter never returns, so the child
    // runs no tests.
    if (qEnvironmentVariableIsSet(kWriterVariable))
        KilledWriter(qEnvironmentVariable(kWriterVariable));
    QCoreApplication app(argc, argv);
    TestOpenDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_opendatabase.moc"
