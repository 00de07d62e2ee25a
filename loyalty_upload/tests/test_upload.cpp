// "Upload Data" and "UnAllocated Points": cards and points into the account databases.
#include <QtTest>

#include "frmmain.h"
#include "loyal_fixture.h"
#include "loyalstate.h"

#include <vx/databaseholder.h>
#include <vx/messages.h>

using namespace loyal;
using loyaltest::LoyalFolder;

namespace {

// The exact text the upload shows, titled "Upload Error", when some points lines match no account;
// unallocatedAndReupload and leftoverBackupKept compare messages to it character for character, so
// it must match the application's text exactly.
const QString UploadErrorText =
    "There were points that were no allocated to accounts. \r\n"
    "These points have been saved and can be re-uploaded by clicking on the button UNALLOCATED POINTS.";

// A snapshot of Accounts.mdb taken as a whole, so one comparison catches both changed account rows
// and a tblNextID counter that moved without adding rows.
struct Accounts {
    QStringList rows;   // "CARDNO|CUSTID|CELL|ACCOUNTTYPE|CUSTNAME|SIGNUPDATE" ordered by CUSTID
    qint64 nextId = 0;
};

// Flattens each account row into one pipe-joined string in CUSTID order, so a single QCOMPARE
// against an expected list checks both the content and the order of the rows.
Accounts readAccounts(const LoyalFolder &f)
{
    Accounts a;
    auto rs = f.query("Posdata/Accounts.mdb", "SELECT * FROM tblAccountDetail ORDER BY CUSTID");
    for (; !rs.eof(); rs.moveNext())
        a.rows << QStringList{rs.text("CARDNO"), rs.text("CUSTID"), rs.text("CELL"), rs.text("ACCOUNTTYPE"),
                              rs.text("CUSTNAME"), rs.text("SIGNUPDATE")}
                      .join('|');
    // The counter the upload advances as it hands out customer ids; the tests compare it to see
    // how many ids were used.
    auto n = f.query("Posdata/Accounts.mdb", "SELECT idnum FROM tblNextID");
    a.nextId = n.integer("idnum");
    return a;
}

// "CUSTID|SDATE|SALENUMBER|POINTS|STORENAME|NEWPOINTS" of the rows after `afterId`.
QStringList readPoints(const LoyalFolder &f, qint64 afterId = 0)
{
    QStringList rows;
    // Only rows with an ID above afterId are returned, so a test that seeds earlier history can
    // take lastTransactionId first and then see just what the upload posted. The default of 0
    // returns every row. NEWPOINTS goes through number() and QString::number, so 2.5 reads as
    // "2.5" and 5 reads as "5".
    auto rs = f.query("Posdata/AccountTrans.mdb", "SELECT * FROM tblTransaction WHERE ID > ? ORDER BY ID", {afterId});
    for (; !rs.eof(); rs.moveNext())
        rows << QStringList{rs.text("CUSTID"), rs.text("SDATE"), rs.text("SALENUMBER"), rs.text("POINTS"),
                            rs.text("STORENAME"), QString::number(rs.number("NEWPOINTS"))}
                    .join('|');
    return rows;
}

// The highest transaction ID so far, used as the afterId cut-off for readPoints.
qint64 lastTransactionId(const LoyalFolder &f)
{
    return f.query("Posdata/AccountTrans.mdb", "SELECT MAX(ID) AS m FROM tblTransaction").integer("m");
}

} // namespace

// Each *_data slot supplies the rows for the slot of the same name. Every test builds its own
// LoyalFolder, MessageScript, LoyalState and frmMain, so no state carries from one test to the
// next.
class TestUpload : public QObject {
    Q_OBJECT
private slots:
    void cards_data();
    void cards();
    void cardFailureWritesNothing();
    void lastCustomerIdIsNotWrapped();
    void busyDatabaseSaysItIsInUse_data();
    void busyDatabaseSaysItIsInUse();
    void busyDatabaseKeepsOneHalf_data();
    void busyDatabaseKeepsOneHalf();
    void points_data();
    void points();
    void unallocatedAndReupload();
    void unallocatedWithoutFile();
    void pointsFailureKeepsEverything_data();
    void pointsFailureKeepsEverything();
    void badLinesSetAside_data();
    void badLinesSetAside();
    void badCardLinesSetAside();
    void accountDatabaseMissing();
    void leftoverBackupKept();
    void batchRecordedWithItsPostings();
};

void TestUpload::cards_data()
{
    QTest::addColumn<QStringList>("existing");   // card numbers with accounts 500, 501, ...
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QStringList>("added");      // new rows
    QTest::addColumn<qint64>("nextId");

    // The table starts empty and the counter is at 1041, so the two new cards get ids 1041 and
    // 1042 and the counter ends at 1043. CUSTNAME is "Cust_" followed by the id, and SIGNUPDATE is
    // the date FixedDay pins.
    QTest::newRow("two new cards get consecutive ids")
        << QStringList() << QStringList{"6001,0825550101,1", "6002,0825550102,2"}
        << QStringList{"6001|1041|0825550101|Loyalty Points|Cust_1041|2026-12-12",
                       "6002|1042|0825550102|Loyalty Points|Cust_1042|2026-12-12"}
        << qint64(1043);
    // A card that already has an account (id 500) is skipped even though its cell number differs,
    // so no id is used and the counter stays at 1041.
    QTest::newRow("known card adds nothing") << QStringList{"6001"} << QStringList{"6001,0829999999,1"}
                                             << QStringList() << qint64(1041);
    // The same card twice in one file: only the first line's cell number (…0103) is stored and one
    // id is used, so the counter ends at 1042.
    QTest::newRow("card listed twice gets one account")
        << QStringList() << QStringList{"6003,0825550103,1", "6003,0825550199,2"}
        << QStringList{"6003|1041|0825550103|Loyalty Points|Cust_1041|2026-12-12"} << qint64(1042);
    // Card numbers and cell numbers that contain apostrophes must be stored unchanged.
    QTest::newRow("apostrophe in card and cell")
        << QStringList() << QStringList{"O'6004,08'2,1"}
        << QStringList{"O'6004|1041|08'2|Loyalty Points|Cust_1041|2026-12-12"} << qint64(1042);
}

// The steps run in order: seed the accounts, take a snapshot, write MASTERCARDS.TXT, load the
// form, let CollectData read the file, then upload. The expected table is the snapshot followed by
// the added rows, because new ids sort after the seeded ids 500 and up.
void TestUpload::cards()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, added);
    QFETCH(qint64, nextId);

    LoyalFolder f;
    // Pins the day, so SIGNUPDATE comes out as the 2026-12-12 that the expected rows contain.
    loyaltest::FixedDay day;
    for (int i = 0; i < existing.size(); ++i)
        f.addAccount(500 + i, existing[i]);
    const QStringList before = readAccounts(f).rows;
    f.folder.writeLines("MASTERCARDS.TXT", merged);
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectData();
    // The button is enabled by hand before the click; a successful upload must leave it disabled,
    // as the last check shows.
    w.cmdUpload->setEnabled(true);
    w.cmdUpload_Click();

    // On failure, QVERIFY2 prints the text of every message shown, so an unexpected dialog appears
    // in the test log.
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    const Accounts a = readAccounts(f);
    QCOMPARE(a.rows, before + added);
    QCOMPARE(a.nextId, nextId);
    // A successful upload deletes the cards file.
    QVERIFY(!f.folder.exists("MASTERCARDS.TXT"));
    QVERIFY(!w.cmdUpload->isEnabled());
}

// A NULL idnum makes the card write fail. The test expects one message titled "Loyaltypush", no
// account rows and MASTERCARDS.TXT left intact. Once the counter is set to 7, the same form
// uploads the card exactly once and the counter becomes 8.
void TestUpload::cardFailureWritesNothing()
{
    LoyalFolder f;
    f.execute("Posdata/Accounts.mdb", "UPDATE tblNextID SET idnum = NULL");
    f.folder.writeLines("MASTERCARDS.TXT", {"6001,0825550101,1"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectData();
    w.cmdUpload_Click();
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.startsWith("An error occurred writing the card data to the database. \r\nError:"));
    QCOMPARE(messages.shown[0].title, QString("Loyaltypush"));
    QVERIFY(readAccounts(f).rows.isEmpty());
    QCOMPARE(f.lines("MASTERCARDS.TXT"), QStringList({"6001,0825550101,1"}));

    // Mended: the next upload adds the card once.
    f.execute("Posdata/Accounts.mdb", "UPDATE tblNextID SET idnum = 7");
    // Clears the first upload's message, so the next check sees only what the second upload shows.
    messages.clear();
    // Reads the kept MASTERCARDS.TXT again before the retry.
    w.CollectData();
    w.cmdUpload_Click();
    QVERIFY(messages.shown.empty());
    QCOMPARE(readAccounts(f).rows.size(), 1);
    QCOMPARE(readAccounts(f).nextId, qint64(8));
}

// The largest id there can be in tblNextID: the card gets no account (no wrap to a negative
// id), the message says why, and the lines are kept.
void TestUpload::lastCustomerIdIsNotWrapped()
{
    LoyalFolder f({"DEMO"}, 1041);
    // 9223372036854775807 is the largest qint64. Using it as an id leaves no next id to store, so
    // the upload must refuse, name the value in its message and add nothing.
    f.execute("Posdata/Accounts.mdb", "UPDATE tblNextID SET idnum = 9223372036854775807");
    f.folder.writeLines("MASTERCARDS.TXT", {"6001,0825550101,1"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectData();
    w.cmdUpload_Click();
    QCOMPARE(messages.texts(),
             QStringList("An error occurred writing the card data to the database. \r\nError:The next customer id in "
                         "tblNextID, 9223372036854775807, is the largest id there can be: no account can be given an id "
                         "after it. No card was added."));
    QVERIFY(readAccounts(f).rows.isEmpty());
    QCOMPARE(f.lines("MASTERCARDS.TXT"), QStringList({"6001,0825550101,1"}));
}

void TestUpload::busyDatabaseSaysItIsInUse_data()
{
    // Only compared against "EXCLUSIVE", to set the holder's exclusive flag.
    QTest::addColumn<QByteArray>("lock");
    // Both rows expect the same text. It holds no %1 marker, so the arg() call in the test leaves
    // it unchanged.
    QTest::addColumn<QString>("text");
    // A writer in the middle of its commit keeps even the opening out; one that holds only the
    // write lock keeps the upload's transaction out.
    QTest::newRow("exclusive lock, at the opening")
        << QByteArray("EXCLUSIVE") << "The account databases are in use by another program, so the cards were not "
                                      "uploaded; they are kept for the next upload. Try again in a moment.";
    QTest::newRow("write lock, at the upload")
        << QByteArray("IMMEDIATE") << "The account databases are in use by another program, so the cards were not "
                                      "uploaded; they are kept for the next upload. Try again in a moment.";
}

// The POS holds ACCOUNTS.MDB past the wait: the message says it is in use (not that the
// folder name may have changed), and the cards wait for the next upload.
void TestUpload::busyDatabaseSaysItIsInUse()
{
    QFETCH(QByteArray, lock);
    QFETCH(QString, text);
    LoyalFolder f;
    f.folder.writeLines("MASTERCARDS.TXT", {"6001,0825550101,1"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectData();
    // Locks Accounts.mdb from outside the form. holding() confirms the lock is in place before the
    // click, so the upload meets it; finish() must return true afterwards.
    vx::test::DatabaseHolder pos(f.folder.file("Posdata/Accounts.mdb"), 8000, {}, lock == "EXCLUSIVE");
    QVERIFY(pos.holding());
    w.cmdUpload_Click();
    QVERIFY(pos.finish());
    QCOMPARE(messages.texts(), QStringList(text.arg(QDir::cleanPath(f.folder.file("Posdata")))));
    // Neither lock lets any card in, and the cards file is kept line for line.
    QVERIFY(readAccounts(f).rows.isEmpty());
    QCOMPARE(f.lines("MASTERCARDS.TXT"), QStringList({"6001,0825550101,1"}));
}

// Each row names the database being held and whether its holder is exclusive. It also says whether
// the cards half is the part kept, and gives the message expected.
void TestUpload::busyDatabaseKeepsOneHalf_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("exclusive");   // a writer in the middle of its commit: the opening waits
    // True when Accounts.mdb is held: the cards stay in their file and the points post. False is
    // the reverse: the card is added and the points stay.
    QTest::addColumn<bool>("cardsKept");
    QTest::addColumn<QString>("text");
    QTest::newRow("Accounts.mdb held") << "Posdata/Accounts.mdb" << false << true
                                       << "The account databases are in use by another program, so the cards were not "
                                          "uploaded; they are kept for the next upload. The points were posted. Try "
                                          "again in a moment.";
    QTest::newRow("AccountTrans.mdb held") << "Posdata/AccountTrans.mdb" << false << false
                                           << "The account databases are in use by another program, so the points were "
                                              "not posted; they are kept for the next upload. The cards were uploaded. "
                                              "Try again in a moment.";
    QTest::newRow("AccountTrans.mdb held in its commit")
        << "Posdata/AccountTrans.mdb" << true << false
        << "The account databases are in use by another program, so the points were not posted; they are kept for the "
           "next upload. The cards were uploaded. Try again in a moment.";
}

// Another program holds the write lock of one account database past the wait while cards and
// points are uploaded: the half that needs it is kept, the other goes in, and the message
// says which.
void TestUpload::busyDatabaseKeepsOneHalf()
{
    QFETCH(QString, held);
    QFETCH(bool, exclusive);
    QFETCH(bool, cardsKept);
    QFETCH(QString, text);
    LoyalFolder f;
    f.addAccount(500, "6002");
    // One new card (6001) and one points line for the existing card 6002 (account 500), so each
    // half needs a different database.
    const QStringList cards{"6001,0825550101,1"}, points{"6002,10,1,2026-12-10,ANN,1,1"};
    f.folder.writeLines("MASTERCARDS.TXT", cards);
    f.folder.writeLines("MASTERPOINTS.TXT", points);
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectData();
    w.CollectPoints();
    vx::test::DatabaseHolder pos(f.folder.file(held), 8000, {}, exclusive);
    QVERIFY(pos.holding());
    w.cmdUpload_Click();
    QVERIFY(pos.finish());
    QCOMPARE(messages.texts(), QStringList(text));
    // A partly done upload warns with the exclamation icon.
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Exclamation);
    // Accounts.mdb held: only the seeded account remains. AccountTrans.mdb held: the new card is
    // added as well, giving 2 rows.
    QCOMPARE(readAccounts(f).rows.size(), cardsKept ? 1 : 2);
    QCOMPARE(f.lines("MASTERCARDS.TXT"), cardsKept ? cards : QStringList());
    // The points line either posts one row or posts nothing and stays in MASTERPOINTS.TXT.
    QCOMPARE(readPoints(f).size(), cardsKept ? 1 : 0);
    QCOMPARE(f.lines("MASTERPOINTS.TXT"), cardsKept ? QStringList() : points);
}

void TestUpload::points_data()
{
    // Each value becomes the POINTS of an earlier row for customer 500. These are added after a
    // row of 20 for customer 501.
    QTest::addColumn<QVariantList>("history");   // POINTS of earlier rows of customer 500; empty: none
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QStringList>("posted");

    // The latest row for customer 500 holds 100. The first line posts 100+10=110, and the second
    // builds on that new row: 110+5=115. SDATE is the pinned day, not the date in the line, and
    // the third field becomes SALENUMBER.
    QTest::newRow("running balance builds on the row just posted")
        << QVariantList{50, 100} << QStringList{"6001,10,1,2026-12-10,ANN,1,1", "6001,5,2,2026-12-11,ANN,1,1"}
        << QStringList{"500|2026-12-12|1|110|DEMO|10", "500|2026-12-12|2|115|DEMO|5"};
    // The latest row has NULL points, so the balance starts from 0 rather than from the 100 before
    // it, and POINTS is 7.
    QTest::newRow("latest row without points")
        << QVariantList{100, QVariant()} << QStringList{"6001,7,3,2026-12-10,ANN,1,2"}
        << QStringList{"500|2026-12-12|3|7|DEMO|7"};
    // NEWPOINTS keeps 2.5 while POINTS holds 2. The sale number "00123" is stored as 123.
    QTest::newRow("half points with no earlier row")
        << QVariantList() << QStringList{"6001,2.5,00123,2026-12-10,ANN,1,1"}
        << QStringList{"500|2026-12-12|123|2|DEMO|2.5"};
    // A sale number that is not a number is stored as 0.
    QTest::newRow("non-numeric sale id")
        << QVariantList() << QStringList{"6001,4,ABC,2026-12-10,ANN,1,1"} << QStringList{"500|2026-12-12|0|4|DEMO|4"};
    // " -.5x" is read by its leading number as -0.5, which goes into NEWPOINTS; the balance shows
    // 0.
    QTest::newRow("points with a numeric lead")
        << QVariantList() << QStringList{"6001, -.5x,7,2026-12-10,ANN,1,1"} << QStringList{"500|2026-12-12|7|0|DEMO|-0.5"};
    // Card 6002 maps to customer 501, whose seeded row holds 20, so the balance is 24. Customer
    // 500's rows play no part.
    QTest::newRow("other customer's rows do not count")
        << QVariantList() << QStringList{"6002,4,9,2026-12-10,ANN,1,1"} << QStringList{"501|2026-12-12|9|24|DEMO|4"};
}

void TestUpload::points()
{
    QFETCH(QVariantList, history);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, posted);

    LoyalFolder f;
    loyaltest::FixedDay day;
    f.addAccount(500, "6001");
    f.addAccount(501, "6002");
    f.addTransaction(501, 20);
    for (const QVariant &p : history)
        f.addTransaction(500, p);
    // Taken after all seeding, so readPoints returns only the rows this upload posts.
    const qint64 last = lastTransactionId(f);
    f.folder.writeLines("MASTERPOINTS.TXT", merged);
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectPoints();
    w.cmdUpload_Click();
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(readPoints(f, last), posted);
    // A clean upload deletes MASTERPOINTS.TXT, creates no unallocated file and hides both grids.
    QVERIFY(!f.folder.exists("MASTERPOINTS.TXT"));
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTS.TXT"));
    QVERIFY(!w.GridPoints->isVisibleTo(&w));
    QVERIFY(!w.GridCards->isVisibleTo(&w));
}

// In the first upload, card 7777 has no account. Its line moves to UNALLOCATEDPOINTS.TXT with an
// information message, and the unallocated button is enabled. After account 501 is created for
// 7777, the re-upload posts that line, removes both unallocated files and leaves the new
// MASTERPOINTS.TXT alone.
void TestUpload::unallocatedAndReupload()
{
    LoyalFolder f;
    loyaltest::FixedDay day;
    f.addAccount(500, "6001");
    f.folder.writeLines("MASTERPOINTS.TXT", {"6001,10,1,2026-12-10,ANN,1,1", "7777,3,2,2026-12-10,BOB,2,4"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectPoints();
    w.cmdUpload_Click();
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("Upload Error"));
    QCOMPARE(messages.shown[0].text, UploadErrorText);
    QCOMPARE(messages.shown[0].icon, vx::MsgIcon::Information);
    // Only the card that has an account posts.
    QCOMPARE(readPoints(f), QStringList({"500|2026-12-12|1|10|DEMO|10"}));
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList({"7777,3,2,2026-12-10,BOB,2,4"}));
    QVERIFY(!f.folder.exists("MASTERPOINTS.TXT"));
    // The unallocated-points button is enabled once lines have been set aside.
    QVERIFY(w.cmdUnallocPoints->isEnabled());

    // New points collected meanwhile stay in MASTERPOINTS.TXT during the re-upload.
    f.folder.writeLines("MASTERPOINTS.TXT", {"6001,1,5,2026-12-12,ANN,1,1"});
    // Gives 7777 an account before the re-upload, so the set-aside line can post this time.
    f.addAccount(501, "7777");
    messages.clear();
    w.cmdUnallocPoints_Click();
    // The form stays in unallocated mode from this click until the upload ends.
    QVERIFY(w.UnallocatedMode);
    QVERIFY(w.cmdUpload->isEnabled());
    // Row 0 is the header row (unallocatedWithoutFile sees 1 row with no file), so 2 rows means
    // one set-aside line. Column 1 holds its card number.
    QCOMPARE(w.GridPoints->rows(), 2);
    QCOMPARE(w.GridPoints->cellText(1, 1), QString("7777"));
    w.cmdUpload_Click();
    QVERIFY(messages.shown.empty());
    QVERIFY(!w.UnallocatedMode);
    // Customer 501 has no earlier rows, so its balance is just the 3 points.
    QCOMPARE(readPoints(f), QStringList({"500|2026-12-12|1|10|DEMO|10", "501|2026-12-12|2|3|DEMO|3"}));
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTS.TXT"));
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTSOLD.TXT"));
    // The re-upload reads only the unallocated file; the points collected in the meantime wait in
    // MASTERPOINTS.TXT.
    QCOMPARE(f.lines("MASTERPOINTS.TXT"), QStringList({"6001,1,5,2026-12-12,ANN,1,1"}));
}

// With no unallocated file, the button still shows the grid with just its header row. Uploading it
// shows no message, posts nothing and creates neither unallocated file.
void TestUpload::unallocatedWithoutFile()
{
    LoyalFolder f;
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.cmdUnallocPoints_Click();
    QCOMPARE(w.GridPoints->rows(), 1);
    QVERIFY(w.GridPoints->isVisibleTo(&w));
    w.cmdUpload_Click();
    QVERIFY(messages.shown.empty());
    QVERIFY(readPoints(f).isEmpty());
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTS.TXT"));
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTSOLD.TXT"));
}

void TestUpload::pointsFailureKeepsEverything_data()
{
    // The same failure is checked once for collected points and once for unallocated points.
    QTest::addColumn<bool>("unallocatedMode");
    QTest::newRow("collected points") << false;
    QTest::newRow("unallocated points") << true;
}

// Customer 501's stored points are not a number, so posting the third line fails partway through
// the batch. No row may remain after `last`, and the source file must keep all four lines. That
// includes 9999, which has no account and must not be moved to UNALLOCATEDPOINTS.TXT. The message
// text is the one card failures use.
void TestUpload::pointsFailureKeepsEverything()
{
    QFETCH(bool, unallocatedMode);
    LoyalFolder f;
    f.addAccount(500, "6001");
    f.addAccount(501, "6002");
    f.addTransaction(501, "lots");   // not a number: posting 6002 fails
    const QStringList lines{"6001,10,1,2026-12-10,ANN,1,1", "9999,1,2,2026-12-10,ANN,1,1",
                            "6002,5,3,2026-12-10,ANN,1,1", "6001,2,4,2026-12-10,ANN,1,1"};
    // The file the lines are read from, which must come back unchanged.
    const QString file = unallocatedMode ? "UNALLOCATEDPOINTS.TXT" : "MASTERPOINTS.TXT";
    f.folder.writeLines(file, lines);
    const qint64 last = lastTransactionId(f);
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    // Unallocated lines are loaded through the button; collected lines are loaded through
    // CollectPoints.
    if (unallocatedMode)
        w.cmdUnallocPoints_Click();
    else
        w.CollectPoints();
    w.cmdUpload_Click();
    QCOMPARE(int(messages.shown.size()), 1);
    QVERIFY(messages.shown[0].text.startsWith("An error occurred writing the card data to the database. \r\nError:"));
    QVERIFY(readPoints(f, last).isEmpty());   // nothing half-posted
    QCOMPARE(f.lines(file), lines);           // every line kept for a later upload
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTSOLD.TXT"));
    // In collected mode, the line for 9999 must not have been set aside as unallocated either.
    if (!unallocatedMode)
        QVERIFY(!f.folder.exists("UNALLOCATEDPOINTS.TXT"));
}

// Each row gives a bad line and the reason its message must name.
void TestUpload::badLinesSetAside_data()
{
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("reason");
    QTest::newRow("too few fields") << "6001,1" << "too few fields or no card number";
    QTest::newRow("no card number") << ",4,2,2026-12-10,ANN,1,1" << "too few fields or no card number";
    QTest::newRow("points not a number") << "6001,abc,2,2026-12-10,ANN,1,1" << "the points are not a number";
    QTest::newRow("points empty") << "6001,,2,2026-12-10,ANN,1,1" << "the points are not a number";
    // 3000000000 is above 2147483647, the largest 32-bit signed integer, and the reason given is
    // about the balance, not the points.
    QTest::newRow("balance overflows") << "6001,3000000000,2,2026-12-10,ANN,1,1" << "the points balance is out of range";
    // 1e999 is beyond the range of a double, so the points themselves are out of range.
    QTest::newRow("points overflow") << "6001,1e999,2,2026-12-10,ANN,1,1" << "the points are out of range";
}

// A bad line is set aside with one message naming the file and the line; the lines around
// it are posted, and later uploads neither post nor report it again.
void TestUpload::badLinesSetAside()
{
    QFETCH(QString, bad);
    QFETCH(QString, reason);
    LoyalFolder f;
    loyaltest::FixedDay day;
    f.addAccount(500, "6001");
    f.folder.writeLines("MASTERPOINTS.TXT", {"6001,10,1,2026-12-10,ANN,1,1", bad, "6001,5,3,2026-12-10,ANN,1,1"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectPoints();
    w.cmdUpload_Click();
    QCOMPARE(messages.texts(), QStringList("1 line(s) could not be uploaded and have been set aside in "
                                           "MASTERPOINTS.BAD.TXT:\r\nMASTERPOINTS.TXT line 2 (" + reason + "): " + bad));
    // The balance goes 10 and then 15, skipping the bad line.
    QCOMPARE(readPoints(f), QStringList({"500|2026-12-12|1|10|DEMO|10", "500|2026-12-12|3|15|DEMO|5"}));
    QCOMPARE(f.lines("MASTERPOINTS.BAD.TXT"), QStringList{bad});
    QVERIFY(!f.folder.exists("MASTERPOINTS.TXT"));

    // The second upload must not report the line set aside earlier or post it again, and it leaves
    // MASTERPOINTS.BAD.TXT as it was.
    f.folder.writeLines("MASTERPOINTS.TXT", {"6001,1,4,2026-12-11,ANN,1,1"});
    messages.clear();
    w.CollectPoints();
    w.cmdUpload_Click();
    QVERIFY2(messages.shown.empty(), qPrintable(messages.texts().join('\n')));
    // The two earlier rows plus the new one.
    QCOMPARE(readPoints(f).size(), 3);
    QCOMPARE(f.lines("MASTERPOINTS.BAD.TXT"), QStringList{bad});
}

// An earlier MASTERCARDS.BAD.TXT must keep its line, with this upload's two bad lines added after
// it. The message counts and lists only this upload's lines, giving their line numbers in
// MASTERCARDS.TXT. The one good card still gets its account.
void TestUpload::badCardLinesSetAside()
{
    LoyalFolder f;
    f.folder.writeLines("MASTERCARDS.BAD.TXT", {"6004"});   // set aside earlier
    f.folder.writeLines("MASTERCARDS.TXT", {"6005,0825550105,1", "6006,1", ",0825550107,1"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectData();
    w.cmdUpload_Click();
    QCOMPARE(messages.texts(),
             QStringList("2 line(s) could not be uploaded and have been set aside in MASTERCARDS.BAD.TXT:\r\n"
                         "MASTERCARDS.TXT line 2 (too few fields or no card number): 6006,1\r\n"
                         "MASTERCARDS.TXT line 3 (too few fields or no card number): ,0825550107,1"));
    QCOMPARE(readAccounts(f).rows.size(), 1);
    QCOMPARE(f.lines("MASTERCARDS.BAD.TXT"), QStringList({"6004", "6006,1", ",0825550107,1"}));
    QVERIFY(!f.folder.exists("MASTERCARDS.TXT"));
}

// AccountTrans.mdb is removed. The cards still go in (the seeded account plus 6005), while the
// points stay in their file and one connection error is shown. The expected path ends in the file
// name in capitals.
void TestUpload::accountDatabaseMissing()
{
    LoyalFolder f;
    QFile::remove(f.folder.file("Posdata/AccountTrans.mdb"));
    f.addAccount(500, "6001");
    f.folder.writeLines("MASTERCARDS.TXT", {"6005,0825550105,1"});
    f.folder.writeLines("MASTERPOINTS.TXT", {"6001,10,1,2026-12-10,ANN,1,1"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectData();
    w.CollectPoints();
    w.cmdUpload_Click();
    QCOMPARE(int(messages.shown.size()), 1);
    QCOMPARE(messages.shown[0].title, QString("Master Account Database Error"));
    QVERIFY(messages.shown[0].text.startsWith("The system can't connect to the AccountTrans database path: "
                                              + QDir::cleanPath(f.folder.file("Posdata")) + "/ACCOUNTTRANS.MDB\r\n\r\n"));
    QVERIFY(!f.folder.exists("MASTERCARDS.TXT"));   // the cards went in
    QCOMPARE(readAccounts(f).rows.size(), 2);
    QCOMPARE(f.lines("MASTERPOINTS.TXT"), QStringList({"6001,10,1,2026-12-10,ANN,1,1"}));
    // Neither s.Cn nor s.Cn2 may be left set after the failed upload.
    QVERIFY(!s.Cn && !s.Cn2);
}

// UNALLOCATEDPOINTSOLD.TXT stands for a run that stopped midway. Its line must rejoin the
// unallocated lines, so the grid lists both. The 6001 line posts, 7777 is set aside again, and the
// old file is gone.
void TestUpload::leftoverBackupKept()
{
    LoyalFolder f;
    loyaltest::FixedDay day;
    f.addAccount(500, "6001");
    f.folder.writeLines("UNALLOCATEDPOINTSOLD.TXT", {"7777,3,2,2026-12-10,BOB,2,4"});   // an interrupted run's
    f.folder.writeLines("UNALLOCATEDPOINTS.TXT", {"6001,10,1,2026-12-10,ANN,1,1"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    QCOMPARE(w.GridPoints->rows(), 1);   // the left lines are back with the others at start
    w.cmdUnallocPoints_Click();
    // The header row plus one line from the old file and one from the current file.
    QCOMPARE(w.GridPoints->rows(), 3);
    w.cmdUpload_Click();
    QCOMPARE(messages.texts(), QStringList{UploadErrorText});   // 7777 still has no account
    QCOMPARE(readPoints(f), QStringList({"500|2026-12-12|1|10|DEMO|10"}));
    QCOMPARE(f.lines("UNALLOCATEDPOINTS.TXT"), QStringList({"7777,3,2,2026-12-10,BOB,2,4"}));
    QVERIFY(!f.folder.exists("UNALLOCATEDPOINTSOLD.TXT"));
}

// The batch row commits with the postings; a database made before the table existed gets it.
void TestUpload::batchRecordedWithItsPostings()
{
    LoyalFolder f;
    // Drops the batch table, so the upload has to create it.
    f.execute("Posdata/AccountTrans.mdb", "DROP TABLE tblLoyaltyBatch");
    f.addAccount(500, "6001");
    // Three lines: one posts, one has no account and one is malformed. LineCount counts all three,
    // and Posted counts only the first.
    f.folder.writeLines("MASTERPOINTS.TXT", {"6001,10,1,2026-12-10,ANN,1,1", "7777,3,2,2026-12-10,BOB,2,4", "6001,x"});
    vx::MessageScript messages;
    LoyalState s;
    frmMain w(s);
    w.Form_Load();
    w.CollectPoints();
    w.cmdUpload_Click();
    auto rs = f.query("Posdata/AccountTrans.mdb", "SELECT * FROM tblLoyaltyBatch");
    QCOMPARE(rs.recordCount(), 1);
    QVERIFY(!rs.text("BatchName").isEmpty());
    QCOMPARE(rs.text("SourceFile"), QString("MASTERPOINTS.TXT"));
    QCOMPARE(rs.integer("LineCount"), qint64(3));
    QCOMPARE(rs.integer("Posted"), qint64(1));
    QCOMPARE(readPoints(f).size(), 1);
}

// QTEST_MAIN supplies main(). The .moc include is needed because TestUpload declares Q_OBJECT
// inside this .cpp file.
QTEST_MAIN(TestUpload)
#include "test_upload.moc"
