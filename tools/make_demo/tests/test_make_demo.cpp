/*
 * Tests makeDemoFolder directly and the make_demo executable through QProcess. initTestCase builds
 * one demo folder at the fixed time Now and keeps its Result. The read-only tests inspect that
 * shared folder: files on disk, database rows through count, the waiting order file, the sound and
 * the ini files. Tests that write, delete or rerun use their own ProgramFolder so the shared one
 * stays as first made. Each _data slot feeds the same-named test row by row through QFETCH.
 */
#include "demodata.h"

#include <vx/database.h>
#include <vx/inifile.h>
#include <vx/testfolder.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// Fixed clock for every run: the kitchen orders' sDate is checked against its date, 2024-06-05,
// and so is the late pawn ticket's RepurchaseDate.
const QDateTime Now(QDate(2024, 6, 5), QTime(14, 0, 0));

// Opens the file, runs the query and returns the integer column named n, so every query given here
// must alias its single value as n, as in COUNT(*) AS n or BuyNumber AS n.
qint64 count(const QString &db, const QString &sql, const QVariantList &params = {})
{
    vx::db::Connection c;
    c.openFile(db);
    vx::db::Recordset rs = c.query(sql, params);
    return rs.integer("n");
}

} // namespace

class TestMakeDemo : public QObject {
    Q_OBJECT
    // One demo folder for the tests that only read it.
    std::unique_ptr<vx::test::ProgramFolder> m_demo;
    // Result of the shared run; createsTheFolder checks that it lists every expected file as
    // created and nothing as kept.
    vx::demo::Result m_result;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void executablePrintsFolderAndKeepsEverythingOnSecondRun();
    void executableWithoutFolderShowsUsage();

    void createsTheFolder_data();
    void createsTheFolder();

    void kitchenOrders();
    void waitingOrderFile();
    void alertSound();
    void settingsFiles();

    void databaseRows_data();
    void databaseRows();
    void stationsPointAtRealFolders();

    void neverOverwrites();
    void handedOverOnlyWithTheirDatabase_data();
    void handedOverOnlyWithTheirDatabase();
};

void TestMakeDemo::initTestCase()
{
    // Runs once before all tests; later read-only tests share this folder, so any test that writes
    // must make its own ProgramFolder.
    m_demo = std::make_unique<vx::test::ProgramFolder>();
    m_result = vx::demo::makeDemoFolder(m_demo->path(), Now);
}

void TestMakeDemo::cleanupTestCase()
{
    m_demo.reset();
}

void TestMakeDemo::executablePrintsFolderAndKeepsEverythingOnSecondRun()
{
    // A fresh folder, and target is a subfolder demo not yet present, so the first run has to make
    // the folder and every file in it.
    vx::test::ProgramFolder folder;
    const QString target = folder.file("demo");
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("make_demo"), {target});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // SkipEmptyParts drops the empty piece after the final newline, so last() is the folder path
    // that main prints after all created and kept lines.
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.last(), target);
    QVERIFY(lines.contains("created Posdata/KDS.mdb"));
    QVERIFY(QFileInfo::exists(target + "/Posdata/KDS.mdb"));

    // The same target again: the second run must create nothing and list the kitchen database as
    // kept, with the padding of the kept prefix.
    p.start(vx::test::executable("make_demo"), {target});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.last(), target);
    QVERIFY(lines.filter(QRegularExpression("^created ")).isEmpty());
    QVERIFY(lines.contains("kept    Posdata/KDS.mdb"));
}

void TestMakeDemo::executableWithoutFolderShowsUsage()
{
    vx::test::ProgramFolder folder;
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.setWorkingDirectory(folder.path());
    // With no argument the argument list holds only the program name, so main prints usage and
    // returns 2.
    p.start(vx::test::executable("make_demo"), {});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(p.readAllStandardError().contains("Usage: make_demo <folder>"));
    // Nothing beyond Posdata is listed in the working folder, so the usage path creates no demo
    // files there.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"Posdata"});
}

void TestMakeDemo::createsTheFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("isFolder");
    // Paths are relative and spelled as makeDemoFolder reports them, e.g. KDS.MDB in the template
    // folder but KDS.mdb in Posdata; each must be a non-empty file listed in created.
    for (const char *f : {"Posdata/Posconfig.ini", "KDS.INI", "DASHBOARD_CONFIG.INI",
                          "Posdata/pawnfees.ini", "SoundFile.wav", "Vornel.cel",
                          "Master/Database/KDS.MDB", "Master/Database/Master.mdb",
                          "Master/Database/Sales.mdb", "Posdata/KDS.mdb", "Posdata/PAWNDATA.mdb",
                          "Posdata/Accounts.mdb", "Posdata/AccountTrans.mdb", "Posdata/Sales.mdb",
                          "Backup/SalesBak.mdb", "store.mdb", "Stores/DEMO/Setup.mdb",
                          "Stores/DEMO/Master.mdb", "Stations/Till1/Posdata/SalesDashboard.mdb",
                          "Stations/Till1/Posdata/Sales.mdb",
                          "Stations/Till1/Posdata/SalesJournal.txt",
                          "Stations/Till2/Posdata/SalesDashboard.mdb"})
        QTest::newRow(f) << QString(f) << false;
    // Folder rows only check that a directory exists; they are not looked up in the created list.
    for (const char *d : {"KDSOrders", "KDSResult", "Stations/Till1/Resdat", "Stations/Bar"})
        QTest::newRow(d) << QString(d) << true;
}

void TestMakeDemo::createsTheFolder()
{
    QFETCH(QString, relative);
    QFETCH(bool, isFolder);
    const vx::test::ProgramFolder &folder = *m_demo;
    const vx::demo::Result &result = m_result;
    const QFileInfo info(folder.file(relative));
    QVERIFY2(isFolder ? info.isDir() : info.isFile(), qPrintable(relative));
    if (!isFolder) {
        QVERIFY(info.size() > 0 || relative.contains("Resdat"));
        QVERIFY(result.created.contains(relative));
    }
    // The shared folder was empty before its run, so nothing may be kept, whichever row is
    // checked.
    QVERIFY(result.kept.isEmpty());
}

void TestMakeDemo::kitchenOrders()
{
    const vx::test::ProgramFolder &folder = *m_demo;
    const QString db = folder.file("Posdata/KDS.mdb");

    // Flags hold -1 for true and 0 for false: 12 open orders, 1 picked but not complete and 2
    // completed, 15 orders in all given the flag check below.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE Completed = 0 AND Picked = 0"), 12);
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE Completed = 0 AND Picked = -1"), 1);
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE Completed = -1"), 2);
    const qint64 viewed = count(db, "SELECT COUNT(*) AS n FROM tblOrder "
                                    "WHERE Completed = 0 AND Picked = 0 AND Viewed = -1");
    // Some but not all of the 12 open orders are marked viewed.
    QVERIFY(viewed > 0 && viewed < 12);
    // Every viewed order must carry a ViewedTime.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE Viewed = -1 AND ViewedTime IS NULL"), 0);
    // One open order of 12 lines; modifiers among the open orders' lines.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM (SELECT OrderID FROM tblOrderItems "
                       "GROUP BY OrderID HAVING COUNT(*) = 12)"), 1);
    // Lines with ItemType 1 are the modifiers; more than three of them belong to open, unpicked
    // orders.
    QVERIFY(count(db, "SELECT COUNT(*) AS n FROM tblOrderItems i JOIN tblOrder o ON o.ID = i.OrderID "
                      "WHERE o.Completed = 0 AND o.Picked = 0 AND i.ItemType = 1") > 3);
    // Completed orders have every line complete; open ones none.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrderItems i JOIN tblOrder o ON o.ID = i.OrderID "
                       "WHERE i.Complete <> o.Completed"), 0);
    // Flags hold only -1 and 0; times and dates are ISO text.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE Viewed NOT IN (-1, 0) "
                       "OR Picked NOT IN (-1, 0) OR Completed NOT IN (-1, 0)"), 0);
    // GLOB accepts only HH:MM:SS text, and sDate must equal Now's date as ISO text.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE TimeOrder NOT GLOB "
                       "'[0-2][0-9]:[0-5][0-9]:[0-5][0-9]' OR sDate <> ?", {"2024-06-05"}), 0);
    // Exactly one order has an empty OrderNo, and at least two name a DeliveryCo.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE OrderNo = ''"), 1);
    QVERIFY(count(db, "SELECT COUNT(*) AS n FROM tblOrder WHERE DeliveryCo IS NOT NULL") >= 2);
    // Bound as a QString parameter, so the accented text is matched as text, not as the
    // single-byte form used in the order file.
    QCOMPARE(count(db, "SELECT COUNT(*) AS n FROM tblOrderItems WHERE Description = ?",
                   {QString::fromUtf8("Crème Brûlée")}), 1);

    // The template is empty.
    QCOMPARE(count(folder.file("Master/Database/KDS.MDB"), "SELECT COUNT(*) AS n FROM tblOrder"), 0);
}

void TestMakeDemo::waitingOrderFile()
{
    const vx::test::ProgramFolder &folder = *m_demo;
    // Exactly one order file waits, and its name is not OrderCompleted.
    const QStringList files = QDir(folder.file("KDSOrders")).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first() != "OrderCompleted");
    const QByteArray bytes = folder.readBytes("KDSOrders/" + files.first());
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(bytes.contains("Cr\xE8me Br\xFBl\xE9" "e")); // Windows-1252, not UTF-8
    // Splitting on LF leaves an empty last piece when the file ends in CRLF; removing it leaves
    // only real lines, each still ending in CR.
    QList<QByteArray> lines = bytes.split('\n');
    QVERIFY(lines.takeLast().isEmpty());
    QVERIFY(lines.size() >= 3);
    bool modifier = false;
    for (const QByteArray &line : lines) {
        QVERIFY(line.endsWith('\r'));
        // chopped(1) removes the CR before splitting; every line has 16 fields with 15 in field 4
        // and 1056 in field 11, the number in Order1056.txt, and at least one line has 1 in field
        // 3.
        const QList<QByteArray> fields = line.chopped(1).split(',');
        QCOMPARE(fields.size(), 16);
        QCOMPARE(fields.at(4), QByteArray("15"));
        QCOMPARE(fields.at(11), QByteArray("1056"));
        modifier = modifier || fields.at(3) == "1";
    }
    QVERIFY(modifier);
}

void TestMakeDemo::alertSound()
{
    // Offsets follow the 44-byte RIFF/WAVE header: RIFF size at 4, format at 20, channels at 22,
    // rate at 24, bits at 34, the data tag at 36, data size at 40, samples from 44.
    const QByteArray wav = vx::demo::beepWav();
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    const auto *d = reinterpret_cast<const uchar *>(wav.constData());
    // The RIFF size leaves out the 8 bytes of the RIFF tag and the size field itself.
    QCOMPARE(qFromLittleEndian<quint32>(d + 4), quint32(wav.size() - 8));
    QCOMPARE(qFromLittleEndian<quint16>(d + 20), quint16(1));  // PCM
    QCOMPARE(qFromLittleEndian<quint16>(d + 22), quint16(1));  // mono
    const quint32 rate = qFromLittleEndian<quint32>(d + 24);
    QCOMPARE(qFromLittleEndian<quint16>(d + 34), quint16(16)); // bits
    QCOMPARE(wav.mid(36, 4), QByteArray("data"));
    const quint32 dataSize = qFromLittleEndian<quint32>(d + 40);
    // No bytes may follow the sample data: 44 header bytes plus dataSize is the whole file.
    QCOMPARE(qint64(dataSize) + 44, qint64(wav.size()));
    // 0.2 s of 16-bit mono is rate/5 samples of 2 bytes each: at 22050 Hz that is 4410 samples,
    // 8820 bytes.
    QCOMPARE(dataSize, rate / 5 * 2); // 0.2 s
    // The kitchen display trims blanks from both ends of the sound image.
    QVERIFY(wav.front() != ' ' && wav.back() != ' ');
    // A tone, not silence: the loudest sample is well above zero.
    qint16 peak = 0;
    // Steps 2 bytes per sample and keeps the largest magnitude; 8000 is about a quarter of full
    // scale, 32767.
    for (quint32 i = 0; i < dataSize; i += 2)
        peak = qMax(peak, qint16(qAbs(qFromLittleEndian<qint16>(d + 44 + i))));
    QVERIFY(peak > 8000);

    // The written file must match beepWav() byte for byte, so each call yields the same bytes.
    QCOMPARE(m_demo->readBytes("SoundFile.wav"), wav);
}

void TestMakeDemo::settingsFiles()
{
    const vx::test::ProgramFolder &folder = *m_demo;
    // The settings file must use CRLF line endings.
    QVERIFY(folder.readBytes("Posdata/Posconfig.ini").contains("\r\n"));

    const vx::IniDocument pos = vx::IniDocument::load(folder.file("Posdata/Posconfig.ini"));
    // value() returns an optional that is empty when the key is missing, so KDSPATH must be absent
    // while RECEIPT_NAME must be present and non-empty.
    QVERIFY(!pos.value("PRINTER_SETUP", "KDSPATH"));
    QVERIFY(!pos.value("PRINTER_SETUP", "RECEIPT_NAME").value_or("").isEmpty());
    // Masterpath is an absolute path into the demo folder, the station that also holds Resdat.
    QCOMPARE(pos.value("POS_STATIONS", "Masterpath").value_or(""),
             folder.file("Stations/Till1"));
    for (const char *key : {"CASH", "CARD", "CARD2", "CHARGE"})
        QVERIFY2(!pos.value("TENDERNAMES", key).value_or("").isEmpty(), key);
    // The backup path must name a folder that really holds SalesBak.mdb, not only a string.
    QVERIFY(QFileInfo(pos.value("BACKUP_PATH", "path").value_or("") + "/SalesBak.mdb").isFile());

    const vx::IniDocument kds = vx::IniDocument::load(folder.file("KDS.INI"));
    const QList<QPair<QString, QString>> expected{
        {"DISPLAY_TYPE", "0"}, {"GRID_FONTSIZE", "11"}, {"ROWHEIGHT", "28"},
        {"COLQTY_WIDTH", "50"}, {"COLDESC_WIDTH", "255"}, {"LOCATION", "1"},
        {"PICKING_AREA", "PICKING"}, {"DISPATCH_AREA", "DISPATCH"}};
    // value_or with a marker makes an absent key fail with a readable value instead of an empty
    // string.
    for (const auto &[key, value] : expected)
        QCOMPARE(kds.value("SETTINGS", key).value_or("<missing>"), value);
}

void TestMakeDemo::databaseRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("tickets") << "Posdata/PAWNDATA.mdb" << "SELECT COUNT(*) AS n FROM tblSummary"
                             << qint64(3);
    // One ticket is due on or before Now's date and not completed; the dates compare as ISO text.
    QTest::newRow("late ticket") << "Posdata/PAWNDATA.mdb"
        << "SELECT COUNT(*) AS n FROM tblSummary WHERE RepurchaseDate <= '2024-06-05' AND Completed = 0"
        << qint64(1);
    QTest::newRow("next ticket") << "Posdata/PAWNDATA.mdb"
                                 << "SELECT BuyNumber AS n FROM tblNumber" << qint64(5003);
    QTest::newRow("accounts") << "Posdata/Accounts.mdb"
                              << "SELECT COUNT(*) AS n FROM tblAccountDetail" << qint64(5);
    // The next account id, 1006, must be above every CUSTID present, as the following row checks,
    // so a new account does not reuse an id.
    QTest::newRow("next account id") << "Posdata/Accounts.mdb"
                                     << "SELECT idnum AS n FROM tblNextID" << qint64(1006);
    QTest::newRow("next id is free") << "Posdata/Accounts.mdb"
        << "SELECT COUNT(*) AS n FROM tblAccountDetail WHERE CUSTID >= (SELECT idnum FROM tblNextID)"
        << qint64(0);
    QTest::newRow("postings") << "Posdata/AccountTrans.mdb"
        << "SELECT COUNT(*) AS n FROM tblTransaction WHERE TransType = 4" << qint64(3);
    QTest::newRow("points rows") << "Posdata/AccountTrans.mdb"
        << "SELECT COUNT(*) AS n FROM tblTransaction WHERE POINTS IS NOT NULL" << qint64(3);
    QTest::newRow("balances match postings") << "Posdata/Accounts.mdb"
        << "SELECT COUNT(*) AS n FROM tblAccountDetail WHERE CurrentRunBalance IS NOT NULL"
        << qint64(3);
    QTest::newRow("cashiers") << "Posdata/Sales.mdb" << "SELECT COUNT(*) AS n FROM tblSalesCashier"
                              << qint64(3);
    // Each cashier's turnover must split into its four tenders; the 0.001 margin absorbs
    // floating-point sums.
    QTest::newRow("cashier tenders add up") << "Posdata/Sales.mdb"
        << "SELECT COUNT(*) AS n FROM tblSalesCashier WHERE "
           "abs(turnoveramount - totalcash - totalcard - totalcard2 - totalcharge) > 0.001"
        << qint64(0);
    // The single day row joined with the one-row sums of all cashiers counts 1 only when all four
    // tender totals agree.
    QTest::newRow("day totals match cashiers") << "Posdata/Sales.mdb"
        << "SELECT COUNT(*) AS n FROM tblSalesFinancial f, (SELECT sum(totalcash) c, "
           "sum(totalcard) k, sum(totalcard2) k2, sum(totalcharge) h FROM tblSalesCashier) s "
           "WHERE abs(f.TotalCash - s.c) < 0.001 AND abs(f.TotalCard - s.k) < 0.001 "
           "AND abs(f.TotalCard2 - s.k2) < 0.001 AND abs(f.TotalCharge - s.h) < 0.001"
        << qint64(1);
    QTest::newRow("voids") << "Stations/Till1/Posdata/Sales.mdb"
                           << "SELECT COUNT(*) AS n FROM tblVoid" << qint64(3);
    QTest::newRow("backup") << "Backup/SalesBak.mdb" << "SELECT COUNT(*) AS n FROM tblSalesCashier"
                            << qint64(3);
    QTest::newRow("till 2 totals") << "Stations/Till2/Posdata/SalesDashboard.mdb"
                                   << "SELECT COUNT(*) AS n FROM tblSalesFinancial" << qint64(1);
    QTest::newRow("till 1 waste") << "Stations/Till1/Posdata/SalesDashboard.mdb"
                                  << "SELECT COUNT(*) AS n FROM tblWastage" << qint64(3);
    QTest::newRow("stores") << "store.mdb"
        << "SELECT COUNT(*) AS n FROM tblStores WHERE storename = 'DEMO'" << qint64(1);
    // tillactive is text, so it is compared with '1'; the two active stations' folders are checked
    // in stationsPointAtRealFolders.
    QTest::newRow("stations") << "Stores/DEMO/Setup.mdb"
        << "SELECT COUNT(*) AS n FROM tblLocations WHERE tillactive = '1'" << qint64(2);
    QTest::newRow("master stations") << "Stores/DEMO/Master.mdb"
                                     << "SELECT COUNT(*) AS n FROM tblLocations" << qint64(3);
    QTest::newRow("quote lines") << "Stores/DEMO/Master.mdb"
                                 << "SELECT COUNT(*) AS n FROM tblQuoteItems" << qint64(2);
    // The template databases under Master/Database hold tables but no rows.
    QTest::newRow("empty master template") << "Master/Database/Master.mdb"
                                           << "SELECT COUNT(*) AS n FROM tblLocations" << qint64(0);
    QTest::newRow("empty sales template") << "Master/Database/Sales.mdb"
        << "SELECT COUNT(*) AS n FROM tblSalesFinancial" << qint64(0);
}

void TestMakeDemo::databaseRows()
{
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(qint64, expected);
    const vx::test::ProgramFolder &folder = *m_demo;
    // file is relative to the shared demo folder; each sql row aliases its value as n for count.
    QCOMPARE(count(folder.file(file), sql), expected);
}

void TestMakeDemo::stationsPointAtRealFolders()
{
    const vx::test::ProgramFolder &folder = *m_demo;
    vx::db::Connection c;
    c.openFile(folder.file("Stores/DEMO/Setup.mdb"));
    vx::db::Recordset rs = c.query("SELECT id, connectdetail, tillactive FROM tblLocations "
                                   "WHERE tillactive = '1' ORDER BY id");
    QCOMPARE(rs.recordCount(), 2);
    for (; !rs.eof(); rs.moveNext()) {
        const QString station = rs.text("connectdetail");
        // Each active station's connectdetail must be a real folder holding
        // Posdata/SalesDashboard.mdb.
        QVERIFY2(QFileInfo(station + "/Posdata/SalesDashboard.mdb").isFile(), qPrintable(station));
    }
    // The master station keeps open tables: eleven "_" fields, one of them ending in "F".
    const QStringList tables = QDir(folder.file("Stations/Till1/Resdat")).entryList(QDir::Files);
    QCOMPARE(tables.size(), 3);
    for (const QString &name : tables)
        QCOMPARE(name.split('_').size(), 11);
    QCOMPARE(tables.filter(QRegularExpression("F$")).size(), 1);
}

void TestMakeDemo::neverOverwrites()
{
    // A folder of its own, since this test writes files before and between runs.
    vx::test::ProgramFolder folder;
    // Present before the first run, spelled otherwise: kept, and no second copy made.
    folder.writeBytes("Posdata/kds.MDB", "not a database");
    folder.writeLines("kds.ini", {"[SETTINGS]", "LOCATION=2"});
    QVERIFY(QDir().mkpath(folder.file("kdsorders")));

    vx::demo::Result first = vx::demo::makeDemoFolder(folder.path(), Now);
    QVERIFY(first.kept.contains("Posdata/KDS.mdb"));
    QVERIFY(first.kept.contains("KDS.INI"));
    QCOMPARE(folder.readBytes("Posdata/kds.MDB"), QByteArray("not a database"));
    // No second file under the canonical spelling is written beside the existing one.
    QVERIFY(!folder.exists("Posdata/KDS.mdb"));
    QVERIFY(!folder.exists("KDS.INI"));
    QVERIFY(!folder.exists("KDSOrders"));
    // The kitchen database was there: no order file is handed to it.
    QVERIFY(QDir(folder.file("kdsorders")).entryList(QDir::Files).isEmpty());
    // The ini file is unchanged; its CRLF endings come from writeLines.
    QCOMPARE(folder.readBytes("kds.ini"), QByteArray("[SETTINGS]\r\nLOCATION=2\r\n"));

    // A second run adds what was removed and leaves the rest alone.
    const QByteArray pawn = folder.readBytes("Posdata/PAWNDATA.mdb");
    QVERIFY(QFile::remove(folder.file("SoundFile.wav")));
    vx::demo::Result second = vx::demo::makeDemoFolder(folder.path(), Now);
    // Only the removed sound file is made again; nothing else, including order files, is
    // recreated.
    QCOMPARE(second.created, QStringList{"SoundFile.wav"});
    QCOMPARE(folder.readBytes("Posdata/PAWNDATA.mdb"), pawn);
    // Still three tickets: rows were neither appended nor rebuilt.
    QCOMPARE(count(folder.file("Posdata/PAWNDATA.mdb"), "SELECT COUNT(*) AS n FROM tblSummary"), 3);
}

// Each run of the demo script runs make_demo: files a program takes away (the kitchen's
// order, the loyalty upload's station files) are not handed over again; a new database
// that takes them comes with them.
void TestMakeDemo::handedOverOnlyWithTheirDatabase_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("files");
    // Each row names a database and the files created only together with it, in the order the run
    // creates them.
    QTest::newRow("kitchen order") << "Posdata/KDS.mdb" << QStringList{"KDSOrders/Order1056.txt"};
    QTest::newRow("loyalty files") << "Posdata/AccountTrans.mdb"
                                   << QStringList{"Stations/Till1/CARD_REGISTRATION.TXT",
                                                  "Stations/Till1/Posdata/FinPoints.txt"};
}

void TestMakeDemo::handedOverOnlyWithTheirDatabase()
{
    QFETCH(QString, database);
    QFETCH(QStringList, files);
    vx::test::ProgramFolder folder;
    const vx::demo::Result first = vx::demo::makeDemoFolder(folder.path(), Now);
    for (const QString &file : files) {
        QVERIFY2(first.created.contains(file), qPrintable(file));
        QVERIFY(QFile::remove(folder.file(file)));   // taken by the program
    }

    // Two more runs with the database still present must create nothing, so the consumed files
    // stay gone.
    for (int run = 0; run < 2; ++run) {
        const vx::demo::Result again = vx::demo::makeDemoFolder(folder.path(), Now);
        QVERIFY(again.created.isEmpty());
        for (const QString &file : files)
            QVERIFY2(!folder.exists(file), qPrintable(file));
    }

    // Removing the database makes the next run create it and then its files, in exactly that
    // order, and nothing else.
    QVERIFY(QFile::remove(folder.file(database)));
    const vx::demo::Result fresh = vx::demo::makeDemoFolder(folder.path(), Now);
    QCOMPARE(fresh.created, QStringList{database} + files);
}

QTEST_GUILESS_MAIN(TestMakeDemo)
#include "test_make_demo.moc"
