// The one-shot POST against a loopback server that answers with scripted bytes.
#include <QtTest>

#include "httppost.h"

#include <vx/closedport.h>

#include <QTcpServer>
#include <QTcpSocket>

using namespace bridge;

namespace {

// Reads one request (headers and Content-Length body), then writes `answer` in pieces of
// `piece` bytes 5 ms apart, and closes when `close` is set.
class ScriptedServer : public QObject {
public:
    QByteArray answer;
    int piece = 0;   // 0: all at once
    bool close = true;
    QList<QByteArray> requests;
    int connections = 0;

    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                auto *buffer = new QByteArray;
                connect(s, &QObject::destroyed, [buffer] { delete buffer; });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype at = buffer->toLower().indexOf("content-length:");
                    const int length = buffer->mid(at + 15, buffer->indexOf("\r\n", at) - at - 15).trimmed().toInt();
                    if (buffer->size() < end + 4 + length)
                        return;
                    requests.append(*buffer);
                    buffer->clear();
                    reply(s, 0);
                });
            }
        });
    }
    QUrl url(const QString &path = QStringLiteral("/pay")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

private:
    void reply(QTcpSocket *s, qsizetype from)
    {
        const qsizetype size = piece > 0 ? piece : answer.size();
        s->write(answer.mid(from, size));
        if (from + size < answer.size())
            QTimer::singleShot(5, s, [this, s, from, size] { reply(s, from + size); });
        else if (close)
            s->disconnectFromHost();
    }
    QTcpServer server;
};

} // namespace

class TestHttp : public QObject {
    Q_OBJECT
private slots:
    void requestOnTheWire();
    void exchange_data();
    void exchange();
    void nothingListening();
};

void TestHttp::requestOnTheWire()
{
    ScriptedServer server;
    server.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const HttpExchange x = postOnce(server.url(QStringLiteral("/card/pay?site=7")), R"({"a":1})",
                                    "application/json", 5000);
    QCOMPARE(x.outcome, HttpExchange::Answered);
    QCOMPARE(server.requests.size(), 1);
    const QByteArray expected = "POST /card/pay?site=7 HTTP/1.1\r\nHost: 127.0.0.1:"
        + QByteArray::number(server.url().port())
        + "\r\nContent-Type: application/json\r\nContent-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}";
    QCOMPARE(server.requests.first(), expected);
}

// The same request against answers that differ only in their bytes and timing.
void TestHttp::exchange_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    const int answered = HttpExchange::Answered, none = HttpExchange::NoAnswer;
    const QByteArray withLength = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}";
    QTest::newRow("length, kept open") << withLength << 0 << false << answered << 200 << QByteArray("{\"ok\":true}")
                                       << "";
    QTest::newRow("length, a byte at a time") << withLength << 1 << false << answered << 200
                                              << QByteArray("{\"ok\":true}") << "";
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "4;x=y\r\n{\"ok\r\n7\r\n\":true}\r\n0\r\n\r\n")
                             << 3 << false << answered << 200 << QByteArray("{\"ok\":true}") << "";
    QTest::newRow("ended by close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nbody") << 0 << true << answered << 200
                                    << QByteArray("body") << "";
    QTest::newRow("interim 100 first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx") << 0 << false
        << answered << 200 << QByteArray("x") << "";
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
    QTest::newRow("never answered") << QByteArray() << 0 << false << none << 0 << QByteArray()
                                    << "no answer within 1 s";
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
    ScriptedServer server;
    server.answer = answer;
    server.piece = piece;
    server.close = close;
    const HttpExchange x = postOnce(server.url(), "{}", "application/json", 1000);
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
    const vx::test::ClosedPort closed;
    const HttpExchange x = postOnce(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.port())), "{}",
                                    "application/json", 5000);
    QCOMPARE(x.outcome, HttpExchange::NotSent);
    QVERIFY(!x.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestHttp)
#include "test_http.moc"
