// The main window posting the sale to a loopback hotel system: the text sent, the reply, and
// what the user is asked while a posting is outstanding.
#include "form1_station.h"

// Each private slot is one Qt Test case, and each slot ending in _data supplies the rows for its
// same-named test.
class TestForm1Posting : public QObject {
    Q_OBJECT
private slots:
    // The pinned time appears in history copy names as 12Dec2026_201507.
    void init() { vx::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(20, 15, 7))); }
    void cleanup() { vx::Clock::clearFixed(); }

    void successfulPosting();
    void postedTextKeepsEveryCharacter();
    void failedPostingKeepsEverythingAndMayBeRepeated();
    void postingIsSentOnce();
    void replyInSeveralReads_data();
    void replyInSeveralReads();
    void lateReply_data();
    void lateReply();
    void processWithoutPickAsksForCustomer();
    void postingWhileNotConnected();
    void roomValuesGoOutAsSent_data();
    void roomValuesGoOutAsSent();
    void saleFileMissingAValue_data();
    void saleFileMissingAValue();
    void leavingAnOutstandingPostingAsks_data();
    void leavingAnOutstandingPostingAsks();
    void closeWhileAPostingIsOutstandingAsks();
};

void TestForm1Posting::successfulPosting()
{
    Station st;
    QVERIFY(st.startAndList());
    // The request on the wire is exactly the 21 characters.
    QCOMPARE(st.hotel.received.value(0), QByteArray(R"("request" : "inhouse")"));
    QCOMPARE(st.form->Label3->caption(), QString("Connected to the server"));
    QCOMPARE(st.form->Label3->borderColor(), 0x7F0000u);   // dark blue, whatever its back colour
    QCOMPARE(st.form->Grid1->rows(), 4);
    QCOMPARE(st.form->Grid1->cellText(0, 2), QString("Customer"));
    QCOMPARE(st.form->Grid1->cellText(2, 1), QString("102"));
    QCOMPARE(st.form->Grid1->cellText(3, 2), QString("Carla Diaz"));
    // Column 2's width is checked in the grid's own units.
    QCOMPARE(st.form->Grid1->columnWidthUnits(2), 330);
    QVERIFY(st.form->cmdProcess->isEnabled());
    QCOMPARE(st.form->lstItems->count(), 2);
    st.pick(1);
    // A second pick replaces the first: reservation 65490, Carla Diaz and split A come from row 3.
    st.pick(3);
    QCOMPARE(st.form->txtRes->text(), QString("65490"));
    QCOMPARE(st.form->SelectedCustomer, QString("Carla Diaz"));
    QCOMPARE(st.form->SelectedSplit, QString("A"));
    vx::saveScreenshot(st.form.get(), "roomlink", "Form1");

    // One Yes answers the confirmation box naming the customer.
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.shown.at(0).text, QString("You are posting the sale to this customer: Carla Diaz"));
    QCOMPARE(st.messages.shown.at(0).title, QString("Room Charge"));
    // Unloaded is set once the hotel's "Success" is handled, so the test polls for it.
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    // The posting is built from the sale file's lines in order. Tip and unit cost go out unquoted
    // with two decimals, while qty and the other values are quoted text.
    QCOMPARE(st.hotel.received.value(1),
             QByteArray(R"({"request":"accountpost","resno":"65490","split":"A","docket":"1234","terminal":"Main Bar",)"
                        R"("waiter":"W1","date":"08/11/2019","time":"09:45","tip":15.00,"lineitems":[)"
                        R"({"item":"Coke","category":"Beverages","type":"Charge","qty":"2","unitcost":25.00},)"
                        R"({"item":"Burger","category":"Food","type":"Charge","qty":"1","unitcost":89.50}]})"));
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QVERIFY(!st.folder.exists("Hotel.txt"));
    // The copy is named from customer, reservation, split and the pinned time, and it is kept
    // while Hotel.txt is removed.
    const QString copy = "Roomlink_History/Hotel_Carla Diaz_65490_A_12Dec2026_201507.txt";
    QVERIFY(st.folder.exists(copy));
    // The copy repeats the sale file line for line, each line ending in CRLF.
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
void TestForm1Posting::postedTextKeepsEveryCharacter()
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
    // The literal is split after \xa0 because a hex escape would otherwise swallow the B and a of
    // "Bar". The no-break space arrives as the single byte A0.
    QVERIFY2(st.hotel.received.value(1).contains("\"terminal\":\"Main\xa0" "Bar\""),
             st.hotel.received.value(1).constData());
}


void TestForm1Posting::failedPostingKeepsEverythingAndMayBeRepeated()
{
    Station st;
    // With the canned reply cleared, the hotel stays silent on postings, and each case answers by
    // hand with answer().
    st.hotel.postReply.clear();
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.posted());
    // An upper-case SUCCESS followed by more text is judged an error once the pause passes.
    QVERIFY(st.answer("SUCCESS: no, room closed"));
    // Until the pause has fully passed, no verdict is shown.
    st.pass(st.form->QuietMs - 1);
    QCOMPARE(st.form->lblResult->caption(), QString());
    st.pass(1);
    QCOMPARE(st.form->lblResult->caption(), QString("Error"));
    QVERIFY(st.form->lblResult->isVisibleTo(st.form.get()));
    QCOMPARE(journal(st.folder).last(), QString("Comms2 Error "));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(!st.form->Unloaded);
    // A judged error puts CommState back to 0.
    QCOMPARE(st.form->CommState, std::uint8_t(0));
    // After the reply wait the posting is no longer awaited, and the error is still journaled only
    // once.
    st.pass(st.state.ReplyWaitMs);
    QVERIFY(!st.form->Reply.outstanding());
    QCOMPARE(journal(st.folder).count("Comms2 Error "), 1);

    // Posting again with the same holders, this time charged: the user is asked first, since
    // the hotel may have charged the room the first time.
    st.hotel.postReply = "Success";
    // One Yes for the customer box and one for the box warning that the earlier outcome is
    // unknown.
    st.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.messages.texts().last().endsWith("Its outcome is unknown. Check the room's account in the hotel "
                                                "system before posting it again.\r\n\r\nPost it again?"));
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
    // The repeated posting is byte for byte the first.
    QCOMPARE(st.hotel.received.value(1), st.hotel.received.value(2));
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));

    // Answering No posts nothing.
    Station other;
    QVERIFY(other.startAndList());
    other.pick(2);
    // No at the customer box stops everything before the posting file is written.
    other.messages.answers = {vx::MsgResult::No};
    other.form->cmdProcess_Click();
    QVERIFY(!journal(other.folder).contains("File Created"));
    QVERIFY(!journal(other.folder).contains("Start file send"));
}


// A second Process while the reply is awaited sends nothing; after an unanswered posting, a
// new one goes out only when the user says so.
void TestForm1Posting::postingIsSentOnce()
{
    Station st;
    st.hotel.postReply.clear();
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    // The second click shows only an information box, so the single queued Yes is enough.
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.texts().last(), QString("The posting is waiting for the hotel's reply."));
    QVERIFY(st.posted());
    st.pass(800);
    // "Success" is taken when it arrives, even 800 ms after sending, without waiting for the
    // pause.
    QVERIFY(st.answer("Success"));
    QVERIFY(st.form->Unloaded);
    QCOMPARE(st.hotel.received.count(), 2);   // the in-house request and one posting

    Station other;
    other.hotel.postReply.clear();
    // A reply wait of "1", which the 1000 ms passed below outlasts.
    other.setReplyWait("1");
    QVERIFY(other.startAndList());
    other.pick(1);
    other.messages.answers = {vx::MsgResult::Yes};
    other.form->cmdProcess_Click();
    QVERIFY(other.posted());
    // "Processing" is not a success, so the pause turns it into an error.
    QVERIFY(other.answer("Processing"));
    other.pass(1000);
    QCOMPARE(other.form->lblResult->caption(), QString("Error"));
    QVERIFY(!other.form->Reply.outstanding());
    // Yes to the customer box, then No to posting again, so nothing more is sent; the record file
    // from the first send remains.
    other.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::No};
    other.form->cmdProcess_Click();
    QCOMPARE(journal(other.folder).count("Start file send"), 1);
    QCOMPARE(other.hotel.received.count(), 2);
    QVERIFY(other.folder.exists("ROOMLINK_POSTING.TXT"));
}


// A posting's reply is judged on "Success" or when the hotel pauses, not on its first read.
void TestForm1Posting::replyInSeveralReads_data()
{
    // Each script entry is a delay in milliseconds and a text for the hotel to send.
    QTest::addColumn<ReplyScript>("script");
    QTest::addColumn<bool>("charged");
    using Script = ReplyScript;
    QTest::newRow("Processing, then Success") << Script{{0, "Processing"}, {400, "Success"}} << true;
    // "Suc" and "cess" land in two reads 200 ms apart and are judged together.
    QTest::newRow("Success split over two reads") << Script{{0, "{\"result\":\"Suc"}, {200, "cess\"}"}} << true;
    QTest::newRow("Processing only") << Script{{0, "Processing"}} << false;
}


void TestForm1Posting::replyInSeveralReads()
{
    QFETCH(ReplyScript, script);
    QFETCH(bool, charged);
    Station st;
    st.hotel.postReply.clear();
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.posted());
    // Delays are counted from the current elapsed time of the test clock.
    QVERIFY(st.play(script, st.clock.elapsedMs()));
    // One full pause after the last write lets the form judge what it gathered.
    st.pass(st.form->QuietMs);
    QCOMPARE(st.form->Unloaded, charged);
    QCOMPARE(journal(st.folder).contains("Comms2 Error "), !charged);
    QCOMPARE(st.hotel.received.count(), 2);   // the in-house request and one posting
    QCOMPARE(st.folder.exists("Hotel.txt"), !charged);
    if (charged)
        QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    else
        QCOMPARE(st.form->CommState, std::uint8_t(0));
}


// A posting stays outstanding until "Success" or the end of the reply wait: a "Success"
// after a pause that was judged an error still charges; one after the wait does not.
void TestForm1Posting::lateReply_data()
{
    QTest::addColumn<ReplyScript>("script");   // empty: no reply at all
    QTest::addColumn<QString>("replyWait");
    QTest::addColumn<bool>("charged");
    QTest::addColumn<QStringList>("journalAfterSend");
    using Script = ReplyScript;
    // "Success" one second after an error, within a 30 s wait: charged, and journaled as coming
    // after the shown error.
    QTest::newRow("Processing, Success a second later")
        << Script{{0, "Processing"}, {1000, "Success"}} << "30" << true
        << QStringList{"Comms2 Error ", "Comms2 Success after an error was shown", "Backup file created"};
    // "Success" at 2.5 s against a 1 s wait: this row still expects the charge, journaled as
    // coming after the reply wait.
    QTest::newRow("Success after the reply wait")
        << Script{{0, "Processing"}, {2500, "Success"}} << "1" << true
        << QStringList{"Comms2 Error ", "Comms2 Success after the reply wait", "Backup file created"};
    QTest::newRow("no reply at all") << Script{} << "1" << false << QStringList{"Comms2 Error "};
}


void TestForm1Posting::lateReply()
{
    QFETCH(ReplyScript, script);
    QFETCH(QString, replyWait);
    QFETCH(bool, charged);
    QFETCH(QStringList, journalAfterSend);
    Station st;
    st.hotel.postReply.clear();
    st.setReplyWait(replyWait);
    QVERIFY(st.startAndList());
    // The pause is shortened only after the listing, so the listing used the default.
    st.form->QuietMs = 200;
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    // Script delays are counted from this moment, so "Success" at 1000 lands 1 s after the send.
    const qint64 sentAt = st.clock.elapsedMs();
    QVERIFY(st.form->Reply.outstanding());
    QVERIFY(st.posted());
    if (!script.isEmpty()) {
        // Plays only the first entry, "Processing", so its pause can be judged on its own.
        QVERIFY(st.play(script.mid(0, 1), sentAt));
        st.pass(st.form->QuietMs);
        QCOMPARE(st.form->lblResult->caption(), QString("Error"));
        // An error was shown, but the posting is still awaited: it is not sent again.
        st.form->cmdProcess_Click();
        QCOMPARE(st.messages.texts().last(), QString("The posting is waiting for the hotel's reply."));
        // Plays the rest of the script with the same base time as the first entry.
        QVERIFY(st.play(script.mid(1), sentAt));
    }
    if (charged) {
        QVERIFY(st.form->Unloaded);
        QCOMPARE(st.form->lblResult->caption(), QString("Success"));
        // Row 1 is reservation 65460 for Anna Smith, which this message names.
        QCOMPARE(st.messages.texts().last(), QString("The hotel has now reported the sale as charged to reservation "
                                                     "65460 (Anna Smith), after the error shown before. The POS is "
                                                     "told."));
        QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
        QVERIFY(!st.folder.exists("Hotel.txt"));
        QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
        QVERIFY(st.folder.exists("Roomlink_History/Hotel_Anna Smith_65460_A_12Dec2026_201507.txt"));
    } else {
        // With no late "Success", the case waits out the reply wait so that the posting stops
        // being awaited.
        st.pass(st.state.ReplyWaitMs);
        QVERIFY(!st.form->Reply.outstanding());
        QCOMPARE(st.form->lblResult->caption(), QString("Error"));
        QVERIFY(!st.form->Unloaded);
        QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
        QVERIFY(st.folder.exists("Hotel.txt"));
        QCOMPARE(postingRecord(st.folder).value(1), QString("SENT"));
    }
    const QStringList lines = journal(st.folder);
    // Compares every journal line after the send against the row's list.
    QCOMPARE(lines.mid(lines.indexOf("Start file send") + 1), journalAfterSend);
    QCOMPARE(st.hotel.received.count(), 2);   // the in-house request and one posting
}


void TestForm1Posting::processWithoutPickAsksForCustomer()
{
    Station st;
    QVERIFY(st.startAndList());
    st.form->cmdProcess_Click();
    QCOMPARE(int(st.messages.shown.size()), 1);
    // The prompt keeps its trailing blanks, and the Information icon is expected.
    QCOMPARE(st.messages.shown[0].text, QString("Select a customer.      "));
    QCOMPARE(st.messages.shown[0].icon, vx::MsgIcon::Information);
    QCOMPARE(st.messages.shown[0].title, QString("Room Charge"));
    QCOMPARE(st.hotel.received.size(), 1);
}


void TestForm1Posting::postingWhileNotConnected()
{
    Station st;
    QVERIFY(st.startAndList());
    st.pick(1);
    // Drops the link after the pick, so Process finds no connection.
    st.form->Disconnect();
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
    QCOMPARE(journal(st.folder).mid(journal(st.folder).size() - 3),
             QStringList({"File Created", "Start file send", "Not currently connected to host"}));
    // Here CommState is left at 2, where a judged error leaves 0.
    QCOMPARE(st.form->CommState, std::uint8_t(2));
    QCOMPARE(st.hotel.received.size(), 1);
    // The in-house request likewise only changes the panel.
    st.form->Label3->setCaption(QString());
    st.form->GetData();
    QCOMPARE(st.form->Label3->caption(), QString("Not currently connected to host"));
}


// The picked room's values go out as the hotel sent them: numbers as their own text,
// characters Windows-1252 lacks as \u escapes; the history copy's name stays a file name.
void TestForm1Posting::roomValuesGoOutAsSent_data()
{
    QTest::addColumn<QByteArray>("room");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("res");
    QTest::addColumn<QByteArray>("posted");
    QTest::addColumn<QString>("history");
    // Twenty digits exceed what a double holds exactly; the value goes out digit for digit as
    // text.
    QTest::newRow("huge reservation number")
        << QByteArray(R"([101,"Anna",12345678901234567890,"A"])") << "Anna" << "12345678901234567890"
        << QByteArray(R"("resno":"12345678901234567890","split":"A")")
        << "Hotel_Anna_12345678901234567890_A_12Dec2026_201507.txt";
    // The number keeps its written form rather than -1500, and the numeric split 7 goes out as
    // "7".
    QTest::newRow("number with fraction and exponent")
        << QByteArray(R"([101,"Anna",-1.50e3,7])") << "Anna" << "-1.50e3" << QByteArray(R"("resno":"-1.50e3","split":"7")")
        << "Hotel_Anna_-1.50e3_7_12Dec2026_201507.txt";
    // Characters outside Windows-1252 (Ł, 中, the emoji) are escaped, while Å goes as the single
    // byte C5. The history name keeps them all.
    QTest::newRow("outside Windows-1252")
        << QByteArray(R"([101,"\u0141ukasz \ud83d\ude00","R\u4e2d","\u00c5"])") << QString::fromUtf8("Łukasz 😀")
        << QString::fromUtf8("R中") << QByteArray("\"resno\":\"R\\u4e2d\",\"split\":\"\xc5\"")
        << QString::fromUtf8("Hotel_Łukasz 😀_R中_Å_12Dec2026_201507.txt");
    // Bytes 81, 8D, 90 and 8F are read as U+0081 and so on. In the name each becomes an
    // underscore: "A\x81\x8d\x90B" gives A___B, and "9\x8f" gives 9_ before the next separator.
    QTest::newRow("bytes Windows-1252 leaves undefined")
        << QByteArray("[101,\"A\x81\x8d\x90" "B\",\"9\x8f\",\"S\"]") << QString::fromUtf8("A\u0081\u008d\u0090B")
        << QString::fromUtf8("9\u008f") << QByteArray(R"("resno":"9\u008f","split":"S")")
        << "Hotel_A___B_9__S_12Dec2026_201507.txt";
    // The name is 130 é followed by 170 x.
    const QString longName = QString(130, QChar(0xE9)) + QString(170, QLatin1Char('x'));
    QTest::newRow("300 characters of name, 130 accented: the copy's name cut to fit")
        << QByteArray("[101,\"" + longName.toLatin1() + "\",\"65460\",\"A\"]") << longName << "65460"
        << QByteArray(R"("resno":"65460","split":"A")") << "Hotel_" + longName.left(110) + "_65460_A_12Dec2026_201507.txt";
}


void TestForm1Posting::roomValuesGoOutAsSent()
{
    QFETCH(QByteArray, room);
    QFETCH(QString, customer);
    QFETCH(QString, res);
    QFETCH(QByteArray, posted);
    QFETCH(QString, history);
    // The room is wrapped as the only entry of the hotel's rooms array.
    Station st(true, "{\"rooms\":[" + room + "]}");
    QVERIFY(st.startAndList());
    QCOMPARE(st.form->Grid1->cellText(1, 1), QString("101"));
    QCOMPARE(st.form->Grid1->cellText(1, 2), customer);
    QCOMPARE(st.form->Grid1->cellText(1, 3), res);
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    QVERIFY2(st.hotel.received.value(1).contains(posted), st.hotel.received.value(1).constData());
    QVERIFY(st.folder.exists("Roomlink_History/" + history));
}


// A sale file without a value the posting needs is refused, naming it; nothing is sent.
void TestForm1Posting::saleFileMissingAValue_data()
{
    QTest::addColumn<QByteArray>("sale");
    QTest::addColumn<bool>("link");   // Hotel.txt is a link to a file with the sale
    QTest::addColumn<QString>("message");
    // Each message names the missing value and the sale file line where it should be.
    QTest::newRow("empty file") << QByteArray() << false << "The sale cannot be posted: Hotel.txt has no docket number (line 1).";
    QTest::newRow("empty tip") << QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n\r\nCoke,Beverages,Charge,2,25.00\r\n")
                               << false << "The sale cannot be posted: the tip in Hotel.txt (line 6) is empty.";
    QTest::newRow("empty unit cost")
        << QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n15.00\r\nCoke,Beverages,Charge,2,\r\n")
        << false << "The sale cannot be posted: the unit cost of sale line 1 of Hotel.txt (line 7) is empty.";
    // Hotel.txt is a symbolic link to a file that holds a complete sale.
    QTest::newRow("a link, not a file")
        << QByteArray("1234\r\nMain Bar\r\nW1\r\n08/11/2019\r\n09:45\r\n15.00\r\nCoke,Beverages,Charge,2,25.00\r\n")
        << true << "The sale cannot be posted: Hotel.txt cannot be read, as it is not a regular file.";
}


void TestForm1Posting::saleFileMissingAValue()
{
    QFETCH(QByteArray, sale);
    QFETCH(bool, link);
    QFETCH(QString, message);
    Station st(false);
    // When link is set, the sale goes to sale.txt and Hotel.txt is made a link to it.
    st.folder.writeBytes(link ? "sale.txt" : "Hotel.txt", sale);
    if (link)
        QVERIFY(QFile::link(st.folder.file("sale.txt"), st.folder.file("Hotel.txt")));
    QVERIFY(st.startAndList());
    // Process is enabled because a sale file exists; its values are checked only when posting.
    QVERIFY(st.form->cmdProcess->isEnabled());
    st.pick(1);
    // No answers are queued: the refusal is the only box, and no customer confirmation comes
    // before it.
    st.form->cmdProcess_Click();
    QCOMPARE(st.messages.texts(), QStringList({message}));
    QCOMPARE(st.messages.shown[0].title, QString("Room Charge"));
    QCOMPARE(journal(st.folder).last(), message);
    QVERIFY(!journal(st.folder).contains("Start file send"));
    QCOMPARE(st.hotel.received.size(), 1);
    QVERIFY(!st.folder.exists("ROOMLINK_POSTING.TXT"));
    QVERIFY(!st.form->Reply.outstanding());
}


// Re-Connect and the close box, while the posting's reply is awaited, ask like Close (No by
// default). No: the posting stays outstanding and its "Success" still charges. Yes: the link
// or window goes, and nothing is written for the POS.
void TestForm1Posting::leavingAnOutstandingPostingAsks_data()
{
    // The Yes and No rows for Re-Connect and for the close box share one body; the action text
    // appears in the question.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("leave");
    QTest::newRow("Re-Connect, No") << "Re-Connect" << false;
    QTest::newRow("Re-Connect, Yes") << "Re-Connect" << true;
    QTest::newRow("close box, No") << "Close" << false;
    QTest::newRow("close box, Yes") << "Close" << true;
}


void TestForm1Posting::leavingAnOutstandingPostingAsks()
{
    QFETCH(QString, action);
    QFETCH(bool, leave);
    Station st;
    st.hotel.postReply.clear();
    QVERIFY(st.startAndList());
    st.form->show();
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.form->Reply.outstanding());
    QVERIFY(st.posted());
    // A QPointer to the hotel-side socket becomes null once that socket is deleted, which the test
    // waits for below.
    const QPointer<QTcpSocket> left = st.hotel.client;
    // Waits 1.5 s, well past the pause, so the posting is already judged an error but still
    // awaited.
    st.pass(1500);
    // Drops the earlier boxes so only the leave question is compared.
    st.messages.clear();
    st.messages.answers = {leave ? vx::MsgResult::Yes : vx::MsgResult::No};
    if (action == "Re-Connect")
        st.form->cmdReconnect_Click();
    else
        st.form->close();
    QCOMPARE(st.messages.texts(), QStringList({"The posting is still waiting for the hotel's reply: the room may be "
                                               "charged. " + action + " all the same?"}));
    QCOMPARE(st.messages.shown[0].buttons, vx::MsgButtons::YesNo);
    if (!leave) {
        QVERIFY(st.form->isVisible());
        QVERIFY(st.form->Reply.outstanding());
        // After No, a late "Success" still charges.
        QVERIFY(st.answer("Success"));
        QVERIFY(st.form->Unloaded);
        QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
        QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
        return;
    }
    // Yes ends the wait for the posting at once.
    QVERIFY(!st.form->Reply.outstanding());
    if (action == "Re-Connect")
        QTRY_COMPARE_WITH_TIMEOUT(st.hotel.connections, 2, 10000);
    else
        QVERIFY(!st.form->isVisible());
    // The "Success" of the left link is not taken: it comes on a link roomlink has closed.
    if (left)
        left->write("Success");
    QTRY_VERIFY_WITH_TIMEOUT(left.isNull(), 10000);
    // Waiting out the reply wait proves nothing arrives to charge the room.
    st.pass(st.state.ReplyWaitMs);
    QVERIFY(!st.form->Unloaded);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QCOMPARE(postingRecord(st.folder).value(1), QString("SENT"));
}


// Close while the reply is awaited asks first, No by default; Yes writes CLOSE and keeps the
// sale and the record of its send.
void TestForm1Posting::closeWhileAPostingIsOutstandingAsks()
{
    Station st;
    st.hotel.postReply.clear();
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.form->Reply.outstanding());
    st.messages.clear();
    // With no answer queued, the default applies, so the form stays and the link stays connected.
    st.form->cmdClose_Click();
    QCOMPARE(st.messages.texts(), QStringList({"The posting is still waiting for the hotel's reply: the room may be "
                                               "charged. Close all the same?"}));
    QCOMPARE(st.messages.shown[0].buttons, vx::MsgButtons::YesNo);
    QVERIFY(!st.form->Unloaded);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));
    QCOMPARE(st.form->Winsock1.State(), 7);

    // Yes now writes CLOSE for the POS, and the sale file and the SENT record stay.
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdClose_Click();
    QVERIFY(st.form->Unloaded);
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QCOMPARE(postingRecord(st.folder).value(1), QString("SENT"));
}


QTEST_MAIN(TestForm1Posting)
#include "test_form1_posting.moc"
