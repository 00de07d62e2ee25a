// The records of sales sent to the hotel, and the reply to a posting, without a window.
#include <QtTest>

#include "posting.h"

#include <QSignalSpy>
#include <vx/clock.h>
#include <vx/testfolder.h>

using namespace hotel;

namespace {

QString hashOf(const char *sale)
{
    return SaleHash(QByteArray(sale));
}

PostingRecord record(const QString &hash, const QString &state, const QString &res = QStringLiteral("65460"))
{
    return {hash, state, QString(), res, QStringLiteral("Anna Smith"), QStringLiteral("A")};
}

} // namespace

class TestPosting : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { vx::Clock::clearFixed(); }
    void recordsOutliveOtherSales();
    void recordsArePrunedAfterThirtyDays();
    void valuesStayOnTheirLine();
    void earlierFileFormIsRead();
    void unreadableRecordsAreNotWrittenOver();
    void reply_data();
    void reply();
    void replyOnANewLinkIsNoReply();
    void drivenClockFiresInTimeOrder();
};

// Sale A sent, sale B sent and charged: A's record is still there, and each keeps its own.
void TestPosting::recordsOutliveOtherSales()
{
    vx::test::ProgramFolder folder;
    const PostingBook book(folder.file("ROOMLINK_POSTING.TXT"));
    vx::Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    QCOMPARE(book.put(record(hashOf("A"), Sent)), QString());
    vx::Clock::setFixed(QDateTime(QDate(2026, 12, 2), QTime(11, 30)));
    QCOMPARE(book.put(record(hashOf("B"), Sent, "70001")), QString());
    QCOMPARE(book.put(record(hashOf("B"), Charged, "70001")), QString());

    const auto a = book.find(hashOf("A"));
    QVERIFY(a);
    QCOMPARE(a->State, Sent);
    QCOMPARE(a->ChangedAt, QString("2026-12-01 10:00:00"));
    const auto b = book.find(hashOf("B"));
    QVERIFY(b);
    QCOMPARE(b->State, Charged);
    QCOMPARE(b->Reservation, QString("70001"));
    QCOMPARE(b->Split, QString("A"));
    QVERIFY(!book.find(hashOf("C")));
    QCOMPARE(folder.readBytes("ROOMLINK_POSTING.TXT").count('\n'), 2);
}

// A record goes 30 days after its last change, at the next change of any record.
void TestPosting::recordsArePrunedAfterThirtyDays()
{
    vx::test::ProgramFolder folder;
    const PostingBook book(folder.file("ROOMLINK_POSTING.TXT"));
    const QDateTime start(QDate(2026, 11, 1), QTime(9, 0));
    vx::Clock::setFixed(start);
    book.put(record(hashOf("old"), Charged));
    vx::Clock::setFixed(start.addDays(10));
    book.put(record(hashOf("touched"), Sent));
    vx::Clock::setFixed(start.addDays(29));
    book.put(record(hashOf("touched"), Charged));
    vx::Clock::setFixed(start.addDays(30).addSecs(1));
    book.put(record(hashOf("new"), Sent));
    QVERIFY(!book.find(hashOf("old")));
    QVERIFY(book.find(hashOf("touched")));
    QVERIFY(book.find(hashOf("new")));
}

// A customer or reservation holding tabs or line breaks cannot break the file apart.
void TestPosting::valuesStayOnTheirLine()
{
    vx::test::ProgramFolder folder;
    const PostingBook book(folder.file("ROOMLINK_POSTING.TXT"));
    PostingRecord r = record(hashOf("A"), Sent, "1\t2");
    r.Customer = QString::fromUtf8("Zo\u00eb\r\nSmith\u0141");
    QCOMPARE(book.put(r), QString());
    book.put(record(hashOf("B"), Sent));
    const auto a = book.find(hashOf("A"));
    QVERIFY(a);
    QCOMPARE(a->Reservation, QString("1 2"));
    QCOMPARE(a->Customer, QString::fromUtf8("Zo\u00eb  Smith\u0141"));
    QVERIFY(book.find(hashOf("B")));
}

// The five-line file of earlier versions is one record, and stays one when others are added.
void TestPosting::earlierFileFormIsRead()
{
    vx::test::ProgramFolder folder;
    folder.writeLines("ROOMLINK_POSTING.TXT", {hashOf("A"), "CHARGED", "65460", "Anna Smith", "2026-12-10 08:00:00"});
    const PostingBook book(folder.file("ROOMLINK_POSTING.TXT"));
    const auto a = book.find(hashOf("A"));
    QVERIFY(a);
    QCOMPARE(a->State, Charged);
    QCOMPARE(a->Reservation, QString("65460"));
    QCOMPARE(a->Customer, QString("Anna Smith"));
    QCOMPARE(a->ChangedAt, QString("2026-12-10 08:00:00"));
    vx::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
    book.put(record(hashOf("B"), Sent));
    QCOMPARE(book.find(hashOf("A"))->State, Charged);
    QVERIFY(book.find(hashOf("B")));
}

void TestPosting::unreadableRecordsAreNotWrittenOver()
{
    vx::test::ProgramFolder folder;
    folder.writeLines("ROOMLINK_POSTING.TXT/in the way", {"x"});
    const PostingBook book(folder.file("ROOMLINK_POSTING.TXT"));
    QCOMPARE(book.put(record(hashOf("A"), Sent)), QString("it is not a regular file"));
    QVERIFY(folder.exists("ROOMLINK_POSTING.TXT/in the way"));
}

using Arrivals = QList<QPair<int, QString>>;   // (ms after the send, text)

// What the posting's reply makes of arrivals that differ only in text and timing. Quiet pause
// 300 ms, reply wait 1 s.
void TestPosting::reply_data()
{
    QTest::addColumn<Arrivals>("arrivals");
    QTest::addColumn<int>("failed");    // times an error was reported
    QTest::addColumn<int>("charged");   // -1: not charged; else a PostingReply::When
    QTest::newRow("Success at once") << Arrivals{{0, "{\"result\":\"Success\"}"}} << 0 << int(PostingReply::WithinWait);
    QTest::newRow("Success in two pieces") << Arrivals{{0, "Suc"}, {100, "cess"}} << 0 << int(PostingReply::WithinWait);
    QTest::newRow("a piece just inside the pause") << Arrivals{{0, "Suc"}, {299, "cess"}} << 0
                                                   << int(PostingReply::WithinWait);
    QTest::newRow("a pause, then Success") << Arrivals{{0, "Processing"}, {600, "Success"}} << 1
                                           << int(PostingReply::AfterError);
    QTest::newRow("Success after the wait") << Arrivals{{0, "Processing"}, {1600, "Success"}} << 1
                                            << int(PostingReply::AfterWait);
    QTest::newRow("nothing at all, then Success") << Arrivals{{1600, "Success"}} << 1 << int(PostingReply::AfterWait);
    QTest::newRow("capitals only") << Arrivals{{0, "SUCCESS"}} << 1 << -1;
    QTest::newRow("nothing") << Arrivals{} << 1 << -1;
}

void TestPosting::reply()
{
    QFETCH(Arrivals, arrivals);
    QFETCH(int, failed);
    QFETCH(int, charged);
    DrivenClock clock;
    PostingReply reply(&clock);
    reply.QuietMs = 300;
    reply.ReplyWaitMs = 1000;
    QSignalSpy failures(&reply, &PostingReply::failed);
    QSignalSpy charges(&reply, &PostingReply::charged);
    QVERIFY(!reply.arrival("before the send"));
    reply.sent();
    QVERIFY(reply.outstanding());
    for (const auto &[ms, text] : arrivals) {
        clock.advance(ms - clock.elapsedMs());
        QVERIFY(reply.arrival(text));
    }
    clock.advance(2200 - clock.elapsedMs());
    QCOMPARE(failures.count(), failed);
    QCOMPARE(charges.count(), charged < 0 ? 0 : 1);
    if (charged >= 0) {
        QCOMPARE(charges.at(0).at(0).value<PostingReply::When>(), PostingReply::When(charged));
        // Taken once: the same text again answers nothing.
        QVERIFY(!reply.arrival("Success"));
    }
    QVERIFY(!reply.outstanding());
    QVERIFY(!reply.Quiet.isActive());
    QVERIFY(!reply.Wait.isActive());
}

// A posting's reply can only come on the link it went out on.
void TestPosting::replyOnANewLinkIsNoReply()
{
    PostingReply reply;
    QSignalSpy charges(&reply, &PostingReply::charged);
    reply.sent();
    reply.linkRestarted();
    QVERIFY(!reply.outstanding());
    QVERIFY(!reply.arrival("Success"));
    QCOMPARE(charges.count(), 0);
}

// Timers on a driven clock fire in the order they fall due, each at its own time, also one a
// timeout starts; a restarted timer counts from its restart, a stopped one never fires.
void TestPosting::drivenClockFiresInTimeOrder()
{
    DrivenClock clock;
    OneShot a(&clock), b(&clock), c(&clock), stopped(&clock);
    QList<QPair<char, qint64>> fired;
    QObject::connect(&a, &OneShot::timeout, [&] {
        fired.append({'a', clock.elapsedMs()});
        c.start(50);
    });
    QObject::connect(&b, &OneShot::timeout, [&] { fired.append({'b', clock.elapsedMs()}); });
    QObject::connect(&c, &OneShot::timeout, [&] { fired.append({'c', clock.elapsedMs()}); });
    QObject::connect(&stopped, &OneShot::timeout, [&] { fired.append({'s', clock.elapsedMs()}); });
    b.start(100);
    a.start(300);
    clock.advance(60);
    b.start(100);   // restarted at 60: due at 160
    stopped.start(10);
    stopped.stop();
    QVERIFY(!stopped.isActive());
    clock.advance(340);
    QCOMPARE(fired, (QList<QPair<char, qint64>>{{'b', 160}, {'a', 300}, {'c', 350}}));
    QCOMPARE(clock.elapsedMs(), 400);
    QVERIFY(!a.isActive() && !b.isActive() && !c.isActive());
}

QTEST_GUILESS_MAIN(TestPosting)
#include "test_posting.moc"
