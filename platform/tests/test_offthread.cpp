// A read on a thread of its own, waited for with a time-out while events go on: jobs that
// end, jobs blocked on a FIFO nobody writes (a stalled share), and a window that goes away.
// The program runs on the VNC platform, so that keys come in as a window system's do: from
// a VNC client of the test's own.
#include "vx/offthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <vx/ticker.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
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

// The port the program's VNC server listens on.
int g_vncPort = 0;

// A free loopback port, for the VNC server to take.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool readBytes(int fd, void *to, size_t n)
{
    for (auto *p = static_cast<char *>(to); n > 0;) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool writeBytes(int fd, const void *from, size_t n)
{
    for (auto *p = static_cast<const char *>(from); n > 0;) {
        const ssize_t r = ::write(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// A VNC client on its own thread that types one key once press() is called. It asks for no
// screen updates: the server then sends nothing back, so only the key crosses the link.
class VncKeyboard {
public:
    VncKeyboard()
    {
        m_thread = std::thread([this] {
            if (!handshake())
                return m_state.store(Failed);
            m_state.store(Ready);
            while (m_state.load() == Ready && !m_closing.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (m_closing.load())
                return;
            // Key down and up ('a').
            const unsigned char key[] = {4, 1, 0, 0, 0, 0, 0, 'a', 4, 0, 0, 0, 0, 0, 0, 'a'};
            m_state.store(writeBytes(m_fd, key, sizeof key) ? Sent : Failed);
        });
    }
    ~VncKeyboard()
    {
        m_closing.store(true);
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Waits, serving events, until the client is connected.
    bool connected()
    {
        return QTest::qWaitFor([this] { return m_state.load() != Connecting; }, 30000) && m_state.load() == Ready;
    }
    void press() { m_state.store(Pressed); }

private:
    enum State { Connecting, Ready, Pressed, Sent, Failed };

    // RFB 3.3 without authentication, up to the server's init message.
    bool handshake()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(g_vncPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        char version[12];
        unsigned char security[4];
        const char shared = 1;
        unsigned char init[24];
        if (!readBytes(m_fd, version, sizeof version) || !writeBytes(m_fd, "RFB 003.003\n", 12)
            || !readBytes(m_fd, security, sizeof security) || security[3] != 1
            || !writeBytes(m_fd, &shared, 1) || !readBytes(m_fd, init, sizeof init))
            return false;
        quint32 nameLength = 0;
        std::memcpy(&nameLength, init + 20, 4);
        QByteArray name(int(ntohl(nameLength)), '\0');
        return readBytes(m_fd, name.data(), size_t(name.size()));
    }

    int m_fd = -1;
    std::atomic<int> m_state{Connecting};
    std::atomic<bool> m_closing{false};
    std::thread m_thread;
};

// A window that counts the keys pressed on it.
class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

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
    void callsRunSideBySide();
    void callsGiveUpWhenTheirWindowGoes();
    void serveEventsUntil_data();
    void serveEventsUntil();
    void serveEventsUntilTheApplicationQuits();
    void serveEventsUntilHoldsUserInputBack_data();
    void serveEventsUntilHoldsUserInputBack();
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
    const vx::test::Ticker tick(20);
    QElapsedTimer clock;
    clock.start();
    const OffThreadResult<QByteArray> r = readOffThread<QByteArray>([fifo] { return readFifo(fifo); }, 600);
    const qint64 took = clock.elapsed();
    QCOMPARE(r.waited, Waited::TimedOut);
    QCOMPARE(r.value, QByteArray());
    QVERIFY2(took >= 600, qPrintable(QString::number(took)));
    QVERIFY2(tick.ticks() >= 3, "the window's events were not served during the wait");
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

// Calls of several shares at most `parallel` at once, each with its own time-out: stalled
// shares cost about one time-out together, a later call of a share that timed out is not
// made, a share busy from before is not called, and the results keep the calls' order.
void TestOffThread::callsRunSideBySide()
{
    QTemporaryDir dir;
    const QString fifo = makeFifo(dir);
    QVERIFY(!fifo.isEmpty());
    ShareCalls shares;
    QCOMPARE(shares.run<int>(QStringLiteral("/busy"), [fifo] { return readFifo(fifo).size(); }, 100).waited,
             Waited::TimedOut);

    auto now = std::make_shared<std::atomic<int>>(0);
    auto most = std::make_shared<std::atomic<int>>(0);
    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto quick = [now, most, calls](int value) {
        return std::function<int()>([=] {
            ++*calls;
            const int running = ++*now;
            for (int m = most->load(); running > m && !most->compare_exchange_weak(m, running);) {
            }
            QThread::msleep(50);
            --*now;
            return value;
        });
    };
    const auto stalled = std::function<int()>([fifo, calls] {
        ++*calls;
        return int(readFifo(fifo).size());
    });
    std::vector<ShareCalls::Call<int>> batch;
    for (int i = 0; i < 3; ++i)
        batch.push_back({QStringLiteral("/till%1").arg(i), stalled});
    batch.push_back({QStringLiteral("/till1"), quick(100)});   // its call above timed out
    batch.push_back({QStringLiteral("/busy"), quick(101)});
    for (int i = 5; i < 11; ++i)
        batch.push_back({QStringLiteral("/till%1").arg(i), quick(i)});
    std::vector<std::size_t> started;
    const int timeout = 2000;
    QElapsedTimer clock;
    clock.start();
    const std::vector<OffThreadResult<int>> r =
        shares.runEach<int>(batch, 3, timeout, nullptr, {}, [&](std::size_t i) { started.push_back(i); });
    const qint64 took = clock.elapsed();

    QCOMPARE(r.size(), batch.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        QCOMPARE(r[i].waited, i < 5 ? Waited::TimedOut : Waited::Done);
        QCOMPARE(r[i].value, i < 5 ? 0 : int(i));
    }
    QCOMPARE(started, (std::vector<std::size_t>{0, 1, 2, 5, 6, 7, 8, 9, 10}));
    QCOMPARE(calls->load(), 9);
    QVERIFY2(most->load() <= 3, qPrintable(QString::number(most->load())));
    QVERIFY2(most->load() >= 2, "the calls did not run side by side");
    QVERIFY2(took >= timeout, qPrintable(QString::number(took)));
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));   // one by one: three time-outs
    for (const char *share : {"/till0", "/till1", "/till2", "/busy"})
        QVERIFY(shares.busy(QLatin1String(share)));
    QVERIFY(!shares.busy(QStringLiteral("/till5")));

    releaseFifo(fifo);   // every blocked reader opens and reads its end
    QTRY_VERIFY_WITH_TIMEOUT(!shares.busy(QStringLiteral("/till0")) && !shares.busy(QStringLiteral("/till1"))
                                 && !shares.busy(QStringLiteral("/till2")) && !shares.busy(QStringLiteral("/busy")),
                             10000);
}

// The window goes away: calls still running and those not started give GaveUp at once.
void TestOffThread::callsGiveUpWhenTheirWindowGoes()
{
    QTemporaryDir dir;
    const QString fifo = makeFifo(dir);
    QVERIFY(!fifo.isEmpty());
    ShareCalls shares;
    std::vector<ShareCalls::Call<int>> batch;
    batch.push_back({QStringLiteral("/quick"), [] { return 1; }});
    for (int i = 0; i < 3; ++i)
        batch.push_back({QStringLiteral("/stalled%1").arg(i), [fifo] { return int(readFifo(fifo).size()); }});
    auto *window = new QObject;
    QTimer::singleShot(200, window, [window] { window->deleteLater(); });
    QElapsedTimer clock;
    clock.start();
    const std::vector<OffThreadResult<int>> r = shares.runEach<int>(batch, 3, 60000, window);
    QVERIFY2(clock.elapsed() < 30000, "the wait went on after its window was gone");
    QCOMPARE(r[0].waited, Waited::Done);
    QCOMPARE(r[0].value, 1);
    QCOMPARE(r[1].waited, Waited::GaveUp);
    QCOMPARE(r[2].waited, Waited::GaveUp);
    QCOMPARE(r[3].waited, Waited::GaveUp);
    QVERIFY(shares.busy(QStringLiteral("/stalled0")));
    releaseFifo(fifo);
    QTRY_VERIFY_WITH_TIMEOUT(!shares.busy(QStringLiteral("/stalled0")) && !shares.busy(QStringLiteral("/stalled1")), 10000);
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

// A key typed during the wait reaches the window then, or, with user input held back, only
// once the wait is over; it is never lost.
void TestOffThread::serveEventsUntilHoldsUserInputBack_data()
{
    QTest::addColumn<QEventLoop::ProcessEventsFlags>("flags");
    QTest::addColumn<int>("keysDuringTheWait");
    QTest::newRow("all events") << QEventLoop::ProcessEventsFlags(QEventLoop::AllEvents) << 1;
    QTest::newRow("user input held back") << QEventLoop::ProcessEventsFlags(QEventLoop::ExcludeUserInputEvents) << 0;
}

void TestOffThread::serveEventsUntilHoldsUserInputBack()
{
    QFETCH(QEventLoop::ProcessEventsFlags, flags);
    QFETCH(int, keysDuringTheWait);
    KeyCounter window;
    window.show();
    window.activateWindow();
    window.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    VncKeyboard keyboard;
    QVERIFY(keyboard.connected());

    keyboard.press();
    if (keysDuringTheWait == 1) {
        // The key arrives while the wait serves events.
        QCOMPARE(vx::serveEventsUntil([&] { return window.keys == 1; }, 60000, nullptr, 20, flags), Waited::Done);
    } else {
        // Held back for the whole wait (a slow server only makes this pass more easily), then
        // delivered once the wait is over.
        QCOMPARE(vx::serveEventsUntil([] { return false; }, 1500, nullptr, 20, flags), Waited::TimedOut);
        QCOMPARE(window.keys, 0);
    }
    QVERIFY(QTest::qWaitFor([&] { return window.keys == 1; }, 30000));
}

int main(int argc, char *argv[])
{
    g_vncPort = freePort();
    qputenv("QT_QPA_PLATFORM", "vnc:size=64x48:port=" + QByteArray::number(g_vncPort));
    QApplication app(argc, argv);
    TestOffThread test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_offthread.moc"
