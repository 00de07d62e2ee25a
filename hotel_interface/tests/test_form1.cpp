// The main window against a loopback hotel system: connection, in-house list, posting,
// response and history files, journal.
#include <QtTest>
#include <vx/closedport.h>

#include "form1.h"
#include "posting.h"
#include "hotel_fixture.h"
#include "roomstate.h"

#include <QDir>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/programexit.h>
#include <vx/screenshot.h>
#include <vx/smalldisk.h>

using namespace hotel;
using namespace hoteltest;

using ReplyScript = QList<QPair<int, QByteArray>>;   // (ms after the posting, bytes)

namespace {

// Per-test fixture that ties together a temporary program folder, a message-box script, a loopback
// hotel server, the room state and the main window. Members are built in declaration order, so the
// folder and the server exist before the constructor writes the ini with the server's port. The
// window is built last and destroyed first. The window sits in a unique_ptr so a test can put a
// fresh Form1 over the same state, folder and server, as recordOutlivesOtherSales does.
struct Station {
    // Holds the ini, Hotel.txt, the journal, HOTEL_RESPONSE.TXT, ROOMLINK_POSTING.TXT and
    // Roomlink_History; journal(folder) and postingRecord(folder) read their results from here.
    vx::test::ProgramFolder folder;
    // Scripted answers are consumed in the order the questions are shown, and every message shown
    // is recorded with its text, title, icon and buttons for the checks.
    vx::MessageScript messages;
    // Tests configure it through inHouseReply, postReply, postScript, segment, gapMs and
    // closeAfterList. It records each request in received and counts connections.
    HotelServer hotel;
    // Passed by reference to every Form1 this Station builds, so it is shared across the three
    // windows of recordOutlivesOtherSales.
    RoomState state;
    std::unique_ptr<Form1> form;

    // withSale false leaves Hotel.txt unwritten, for tests that write their own sale bytes, a
    // link, or no sale at all. rooms is the in-house reply the server sends, ThreeRooms unless
    // given.
    explicit Station(bool withSale = true, const QByteArray &rooms = ThreeRooms)
    {
        // The reply is set before the window exists, because Form_Load connects and asks for the
        // list right away.
        hotel.inHouseReply = rooms;
        // The port comes from the running loopback server, so each Station talks only to its own
        // hotel.
        writeIni(folder, "127.0.0.1", QString::number(hotel.port()));
        if (withSale)
            folder.writeLines("Hotel.txt", SaleLines);
        // The window is built after the ini and sale are in place. setReplyWait rewrites the ini
        // after this point and still takes effect, so the ini is read no earlier than Form_Load.
        form = std::make_unique<Form1>(state);
    }
    // Starts the window and waits until the list is shown.
    bool startAndList()
    {
        // Waits up to 10 s for "File read" or, when there is no sale file, "Rooms Listed", and
        // then up to 10 s more for the panel colour. A timeout returns false, so QVERIFY fails the
        // test.
        form->Form_Load();
        return QTest::qWaitFor([&] { return journal(folder).contains("File read") || journal(folder).contains("Rooms Listed"); },
                               10000)
               && QTest::qWaitFor([&] { return form->Label3->backColor() == 0x80FF80u; }, 10000);
    }
    // Seconds the posting waits for "Success" (key ReplyWait); set before the start.
    void setReplyWait(const QString &seconds)
    {
        // Rewrites the whole ini with the same host and port plus the wait, so it must run before
        // startAndList; calling it later has no effect on a load that has already happened.
        writeIni(folder, "127.0.0.1", QString::number(hotel.port()), seconds);
    }
    void pick(int row)
    {
        // Row 0 is the heading and rooms start at row 1; column 1 holds the room number.
        // headingRowIsNeverPicked shows that a click on row 0 picks nothing.
        form->Grid1->clickCell(row, 1);
    }
};

} // namespace

// Qt Test runs each private slot as a test case, with init before it and cleanup after it.
// Data-driven cases take their rows from the matching _data slot.
class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    // With the clock fixed, every history copy ends in _12Dec2026_201507 and the posting record's
    // time reads 2026-12-12 20:15:07, so file names and messages can be compared literally.
    void init() { vx::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(20, 15, 7))); }
    // Clears the fixed time so one case's clock does not reach the next.
    void cleanup() { vx::Clock::clearFixed(); }

    void successfulPosting();
    void postedTextKeepsEveryCharacter();
    void failedPostingKeepsEverythingAndMayBeRepeated();
    void unsolicitedSuccessIsNotAPostingReply();
    void postingIsSentOnce();
    void closeWritesCloseAndKeepsSale();
    void connectCallFails_data();
    void connectCallFails();
    void refusedConnectionTurnsPanelRed();
    void reconnectListsAgainWithoutDoubling();
    void postingWhileNotConnected();
    void reconnectAfterTheHotelDroppedTheLink();
    void processWithoutPickAsksForCustomer();
    void listing_data();
    void listing();
    void parseErrorSelectsPosition();
    void withoutSaleFileProcessStaysDisabled();
    void listArrivingInPieces_data();
    void listArrivingInPieces();
    void replyInSeveralReads_data();
    void replyInSeveralReads();
    void headingRowIsNeverPicked();
    void failedHistoryCopyIsJournalledAndShown_data();
    void failedHistoryCopyIsJournalledAndShown();
    void lateReply_data();
    void lateReply();
    void closeWhileAPostingIsOutstandingAsks();
    void unwritableResponseEndsTheProgramAndKeepsTheSale();
    void roomValuesGoOutAsSent_data();
    void roomValuesGoOutAsSent();
    void saleFileMissingAValue_data();
    void saleFileMissingAValue();
    void listEndedByTheQuietRule_data();
    void listEndedByTheQuietRule();
    void hotelClosedTheLinkAfterTheList();
    void recordOutlivesOtherSales();
    void leavingAnOutstandingPostingAsks_data();
    void leavingAnOutstandingPostingAsks();
    void closeTellsThePosOfACharge();
    void fullDiskSendsNothing();
};

// Full happy path: connect, list, pick, confirm, post, receive "Success", write the response, move
// the sale into history, unload.
void TestForm1::successfulPosting()
{
    Station st;
    QVERIFY(st.startAndList());
    // The request on the wire is exactly the 21 characters.
    QCOMPARE(st.hotel.received.value(0), QByteArray(R"("request" : "inhouse")"));
    QCOMPARE(st.form->Label3->caption(), QString("Connected to the server"));
    QCOMPARE(st.form->Label3->borderColor(), 0x7F0000u);   // dark blue, whatever its back colour
    // Four rows: the heading plus the three rooms of ThreeRooms.
    QCOMPARE(st.form->Grid1->rows(), 4);
    QCOMPARE(st.form->Grid1->cellText(0, 2), QString("Customer"));
    QCOMPARE(st.form->Grid1->cellText(2, 1), QString("102"));
    QCOMPARE(st.form->Grid1->cellText(3, 2), QString("Carla Diaz"));
    QCOMPARE(st.form->Grid1->columnWidthUnits(2), 330);
    QVERIFY(st.form->cmdProcess->isEnabled());
    // Two items, matching the two sale lines of SaleLines that reappear below in the posted JSON
    // and the history copy.
    QCOMPARE(st.form->lstItems->count(), 2);
    // The second pick replaces the first; txtRes and the Selected fields follow the last row
    // clicked.
    st.pick(1);
    st.pick(3);
    QCOMPARE(st.form->txtRes->text(), QString("65490"));
    QCOMPARE(st.form->SelectedCustomer, QString("Carla Diaz"));
    QCOMPARE(st.form->SelectedSplit, QString("A"));
    vx::saveScreenshot(st.form.get(), "roomlink", "Form1");

    // The one Yes answers the "You are posting the sale to this customer" question checked just
    // below.
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.shown.at(0).text, QString("You are posting the sale to this customer: Carla Diaz"));
    QCOMPARE(st.messages.shown.at(0).title, QString("Room Charge"));
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    // The body is built from the sale file's lines in order (docket, terminal, waiter, date, time,
    // tip, then one item per line), with resno and split taken from the picked row. qty stays a
    // quoted string, while tip and unitcost go out as bare numbers with two decimals.
    QCOMPARE(st.hotel.received.value(1),
             QByteArray(R"({"request":"accountpost","resno":"65490","split":"A","docket":"1234","terminal":"Main Bar",)"
                        R"("waiter":"W1","date":"08/11/2019","time":"09:45","tip":15.00,"lineitems":[)"
                        R"({"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":25.00},)"
                        R"({"item":"Burger","category":"Food","type":"Charge","qty":"1","unitcost":89.50}]})"));
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    // Hotel.txt is gone, and its bytes are found unchanged in the history copy below.
    QVERIFY(!st.folder.exists("Hotel.txt"));
    // The copy is named Hotel_<customer>_<resno>_<split>_<ddMMMyyyy>_<HHmmss>.txt, with the date
    // and time from the fixed clock.
    const QString copy = "Roomlink_History/Hotel_Carla Diaz_65490_A_12Dec2026_201507.txt";
    QVERIFY(st.folder.exists(copy));
    QCOMPARE(st.folder.readBytes(copy), QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n15.00\r\n"
                                                   "Coke,Beverages,Charge,2,25.00\r\nBurger,Food,Charge,1,89.50\r\n"));
    QCOMPARE(st.form->lblResult->caption(), QString("Success"));
    // The full journal of one run, starting with an empty line. connectCallFails shows the same
    // first four entries, so that empty line is written before "Loading...".
    QCOMPARE(journal(st.folder),
             QStringList({"", "Loading...", "Start Connect to Server", "Comms 1 data received", "Start parsing",
                          "Data parsed", "Start List Rooms", "Rooms Listed", "Reading Hotel file", "File read",
                          "PROCESS ROOM: 65490", "File Created", "Start file send", "Backup file created"}));
    QVERIFY(journal(st.folder).at(0).isEmpty());
    // After unloading, the window is hidden as well.
    QVERIFY(!st.form->isVisible());
}

// A no-break space in the sale goes out as it stands (a text box would turn it into a
// plain blank).
void TestForm1::postedTextKeepsEveryCharacter()
{
    // No sale is written by Station here, so the edited lines can be written in its place.
    Station st(false);
    QStringList lines = SaleLines;
    // Index 1 is the terminal line, the second line of the sale file.
    lines[1] = QString::fromUtf8("Main\u00a0Bar");
    st.folder.writeLines("Hotel.txt", lines);
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    // received[0] is the in-house request and received[1] the posting, so two entries mean the
    // posting has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(st.hotel.received.size() >= 2, 10000);
    // The terminal must arrive as the single byte 0xA0. The literal is split after \xa0 because a
    // following B would otherwise be read as part of the hex escape.
    QVERIFY2(st.hotel.received.value(1).contains("\"terminal\":\"Main\xa0" "Bar\""),
             st.hotel.received.value(1).constData());
}

// A refused posting keeps the sale and the window, and a second posting asks first and then goes
// out byte for byte the same.
void TestForm1::failedPostingKeepsEverythingAndMayBeRepeated()
{
    Station st;
    // The reply carries "SUCCESS" in capitals and is still judged an error, so the check is not a
    // case-insensitive search for the word.
    st.hotel.postReply = "SUCCESS: no, room closed";
    // A one-second reply wait lets the posting stop being outstanding well within the test's 10 s
    // timeouts.
    st.setReplyWait("1");
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_COMPARE_WITH_TIMEOUT(st.form->lblResult->caption(), QString("Error"), 10000);
    QVERIFY(st.form->lblResult->isVisibleTo(st.form.get()));
    QCOMPARE(journal(st.folder).last(), QString("Comms2 Error "));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(!st.form->Unloaded);
    // CommState is back at 0 after the error; postingWhileNotConnected shows it left at 2 when the
    // send never happens.
    QCOMPARE(st.form->CommState, std::uint8_t(0));
    // The error label appears before the wait ends. Only after the wait does Reply stop being
    // outstanding, and Process would refuse a new posting before then.
    QTRY_VERIFY_WITH_TIMEOUT(!st.form->Reply.outstanding(), 10000);
    // The error is journalled once even though the wait goes on after it is shown.
    QCOMPARE(journal(st.folder).count("Comms2 Error "), 1);

    // Posting again with the same holders, this time charged: the user is asked first, since
    // the hotel may have charged the room the first time.
    st.hotel.postReply = "Success";
    // Two answers: one for the customer confirmation and one for the re-post question. The re-post
    // question is the last one shown.
    st.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.messages.texts().last().endsWith("Its outcome is unknown. Check the room's account in the hotel "
                                                "system before posting it again.\r\n\r\nPost it again?"));
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    // The record of the sale goes from its unanswered state to CHARGED once "Success" arrives.
    QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
    // The repeat sends exactly the bytes of the first posting.
    QCOMPARE(st.hotel.received.value(1), st.hotel.received.value(2));
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));

    // Answering No posts nothing.
    Station other;
    QVERIFY(other.startAndList());
    other.pick(2);
    other.messages.answers = {vx::MsgResult::No};
    other.form->cmdProcess_Click();
    // The pause gives any wrongly sent posting time to reach the server before the count.
    QTest::qWait(200);
    // Only the in-house request arrived; answering No stops before the record file is created.
    QCOMPARE(other.hotel.received.size(), 1);
    QVERIFY(!journal(other.folder).contains("File Created"));
}

void TestForm1::unsolicitedSuccessIsNotAPostingReply()
{
    // Text from the hotel with no posting outstanding is only displayed. It never charges, writes
    // a response or moves the sale.
    Station st;
    QVERIFY(st.startAndList());
    // The server pushes "Success" on its own, with no posting sent.
    st.hotel.send("Success");
    QTest::qWait(300);
    // The text lands in txtOriginal, the same box the in-house list is shown in.
    QTRY_COMPARE_WITH_TIMEOUT(st.form->txtOriginal->toPlainText(), QString("Success"), 5000);
    QVERIFY(!st.form->Unloaded);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QVERIFY(!st.folder.exists("Roomlink_History"));
}

void TestForm1::closeWritesCloseAndKeepsSale()
{
    Station st;
    QVERIFY(st.startAndList());
    // With nothing outstanding, Close finishes synchronously: no question, no wait.
    st.form->cmdClose_Click();
    QVERIFY(st.form->Unloaded);
    QVERIFY(st.messages.shown.empty());   // nothing outstanding: no question
    // CLOSE is written for the POS while Hotel.txt stays, so the sale is neither charged nor lost.
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QCOMPARE(journal(st.folder).last(), QString("Close Clicked"));
    QCOMPARE(st.form->Winsock1.State(), 0);
}

// Each row makes the connect call fail before any socket work: no ini at all, a port with a
// letter, or a port above 65535.
void TestForm1::connectCallFails_data()
{
    QTest::addColumn<bool>("withIni");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    // A missing ini gives the same Type mismatch as a port with a letter.
    QTest::newRow("no ROOMLINK.ini") << false << "" << "Error in Module ConnectDB. Error Type mismatch";
    QTest::newRow("port with a letter") << true << "5050a" << "Error in Module ConnectDB. Error Type mismatch";
    QTest::newRow("port out of range") << true << "70000" << "Error in Module ConnectDB. Error Invalid argument";
}

// No server is started; the form is built on the stack with its own folder and state.
void TestForm1::connectCallFails()
{
    QFETCH(bool, withIni);
    QFETCH(QString, port);
    QFETCH(QString, error);
    vx::test::ProgramFolder folder;
    if (withIni)
        writeIni(folder, "127.0.0.1", port);
    RoomState state;
    Form1 form(state);
    form.Form_Load();
    // The failure is journalled right after "Start Connect to Server", and nothing of listing or
    // the sale follows it.
    QCOMPARE(journal(folder), QStringList({"", "Loading...", "Start Connect to Server", error}));
    // Timer1 is left running after the failed call, and one tick sets the closed caption and
    // colour.
    QVERIFY(form.Timer1.isActive());
    form.Timer1_Timer();
    QCOMPARE(form.Label3->caption(), QString("Not connected to the server"));
    QCOMPARE(form.Label3->backColor(), 0x80FFFFu);
    QVERIFY(form.Timer1.isActive());   // goes on showing the closed state
}

// Unlike connectCallFails, the connect call is made and the hotel refuses it, which stops Timer1
// and turns the panel a different colour.
void TestForm1::refusedConnectionTurnsPanelRed()
{
    vx::test::ProgramFolder folder;
    // ClosedPort yields a port that nothing listens on, so the connection is refused.
    const vx::test::ClosedPort closed;
    writeIni(folder, "127.0.0.1", QString::number(closed.port()));
    RoomState state;
    Form1 form(state);
    form.Form_Load();
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->backColor(), 0x8080FFu, 10000);
    QCOMPARE(form.Label3->caption(), QString("Not connected to the server"));
    QVERIFY(!form.Timer1.isActive());
    QCOMPARE(form.Winsock1.State(), 0);
}

// Re-Connect clears the list at once, keeps the pick, reconnects and lists again. Re-reading the
// sale does not double its items.
void TestForm1::reconnectListsAgainWithoutDoubling()
{
    Station st;
    QVERIFY(st.startAndList());
    st.pick(2);
    // lblResult is shown by hand so that Re-Connect hiding it can be seen.
    st.form->lblResult->show();
    st.form->cmdReconnect_Click();
    // The grid drops to the heading row synchronously, before the new list arrives.
    QCOMPARE(st.form->Grid1->rows(), 1);
    QVERIFY(st.form->lblResult->isHidden());
    QCOMPARE(st.form->txtRes->text(), QString("65461"));   // the pick stays
    QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Grid1->rows(), 4, 10000);
    // The sale file is read a second time, yet lstItems below still holds two items, so it is
    // cleared before being refilled.
    QTRY_COMPARE_WITH_TIMEOUT(journal(st.folder).count("File read"), 2, 10000);
    QCOMPARE(st.form->lstItems->count(), 2);
    // Each connection sends the in-house request once, two in all.
    QCOMPARE(st.hotel.received.count(QByteArray(R"("request" : "inhouse")")), 2);
    QVERIFY(journal(st.folder).contains("Reconnect Clicked"));
}

// A posting attempted after Disconnect fails at the send step. The record and file steps before it
// have already run.
void TestForm1::postingWhileNotConnected()
{
    Station st;
    QVERIFY(st.startAndList());
    st.pick(1);
    st.form->Disconnect();
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
    // The last three entries show "File Created" and "Start file send" happen before the
    // connection is checked.
    QCOMPARE(journal(st.folder).mid(journal(st.folder).size() - 3),
             QStringList({"File Created", "Start file send", "Not currently connected to host"}));
    QCOMPARE(st.form->CommState, std::uint8_t(2));
    // Nothing beyond the in-house request reached the hotel.
    QCOMPARE(st.hotel.received.size(), 1);
    // The in-house request likewise only changes the panel.
    st.form->Label3->setCaption(QString());
    st.form->GetData();
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
}

// When the hotel drops the link, Re-Connect must reconnect rather than fail in ConnectDB because
// of the socket's leftover state.
void TestForm1::reconnectAfterTheHotelDroppedTheLink()
{
    Station st;
    QVERIFY(st.startAndList());
    // The server closes its side, and the window's socket moves to state 8 in response.
    st.hotel.client->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Winsock1.State(), 8, 5000);
    st.form->cmdReconnect_Click();
    QVERIFY(!journal(st.folder).last().startsWith("Error in Module ConnectDB"));
    QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Grid1->rows(), 4, 10000);
    // After reconnecting, the socket is back in state 7, the state it holds while connected in
    // closeWhileAPostingIsOutstandingAsks.
    QCOMPARE(st.form->Winsock1.State(), 7);
}

void TestForm1::processWithoutPickAsksForCustomer()
{
    Station st;
    QVERIFY(st.startAndList());
    st.form->cmdProcess_Click();
    QCOMPARE(int(st.messages.shown.size()), 1);
    // The text is compared with its trailing blanks exactly as shown.
    QCOMPARE(st.messages.shown[0].text, QString("Select a customer.      "));
    QCOMPARE(st.messages.shown[0].icon, vx::MsgIcon::Information);
    QCOMPARE(st.messages.shown[0].title, QString("Room Charge"));
    // No confirmation and no posting: only the in-house request was received.
    QCOMPARE(st.hotel.received.size(), 1);
}

// Each row feeds one in-house reply to the listing code. It gives the expected grid rows, the text
// of cell (1,1), the start of any message, and the last journal line.
void TestForm1::listing_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("room1");
    QTest::addColumn<QString>("message");   // "" none; else the start of the message
    QTest::addColumn<QString>("lastJournal");
    // The object-of-room-objects form of ThreeRooms lists three rooms under the heading.
    QTest::newRow("object of room objects") << QString(ThreeRooms) << 4 << "101" << "" << "File read";
    // Array rows are accepted: the room number given as a number shows as "305", and the fifth
    // element is ignored.
    QTest::newRow("array of arrays, fifth item ignored")
        << R"([[[305,"Dan Wu","70001","C","extra"]]])" << 2 << "305" << "" << "File read";
    // An empty rooms array leaves only the heading row and raises no message.
    QTest::newRow("empty room list") << R"({"rooms":[]})" << 1 << "" << "" << "File read";
    QTest::newRow("first item a text") << R"({"rooms":"none"})" << 1 << ""
                                       << "Error in listing rooms. Error Object required" << "File read";
    // Two rows means a row was added before the error, yet its room cell is empty, so the error
    // occurs before that cell is filled.
    QTest::newRow("room with three items") << R"({"rooms":[["101","Anna","1"]]})" << 2 << ""
                                           << "Error in listing rooms. Error Subscript out of range" << "File read";
    QTest::newRow("null value") << R"({"rooms":[["101",null,"1","A"]]})" << 2 << ""
                                << "Error in listing rooms. Error Invalid use of Null" << "File read";
    // Text that is not JSON fails in parsing; only the "Error " prefix is fixed.
    QTest::newRow("not JSON") << "rooms please" << 1 << "" << "Error " << "File read";
}

// Bypasses the socket by setting what a received list leaves behind (OriginalText, txtOriginal,
// lblResult, ListArrived), starting Timer2, and calling its handler directly.
void TestForm1::listing()
{
    QFETCH(QString, reply);
    QFETCH(int, rows);
    QFETCH(QString, room1);
    QFETCH(QString, message);
    QFETCH(QString, lastJournal);
    vx::test::ProgramFolder folder;
    folder.writeLines("Hotel.txt", SaleLines);
    vx::MessageScript messages;
    RoomState state;
    Form1 form(state);
    form.OriginalText = reply;
    form.txtOriginal->setPlainText(reply);
    form.lblResult->setCaption("Received Data");
    form.ListArrived = true;
    form.Timer2.start();
    form.Timer2_Timer();
    // Timer2_Timer stops its own timer, so a list is handled once.
    QVERIFY(!form.Timer2.isActive());
    QCOMPARE(form.Grid1->rows(), rows);
    QCOMPARE(form.Grid1->cellText(1, 1), room1);
    // Every row, including the failing ones, ends with "File read", so the sale file is read even
    // after a listing error.
    QCOMPARE(journal(folder).last(), lastJournal);
    QVERIFY(form.cmdProcess->isEnabled());
    // Process is enabled and the panel shows the listed colour even when the listing failed.
    QCOMPARE(form.Label3->backColor(), 0x80FF80u);
    if (message.isEmpty()) {
        QCOMPARE(int(messages.shown.size()), 0);
        QCOMPARE(form.Grid1->cellText(0, 4), QString("Split"));
        QVERIFY(journal(folder).contains("Rooms Listed"));
    } else {
        QVERIFY(!messages.shown.empty());
        // The failure may be the first or last message shown, so either end is accepted; the texts
        // are joined into the failure output.
        QVERIFY2(messages.shown.back().text.startsWith(message) || messages.shown.front().text.startsWith(message),
                 qPrintable(messages.texts().join(" | ")));
        QCOMPARE(messages.shown.back().title, QString("Roomlink"));
        QVERIFY(!journal(folder).contains("Rooms Listed"));
        // Either the entry before "File read" is the listing error, or parsing was journalled,
        // which covers the not-JSON row.
        QVERIFY(journal(folder).last(2).first().startsWith("Error in listing rooms. Error ")
                || journal(folder).contains("Start parsing"));
    }
}

// ParseData is called directly on broken JSON. The message ends with a 1-based character position,
// and the box selects that one character.
void TestForm1::parseErrorSelectsPosition()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    RoomState state;
    Form1 form(state);
    form.OriginalText = R"({"rooms":[1,2,}x)";
    form.txtOriginal->setPlainText(form.OriginalText);
    form.ParseData();
    QCOMPARE(int(messages.shown.size()), 1);
    const QString text = messages.shown[0].text;
    // The number after the last blank is the position. For example, a message ending " 15" means
    // the selection starts at index 14 and is one character long.
    QVERIFY2(text.startsWith("Error -21471") && text.contains("\r\n\r\n"), qPrintable(text));
    const int p = text.mid(text.lastIndexOf(' ') + 1).toInt();
    QVERIFY(p > 0);
    QCOMPARE(form.txtOriginal->textCursor().selectionStart(), p - 1);
    QCOMPARE(form.txtOriginal->textCursor().selectedText().size(), 1);
    // Without Form_Load, the journal holds neither the leading empty line nor "Loading...", only
    // the parse step.
    QCOMPARE(journal(folder), QStringList({"Start parsing"}));
}

// With no sale file, the rooms are still listed, but Process stays off and the sale is never read.
void TestForm1::withoutSaleFileProcessStaysDisabled()
{
    Station st(false);
    QVERIFY(st.startAndList());
    QCOMPARE(st.form->Grid1->rows(), 4);
    QVERIFY(!st.form->cmdProcess->isEnabled());
    // startAndList passed here through "Rooms Listed", since "Reading Hotel file" and "File read"
    // never appear.
    QVERIFY(!journal(st.folder).contains("Reading Hotel file"));
    QCOMPARE(st.form->Label3->backColor(), 0x80FF80u);
}

// However the list arrives, it is listed once, whole, and what follows it is no reply.
void TestForm1::listArrivingInPieces_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("after");   // written right behind the list
    QTest::addColumn<int>("segment");        // 0: one write
    QTest::addColumn<int>("gapMs");
    // The size bound keeps 1448-byte segments at five or six writes: 6500 / 1448 rounds up to 5,
    // and 7500 / 1448 rounds up to 6.
    const QByteArray hundred = roomList(100);
    QVERIFY(hundred.size() > 6500 && hundred.size() < 7500);
    QTest::newRow("100 rooms in LAN segments") << hundred << QByteArray() << 1448 << 5;
    // One byte per write, 1 ms apart, so every read holds a fragment.
    QTest::newRow("a byte at a time") << roomList(3) << QByteArray() << 1 << 1;
    // The trailing "Success" comes in the same write as the list and must not be taken as a
    // posting reply.
    QTest::newRow("glued to a following text") << roomList(3) << QByteArray("Success") << 0 << 0;
    // With 1000-byte segments, the boundary between list and trailing text falls inside a read.
    QTest::newRow("glued, in segments") << hundred << QByteArray("{\"note\":\"Success\"}") << 1000 << 5;
    // A 2 MB list in one write; the 60 s wait below is sized for this row.
    QTest::newRow("2 MB in one write") << roomList(8000, 200) << QByteArray() << 0 << 0;
}

void TestForm1::listArrivingInPieces()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, after);
    QFETCH(int, segment);
    QFETCH(int, gapMs);
    // Rooms are counted by the "room" keys in the list, so the grid size can be checked against
    // any row.
    const int rooms = int(list.count("\"room\""));
    // The list and the trailing text form one in-house reply.
    Station st(true, list + after);
    // Segmenting is set on the server before Form_Load, so the in-house reply itself is split.
    st.hotel.segment = segment;
    st.hotel.gapMs = gapMs;
    st.form->Form_Load();
    QTRY_VERIFY_WITH_TIMEOUT(journal(st.folder).contains("File read"), 60000);
    // Past the quiet time nothing more is made of the text behind the list.
    QTest::qWait(st.form->QuietMs + 300);
    QVERIFY2(st.messages.shown.empty(), qPrintable(st.messages.texts().join(" | ")));
    // However many reads the list took, its arrival is journalled once.
    QCOMPARE(journal(st.folder).count("Comms 1 data received"), 1);
    QCOMPARE(journal(st.folder).count("Rooms Listed"), 1);
    QCOMPARE(st.form->Grid1->rows(), rooms + 1);
    // Rooms are numbered from 101, so the last row of roomList(3) is 103.
    QCOMPARE(st.form->Grid1->cellText(rooms, 1), QString::number(100 + rooms));
    // OriginalText holds the list alone: its length equals the list's, without the trailing text.
    QCOMPARE(st.form->OriginalText.size(), list.size());
    QVERIFY(!st.form->Unloaded);
    QVERIFY(st.folder.exists("Hotel.txt"));
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
}

// A posting's reply is judged on "Success" or when the hotel pauses, not on its first read.
void TestForm1::replyInSeveralReads_data()
{
    QTest::addColumn<ReplyScript>("script");
    QTest::addColumn<bool>("charged");
    using Script = ReplyScript;
    // "Processing" alone does not decide; the "Success" 400 ms later charges.
    QTest::newRow("Processing, then Success") << Script{{0, "Processing"}, {400, "Success"}} << true;
    // "Suc" and "cess" arrive in separate reads, and only their joined text contains "Success".
    QTest::newRow("Success split over two reads") << Script{{0, "{\"result\":\"Suc"}, {200, "cess\"}"}} << true;
    // With "Processing" alone, the pause ends the reply and the posting is judged an error.
    QTest::newRow("Processing only") << Script{{0, "Processing"}} << false;
}

void TestForm1::replyInSeveralReads()
{
    QFETCH(ReplyScript, script);
    QFETCH(bool, charged);
    Station st;
    st.hotel.postScript = script;
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    // Waits for either outcome, then checks it matches the row.
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded || st.form->lblResult->caption() == QLatin1String("Error"), 10000);
    QCOMPARE(st.form->Unloaded, charged);
    QCOMPARE(journal(st.folder).contains("Comms2 Error "), !charged);
    // Exactly two requests: the in-house one and a single posting, never re-sent.
    QCOMPARE(st.hotel.received.count(), 2);   // the in-house request and one posting
    QCOMPARE(st.folder.exists("Hotel.txt"), !charged);
    if (charged)
        QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    else
        QCOMPARE(st.form->CommState, std::uint8_t(0));
}

// A second Process while the reply is awaited sends nothing; after an unanswered posting, a
// new one goes out only when the user says so.
void TestForm1::postingIsSentOnce()
{
    // The reply comes 800 ms after the posting, leaving time for a second click while it is
    // outstanding.
    Station st;
    st.hotel.postScript = {{800, "Success"}};
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    // The second click only shows the waiting notice and asks nothing, so the single scripted Yes
    // suffices.
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.texts().last(), QString("The posting is waiting for the hotel's reply."));
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    QCOMPARE(st.hotel.received.count(), 2);   // the in-house request and one posting

    // A second Station, where the posting is answered only with "Processing" and the wait is one
    // second.
    Station other;
    other.hotel.postReply = "Processing";
    other.setReplyWait("1");
    QVERIFY(other.startAndList());
    other.pick(1);
    other.messages.answers = {vx::MsgResult::Yes};
    other.form->cmdProcess_Click();
    QTRY_COMPARE_WITH_TIMEOUT(other.form->lblResult->caption(), QString("Error"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!other.form->Reply.outstanding(), 10000);
    // Yes confirms the customer and No refuses the re-post, so nothing more is sent.
    other.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::No};
    other.form->cmdProcess_Click();
    QTest::qWait(200);
    QCOMPARE(other.hotel.received.count(), 2);
    // The record of the unanswered posting remains for a later warning.
    QVERIFY(other.folder.exists("ROOMLINK_POSTING.TXT"));
}

// Clicks on the heading row, and beside the cells before any pick, choose no customer, and
// Process then sends nothing.
void TestForm1::headingRowIsNeverPicked()
{
    Station st;
    QVERIFY(st.startAndList());
    // The window must be shown and exposed for real mouse events to reach the grid's viewport.
    st.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(st.form.get()));
    QWidget *cells = st.form->Grid1->viewport();
    // Returns the centre of the customer cell (column 2) of the given row, in viewport
    // coordinates.
    const auto centre = [&](int row) {
        return st.form->Grid1->visualRect(st.form->Grid1->model()->index(row, 2)).center();
    };
    // A single click, a double click and clickCell all target the heading row.
    QTest::mouseClick(cells, Qt::LeftButton, {}, centre(0));
    QTest::mouseDClick(cells, Qt::LeftButton, {}, centre(0));
    st.form->Grid1->clickCell(0, 2);
    // Three row heights below the last room, which is still inside the viewport as checked next,
    // so the click lands on empty grid area.
    const QPoint below(centre(3).x(), centre(3).y() + 3 * st.form->Grid1->rowHeight(3));
    QVERIFY(below.y() < cells->height());
    QTest::mouseClick(cells, Qt::LeftButton, {}, below);
    QCOMPARE(st.form->txtRes->text(), QString());
    QCOMPARE(st.form->SelectedCustomer, QString());
    vx::saveScreenshot(st.form.get(), "roomlink", "Form1_heading_clicked");
    st.form->cmdProcess_Click();
    // Only the select-customer message appears; no confirmation is asked.
    QCOMPARE(st.messages.texts(), QStringList({"Select a customer.      "}));
    QTest::qWait(200);
    QCOMPARE(st.hotel.received.size(), 1);

    // A click on a room picks it.
    QTest::mouseClick(cells, Qt::LeftButton, {}, centre(2));
    QCOMPARE(st.form->SelectedCustomer, QString("Ben Jones"));
    QCOMPARE(st.form->txtRes->text(), QString("65461"));
}

// The history folder's place is taken either by a regular file or by a link to another folder;
// both must make the copy fail.
void TestForm1::failedHistoryCopyIsJournalledAndShown_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a file where the folder goes") << false;
    QTest::newRow("a link to another folder") << true;
}

void TestForm1::failedHistoryCopyIsJournalledAndShown()
{
    QFETCH(bool, link);
    Station st;
    QTemporaryDir elsewhere;
    if (link)
        QVERIFY(QFile::link(elsewhere.path(), st.folder.file("Roomlink_History")));
    else
        st.folder.writeLines("Roomlink_History", {"not a folder"});
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    // Name of the copy the first room's posting would have made.
    const QString name = "Hotel_Anna Smith_65460_A_12Dec2026_201507.txt";
    QCOMPARE(journal(st.folder).last(), "Backup file not created: " + name);
    // Two messages: the customer confirmation, then the copy warning.
    QCOMPARE(st.messages.shown.size(), size_t(2));
    QCOMPARE(st.messages.shown[1].text, "The sale was charged to the room, but its copy could not be saved in "
                                        "Roomlink_History as " + name + ". Hotel.txt is left in place.");
    QCOMPARE(st.messages.shown[1].icon, vx::MsgIcon::Exclamation);
    QCOMPARE(st.messages.shown[1].title, QString("Roomlink"));
    // The room was charged: the POS learns it, and the sale file is kept.
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    // Hotel.txt stays, still starting with its docket line.
    QCOMPARE(st.folder.readBytes("Hotel.txt").left(6), QByteArray("1234\r\n"));
    // Nothing was written through the link.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

// A posting stays outstanding until "Success" or the end of the reply wait: a "Success"
// after a pause that was judged an error still charges; one after the wait does not.
void TestForm1::lateReply_data()
{
    QTest::addColumn<ReplyScript>("script");   // empty: no reply at all
    QTest::addColumn<QString>("replyWait");
    QTest::addColumn<bool>("charged");
    QTest::addColumn<QStringList>("journalAfterSend");
    using Script = ReplyScript;
    // With a 30 s wait, "Success" arriving a second after the pause was judged an error still
    // charges, and the journal notes that it came after the error.
    QTest::newRow("Processing, Success a second later")
        << Script{{0, "Processing"}, {1000, "Success"}} << "30" << true
        << QStringList{"Comms2 Error ", "Comms2 Success after an error was shown", "Backup file created"};
    // With a 1 s wait, "Success" at 2.5 s still charges, and the journal notes that it came after
    // the wait.
    QTest::newRow("Success after the reply wait")
        << Script{{0, "Processing"}, {2500, "Success"}} << "1" << true
        << QStringList{"Comms2 Error ", "Comms2 Success after the reply wait", "Backup file created"};
    // No reply at all: after the 1 s wait, only the error is journalled and the record stays SENT.
    QTest::newRow("no reply at all") << Script{} << "1" << false << QStringList{"Comms2 Error "};
}

void TestForm1::lateReply()
{
    QFETCH(ReplyScript, script);
    QFETCH(QString, replyWait);
    QFETCH(bool, charged);
    QFETCH(QStringList, journalAfterSend);
    Station st;
    st.hotel.postScript = script;
    // Clearing postReply as well makes the server answer nothing.
    if (script.isEmpty())
        st.hotel.postReply.clear();
    st.setReplyWait(replyWait);
    QVERIFY(st.startAndList());
    // Set after startAndList, so only the posting's reply is judged by the 200 ms pause.
    st.form->QuietMs = 200;
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    // Outstanding as soon as the click returns, before any reply.
    QVERIFY(st.form->Reply.outstanding());
    if (!script.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(st.form->lblResult->caption(), QString("Error"), 10000);
        // An error was shown, but the posting is still awaited: it is not sent again.
        st.form->cmdProcess_Click();
        QCOMPARE(st.messages.texts().last(), QString("The posting is waiting for the hotel's reply."));
    }
    if (charged) {
        QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
        QCOMPARE(st.form->lblResult->caption(), QString("Success"));
        QCOMPARE(st.messages.texts().last(), QString("The hotel has now reported the sale as charged to reservation "
                                                     "65460 (Anna Smith), after the error shown before. The POS is "
                                                     "told."));
        QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
        QVERIFY(!st.folder.exists("Hotel.txt"));
        QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
        QVERIFY(st.folder.exists("Roomlink_History/Hotel_Anna Smith_65460_A_12Dec2026_201507.txt"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!st.form->Reply.outstanding(), 10000);
        QCOMPARE(st.form->lblResult->caption(), QString("Error"));
        QVERIFY(!st.form->Unloaded);
        QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
        QVERIFY(st.folder.exists("Hotel.txt"));
        QCOMPARE(postingRecord(st.folder).value(1), QString("SENT"));
    }
    const QStringList lines = journal(st.folder);
    // The journal after "Start file send" is compared in full, so there are no extra or repeated
    // entries.
    QCOMPARE(lines.mid(lines.indexOf("Start file send") + 1), journalAfterSend);
    QCOMPARE(st.hotel.received.count(), 2);   // the in-house request and one posting
}

// Close while the reply is awaited asks first, No by default; Yes writes CLOSE and keeps the
// sale and the record of its send.
void TestForm1::closeWhileAPostingIsOutstandingAsks()
{
    // The server never answers the posting, so it stays outstanding for the whole test.
    Station st;
    st.hotel.postReply.clear();
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.form->Reply.outstanding());
    // Cleared so only Close's question is checked.
    st.messages.clear();
    // No answer is scripted, and the question's default (No) keeps the window, the link and the
    // sale.
    st.form->cmdClose_Click();
    QCOMPARE(st.messages.texts(), QStringList({"The posting is still waiting for the hotel's reply: the room may be "
                                               "charged. Close all the same?"}));
    QCOMPARE(st.messages.shown[0].buttons, vx::MsgButtons::YesNo);
    QVERIFY(!st.form->Unloaded);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    // The link is left open.
    QCOMPARE(st.form->Winsock1.State(), 7);

    // Yes: CLOSE is written although the posting may have charged, and the record stays SENT.
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdClose_Click();
    QVERIFY(st.form->Unloaded);
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QCOMPARE(postingRecord(st.folder).value(1), QString("SENT"));
}

// The room was charged but the POS cannot be told: journalled, shown, the fatal exit code;
// the sale file and the record (CHARGED) stay for the next run to warn.
void TestForm1::unwritableResponseEndsTheProgramAndKeepsTheSale()
{
    // "Processing" keeps the posting outstanding, so only the direct PostingCharged call below
    // charges it.
    Station st;
    st.hotel.postReply = "Processing";
    QVERIFY(st.startAndList());
    // A folder named HOTEL_RESPONSE.TXT is made by writing a file inside it, so the response
    // cannot be written as a regular file.
    st.folder.writeLines("HOTEL_RESPONSE.TXT/in the way", {"a folder where the file goes"});
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.form->Reply.outstanding());
    int exitCode = -1;
    // The handler records the exit code; PostingCharged then ends by throwing ProgramEnded, which
    // the next line expects.
    vx::ProgramExit::setHandler([&](int code) { exitCode = code; });
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, st.form->PostingCharged(PostingReply::WithinWait));
    // The handler is reset so later cases exit normally.
    vx::ProgramExit::setHandler({});
    QCOMPARE(exitCode, int(vx::ExitFatal));
    const QString reason = "it is not a regular file";
    QCOMPARE(journal(st.folder).last(), "HOTEL_RESPONSE.TXT not written: SUCCESS, as " + reason);
    QCOMPARE(st.messages.shown.back().text,
             "The sale was charged to the room, but HOTEL_RESPONSE.TXT could not be written to tell the POS, as "
                 + reason + ". Hotel.txt and the record of the posting are kept, so the sale is not posted again "
                            "without a warning.");
    QCOMPARE(st.messages.shown.back().icon, vx::MsgIcon::Critical);
    QCOMPARE(st.messages.shown.back().title, QString("Roomlink"));
    QCOMPARE(st.folder.readBytes("Hotel.txt").left(6), QByteArray("1234\r\n"));
    QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
    // The window was not unloaded, since the program ended through the exception instead.
    QVERIFY(!st.form->Unloaded);
}

// The picked room's values go out as the hotel sent them: numbers as their own text,
// characters Windows-1252 lacks as \u escapes; the history copy's name stays a file name.
void TestForm1::roomValuesGoOutAsSent_data()
{
    QTest::addColumn<QByteArray>("room");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("res");
    QTest::addColumn<QByteArray>("posted");
    QTest::addColumn<QString>("history");
    // Twenty digits, beyond 64-bit range, shown and posted as their own text without conversion.
    QTest::newRow("huge reservation number")
        << QByteArray(R"([101,"Anna",12345678901234567890,"A"])") << "Anna" << "12345678901234567890"
        << QByteArray(R"("resno":"12345678901234567890","split":"A")")
        << "Hotel_Anna_12345678901234567890_A_12Dec2026_201507.txt";
    // -1.50e3 keeps its written form rather than becoming 1500, and the number 7 as split goes out
    // as "7".
    QTest::newRow("number with fraction and exponent")
        << QByteArray(R"([101,"Anna",-1.50e3,7])") << "Anna" << "-1.50e3" << QByteArray(R"("resno":"-1.50e3","split":"7")")
        << "Hotel_Anna_-1.50e3_7_12Dec2026_201507.txt";
    QTest::newRow("outside Windows-1252")
        << QByteArray(R"([101,"\u0141ukasz \ud83d\ude00","R\u4e2d","\u00c5"])") << QString::fromUtf8("Łukasz 😀")
        << QString::fromUtf8("R中") << QByteArray("\"resno\":\"R\\u4e2d\",\"split\":\"\xc5\"")
        << QString::fromUtf8("Hotel_Łukasz 😀_R中_Å_12Dec2026_201507.txt");
    QTest::newRow("bytes Windows-1252 leaves undefined")
        << QByteArray("[101,\"A\x81\x8d\x90" "B\",\"9\x8f\",\"S\"]") << QString::fromUtf8("A\u0081\u008d\u0090B")
        << QString::fromUtf8("9\u008f") << QByteArray(R"("resno":"9\u008f","split":"S")")
        << "Hotel_A___B_9__S_12Dec2026_201507.txt";
    // 130 accented letters plus 170 x, 300 characters in all. toLatin1 below gives one byte each,
    // and the copy's name keeps only the first 110, all accented.
    const QString longName = QString(130, QChar(0xE9)) + QString(170, QLatin1Char('x'));
    QTest::newRow("300 characters of name, 130 accented: the copy's name cut to fit")
        << QByteArray("[101,\"" + longName.toLatin1() + "\",\"65460\",\"A\"]") << longName << "65460"
        << QByteArray(R"("resno":"65460","split":"A")") << "Hotel_" + longName.left(110) + "_65460_A_12Dec2026_201507.txt";
}

void TestForm1::roomValuesGoOutAsSent()
{
    QFETCH(QByteArray, room);
    QFETCH(QString, customer);
    QFETCH(QString, res);
    QFETCH(QByteArray, posted);
    QFETCH(QString, history);
    // A one-room list built from the row's array.
    Station st(true, "{\"rooms\":[" + room + "]}");
    QVERIFY(st.startAndList());
    QCOMPARE(st.form->Grid1->cellText(1, 1), QString("101"));
    QCOMPARE(st.form->Grid1->cellText(1, 2), customer);
    // The reservation cell shows the value as the hotel wrote it, the same text that goes into
    // resno.
    QCOMPARE(st.form->Grid1->cellText(1, 3), res);
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    // The posting carries the row's resno and split bytes exactly.
    QVERIFY2(st.hotel.received.value(1).contains(posted), st.hotel.received.value(1).constData());
    QVERIFY(st.folder.exists("Roomlink_History/" + history));
}

// A sale file without a value the posting needs is refused, naming it; nothing is sent.
void TestForm1::saleFileMissingAValue_data()
{
    QTest::addColumn<QByteArray>("sale");
    QTest::addColumn<bool>("link");   // Hotel.txt is a link to a file with the sale
    QTest::addColumn<QString>("message");
    // An empty file fails on its first line, the docket number.
    QTest::newRow("empty file") << QByteArray() << false << "The sale cannot be posted: Hotel.txt has no docket number (line 1).";
    QTest::newRow("empty tip") << QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n\r\nCoke,Beverages,Charge,2,25.00\r\n")
                               << false << "The sale cannot be posted: the tip in Hotel.txt (line 6) is empty.";
    QTest::newRow("empty unit cost")
        << QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n15.00\r\nCoke,Beverages,Charge,2,\r\n")
        << false << "The sale cannot be posted: the unit cost of sale line 1 of Hotel.txt (line 7) is empty.";
    // Hotel.txt as a link is refused as not a regular file, even though its target holds a valid
    // sale.
    QTest::newRow("a link, not a file")
        << QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n15.00\r\nCoke,Beverages,Charge,2,25.00\r\n")
        << true << "The sale cannot be posted: Hotel.txt cannot be read, as it is not a regular file.";
}

void TestForm1::saleFileMissingAValue()
{
    QFETCH(QByteArray, sale);
    QFETCH(bool, link);
    QFETCH(QString, message);
    // No sale from Station, so the row's raw bytes or the link can be written instead.
    Station st(false);
    st.folder.writeBytes(link ? "sale.txt" : "Hotel.txt", sale);
    if (link)
        QVERIFY(QFile::link(st.folder.file("sale.txt"), st.folder.file("Hotel.txt")));
    QVERIFY(st.startAndList());
    // Process is enabled because a file by that name exists; its content is checked only on
    // Process.
    QVERIFY(st.form->cmdProcess->isEnabled());
    st.pick(1);
    st.form->cmdProcess_Click();
    // The refusal is the only message, so the check comes before the customer confirmation.
    QCOMPARE(st.messages.texts(), QStringList({message}));
    QCOMPARE(st.messages.shown[0].title, QString("Room Charge"));
    QCOMPARE(journal(st.folder).last(), message);
    QTest::qWait(200);
    QCOMPARE(st.hotel.received.size(), 1);
    // Neither a record nor a pending reply is left behind.
    QVERIFY(!st.folder.exists("ROOMLINK_POSTING.TXT"));
    QVERIFY(!st.form->Reply.outstanding());
}

// An in-house reply ended by the pause is parsed as it arrived; the error position is the
// text's own.
void TestForm1::listEndedByTheQuietRule_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("segment");   // 0: one write
    QTest::addColumn<QString>("parsed");
    QTest::addColumn<int>("position");  // of the message and the selection; 0: none
    // After three blanks, the error is at character 4, the O, so the selection starts at index 3.
    QTest::newRow("blanks and a word") << QByteArray("   OK") << 0 << "   OK" << 4;
    QTest::newRow("unfinished list") << QByteArray(R"({"rooms":[{"room":"101")") << 0 << R"({"rooms":[{"room":"101")" << 0;
    // Only the first 40 bytes arrive before the pause, and they are parsed as if they were the
    // whole reply.
    QTest::newRow("list in two halves") << QByteArray(ThreeRooms) << 40 << QString(ThreeRooms.left(40)) << 0;
}

void TestForm1::listEndedByTheQuietRule()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, segment);
    QFETCH(QString, parsed);
    QFETCH(int, position);
    Station st(true, reply);
    st.hotel.segment = segment;
    // The 3 s gap is ten times the quiet time set next, so the first part is judged alone.
    st.hotel.gapMs = 3000;   // far beyond the pause
    // Set before Form_Load, so this pause governs the in-house reply.
    st.form->QuietMs = 300;
    st.form->Form_Load();
    QTRY_VERIFY_WITH_TIMEOUT(journal(st.folder).contains("File read"), 10000);
    QCOMPARE(st.form->OriginalText, parsed);
    QCOMPARE(st.form->txtOriginal->toPlainText(), parsed);
    QVERIFY(!st.messages.shown.empty());
    const QString text = st.messages.shown[0].text;
    QVERIFY2(text.startsWith("Error "), qPrintable(text));
    if (position > 0) {
        QVERIFY2(text.endsWith(" at character " + QString::number(position)), qPrintable(text));
        QCOMPARE(st.form->txtOriginal->textCursor().selectionStart(), position - 1);
    }
    // The later part arriving after judgement raises no second data event.
    QCOMPARE(journal(st.folder).count("Comms 1 data received"), 1);
}

// The hotel closed the link after the list: no posting goes out, and Process is not held
// back as if one had.
void TestForm1::hotelClosedTheLinkAfterTheList()
{
    Station st;
    // The server closes the link once it has sent the list.
    st.hotel.closeAfterList = true;
    QVERIFY(st.startAndList());
    // Waits until the window's socket reaches state 8.
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Winsock1.State(), 8, 5000);
    st.pick(1);
    // Each click asks the customer confirmation, since no posting became outstanding; both answers
    // are Yes.
    st.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.texts(), QStringList({"You are posting the sale to this customer: Anna Smith",
                                               "You are posting the sale to this customer: Anna Smith"}));
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
    // Both attempts stop at the connection check, and each is journalled.
    QCOMPARE(journal(st.folder).count("Not currently connected to host"), 2);
    QVERIFY(!st.form->Reply.outstanding());
    QVERIFY(!st.folder.exists("ROOMLINK_POSTING.TXT"));
    QCOMPARE(st.hotel.received.size(), 1);
}


namespace {

// Counts the requests that carry "accountpost", which separates postings from in-house requests
// across several windows sharing one server.
int postings(const HotelServer &hotel)
{
    return int(std::count_if(hotel.received.begin(), hotel.received.end(),
                             [](const QByteArray &r) { return r.contains("accountpost"); }));
}

} // namespace

// Sale A posted without an answer, sale B listed and closed, then sale A again: A's record
// is still there, and A goes out again only when the user says so.
void TestForm1::recordOutlivesOtherSales()
{
    Station st;
    // No reply and a one-second wait, so A's posting ends unanswered with its record left behind.
    st.hotel.postReply.clear();
    st.setReplyWait("1");
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!st.form->Reply.outstanding(), 10000);
    // With nothing outstanding any more, Close asks nothing and writes CLOSE.
    st.form->cmdClose_Click();
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));

    QStringList saleB = SaleLines;
    // Only the docket differs, which is enough for sale B not to match A's record.
    saleB[0] = "1235";
    st.folder.writeLines("Hotel.txt", saleB);
    // A new window over the same state, folder and server, as a new run would have.
    st.form = std::make_unique<Form1>(st.state);
    QVERIFY(st.startAndList());
    // B does not match A's record, so no "already sent" warning appears.
    QVERIFY(st.messages.texts().filter("already sent").isEmpty());
    st.form->cmdClose_Click();

    // A's original lines are written back, so A's record matches again.
    st.folder.writeLines("Hotel.txt", SaleLines);
    st.messages.clear();
    st.form = std::make_unique<Form1>(st.state);
    QVERIFY(st.startAndList());
    // The warning at start shows the recorded reservation, customer and fixed-clock time.
    QVERIFY2(st.messages.texts().value(0).startsWith("This sale was already sent to the hotel for reservation 65460 "
                                                     "(Anna Smith) at 2026-12-12 20:15:07. Its outcome is unknown."),
             qPrintable(st.messages.texts().join('|')));
    // A different room is picked; the question is still asked, since it follows the sale and not
    // the row.
    st.pick(2);
    // Yes to the customer confirmation, No to "Post it again?".
    st.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::No};
    st.form->cmdProcess_Click();
    QVERIFY(st.messages.texts().last().endsWith("Post it again?"));
    QTest::qWait(200);
    // A single posting across all three windows: the first one.
    QCOMPARE(postings(st.hotel), 1);
}

// Re-Connect and the close box, while the posting's reply is awaited, ask like Close (No by
// default). No: the posting stays outstanding and its "Success" still charges. Yes: the link
// or window goes, and nothing is written for the POS.
void TestForm1::leavingAnOutstandingPostingAsks_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("leave");
    QTest::newRow("Re-Connect, No") << "Re-Connect" << false;
    QTest::newRow("Re-Connect, Yes") << "Re-Connect" << true;
    QTest::newRow("close box, No") << "Close" << false;
    QTest::newRow("close box, Yes") << "Close" << true;
}

void TestForm1::leavingAnOutstandingPostingAsks()
{
    QFETCH(QString, action);
    QFETCH(bool, leave);
    Station st;
    // The reply comes after 1.5 s, leaving time to answer the question while the posting is
    // outstanding.
    st.hotel.postScript = {{1500, "Success"}};
    QVERIFY(st.startAndList());
    // Shown so that close() goes through the window's close handling.
    st.form->show();
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.form->Reply.outstanding());
    st.messages.clear();
    st.messages.answers = {leave ? vx::MsgResult::Yes : vx::MsgResult::No};
    if (action == "Re-Connect")
        st.form->cmdReconnect_Click();
    else
        st.form->close();
    // The question names the action being taken.
    QCOMPARE(st.messages.texts(), QStringList({"The posting is still waiting for the hotel's reply: the room may be "
                                               "charged. " + action + " all the same?"}));
    QCOMPARE(st.messages.shown[0].buttons, vx::MsgButtons::YesNo);
    // With No, the window stays and the posting stays outstanding, and its "Success" still charges
    // and unloads.
    if (!leave) {
        QVERIFY(st.form->isVisible());
        QVERIFY(st.form->Reply.outstanding());
        QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
        QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
        QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
        return;
    }
    // With Yes, the posting is no longer outstanding.
    QVERIFY(!st.form->Reply.outstanding());
    if (action == "Re-Connect")
        QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    else
        QVERIFY(!st.form->isVisible());
    // Two seconds covers the 1.5 s reply, which must be ignored.
    QTest::qWait(2000);   // the "Success" of the left link is not taken
    QVERIFY(!st.form->Unloaded);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    // The record stays SENT, for a later run to warn about.
    QCOMPARE(postingRecord(st.folder).value(1), QString("SENT"));
}

// A run that finds its sale charged says so; Close then gives the POS "SUCCESS", with the
// history copy under the recorded guest, never "CLOSE".
void TestForm1::closeTellsThePosOfACharge()
{
    Station st;
    // A Charged record keyed on the SaleHash of the current Hotel.txt, holding reservation,
    // customer and split B, as if an earlier run had been charged.
    PostingBook(st.folder.file("ROOMLINK_POSTING.TXT"))
        .put({SaleHash(st.folder.readBytes("Hotel.txt")), Charged, QString(), "65490", "Carla Diaz", "B"});
    // A CLOSE response left over from that earlier run.
    st.folder.writeLines("HOTEL_RESPONSE.TXT", {"CLOSE"});
    QVERIFY(st.startAndList());
    // A single message at start reports the charge and what Close will do.
    QCOMPARE(st.messages.texts().size(), 1);
    QVERIFY(st.messages.texts()[0].contains("The hotel reported it as charged."));
    QVERIFY(st.messages.texts()[0].endsWith("\r\n\r\nClose tells the POS that the sale was charged."));
    // Startup removes the old response, which the journal notes once.
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));   // the earlier run's answer is gone
    st.form->cmdClose_Click();
    QVERIFY(st.form->Unloaded);
    // Close writes SUCCESS instead of CLOSE, because of the recorded charge.
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QVERIFY(!st.folder.exists("Hotel.txt"));
    // The copy is named from the record's customer, reservation and split B, not from any grid
    // row.
    QVERIFY(st.folder.exists("Roomlink_History/Hotel_Carla Diaz_65490_B_12Dec2026_201507.txt"));
    const QStringList lines = journal(st.folder);
    QCOMPARE(lines.mid(lines.indexOf("Close Clicked")),
             QStringList({"Close Clicked", "Sale charged before: SUCCESS", "Backup file created"}));
    QCOMPARE(lines.count("HOTEL_RESPONSE.TXT of an earlier run removed"), 1);
    // No posting was sent; the charge is taken from the record alone.
    QCOMPARE(postings(st.hotel), 0);
}
// A full disk: the posting's record cannot be written, so the posting does not go out (the
// POS is not told anything); once there is room, it does.
void TestForm1::fullDiskSendsNothing()
{
    Station st(false);
    // A 512 KiB disk set up at the folder's path; the ini and sale are written again below, after
    // it.
    vx::test::SmallDisk disk(512 * 1024, st.folder.path());
    // Skips the case where the disk cannot be mounted here, with its reason.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    writeIni(st.folder, "127.0.0.1", QString::number(st.hotel.port()));
    st.folder.writeLines("Hotel.txt", SaleLines);
    // The journal file is created before the disk fills.
    st.folder.writeBytes("Posdata/RoomlinkJournal.txt", {});
    QVERIFY(st.startAndList());
    st.pick(1);
    // Filled only after listing, so the first write that fails is the posting's record.
    disk.fill();
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY2(st.messages.texts().last().startsWith("The posting was not sent: ROOMLINK_POSTING.TXT could not be "
                                                   "written, as the disk is full"),
             qPrintable(st.messages.texts().last()));
    // Nothing is outstanding, and no posting reached the hotel.
    QVERIFY(!st.form->Reply.outstanding());
    QTest::qWait(200);
    QCOMPARE(postings(st.hotel), 0);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));

    // Once space is freed, the same Process click posts and charges normally.
    disk.freeSpace();
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    QCOMPARE(postings(st.hotel), 1);
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
}

// Creates the application object and runs every slot of TestForm1.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
