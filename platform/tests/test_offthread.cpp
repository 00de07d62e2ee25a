// A read on a thread of its own, waited for with a time-out while events go on: jobs that
// end, jobs blocked on a FIFO nobody writes (a stalled share), and a window that goes away.
#include "vx/offthread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {

// A FIFO in the folder; opening it for reading blocks until a writer comes.
QString makeFifo(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("stalled"));
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// Opens the FIFO for reading (blocking) and reads it to its end.
QByteArray readFifo(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray("open failed");
    QByteArray bytes;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Releases a reader blocked on the FIFO (it reads the bytes and then its end).
void releaseFifo(const QString &path, const QByteArray &bytes = {})
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (!bytes.isEmpty() && ::write(fd, bytes.constData(), size_t(bytes.size())) < 0)
            qWarning("write to the FIFO failed");
        ::close(fd);
    }
}

} // namespace

class TestOffThread : public QObject {
    Q_OBJECT
private slots:
    void quickJobGivesItsResult();
    void blockedJobTimesOutWhileEventsRun();
    void lateResultIsDiscardedOnItsThread();
    void contextGoneEndsTheWaitAtOnce();
    void throwingJobDoesNotEndTheProgram();
    void quittingApplicationEndsTheWait();
    void stalledShareIsNotCalledAgainUntilItsCallEnds();
    void serveEventsUntil_data();
    void serveEventsUntil();
    void serveEventsUntilTheApplicationQuits();
};

void TestOffThread::quickJobGivesItsResult()
{
    const OffThreadResult<QString> r =
        readOffThread<QString>([] { return QStringLiteral("figures"); }, 10000);
    QCOMPARE(r.waited, Waited::Done);
    QCOMPARE(r.value, QStringLiteral("figures"));
}

void TestOffThread::blockedJobTimesOutWhileEventsRun()
{
    QTemporaryDir dir;
    const QString fifo = makeFifo(dir);
    QVERIFY(!fifo.isEmpty());
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    const OffThreadResult<QByteArray> r = readOffThread<QByteArray>([fifo] { return readFifo(fifo); }, 600);
    const qint64 took = clock.elapsed();
    QCOMPARE(r.waited, Waited::TimedOut);
    QCOMPARE(r.value, QByteArray());
    QVERIFY2(took >= 600, qPrintable(QString::number(took)));
    QVERIFY2(ticks >= 3, "the window's events were not served during the wait");
    releaseFifo(fifo);
}

void TestOffThread::lateResultIsDiscardedOnItsThread()
{
    QTemporaryDir dir;
    const QString fifo = makeFifo(dir);
    QVERIFY(!fifo.isEmpty());
    auto discarded = std::make_shared<std::atomic<int>>(0);
    auto seen = std::make_shared<QByteArray>();
    const OffThreadResult<QByteArray> r = readOffThread<QByteArray>(
        [fifo] { return readFifo(fifo); }, 200, nullptr, [discarded, seen](QByteArray &late) {
            *seen = late;
            discarded->store(1);
        });
    QCOMPARE(r.waited, Waited::TimedOut);
    QCOMPARE(discarded->load(), 0);
    releaseFifo(fifo, "late");
    QTRY_COMPARE_WITH_TIMEOUT(discarded->load(), 1, 10000);
    QCOMPARE(*seen, QByteArray("late"));
}

void TestOffThread::contextGoneEndsTheWaitAtOnce()
{
    QTemporaryDir dir;
    const QString fifo = makeFifo(dir);
    QVERIFY(!fifo.isEmpty());
    auto *window = new QObject;
    QTimer::singleShot(100, window, [window] { window->deleteLater(); });
    QElapsedTimer clock;
    clock.start();
    const Waited w = runOffThread([fifo] { readFifo(fifo); }, 60000, window);
    QCOMPARE(w, Waited::GaveUp);
    QVERIFY2(clock.elapsed() < 30000, "the wait went on after its window was gone");
    releaseFifo(fifo);
}

void TestOffThread::quittingApplicationEndsTheWait()
{
    QTemporaryDir dir;
    const QString fifo = makeFifo(dir);
    QVERIFY(!fifo.isEmpty());
    Waited w = Waited::Done;
    QElapsedTimer clock;
    // Inside the application's own loop, as in the running program: a quit ends the wait.
    QTimer::singleShot(0, [&] {
        clock.start();
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
        w = runOffThread([fifo] { readFifo(fifo); }, 60000);
    });
    QCoreApplication::exec();
    QCOMPARE(w, Waited::GaveUp);
    QVERIFY2(clock.elapsed() < 30000, "the wait went on after the application quit");
    releaseFifo(fifo);
}

void TestOffThread::throwingJobDoesNotEndTheProgram()
{
    const OffThreadResult<int> r = readOffThread<int>([]() -> int { throw std::runtime_error("read failed"); },
                                                      10000);
    QCOMPARE(r.waited, Waited::Done);
    QCOMPARE(r.value, 0);
}

// A share whose call timed out is not called again (no pile-up of blocked threads) until that
// call returns; other shares go on meanwhile.
void TestOffThread::stalledShareIsNotCalledAgainUntilItsCallEnds()
{
    QTemporaryDir dir;
    const QString fifo = makeFifo(dir);
    QVERIFY(!fifo.isEmpty());
    ShareCalls shares;
    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto stalled = [fifo, calls] {
        ++*calls;
        return readFifo(fifo);
    };
    QCOMPARE(shares.run<QByteArray>(QStringLiteral("/till1"), stalled, 200).waited, Waited::TimedOut);
    QVERIFY(shares.busy(QStringLiteral("/till1")));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(shares.run<QByteArray>(QStringLiteral("/till1"), stalled, 60000).waited, Waited::TimedOut);
    QVERIFY2(clock.elapsed() < 30000, "a busy share was waited for");
    QCOMPARE(calls->load(), 1);
    const OffThreadResult<int> other = shares.run<int>(QStringLiteral("/till2"), [] { return 2; }, 10000);
    QCOMPARE(other.waited, Waited::Done);
    QCOMPARE(other.value, 2);

    releaseFifo(fifo);
    QTRY_VERIFY_WITH_TIMEOUT(!shares.busy(QStringLiteral("/till1")), 10000);
    const OffThreadResult<QByteArray> again =
        shares.run<QByteArray>(QStringLiteral("/till1"), [] { return QByteArray("answered"); }, 10000);
    QCOMPARE(again.waited, Waited::Done);
    QCOMPARE(again.value, QByteArray("answered"));
}

// A wait on this thread that serves events: ends when the condition holds (set by an event
// it served), at its time-out, or when its window goes away.
void TestOffThread::serveEventsUntil_data()
{
    QTest::addColumn<int>("doneAfterMs");     // -1: never
    QTest::addColumn<int>("contextGoneMs");   // -1: never
    QTest::addColumn<int>("timeoutMs");       // -1: no limit
    QTest::addColumn<Waited>("expected");
    QTest::newRow("done at once") << 0 << -1 << 5000 << Waited::Done;
    QTest::newRow("done by a served event") << 150 << -1 << 60000 << Waited::Done;
    QTest::newRow("done, no time limit") << 150 << -1 << -1 << Waited::Done;
    QTest::newRow("never done") << -1 << -1 << 300 << Waited::TimedOut;
    QTest::newRow("window gone") << -1 << 150 << 60000 << Waited::GaveUp;
}

void TestOffThread::serveEventsUntil()
{
    QFETCH(int, doneAfterMs);
    QFETCH(int, contextGoneMs);
    QFETCH(int, timeoutMs);
    QFETCH(Waited, expected);
    bool done = doneAfterMs == 0;
    if (doneAfterMs > 0)
        QTimer::singleShot(doneAfterMs, this, [&done] { done = true; });
    auto *window = new QObject;
    if (contextGoneMs >= 0)
        QTimer::singleShot(contextGoneMs, window, [window] { window->deleteLater(); });
    QElapsedTimer clock;
    clock.start();
    const Waited w = vx::serveEventsUntil([&done] { return done; }, timeoutMs, contextGoneMs >= 0 ? window : nullptr);
    QCOMPARE(w, expected);
    if (expected == Waited::TimedOut)
        QVERIFY2(clock.elapsed() >= timeoutMs, qPrintable(QString::number(clock.elapsed())));
    else
        QVERIFY2(clock.elapsed() < 30000, "the wait went on after its end");
    if (contextGoneMs < 0)
        delete window;
}

void TestOffThread::serveEventsUntilTheApplicationQuits()
{
    Waited w = Waited::Done;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
        w = vx::serveEventsUntil([] { return false; }, -1);
    });
    QCoreApplication::exec();
    QCOMPARE(w, Waited::GaveUp);
}

QTEST_MAIN(TestOffThread)
#include "test_offthread.moc"
