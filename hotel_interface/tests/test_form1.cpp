// The main window against a loopback hotel system: connection, in-house list, posting,
// response and history files, journal.
#include <QtTest>

#include "form1.h"
#include "hotel_fixture.h"
#include "roomstate.h"

#include <QDir>
#include <vx/button.h>
#include <vx/clock.h>
#include <vx/grid.h>
#include <vx/messages.h>
#include <vx/screenshot.h>

using namespace hotel;
using namespace hoteltest;

namespace {

struct Station {
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    HotelServer hotel;
    RoomState state;
    std::unique_ptr<Form1> form;

    explicit Station(bool withSale = true, const QByteArray &rooms = ThreeRooms)
    {
        hotel.inHouseReply = rooms;
        writeIni(folder, "127.0.0.1", QString::number(hotel.port()));
        if (withSale)
            folder.writeLines("Hotel.txt", SaleLines);
        form = std::make_unique<Form1>(state);
    }
    // Starts the window and waits until the list is shown.
    bool startAndList()
    {
        form->Form_Load();
        return QTest::qWaitFor([&] { return journal(folder).contains("File read") || journal(folder).contains("Rooms Listed"); },
                               10000)
               && QTest::qWaitFor([&] { return form->Label3->backColor() == 0x80FF80u; }, 10000);
    }
    void pick(int row)
    {
        form->Grid1->clickCell(row, 1);
    }
};

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void init() { vx::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(20, 15, 7))); }
    void cleanup() { vx::Clock::clearFixed(); }

    void successfulPosting();
    void postedTextKeepsEveryCharacter();
    void failedPostingKeepsEverythingAndMayBeRepeated();
    void unsolicitedSuccessIsNotAPostingReply();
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
};

void TestForm1::successfulPosting()
{
    Station st;
    QVERIFY(st.startAndList());
    // The request on the wire is exactly the 21 characters.
    QCOMPARE(st.hotel.received.value(0), QByteArray(R"("request" : "inhouse")"));
    QCOMPARE(st.form->Label3->caption(), QString("Connected to the server"));
    QCOMPARE(st.form->Grid1->rows(), 4);
    QCOMPARE(st.form->Grid1->cellText(0, 2), QString("Customer"));
    QCOMPARE(st.form->Grid1->cellText(2, 1), QString("102"));
    QCOMPARE(st.form->Grid1->cellText(3, 2), QString("Carla Diaz"));
    QCOMPARE(st.form->Grid1->columnWidthUnits(2), 330);
    QVERIFY(st.form->cmdProcess->isEnabled());
    QCOMPARE(st.form->lstItems->count(), 2);
    st.pick(1);
    st.pick(3);
    QCOMPARE(st.form->txtRes->text(), QString("65490"));
    QCOMPARE(st.form->SelectedCustomer, QString("Carla Diaz"));
    QCOMPARE(st.form->SelectedSplit, QString("A"));
    vx::saveScreenshot(st.form.get(), "roomlink", "Form1");

    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.shown.at(0).text, QString("You are posting the sale to this customer: Carla Diaz"));
    QCOMPARE(st.messages.shown.at(0).title, QString("Room Charge"));
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    QCOMPARE(st.hotel.received.value(1),
             QByteArray(R"({"request":"accountpost","resno":"65490","split":"A","docket":"1234","terminal":"Main Bar",)"
                        R"("waiter":"W1","date":"08/11/2019","time":"09:45","tip":15.00,"lineitems":[)"
                        R"({"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":25.00},)"
                        R"({"item":"Burger","category":"Food","type":"Charge","qty":"1","unitcost":89.50}]})"));
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QVERIFY(!st.folder.exists("Hotel.txt"));
    const QString copy = "Roomlink_History/Hotel_Carla Diaz_65490_A_12Dec2026_201507.txt";
    QVERIFY(st.folder.exists(copy));
    QCOMPARE(st.folder.readBytes(copy), QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n15.00\r\n"
                                                   "Coke,Beverages,Charge,2,25.00\r\nBurger,Food,Charge,1,89.50\r\n"));
    QCOMPARE(st.form->lblResult->caption(), QString("Success"));
    QCOMPARE(journal(st.folder),
             QStringList({"", "Loading...", "Start Connect to Server", "Comms 1 data received", "Start parsing",
                          "Data parsed", "Start List Rooms", "Rooms Listed", "Reading Hotel file", "File read",
                          "PROCESS ROOM: 65490", "File Created", "Start file send", "Backup file created"}));
    QVERIFY(journal(st.folder).at(0).isEmpty());
    QVERIFY(!st.form->isVisible());
}

// A no-break space in the sale goes out as it stands (a text box would turn it into a
// plain blank).
void TestForm1::postedTextKeepsEveryCharacter()
{
    Station st(false);
    QStringList lines = SaleLines;
    lines[1] = QString::fromUtf8("Main\u00a0Bar");
    st.folder.writeLines("Hotel.txt", lines);
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.hotel.received.size() >= 2, 10000);
    QVERIFY2(st.hotel.received.value(1).contains("\"terminal\":\"Main\xa0" "Bar\""),
             st.hotel.received.value(1).constData());
}

void TestForm1::failedPostingKeepsEverythingAndMayBeRepeated()
{
    Station st;
    st.hotel.postReply = "SUCCESS: no, room closed";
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
    QCOMPARE(st.form->CommState, std::uint8_t(0));

    // Posting again with the same holders, this time charged.
    st.hotel.postReply = "Success";
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    QCOMPARE(st.hotel.received.value(1), st.hotel.received.value(2));
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));

    // Answering No posts nothing.
    Station other;
    QVERIFY(other.startAndList());
    other.pick(2);
    other.messages.answers = {vx::MsgResult::No};
    other.form->cmdProcess_Click();
    QTest::qWait(200);
    QCOMPARE(other.hotel.received.size(), 1);
    QVERIFY(!journal(other.folder).contains("File Created"));
}

void TestForm1::unsolicitedSuccessIsNotAPostingReply()
{
    Station st;
    QVERIFY(st.startAndList());
    st.hotel.send("Success");
    QTest::qWait(300);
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
    st.form->cmdClose_Click();
    QVERIFY(st.form->Unloaded);
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QCOMPARE(journal(st.folder).last(), QString("Close Clicked"));
    QCOMPARE(st.form->Winsock1.State(), 0);
}

void TestForm1::connectCallFails_data()
{
    QTest::addColumn<bool>("withIni");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    QTest::newRow("no ROOMLINK.ini") << false << "" << "Error in Module ConnectDB. Error Type mismatch";
    QTest::newRow("port with a letter") << true << "5050a" << "Error in Module ConnectDB. Error Type mismatch";
    QTest::newRow("port out of range") << true << "70000" << "Error in Module ConnectDB. Error Invalid argument";
}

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
    QCOMPARE(journal(folder), QStringList({"", "Loading...", "Start Connect to Server", error}));
    QVERIFY(form.Timer1.isActive());
    form.Timer1_Timer();
    QCOMPARE(form.Label3->caption(), QString("Not connected to the server"));
    QCOMPARE(form.Label3->backColor(), 0x80FFFFu);
    QVERIFY(form.Timer1.isActive());   // goes on showing the closed state
}

void TestForm1::refusedConnectionTurnsPanelRed()
{
    vx::test::ProgramFolder folder;
    quint16 port;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    writeIni(folder, "127.0.0.1", QString::number(port));
    RoomState state;
    Form1 form(state);
    form.Form_Load();
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->backColor(), 0x8080FFu, 10000);
    QCOMPARE(form.Label3->caption(), QString("Not connected to the server"));
    QVERIFY(!form.Timer1.isActive());
    QCOMPARE(form.Winsock1.State(), 0);
}

void TestForm1::reconnectListsAgainWithoutDoubling()
{
    Station st;
    QVERIFY(st.startAndList());
    st.pick(2);
    st.form->lblResult->show();
    st.form->cmdReconnect_Click();
    QCOMPARE(st.form->Grid1->rows(), 1);
    QVERIFY(st.form->lblResult->isHidden());
    QCOMPARE(st.form->txtRes->text(), QString("65461"));   // the pick stays
    QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Grid1->rows(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(journal(st.folder).count("File read"), 2, 10000);
    QCOMPARE(st.form->lstItems->count(), 2);
    QCOMPARE(st.hotel.received.count(QByteArray(R"("request" : "inhouse")")), 2);
    QVERIFY(journal(st.folder).contains("Reconnect Clicked"));
}

void TestForm1::postingWhileNotConnected()
{
    Station st;
    QVERIFY(st.startAndList());
    st.pick(1);
    st.form->Disconnect();
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
    QCOMPARE(journal(st.folder).mid(journal(st.folder).size() - 3),
             QStringList({"File Created", "Start file send", "Not currently connected to host"}));
    QCOMPARE(st.form->CommState, std::uint8_t(2));
    QCOMPARE(st.hotel.received.size(), 1);
    // The in-house request likewise only changes the panel.
    st.form->Label3->setCaption(QString());
    st.form->GetData();
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
}

void TestForm1::reconnectAfterTheHotelDroppedTheLink()
{
    Station st;
    QVERIFY(st.startAndList());
    st.hotel.client->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Winsock1.State(), 8, 5000);
    st.form->cmdReconnect_Click();
    QVERIFY(!journal(st.folder).last().startsWith("Error in Module ConnectDB"));
    QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Grid1->rows(), 4, 10000);
    QCOMPARE(st.form->Winsock1.State(), 7);
}

void TestForm1::processWithoutPickAsksForCustomer()
{
    Station st;
    QVERIFY(st.startAndList());
    st.form->cmdProcess_Click();
    QCOMPARE(int(st.messages.shown.size()), 1);
    QCOMPARE(st.messages.shown[0].text, QString("Select a customer.      "));
    QCOMPARE(st.messages.shown[0].icon, vx::MsgIcon::Information);
    QCOMPARE(st.messages.shown[0].title, QString("Room Charge"));
    QCOMPARE(st.hotel.received.size(), 1);
}

void TestForm1::listing_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("room1");
    QTest::addColumn<QString>("message");   // "" none; else the start of the message
    QTest::addColumn<QString>("lastJournal");
    QTest::newRow("object of room objects") << QString(ThreeRooms) << 4 << "101" << "" << "File read";
    QTest::newRow("array of arrays, fifth item ignored")
        << R"([[[305,"Dan Wu","70001","C","extra"]]])" << 2 << "305" << "" << "File read";
    QTest::newRow("empty room list") << R"({"rooms":[]})" << 1 << "" << "" << "File read";
    QTest::newRow("first item a text") << R"({"rooms":"none"})" << 1 << ""
                                       << "Error in listing rooms. Error Object required" << "File read";
    QTest::newRow("room with three items") << R"({"rooms":[["101","Anna","1"]]})" << 2 << ""
                                           << "Error in listing rooms. Error Subscript out of range" << "File read";
    QTest::newRow("null value") << R"({"rooms":[["101",null,"1","A"]]})" << 2 << ""
                                << "Error in listing rooms. Error Invalid use of Null" << "File read";
    QTest::newRow("not JSON") << "rooms please" << 1 << "" << "Error " << "File read";
}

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
    form.Timer2.start();
    form.Timer2_Timer();
    QVERIFY(!form.Timer2.isActive());
    QCOMPARE(form.Grid1->rows(), rows);
    QCOMPARE(form.Grid1->cellText(1, 1), room1);
    QCOMPARE(journal(folder).last(), lastJournal);
    QVERIFY(form.cmdProcess->isEnabled());
    QCOMPARE(form.Label3->backColor(), 0x80FF80u);
    if (message.isEmpty()) {
        QCOMPARE(int(messages.shown.size()), 0);
        QCOMPARE(form.Grid1->cellText(0, 4), QString("Split"));
        QVERIFY(journal(folder).contains("Rooms Listed"));
    } else {
        QVERIFY(!messages.shown.empty());
        QVERIFY2(messages.shown.back().text.startsWith(message) || messages.shown.front().text.startsWith(message),
                 qPrintable(messages.texts().join(" | ")));
        QCOMPARE(messages.shown.back().title, QString("Roomlink"));
        QVERIFY(!journal(folder).contains("Rooms Listed"));
        QVERIFY(journal(folder).last(2).first().startsWith("Error in listing rooms. Error ")
                || journal(folder).contains("Start parsing"));
    }
}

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
    QVERIFY2(text.startsWith("Error -21471") && text.contains("\r\n\r\n"), qPrintable(text));
    const int p = text.mid(text.lastIndexOf(' ') + 1).toInt();
    QVERIFY(p > 0);
    QCOMPARE(form.txtOriginal->textCursor().selectionStart(), p - 1);
    QCOMPARE(form.txtOriginal->textCursor().selectedText().size(), 1);
    QCOMPARE(journal(folder), QStringList({"Start parsing"}));
}

void TestForm1::withoutSaleFileProcessStaysDisabled()
{
    Station st(false);
    QVERIFY(st.startAndList());
    QCOMPARE(st.form->Grid1->rows(), 4);
    QVERIFY(!st.form->cmdProcess->isEnabled());
    QVERIFY(!journal(st.folder).contains("Reading Hotel file"));
    QCOMPARE(st.form->Label3->backColor(), 0x80FF80u);
}

QTEST_MAIN(TestForm1)
#include "test_form1.moc"
