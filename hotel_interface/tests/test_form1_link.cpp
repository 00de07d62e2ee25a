// The main window's link to a loopback hotel system: connection, status, Re-Connect and the
// in-house list.
#include "form1_station.h"

// Each private slot is one Qt Test case, and a slot ending in _data supplies the rows its
// same-named test is run once for. init and cleanup run around every case.
class TestForm1Link : public QObject {
    Q_OBJECT
private slots:
    // Pins the program's clock to one moment so every case sees the same time. cleanup releases it
    // so no fixed time leaks into the next case.
    void init() { vx::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(20, 15, 7))); }
    void cleanup() { vx::Clock::clearFixed(); }

    void connectCallFails_data();
    void connectCallFails();
    void refusedConnectionTurnsPanelRed();
    void reconnectListsAgainWithoutDoubling();
    void reconnectAfterTheHotelDroppedTheLink();
    void listing_data();
    void listing();
    void parseErrorSelectsPosition();
    void withoutSaleFileProcessStaysDisabled();
    void listArrivingInPieces_data();
    void listArrivingInPieces();
    void listEndedByTheQuietRule_data();
    void listEndedByTheQuietRule();
    void hotelClosedTheLinkAfterTheList();
    void headingRowIsNeverPicked();
    void unsolicitedSuccessIsNotAPostingReply();
};

// Three ways the connect call fails before any link exists: no ini file at all, a port with a
// letter in it, and a port above 65535. The error column is the exact last journal line expected.
void TestForm1Link::connectCallFails_data()
{
    QTest::addColumn<bool>("withIni");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    QTest::newRow("no ROOMLINK.ini") << false << "" << "Error in Module ConnectDB. Error Type mismatch";
    QTest::newRow("port with a letter") << true << "5050a" << "Error in Module ConnectDB. Error Type mismatch";
    QTest::newRow("port out of range") << true << "70000" << "Error in Module ConnectDB. Error Invalid argument";
}


void TestForm1Link::connectCallFails()
{
    QFETCH(bool, withIni);
    QFETCH(QString, port);
    QFETCH(QString, error);
    vx::test::ProgramFolder folder;
    // Without the ini, the failure reads the same as for the non-numeric port.
    if (withIni)
        writeIni(folder, "127.0.0.1", port);
    RoomState state;
    Form1 form(state);
    form.Form_Load();
    // The journal opens with an empty line, and the error is its last entry, so no later connect
    // step was logged.
    QCOMPARE(journal(folder), QStringList({"", "Loading...", "Start Connect to Server", error}));
    QVERIFY(form.Timer1.isActive());
    // Calls the tick handler directly, so one tick runs without waiting for the timer interval.
    form.Timer1_Timer();
    QCOMPARE(form.Label3->caption(), QString("Not connected to the server"));
    // This back colour is expected when the connect call itself failed; it differs from the colour
    // refusedConnectionTurnsPanelRed expects when a real attempt is refused.
    QCOMPARE(form.Label3->backColor(), 0x80FFFFu);
    QVERIFY(form.Timer1.isActive());   // goes on showing the closed state
}


void TestForm1Link::refusedConnectionTurnsPanelRed()
{
    vx::test::ProgramFolder folder;
    // Gives a port with nothing listening, so the loopback connect is refused rather than rejected
    // up front.
    const vx::test::ClosedPort closed;
    writeIni(folder, "127.0.0.1", QString::number(closed.port()));
    RoomState state;
    Form1 form(state);
    form.Form_Load();
    // The refusal arrives asynchronously, so the test polls for up to 10 s instead of checking at
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(form.Label3->backColor(), 0x8080FFu, 10000);
    QCOMPARE(form.Label3->caption(), QString("Not connected to the server"));
    // Unlike the failed call in connectCallFails, a refusal leaves Timer1 stopped.
    QVERIFY(!form.Timer1.isActive());
    QCOMPARE(form.Winsock1.State(), 0);
}


void TestForm1Link::reconnectListsAgainWithoutDoubling()
{
    Station st;
    QVERIFY(st.startAndList());
    // Picks grid row 2; its reservation 65461 fills txtRes.
    st.pick(2);
    // Shows the result label first, so the next checks can see that Re-Connect hides it.
    st.form->lblResult->show();
    st.form->cmdReconnect_Click();
    // The grid is cut back to its heading row as soon as the button is clicked, before any new
    // list arrives.
    QCOMPARE(st.form->Grid1->rows(), 1);
    QVERIFY(st.form->lblResult->isHidden());
    QCOMPARE(st.form->txtRes->text(), QString("65461"));   // the pick stays
    QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    // Four rows means the heading plus three rooms; rows appended to the old list would give
    // seven.
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Grid1->rows(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(journal(st.folder).count("File read"), 2, 10000);
    // The sale lines are not added a second time: the count stays at the 2 from the first reading.
    QCOMPARE(st.form->lstItems->count(), 2);
    QCOMPARE(st.hotel.received.count(QByteArray(R"("request" : "inhouse")")), 2);
    QVERIFY(journal(st.folder).contains("Reconnect Clicked"));
}


void TestForm1Link::reconnectAfterTheHotelDroppedTheLink()
{
    Station st;
    QVERIFY(st.startAndList());
    // The hotel side closes its socket, as a hotel dropping the link would.
    st.hotel.client->disconnectFromHost();
    // Waits for the state the client socket reaches after the peer closed.
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Winsock1.State(), 8, 5000);
    st.form->cmdReconnect_Click();
    // Re-Connect from the closed state must not fail in the connect routine.
    QVERIFY(!journal(st.folder).last().startsWith("Error in Module ConnectDB"));
    QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Grid1->rows(), 4, 10000);
    // After relisting, the socket is in the same state as a live link in the posting tests.
    QCOMPARE(st.form->Winsock1.State(), 7);
}


void TestForm1Link::listing_data()
{
    // Each row is a reply text handed straight to Timer2_Timer, with no socket. The rows count
    // includes the heading row, and an empty room1 means cell (1,1) is empty.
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
    // A row is added for the short room, but its room cell stays empty when indexing past the
    // third item fails.
    QTest::newRow("room with three items") << R"({"rooms":[["101","Anna","1"]]})" << 2 << ""
                                           << "Error in listing rooms. Error Subscript out of range" << "File read";
    QTest::newRow("null value") << R"({"rooms":[["101",null,"1","A"]]})" << 2 << ""
                                << "Error in listing rooms. Error Invalid use of Null" << "File read";
    // For text that is not JSON, only the start "Error " of the message is fixed.
    QTest::newRow("not JSON") << "rooms please" << 1 << "" << "Error " << "File read";
}


void TestForm1Link::listing()
{
    QFETCH(QString, reply);
    QFETCH(int, rows);
    QFETCH(QString, room1);
    QFETCH(QString, message);
    QFETCH(QString, lastJournal);
    vx::test::ProgramFolder folder;
    // Writing the sale file lets the listing read it, which enables Process.
    folder.writeLines("Hotel.txt", SaleLines);
    // Records every message box the form shows, instead of putting one on screen.
    vx::MessageScript messages;
    RoomState state;
    Form1 form(state);
    // These four assignments put the form in the state a received in-house reply leaves it in, so
    // Timer2_Timer can be driven by hand.
    form.OriginalText = reply;
    form.txtOriginal->setPlainText(reply);
    form.lblResult->setCaption("Received Data");
    form.ListArrived = true;
    // Timer2 is started only so the test can check that the tick stops it.
    form.Timer2.start();
    form.Timer2_Timer();
    QVERIFY(!form.Timer2.isActive());
    QCOMPARE(form.Grid1->rows(), rows);
    QCOMPARE(form.Grid1->cellText(1, 1), room1);
    // Even after a listing error, the sale file is still read, so "File read" is always the last
    // journal line.
    QCOMPARE(journal(folder).last(), lastJournal);
    QVERIFY(form.cmdProcess->isEnabled());
    QCOMPARE(form.Label3->backColor(), 0x80FF80u);
    if (message.isEmpty()) {
        QCOMPARE(int(messages.shown.size()), 0);
        // The heading cell is checked only on success, since a failed listing may stop before the
        // headings are set.
        QCOMPARE(form.Grid1->cellText(0, 4), QString("Split"));
        QVERIFY(journal(folder).contains("Rooms Listed"));
    } else {
        QVERIFY(!messages.shown.empty());
        // The expected text may be the first or the last box shown, because a parse error and a
        // listing error report at different points.
        QVERIFY2(messages.shown.back().text.startsWith(message) || messages.shown.front().text.startsWith(message),
                 qPrintable(messages.texts().join(" | ")));
        QCOMPARE(messages.shown.back().title, QString("Roomlink"));
        QVERIFY(!journal(folder).contains("Rooms Listed"));
        // last(2).first() is the second-to-last journal line: either the listing error, or, for
        // text that is not JSON, the parse that began.
        QVERIFY(journal(folder).last(2).first().startsWith("Error in listing rooms. Error ")
                || journal(folder).contains("Start parsing"));
    }
}


void TestForm1Link::parseErrorSelectsPosition()
{
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    RoomState state;
    Form1 form(state);
    // Broken JSON: a trailing comma, a closing brace where a value belongs, and a stray x.
    form.OriginalText = R"({"rooms":[1,2,}x)";
    form.txtOriginal->setPlainText(form.OriginalText);
    form.ParseData();
    QCOMPARE(int(messages.shown.size()), 1);
    const QString text = messages.shown[0].text;
    QVERIFY2(text.startsWith("Error -21471") && text.contains("\r\n\r\n"), qPrintable(text));
    // The error position is the message's last space-separated word.
    const int p = text.mid(text.lastIndexOf(' ') + 1).toInt();
    QVERIFY(p > 0);
    // The position counts from 1 and the cursor from 0, so a message ending in 12 selects from
    // index 11, one character wide.
    QCOMPARE(form.txtOriginal->textCursor().selectionStart(), p - 1);
    QCOMPARE(form.txtOriginal->textCursor().selectedText().size(), 1);
    // Only "Start parsing" is journaled: Form_Load never ran, and "Data parsed" is never reached.
    QCOMPARE(journal(folder), QStringList({"Start parsing"}));
}


void TestForm1Link::withoutSaleFileProcessStaysDisabled()
{
    // Station(false) starts without a sale file.
    Station st(false);
    QVERIFY(st.startAndList());
    QCOMPARE(st.form->Grid1->rows(), 4);
    QVERIFY(!st.form->cmdProcess->isEnabled());
    QVERIFY(!journal(st.folder).contains("Reading Hotel file"));
    // The panel takes the same colour as when a sale file exists; only Process differs.
    QCOMPARE(st.form->Label3->backColor(), 0x80FF80u);
}


// However the list arrives, it is listed once, whole, and what follows it is no reply.
void TestForm1Link::listArrivingInPieces_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("after");   // written right behind the list
    QTest::addColumn<int>("segment");        // 0: one write
    QTest::addColumn<int>("gapMs");
    const QByteArray hundred = roomList(100);
    // Keeps the 100-room list between 6500 and 7500 bytes, so 1448-byte segments deliver it in
    // five writes (for example 7000 bytes = 4 × 1448 + 1208).
    QVERIFY(hundred.size() > 6500 && hundred.size() < 7500);
    QTest::newRow("100 rooms in LAN segments") << hundred << QByteArray() << 1448 << 5;
    QTest::newRow("a byte at a time") << roomList(3) << QByteArray() << 1 << 1;
    // "Success" comes in the same write as the list, so a posting reply could be mistaken for part
    // of it.
    QTest::newRow("glued to a following text") << roomList(3) << QByteArray("Success") << 0 << 0;
    QTest::newRow("glued, in segments") << hundred << QByteArray("{\"note\":\"Success\"}") << 1000 << 5;
    QTest::newRow("2 MB in one write") << roomList(8000, 200) << QByteArray() << 0 << 0;
}


void TestForm1Link::listArrivingInPieces()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, after);
    QFETCH(int, segment);
    QFETCH(int, gapMs);
    // Each room object carries one "room" key, so counting them gives the number of rooms.
    const int rooms = int(list.count("\"room\""));
    Station st(true, list + after);
    st.hotel.segment = segment;
    st.hotel.gapMs = gapMs;
    st.form->Form_Load();
    // Up to 60 s is allowed, for the 2 MB case.
    QTRY_VERIFY_WITH_TIMEOUT(journal(st.folder).contains("File read"), 60000);
    // Past the quiet time nothing more is made of the text behind the list.
    st.pass(st.form->QuietMs + 300);
    QVERIFY2(st.messages.shown.empty(), qPrintable(st.messages.texts().join(" | ")));
    QCOMPARE(journal(st.folder).count("Comms 1 data received"), 1);
    QCOMPARE(journal(st.folder).count("Rooms Listed"), 1);
    QCOMPARE(st.form->Grid1->rows(), rooms + 1);
    // Rooms are numbered from 101, so with 3 rooms the last grid row, row 3, holds 103.
    QCOMPARE(st.form->Grid1->cellText(rooms, 1), QString::number(100 + rooms));
    // The kept text is exactly the list's length, so the bytes written after it are not part of
    // it.
    QCOMPARE(st.form->OriginalText.size(), list.size());
    // Neither unloading, removing the sale file nor writing the POS reply happens, so the trailing
    // text was not taken as a posting reply.
    QVERIFY(!st.form->Unloaded);
    QVERIFY(st.folder.exists("Hotel.txt"));
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
}


// An in-house reply ended by the pause is parsed as it arrived; the error position is the
// text's own.
void TestForm1Link::listEndedByTheQuietRule_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("segment");   // 0: one write
    QTest::addColumn<QString>("parsed");
    QTest::addColumn<int>("position");  // of the message and the selection; 0: none
    // The error points at character 4, the O, since the three leading blanks are counted.
    QTest::newRow("blanks and a word") << QByteArray("   OK") << 0 << "   OK" << 4;
    // Position 0: the message's position and the selection are not checked for this row.
    QTest::newRow("unfinished list") << QByteArray(R"({"rooms":[{"room":"101")") << 0 << R"({"rooms":[{"room":"101")" << 0;
    // With 40-byte segments 3 s apart, only the first 40 characters are in hand when the pause
    // ends the reply.
    QTest::newRow("list in two halves") << QByteArray(ThreeRooms) << 40 << QString(ThreeRooms.left(40)) << 0;
}


void TestForm1Link::listEndedByTheQuietRule()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, segment);
    QFETCH(QString, parsed);
    QFETCH(int, position);
    Station st(true, reply);
    st.hotel.segment = segment;
    // Each gap is ten times the 300 ms pause, so the pause ends the reply after the first write.
    st.hotel.gapMs = 3000;   // far beyond the pause
    st.form->QuietMs = 300;
    st.form->Form_Load();
    // This is how many bytes must be gathered before the pause starts: one segment, or the whole
    // reply in a single write.
    const qsizetype first = segment > 0 ? segment : reply.size();
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Gathered.size(), first, 10000);
    // One millisecond short of QuietMs, nothing has been judged yet.
    st.pass(299);
    QCOMPARE(journal(st.folder).count("Comms 1 data received"), 0);
    // The 300th millisecond ends the reply and starts its parse.
    st.pass(1);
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
    QCOMPARE(journal(st.folder).count("Comms 1 data received"), 1);
}


// The hotel closed the link after the list: no posting goes out, and Process is not held
// back as if one had.
void TestForm1Link::hotelClosedTheLinkAfterTheList()
{
    Station st;
    // The hotel closes the link right after sending the list.
    st.hotel.closeAfterList = true;
    QVERIFY(st.startAndList());
    QTRY_COMPARE_WITH_TIMEOUT(st.form->Winsock1.State(), 8, 5000);
    st.pick(1);
    // Two Yes answers, one for each click's confirmation box.
    st.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    // The second click gets the same confirmation rather than a "waiting for the reply" notice,
    // because the first click sent nothing.
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.texts(), QStringList({"You are posting the sale to this customer: Anna Smith",
                                               "You are posting the sale to this customer: Anna Smith"}));
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
    QCOMPARE(journal(st.folder).count("Not currently connected to host"), 2);
    // Nothing is awaited, no posting record file exists, and the hotel saw only the in-house
    // request.
    QVERIFY(!st.form->Reply.outstanding());
    QVERIFY(!st.folder.exists("ROOMLINK_POSTING.TXT"));
    QCOMPARE(st.hotel.received.size(), 1);
}


// Clicks on the heading row, and beside the cells before any pick, choose no customer, and
// Process then sends nothing.
void TestForm1Link::headingRowIsNeverPicked()
{
    Station st;
    QVERIFY(st.startAndList());
    // The form is shown and exposed first, so the mouse events reach real cell positions.
    st.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(st.form.get()));
    QWidget *cells = st.form->Grid1->viewport();
    // Takes the centre of a row's column-2 cell in viewport coordinates.
    const auto centre = [&](int row) {
        return st.form->Grid1->visualRect(st.form->Grid1->model()->index(row, 2)).center();
    };
    // The heading row is tried by a click, a double click and clickCell; none of them may pick.
    QTest::mouseClick(cells, Qt::LeftButton, {}, centre(0));
    QTest::mouseDClick(cells, Qt::LeftButton, {}, centre(0));
    st.form->Grid1->clickCell(0, 2);
    // A point three row heights below the last room row lies in the empty area under the cells;
    // the next check keeps it inside the viewport.
    const QPoint below(centre(3).x(), centre(3).y() + 3 * st.form->Grid1->rowHeight(3));
    QVERIFY(below.y() < cells->height());
    QTest::mouseClick(cells, Qt::LeftButton, {}, below);
    QCOMPARE(st.form->txtRes->text(), QString());
    QCOMPARE(st.form->SelectedCustomer, QString());
    vx::saveScreenshot(st.form.get(), "roomlink", "Form1_heading_clicked");
    st.form->cmdProcess_Click();
    // The prompt text keeps its trailing blanks.
    QCOMPARE(st.messages.texts(), QStringList({"Select a customer.      "}));
    QVERIFY(!journal(st.folder).contains("Start file send"));
    // Process sent nothing: the only thing the hotel received is the in-house request.
    QCOMPARE(st.hotel.received.size(), 1);

    // A click on a room picks it.
    QTest::mouseClick(cells, Qt::LeftButton, {}, centre(2));
    QCOMPARE(st.form->SelectedCustomer, QString("Ben Jones"));
    QCOMPARE(st.form->txtRes->text(), QString("65461"));
}


void TestForm1Link::unsolicitedSuccessIsNotAPostingReply()
{
    Station st;
    QVERIFY(st.startAndList());
    // A "Success" arrives from the hotel with no posting sent.
    st.hotel.send("Success");
    // It is only shown as received text; the checks below confirm that no POS reply, sale removal
    // or history copy follows.
    QTRY_COMPARE_WITH_TIMEOUT(st.form->txtOriginal->toPlainText(), QString("Success"), 5000);
    QVERIFY(!st.form->Unloaded);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QVERIFY(!st.folder.exists("Roomlink_History"));
}


QTEST_MAIN(TestForm1Link)
#include "test_form1_link.moc"
