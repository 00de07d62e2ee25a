// The loopback HTTP service against a plain socket client.
#include <QtTest>

#include <QTcpSocket>
#include <vx/httpservice.h>

using vx::test::HttpAnswer;
using vx::test::HttpService;

namespace {

// Connects, writes `request` and reads until the service closes or `waitMs` passes.
QByteArray exchange(QTcpSocket &s, HttpService &service, const QByteArray &request, int waitMs = 5000)
{
    // An already connected socket is reused, so a second exchange on the same socket travels over
    // the same connection; keepsTheConnectionWhenAsked relies on this to count a single
    // connection.
    if (s.state() != QAbstractSocket::ConnectedState) {
        s.connectToHost(QHostAddress::LocalHost, service.port());
        if (!s.waitForConnected(5000))
            return "<not connected>";
    }
    s.write(request);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // Polls every 5 ms while the socket stays connected. An answer that closes the connection
    // therefore returns almost at once, while a kept-open or stalled connection only returns after
    // waitMs.
    while (clock.elapsed() < waitMs && s.state() == QAbstractSocket::ConnectedState) {
        QTest::qWait(5);
        got += s.readAll();
    }
    // One more readAll after the loop collects bytes that arrived in the same turn as the close.
    return got + s.readAll();
}

} // namespace

class TestHttpService : public QObject {
    Q_OBJECT
private slots:
    void recordsAndAnswersInOrder();
    void keepsTheConnectionWhenAsked();
    void answersThatAreNotReplies();
    void endlessBody();
};

// Three sockets take one answer each: the two queued answers in the order they were enqueued, then
// the fallback once the queue is empty.
void TestHttpService::recordsAndAnswersInOrder()
{
    HttpService service;
    service.enqueue(HttpAnswer::redirect(302, "/elsewhere"));
    service.enqueue(HttpAnswer::reply(504, "late", "text/plain").after(50));
    service.fallback = HttpAnswer::reply(200, R"({"ok":true})", "application/json");
    int seenBeforeAnswer = 0;
    // onRequest runs once per request; a final count of 3 shows it ran for every request, not only
    // for those with queued answers.
    service.onRequest = [&](const vx::test::HttpRequest &) { ++seenBeforeAnswer; };

    QTcpSocket a, b, c;
    const QByteArray post = "POST /pay?x=1 HTTP/1.1\r\nHost: here\r\nContent-Type: application/json\r\n"
                            "Content-Length: 7\r\n\r\n{\"a\":1}";
    QVERIFY(exchange(a, service, post).startsWith("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n"));
    QVERIFY(exchange(b, service, "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 504 Gateway Timeout\r\n"));
    const QByteArray third = exchange(c, service, "GET /a%20b HTTP/1.0\r\nX-Y:  z \r\n\r\n");
    // Content-Length 11 is the byte length of {"ok":true}.
    QVERIFY(third.startsWith("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n"));
    QVERIFY(third.endsWith("\r\n\r\n{\"ok\":true}"));

    QCOMPARE(service.requests.size(), 3);
    QCOMPARE(seenBeforeAnswer, 3);
    QCOMPARE(service.connections, 3);
    const vx::test::HttpRequest &r = service.requests[0];
    QCOMPARE(r.line(), QByteArray("POST /pay?x=1 HTTP/1.1"));
    // The header was sent as Content-Type and is found under the lowercase name, so header() does
    // not care about case.
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QCOMPARE(r.body, QByteArray("{\"a\":1}"));
    // raw holds the whole request exactly as sent: request line, headers, blank line and body.
    QCOMPARE(r.raw, post);
    QCOMPARE(service.requests[2].header("X-Y"), QByteArray("z"));
    QCOMPARE(service.requestLines().last(), QByteArray("GET /a%20b HTTP/1.0"));
}

void TestHttpService::keepsTheConnectionWhenAsked()
{
    HttpService service;
    HttpAnswer open = HttpAnswer::reply(200, "one");
    // With closeAfter false, the service leaves the socket open after the first reply, and the
    // second request on the same socket gets the fallback.
    open.closeAfter = false;
    service.enqueue(open);
    service.fallback = HttpAnswer::raw("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo", 2);
    QTcpSocket s;
    // Only 300 ms, because a kept-open connection makes exchange wait for its full timeout.
    const QByteArray first = exchange(s, service, "GET /1 HTTP/1.1\r\n\r\n", 300);
    QVERIFY(first.endsWith("\r\n\r\none"));
    QVERIFY(!first.contains("Connection: close"));
    QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
    QVERIFY(exchange(s, service, "GET /2 HTTP/1.1\r\n\r\n").endsWith("\r\n\r\ntwo"));
    QCOMPARE(service.connections, 1);
    QCOMPARE(service.requests.size(), 2);
}

void TestHttpService::answersThatAreNotReplies()
{
    HttpService service;
    service.enqueue(HttpAnswer::close(30));
    service.enqueue(HttpAnswer::reset());
    service.enqueue(HttpAnswer::stall());
    QTcpSocket a, b, c;
    QCOMPARE(exchange(a, service, "GET / HTTP/1.1\r\n\r\n"), QByteArray());
    QCOMPARE(a.error(), QAbstractSocket::RemoteHostClosedError);
    QCOMPARE(exchange(b, service, "GET / HTTP/1.1\r\n\r\n"), QByteArray());
    QCOMPARE(b.error(), QAbstractSocket::RemoteHostClosedError);   // a reset reads as a close too
    // stall leaves the socket open without sending anything, so only the 300 ms limit ends this
    // exchange.
    QCOMPARE(exchange(c, service, "GET / HTTP/1.1\r\n\r\n", 300), QByteArray());
    QCOMPARE(c.state(), QAbstractSocket::ConnectedState);
    // All three requests are recorded even though none of them got a reply.
    QVERIFY(service.waitForRequests(3));
}

void TestHttpService::endlessBody()
{
    HttpService service;
    service.fallback = HttpAnswer::endless();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, service.port());
    QVERIFY(s.waitForConnected(5000));
    s.write("GET / HTTP/1.1\r\n\r\n");
    qint64 got = 0;
    // The test reads past 3 MiB (3 * 1024 * 1024 = 3145728 bytes) within 20 s; endlessBytes, the
    // count the service itself keeps, must also be past that mark.
    QVERIFY(QTest::qWaitFor([&] { got += s.readAll().size(); return got > 3 * 1024 * 1024; }, 20000));
    QVERIFY(service.endlessBytes > 3 * 1024 * 1024);
    // abort drops the connection at once, without waiting for the rest of the endless body.
    s.abort();
}

QTEST_GUILESS_MAIN(TestHttpService)
#include "test_httpservice.moc"
