/*
 * Checks how journal lines are stamped and appended. StampedLine turns a date-time and a text into
 * one quoted, comma-separated line ending in CRLF. AppendStampedLine and the fixed-file writers
 * add such lines to files, stamped with the time Clock gives. Tests that need a known stamp fix
 * the clock with Clock::setFixed, and cleanup clears it after every test function so no later test
 * inherits it.
 */
#include <QtTest>
#include <vx/clock.h>
#include <vx/journal.h>
#include <vx/testfolder.h>

using namespace vx;

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::clearFixed(); }
    void stampedLineFormat_data();
    void stampedLineFormat();
    void appendCreatesThenAppends();
    void fixedFileWriters();
    void missingFolderFailsQuietly();
};

void TestJournal::stampedLineFormat_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The stamp is the day, the three-letter English month, the year, then 24-hour time, padded
    // with three blanks inside its quotes: 9:04:03 on 5 June 2026 gives "05Jun2026 09:04:03   ".
    QTest::newRow("month abbreviation") << QDateTime(QDate(2026, 6, 5), QTime(9, 4, 3)) << "Loading..."
                                        << "\"05Jun2026 09:04:03   \",\"Loading...\"\r\n";
    QTest::newRow("empty text") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << ""
                                << "\"31Dec2026 23:59:59   \",\"\"\r\n";
    QTest::newRow("quotes not doubled") << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)) << "say \"hi\""
                                        << "\"01Jan2027 00:00:00   \",\"say \"hi\"\"\r\n";
}

void TestJournal::stampedLineFormat()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(StampedLine(when, text), expected);
}

void TestJournal::appendCreatesThenAppends()
{
    test::ProgramFolder folder;
    Clock::setFixed(QDateTime(QDate(2026, 6, 1), QTime(10, 0, 0)));
    // The first call creates j.txt, and the second, one second later, adds to its end.
    QVERIFY(AppendStampedLine(folder.file("j.txt"), "one"));
    Clock::setFixed(QDateTime(QDate(2026, 6, 1), QTime(10, 0, 1)));
    QVERIFY(AppendStampedLine(folder.file("j.txt"), QString::fromUtf8("caf\u00e9")));
    // é is stored as the single byte 0xE9, so the file is written in a one-byte code page, not
    // UTF-8.
    QCOMPARE(folder.readBytes("j.txt"),
             QByteArray("\"01Jun2026 10:00:00   \",\"one\"\r\n"
                        "\"01Jun2026 10:00:01   \",\"caf\xe9\"\r\n"));
}

void TestJournal::fixedFileWriters()
{
    test::ProgramFolder folder; // has Posdata
    Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
    // Even an empty text makes a full stamped line.
    QVERIFY(AppendJournalDetail(""));
    QVERIFY(Log("Start"));
    QCOMPARE(folder.readBytes("Posdata/JournalDetail.txt"), QByteArray("\"02Mar2026 08:00:00   \",\"\"\r\n"));
    QCOMPARE(folder.readBytes("Log.txt"), QByteArray("\"02Mar2026 08:00:00   \",\"Start\"\r\n"));
}

void TestJournal::missingFolderFailsQuietly()
{
    test::ProgramFolder folder;
    QVERIFY(!AppendStampedLine(folder.file("nofolder/j.txt"), "x"));
    QVERIFY(!folder.exists("nofolder"));
}

QTEST_MAIN(TestJournal)
#include "test_journal.moc"
