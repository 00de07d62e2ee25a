// The files the main window leaves for the POS: the answer, the history copy, the removal of
// the sale file and the records of postings.
#include "form1_station.h"

class TestForm1Files : public QObject {
    Q_OBJECT
private slots:
    void init() { vx::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(20, 15, 7))); }
    void cleanup() { vx::Clock::clearFixed(); }

    void closeWritesCloseAndKeepsSale();
    void failedHistoryCopyIsJournalledAndShown_data();
    void failedHistoryCopyIsJournalledAndShown();
    void unwritableResponseEndsTheProgramAndKeepsTheSale();
    void recordOutlivesOtherSales();
    void closeTellsThePosOfACharge();
    void fullDiskSendsNothing();
    void chargedSaleIsTheOneLoaded_data();
    void chargedSaleIsTheOneLoaded();
};

void TestForm1Files::closeWritesCloseAndKeepsSale()
{
    Station st;
    QVERIFY(st.startAndList());
    st.form->cmdClose_Click();
    QVERIFY(st.form->Unloaded);
    QVERIFY(st.messages.shown.empty());   // nothing outstanding: no question
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QVERIFY(st.folder.exists("Hotel.txt"));
    QCOMPARE(journal(st.folder).last(), QString("Close Clicked"));
    QCOMPARE(st.form->Winsock1.State(), 0);
}


void TestForm1Files::failedHistoryCopyIsJournalledAndShown_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a file where the folder goes") << false;
    QTest::newRow("a link to another folder") << true;
}


void TestForm1Files::failedHistoryCopyIsJournalledAndShown()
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
    const QString name = "Hotel_Anna Smith_65460_A_12Dec2026_201507.txt";
    QCOMPARE(journal(st.folder).last(), "Backup file not created: " + name);
    QCOMPARE(st.messages.shown.size(), size_t(2));
    QCOMPARE(st.messages.shown[1].text, "The sale was charged to the room, but its copy could not be saved in "
                                        "Roomlink_History as " + name + ". Hotel.txt is left in place.");
    QCOMPARE(st.messages.shown[1].icon, vx::MsgIcon::Exclamation);
    QCOMPARE(st.messages.shown[1].title, QString("Roomlink"));
    // The room was charged: the POS learns it, and the sale file is kept.
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QCOMPARE(st.folder.readBytes("Hotel.txt").left(6), QByteArray("1234\r\n"));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}


// The room was charged but the POS cannot be told: journalled, shown, the fatal exit code;
// the sale file and the record (CHARGED) stay for the next run to warn.
void TestForm1Files::unwritableResponseEndsTheProgramAndKeepsTheSale()
{
    Station st;
    st.hotel.postReply = "Processing";
    QVERIFY(st.startAndList());
    st.folder.writeLines("HOTEL_RESPONSE.TXT/in the way", {"a folder where the file goes"});
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.form->Reply.outstanding());
    int exitCode = -1;
    vx::ProgramExit::setHandler([&](int code) { exitCode = code; });
    QVERIFY_THROWS_EXCEPTION(vx::ProgramEnded, st.form->PostingCharged(PostingReply::WithinWait));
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
    QVERIFY(!st.form->Unloaded);
}


// Sale A posted without an answer, sale B listed and closed, then sale A again: A's record
// is still there, and A goes out again only when the user says so.
void TestForm1Files::recordOutlivesOtherSales()
{
    Station st;
    st.hotel.postReply.clear();
    st.setReplyWait("1");
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY(st.posted());
    st.pass(1000);
    QVERIFY(!st.form->Reply.outstanding());
    st.form->cmdClose_Click();
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));

    QStringList saleB = SaleLines;
    saleB[0] = "1235";
    st.folder.writeLines("Hotel.txt", saleB);
    st.form = std::make_unique<Form1>(st.state);
    QVERIFY(st.startAndList());
    QVERIFY(st.messages.texts().filter("already sent").isEmpty());
    st.form->cmdClose_Click();

    st.folder.writeLines("Hotel.txt", SaleLines);
    st.messages.clear();
    st.form = std::make_unique<Form1>(st.state);
    QVERIFY(st.startAndList());
    QVERIFY2(st.messages.texts().value(0).startsWith("This sale was already sent to the hotel for reservation 65460 "
                                                     "(Anna Smith) at 2026-12-12 20:15:07. Its outcome is unknown."),
             qPrintable(st.messages.texts().join('|')));
    st.pick(2);
    st.messages.answers = {vx::MsgResult::Yes, vx::MsgResult::No};
    st.form->cmdProcess_Click();
    QVERIFY(st.messages.texts().last().endsWith("Post it again?"));
    QCOMPARE(journal(st.folder).count("Start file send"), 1);
    QCOMPARE(postings(st.hotel), 1);
}


// A run that finds its sale charged says so; Close then gives the POS "SUCCESS", with the
// history copy under the recorded guest, never "CLOSE".
void TestForm1Files::closeTellsThePosOfACharge()
{
    Station st;
    PostingBook(st.folder.file("ROOMLINK_POSTING.TXT"))
        .put({SaleHash(st.folder.readBytes("Hotel.txt")), Charged, QString(), "65490", "Carla Diaz", "B"});
    st.folder.writeLines("HOTEL_RESPONSE.TXT", {"CLOSE"});
    QVERIFY(st.startAndList());
    QCOMPARE(st.messages.texts().size(), 1);
    QVERIFY(st.messages.texts()[0].contains("The hotel reported it as charged."));
    QVERIFY(st.messages.texts()[0].endsWith("\r\n\r\nClose tells the POS that the sale was charged."));
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));   // the earlier run's answer is gone
    st.form->cmdClose_Click();
    QVERIFY(st.form->Unloaded);
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QVERIFY(!st.folder.exists("Hotel.txt"));
    QVERIFY(st.folder.exists("Roomlink_History/Hotel_Carla Diaz_65490_B_12Dec2026_201507.txt"));
    const QStringList lines = journal(st.folder);
    QCOMPARE(lines.mid(lines.indexOf("Close Clicked")),
             QStringList({"Close Clicked", "Sale charged before: SUCCESS", "Backup file created"}));
    QCOMPARE(lines.count("HOTEL_RESPONSE.TXT of an earlier run removed"), 1);
    QCOMPARE(postings(st.hotel), 0);
}


// A full disk: the posting's record cannot be written, so the posting does not go out (the
// POS is not told anything); once there is room, it does.
void TestForm1Files::fullDiskSendsNothing()
{
    Station st(false);
    vx::test::SmallDisk disk(512 * 1024, st.folder.path());
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    writeIni(st.folder, "127.0.0.1", QString::number(st.hotel.port()));
    st.folder.writeLines("Hotel.txt", SaleLines);
    st.folder.writeBytes("Posdata/RoomlinkJournal.txt", {});
    QVERIFY(st.startAndList());
    st.pick(1);
    disk.fill();
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QVERIFY2(st.messages.texts().last().startsWith("The posting was not sent: ROOMLINK_POSTING.TXT could not be "
                                                   "written, as the disk is full"),
             qPrintable(st.messages.texts().last()));
    QVERIFY(!st.form->Reply.outstanding());
    QCOMPARE(postings(st.hotel), 0);
    QVERIFY(!st.folder.exists("HOTEL_RESPONSE.TXT"));

    disk.freeSpace();
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);
    QCOMPARE(postings(st.hotel), 1);
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    QCOMPARE(postingRecord(st.folder).value(1), QString("CHARGED"));
}


// Hotel.txt changed or went while the sale loaded from it was posted: the record, the history
// copy and the removal follow the sale charged; another sale in Hotel.txt is left for its own run.
void TestForm1Files::chargedSaleIsTheOneLoaded_data()
{
    QTest::addColumn<QString>("change");   // what the POS does to Hotel.txt while the posting is out
    QTest::addColumn<QString>("message");  // "" none
    QTest::newRow("another sale written") << "another"
                                          << "The sale was charged to the room, but Hotel.txt now holds another sale, "
                                             "written after this one was loaded. That sale was not sent; Hotel.txt is "
                                             "left as it is.";
    QTest::newRow("removed") << "removed"
                             << "The sale was charged to the room, but Hotel.txt was removed after the sale was loaded. "
                                "Its copy in Roomlink_History holds the sale charged.";
    QTest::newRow("the same sale written anew") << "same" << "";
}

void TestForm1Files::chargedSaleIsTheOneLoaded()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    Station st;
    const QByteArray saleA = st.folder.readBytes("Hotel.txt");
    QStringList linesB = SaleLines;
    linesB[0] = "1235";
    st.hotel.onPosting = [&] {
        if (change == "another")
            st.folder.writeLines("Hotel.txt", linesB);
        else if (change == "removed")
            QVERIFY(QFile::remove(st.folder.file("Hotel.txt")));
        else {
            QVERIFY(QFile::remove(st.folder.file("Hotel.txt")));
            st.folder.writeBytes("Hotel.txt", saleA);
        }
    };
    const QByteArray saleB = [&] {
        vx::test::ProgramFolder other;
        other.writeLines("Hotel.txt", linesB);
        return other.readBytes("Hotel.txt");
    }();
    QVERIFY(st.startAndList());
    st.pick(1);
    st.messages.answers = {vx::MsgResult::Yes};
    st.form->cmdProcess_Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.form->Unloaded, 10000);

    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("SUCCESS\r\n"));
    const PostingBook book(st.folder.file("ROOMLINK_POSTING.TXT"));
    QCOMPARE(book.find(SaleHash(saleA)).value_or(PostingRecord()).State, Charged);
    QVERIFY(!book.find(SaleHash(saleB)));
    QCOMPARE(st.folder.readBytes("Roomlink_History/Hotel_Anna Smith_65460_A_12Dec2026_201507.txt"), saleA);
    QCOMPARE(st.messages.texts().mid(1), message.isEmpty() ? QStringList() : QStringList{message});
    if (change == "another")
        QCOMPARE(st.folder.readBytes("Hotel.txt"), saleB);
    else
        QVERIFY(!st.folder.exists("Hotel.txt"));
    QCOMPARE(QDir(st.folder.path()).entryList({".Hotel.txt*"}, QDir::Hidden | QDir::Files), QStringList());
    if (change != "another")
        return;

    // B, never sent, is closed as such; A brought again is known as charged.
    st.messages.clear();
    st.form = std::make_unique<Form1>(st.state);
    QVERIFY(st.startAndList());
    QVERIFY2(st.messages.texts().isEmpty(), qPrintable(st.messages.texts().join('|')));
    st.form->cmdClose_Click();
    QCOMPARE(st.folder.readBytes("HOTEL_RESPONSE.TXT"), QByteArray("CLOSE\r\n"));
    QCOMPARE(st.folder.readBytes("Hotel.txt"), saleB);

    st.folder.writeBytes("Hotel.txt", saleA);
    st.form = std::make_unique<Form1>(st.state);
    QVERIFY(st.startAndList());
    QVERIFY2(st.messages.texts().value(0).contains("The hotel reported it as charged."),
             qPrintable(st.messages.texts().join('|')));
    QCOMPARE(postings(st.hotel), 1);
}

QTEST_MAIN(TestForm1Files)
#include "test_form1_files.moc"
