// Starts the built roomlink executable against a loopback hotel system.
#include <QtTest>

#include "hotel_fixture.h"

#include <QProcess>

using namespace hoteltest;

class TestE2E : public QObject {
    Q_OBJECT
private slots:
    void listsRoomsAndLoadsSale();
    void withoutSettingsJournalsTheFailedConnect();
};

void TestE2E::listsRoomsAndLoadsSale()
{
    vx::test::ProgramFolder folder;
    HotelServer hotel;
    hotel.inHouseReply = ThreeRooms;
    writeIni(folder, "127.0.0.1", QString::number(hotel.port()));
    folder.writeLines("Hotel.txt", SaleLines);
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("roomlink"), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(journal(folder).contains("File read"), 20000);
    QCOMPARE(hotel.received.value(0), QByteArray(R"("request" : "inhouse")"));
    QCOMPARE(journal(folder),
             QStringList({"", "Loading...", "Start Connect to Server", "Comms 1 data received", "Start parsing",
                          "Data parsed", "Start List Rooms", "Rooms Listed", "Reading Hotel file", "File read"}));
    // A "Success" that answers no posting does not report the sale as charged.
    hotel.send("Success");
    QTest::qWait(1000);
    QCOMPARE(p.state(), QProcess::Running);
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(folder.exists("Hotel.txt"));
    p.kill();
    p.waitForFinished();
    QVERIFY(!p.readAllStandardError().contains("MSGBOX"));
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));   // ended without Close: no response file
}

void TestE2E::withoutSettingsJournalsTheFailedConnect()
{
    vx::test::ProgramFolder folder;
    folder.writeLines("Hotel.txt", SaleLines);
    QProcess p;
    p.setProcessEnvironment(folder.environment());
    p.start(vx::test::executable("roomlink"), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(journal(folder).size(), 4, 20000);
    QCOMPARE(journal(folder).last(), QString("Error in Module ConnectDB. Error Type mismatch"));
    QTest::qWait(700);
    QCOMPARE(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
    QVERIFY(!folder.exists("HOTEL_RESPONSE.TXT"));
    QVERIFY(folder.exists("Hotel.txt"));
}

QTEST_GUILESS_MAIN(TestE2E)
#include "test_e2e.moc"
