// The one-shot POST against a loopback server that answers with scripted bytes.
#include <QtTest>

#include "httppost.h"

#include <vx/closedport.h>
#include <vx/httpservice.h>

using namespace bridge;
using vx::test::HttpAnswer;

// Checks postOnce against a scripted loopback server, and checks parseStatusLine and
// parseHttpResponse directly on single lines.
class TestHttp : public QObject {
    Q_OBJECT
private slots:
    void requestOnTheWire();
    void exchange_data();
    void exchange();
    void nothingListening();
    void endlessAnswerIsCut();
    void statusLine_data();
    void statusLine();
};

// The request must match byte for byte: the path keeps its query, Host names the loopback address
// and the server's own port, Content-Length 7 is the byte count of {"a":1}, and Connection: close
// asks the server to end the connection after one answer.
void TestHttp::requestOnTheWire()
{
    vx::test::HttpService server;
    server.enqueue(HttpAnswer::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    const HttpExchange x = postOnce(server.url(QStringLiteral("/card/pay?site=7")), R"({"a":1})",
                                    "application/json", 5000);
    QCOMPARE(x.outcome, HttpExchange::Answered);
    QCOMPARE(server.requests.size(), 1);
    const QByteArray expected = "POST /card/pay?site=7 HTTP/1.1\r\nHost: 127.0.0.1:"
        + QByteArray::number(server.port())
        + "\r\nContent-Type: application/json\r\nContent-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}";
    QCOMPARE(server.requests.first().raw, expected);
}

// The same request against answers that differ only in their bytes and timing.
void TestHttp::exchange_data()
{
    QTest::addColumn<QByteArray>("answer");
    // The number of bytes the server writes at a time; 1 sends the answer a byte at a time.
    QTest::addColumn<int>("piece");
    // Whether the server closes the connection once the answer is out.
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // Outcomes are held as int because the data column is int; exchange compares them through
    // int(x.outcome).
    const int answered = HttpExchange::Answered, none = HttpExchange::NoAnswer;
    const QByteArray withLength = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}";
    QTest::newRow("length, kept open") << withLength << 0 << false << answered << 200 << QByteArray("{\"ok\":true}")
                                       << "";
    QTest::newRow("length, a byte at a time") << withLength << 1 << false << answered << 200
                                              << QByteArray("{\"ok\":true}") << "";
    // The hex chunk sizes 4 and 7 give "{\"ok" and "\":true}", joined into the same body as the
    // other rows; the ";x=y" chunk extension must be ignored, and 3-byte writes split the size
    // lines across reads.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "4;x=y\r\n{\"ok\r\n7\r\n\":true}\r\n0\r\n\r\n")
                             << 3 << false << answered << 200 << QByteArray("{\"ok\":true}") << "";
    // HTTP/1.0 with no Content-Length: the body is whatever arrives before the close.
    QTest::newRow("ended by close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nbody") << 0 << true << answered << 200
                                    << QByteArray("body") << "";
    // The interim 100 answer is skipped and the final 200 is the one reported.
    QTest::newRow("interim 100 first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx") << 0 << false
        << answered << 200 << QByteArray("x") << "";
    // Any status counts as Answered, with an empty body for Content-Length 0.
    QTest::newRow("other status") << QByteArray("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n") << 0 << false
                                  << answered << 503 << QByteArray() << "";
    QTest::newRow("closed without an answer")
        << QByteArray() << 0 << true << none << 0 << QByteArray()
        << "the connection was closed before the answer was complete";
    QTest::newRow("closed in the body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc") << 0 << true
                                        << none << 0 << QByteArray()
                                        << "the connection was closed before the answer was complete";
    QTest::newRow("closed in the chunks")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nab") << 0 << true << none << 0
        << QByteArray() << "the connection was closed before the answer was complete";
    QTest::newRow("not HTTP") << QByteArray("hello there\r\n\r\n") << 0 << false << none << 0 << QByteArray()
                              << "the answer was not HTTP";
    // This is the only row that exchange runs with a 1000 ms wait, which gives "1 s" in the error.
    QTest::newRow("never answered") << QByteArray() << 0 << false << none << 0 << QByteArray()
                                    << "no answer within 1 s";
    // An answer may take 1 MB, status line and headers included.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 1048532\r\n\r\n";
    // The head is 44 bytes (17 + 25 + 2), so against a 1048576-byte cap the 1048532-byte body
    // fills the answer exactly.
    const QByteArray full = head + QByteArray(MaxAnswerBytes - head.size(), 'x');
    QTest::newRow("1 MB") << full << 0 << false << answered << 200 << full.mid(head.size()) << "";
    // Replacing the length keeps the same digit count, so the head stays 44 bytes, and the
    // appended 'x' puts the answer one byte over the cap.
    QTest::newRow("a byte more") << QByteArray(full).replace("1048532", "1048533") + 'x' << 0 << false << none << 0
                                 << QByteArray() << "the answer was larger than 1 MB";
    // With no length, the body alone equals the cap, so the head pushes the answer over it; the
    // cap holds even when a close would end the answer.
    QTest::newRow("more, ended by close") << QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray(MaxAnswerBytes, 'x')
                                          << 65536 << true << none << 0 << QByteArray()
                                          << "the answer was larger than 1 MB";
}

void TestHttp::exchange()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, piece);
    QFETCH(bool, close);
    QFETCH(int, outcome);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    vx::test::HttpService server;
    server.enqueue(HttpAnswer::raw(answer, piece, close));
    // Every other row gets 30 s, so a slow loopback cannot turn into a timeout.
    const bool never = QTest::currentDataTag() == QByteArray("never answered");
    const HttpExchange x = postOnce(server.url(QStringLiteral("/pay")), "{}", "application/json", never ? 1000 : 30000);
    QCOMPARE(int(x.outcome), outcome);
    QCOMPARE(x.error, error);
    if (outcome == HttpExchange::Answered) {
        QCOMPARE(x.response.status, status);
        QCOMPARE(x.response.body, body);
    }
    // However it ended, the request went out once.
    QTest::qWait(100);
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.connections, 1);
}

void TestHttp::nothingListening()
{
    // ClosedPort yields a port with nothing listening, so the connect fails and the outcome is
    // NotSent rather than NoAnswer.
    const vx::test::ClosedPort closed;
    const HttpExchange x = postOnce(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.port())), "{}",
                                    "application/json", 5000);
    QCOMPARE(x.outcome, HttpExchange::NotSent);
    // The error text comes from the socket layer, so only its presence is checked.
    QVERIFY(!x.error.isEmpty());
}

// A body without end is cut at the cap: no answer, long before the wait would end.
void TestHttp::endlessAnswerIsCut()
{
    vx::test::HttpService server;
    server.enqueue(HttpAnswer::endless());
    // The 120 s wait is far longer than the test should run; the size cap has to end the exchange
    // first.
    const HttpExchange x = postOnce(server.url(QStringLiteral("/pay")), "{}", "application/json", 120000);
    QCOMPARE(x.outcome, HttpExchange::NoAnswer);
    QCOMPARE(x.error, QString("the answer was larger than 1 MB"));
    QCOMPARE(server.requests.size(), 1);
}

// Only "HTTP/1.x", a space, three digits and then a space or the line's end is a status line.
void TestHttp::statusLine_data()
{
    QTest::addColumn<QByteArray>("line");
    // The lines cover a trailing '\r', a missing reason, an empty reason, and rejects for the
    // digit count, the gap, a sign, the version and leading blanks.
    QTest::addColumn<int>("status");   // 0: not a status line
    QTest::addColumn<QString>("reason");
    QTest::newRow("with reason") << QByteArray("HTTP/1.1 200 OK\r") << 200 << "OK";
    QTest::newRow("no reason") << QByteArray("HTTP/1.0 204") << 204 << "";
    QTest::newRow("empty reason") << QByteArray("HTTP/1.1 503 \r") << 503 << "";
    QTest::newRow("four digits") << QByteArray("HTTP/1.1 2000 OK\r") << 0 << "";
    QTest::newRow("reason glued on") << QByteArray("HTTP/1.1 200OK\r") << 0 << "";
    QTest::newRow("sign") << QByteArray("HTTP/1.1 +20 OK") << 0 << "";
    QTest::newRow("two digits") << QByteArray("HTTP/1.1 20") << 0 << "";
    QTest::newRow("no minor version") << QByteArray("HTTP/1. 200 OK") << 0 << "";
    QTest::newRow("HTTP/2") << QByteArray("HTTP/2.0 200 OK") << 0 << "";
    QTest::newRow("blank before") << QByteArray(" HTTP/1.1 200 OK") << 0 << "";
}

void TestHttp::statusLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, status);
    QFETCH(QString, reason);
    int parsed = 0;
    QString parsedReason;
    // parseStatusLine must return true exactly for the rows with a non-zero status; parsed and
    // parsedReason are compared only then.
    QCOMPARE(parseStatusLine(line, parsed, parsedReason), status != 0);
    if (status != 0) {
        QCOMPARE(parsed, status);
        QCOMPARE(parsedReason, reason);
    }
    // A whole answer with that line is taken, or is no HTTP at all.
    if (line.endsWith('\r'))
        line.chop(1);
    const HttpResponse r = parseHttpResponse(line + "\r\nContent-Length: 0\r\n\r\n", false);
    // The full parser must agree with parseStatusLine: malformed exactly when the line was
    // rejected, and status 0 in that case.
    QCOMPARE(r.malformed, status == 0);
    QCOMPARE(r.status, status);
}

QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
