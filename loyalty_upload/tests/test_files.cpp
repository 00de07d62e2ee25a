// Collection of one station file into a merged file, and the checks of merged lines.
#include <QtTest>

#include "loyaltyfiles.h"
#include "upload.h"

#include <vx/database.h>
#include <vx/testfolder.h>
#include <vx/textfile.h>

using namespace loyal;

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void collectStationFile_data();
    void collectStationFile();
    void failedMergeKeepsEveryLine();
    void uploadableLines_data();
    void uploadableLines();
    void pointsBalance_data();
    void pointsBalance();
    void numberText_data();
    void numberText();
};

void TestFiles::collectStationFile_data()
{
    QTest::addColumn<QByteArray>("station");     // station file bytes; null: no file
    QTest::addColumn<QByteArray>("leftover");    // a moved-aside file of an earlier run; null: none
    QTest::addColumn<QStringList>("before");     // merged file before; empty: none
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("count");

    QTest::newRow("two cards") << QByteArray("6001,0825550101\r\n6002,0825550102\r\n") << QByteArray() << QStringList()
                               << 1 << QStringList{"6001,0825550101,1", "6002,0825550102,1"} << 2;
    QTest::newRow("appends to merged") << QByteArray("6003,0825550103\r\n") << QByteArray() << QStringList{"6001,x,1"}
                                       << 4 << QStringList{"6001,x,1", "6003,0825550103,4"} << 1;
    QTest::newRow("blank lines skipped, no final line end")
        << QByteArray("\r\n6001,10,S1,2026-12-12,ANN,1\r\n  \r\n6002,5,S2,2026-12-12,BOB,1")
        << QByteArray() << QStringList() << 2
        << QStringList{"6001,10,S1,2026-12-12,ANN,1,2", "6002,5,S2,2026-12-12,BOB,1,2"} << 2;
    QTest::newRow("LF line ends") << QByteArray("a,b\nc,d\n") << QByteArray() << QStringList() << 3
                                  << QStringList{"a,b,3", "c,d,3"} << 2;
    QTest::newRow("no station file") << QByteArray() << QByteArray() << QStringList{"old,1,1"} << 1
                                     << QStringList{"old,1,1"} << 0;
    QTest::newRow("leftover collected first") << QByteArray("new,1\r\n") << QByteArray("left,1\r\n") << QStringList()
                                              << 2 << QStringList{"left,1,2", "new,1,2"} << 2;
    QTest::newRow("leftover only") << QByteArray() << QByteArray("left,1\r\n") << QStringList() << 2
                                   << QStringList{"left,1,2"} << 1;
    QTest::newRow("windows-1252 kept") << QByteArray("6001,Caf\xe9\r\n") << QByteArray() << QStringList() << 1
                                       << QStringList{QString::fromUtf8("6001,Caf\u00e9,1")} << 1;
}

void TestFiles::collectStationFile()
{
    QFETCH(QByteArray, station);
    QFETCH(QByteArray, leftover);
    QFETCH(QStringList, before);
    QFETCH(int, row);
    QFETCH(QStringList, after);
    QFETCH(int, count);

    vx::test::ProgramFolder f;
    if (!station.isNull())
        f.writeBytes("Till1/CARD_REGISTRATION.TXT", station);
    if (!leftover.isNull())
        f.writeBytes("Till1/CARD_REGISTRATION.TXT.COLLECTING", leftover);
    if (!before.isEmpty())
        f.writeLines("MASTERCARDS.TXT", before);

    const CollectResult r = CollectStationFile(f.file("Till1") + "\\CARD_REGISTRATION.TXT", f.file("CARDS.TXT"),
                                               f.file("MASTERCARDS.TXT"), row);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.lines, count);
    if (after.isEmpty()) {
        QVERIFY(!f.exists("MASTERCARDS.TXT"));
    } else {
        QByteArray expected;
        for (const QString &l : after)
            expected += vx::text::encode1252(l) + "\r\n";
        QCOMPARE(f.readBytes("MASTERCARDS.TXT"), expected);
    }
    QVERIFY(!f.exists("Till1/CARD_REGISTRATION.TXT"));
    QVERIFY(!f.exists("Till1/CARD_REGISTRATION.TXT.COLLECTING"));
    QVERIFY(!f.exists("CARDS.TXT"));
}

void TestFiles::failedMergeKeepsEveryLine()
{
    vx::test::ProgramFolder f;
    f.writeLines("Till1/Posdata/FinPoints.txt", {"6001,10,S1,2026-12-12,ANN,1"});
    QDir().mkpath(f.file("MASTERPOINTS.TXT"));   // a folder in the way: the merge cannot be written
    const QString station = f.file("Till1") + "\\Posdata\\FinPoints.txt";
    CollectResult r = CollectStationFile(station, f.file("POINTS.TXT"), f.file("MASTERPOINTS.TXT"), 1);
    QVERIFY(r.error.contains("MASTERPOINTS.TXT could not be written."));
    QCOMPARE(r.lines, 0);
    QVERIFY(f.exists("Till1/Posdata/FinPoints.txt.COLLECTING"));

    // The POS goes on writing; the next collection gathers both.
    f.writeLines("Till1/Posdata/FinPoints.txt", {"6002,5,S2,2026-12-12,BOB,1"});
    QDir().rmdir(f.file("MASTERPOINTS.TXT"));
    r = CollectStationFile(station, f.file("POINTS.TXT"), f.file("MASTERPOINTS.TXT"), 1);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.lines, 2);
    QCOMPARE(f.readBytes("MASTERPOINTS.TXT"),
             QByteArray("6001,10,S1,2026-12-12,ANN,1,1\r\n6002,5,S2,2026-12-12,BOB,1,1\r\n"));
    QVERIFY(!f.exists("Till1/Posdata/FinPoints.txt"));
    QVERIFY(!f.exists("Till1/Posdata/FinPoints.txt.COLLECTING"));
}

void TestFiles::uploadableLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("points");

    QTest::newRow("card line") << "6001,0825550101,1" << true << false;
    QTest::newRow("card without cell") << "6001,,1" << true << false;
    QTest::newRow("card line too short") << "6001,1" << false << false;
    QTest::newRow("empty card number") << " ,0825550101,1" << false << false;
    QTest::newRow("points line") << "6001,10,S1,2026-12-12,ANN,1,2" << true << true;
    QTest::newRow("points line with own seventh field") << "6001,10,S1,2026-12-12,ANN,1,x,2" << true << true;
    QTest::newRow("points line without its till") << "6001,10,S1,2026-12-12,ANN,2" << true << true;
    QTest::newRow("points line too short") << "6001,10,S1,2026-12-12,2" << true << false;
    QTest::newRow("points without card") << ",10,S1,2026-12-12,ANN,1,2" << false << false;
    QTest::newRow("only a row number") << ",1" << false << false;
}

void TestFiles::uploadableLines()
{
    QFETCH(QString, line);
    QFETCH(bool, card);
    QFETCH(bool, points);
    QCOMPARE(IsUploadableCardLine(line), card);
    QCOMPARE(IsUploadablePointsLine(line), points);
}

void TestFiles::pointsBalance_data()
{
    QTest::addColumn<double>("previous");
    QTest::addColumn<double>("points");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<bool>("overflow");

    QTest::newRow("adds") << 100.0 << 10.0 << qint64(110) << false;
    QTest::newRow("half to even down") << 0.0 << 2.5 << qint64(2) << false;
    QTest::newRow("half to even up") << 0.0 << 3.5 << qint64(4) << false;
    QTest::newRow("negative") << 5.0 << -7.25 << qint64(-2) << false;
    QTest::newRow("largest") << 2147483640.0 << 7.0 << qint64(2147483647) << false;
    QTest::newRow("beyond 32 bits") << 2147483647.0 << 1.0 << qint64(0) << true;
}

void TestFiles::pointsBalance()
{
    QFETCH(double, previous);
    QFETCH(double, points);
    QFETCH(qint64, balance);
    QFETCH(bool, overflow);
    if (overflow)
        QVERIFY_THROWS_EXCEPTION(vx::db::Error, PointsBalance(previous, points));
    else
        QCOMPARE(PointsBalance(previous, points), balance);
}

void TestFiles::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 123.0 << "123";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("negative") << -4.0 << "-4";
}

void TestFiles::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText(value), text);
}

QTEST_MAIN(TestFiles)
#include "test_files.moc"
