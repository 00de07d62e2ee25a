#pragma once
// The loopback HTTP service of the tests: it stands in for every HTTP peer of the suite
// (SMS gateway, card service, ...). Each request gets a scripted answer: a reply with a
// status, headers and body, a delay, bytes of our choosing in pieces, a close or reset
// without an answer, a stall, or a body without end. Every request is recorded (method,
// target, headers, body). The service works in the thread that made it and answers while
// that thread serves events: a client in the same thread that waits with an event loop, or
// a test that waits for a child process with QTRY_* or QTest::qWait.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <utility>

namespace vx::test {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;    // "GET"
    QByteArray target;    // "/postmsg2.aspx?username=..."
    QByteArray version;   // "HTTP/1.1"
    HttpHeaders headers;  // as received, in order
    QByteArray body;      // by Content-Length
    QByteArray raw;       // the request's bytes as received

    // The first header of that name (without regard to case); empty when missing.
    QByteArray header(const QByteArray &name) const;
    // "GET /target HTTP/1.1"
    QByteArray line() const { return method + ' ' + target + ' ' + version; }
};

struct HttpAnswer {
    enum Kind {
        Reply,    // status line, headers, body
        Raw,      // `bytes` as they are
        Close,    // closes the connection without an answer
        Reset,    // resets the connection without an answer
        Stall,    // never answers; the connection stays open
        Endless,  // status line and headers, then body bytes until the client goes away
    };
    Kind kind = Reply;
    int status = 200;
    QByteArray reason;        // empty: the usual phrase of the status
    HttpHeaders headers;      // Content-Length and Connection are added unless given
    QByteArray body;
    QByteArray bytes;         // Raw
    int delayMs = 0;          // wait before writing (or before the close or reset)
    int pieceSize = 0;        // write in pieces of this many bytes, pieceGapMs apart; 0: at once
    int pieceGapMs = 5;
    bool closeAfter = true;   // close the connection once the answer is written

    static HttpAnswer reply(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static HttpAnswer redirect(int status, const QByteArray &location);
    static HttpAnswer raw(const QByteArray &bytes, int pieceSize = 0, bool closeAfter = true);
    static HttpAnswer close(int afterMs = 0);
    static HttpAnswer reset(int afterMs = 0);
    static HttpAnswer stall();
    static HttpAnswer endless(const QByteArray &contentType = "application/json");

    HttpAnswer &after(int ms) { delayMs = ms; return *this; }
};

class HttpService : public QObject {
public:
    // Listens on 127.0.0.1 at a free port.
    HttpService();
    ~HttpService() override;

    // The answer to each request: the queued ones in order, then `fallback`. A `handler`,
    // when set, decides instead.
    void enqueue(const HttpAnswer &answer) { m_queue.append(answer); }
    HttpAnswer fallback = HttpAnswer::reply(200, "OK");
    std::function<HttpAnswer(const HttpRequest &)> handler;
    // Runs as soon as a request is whole, before its answer.
    std::function<void(const HttpRequest &)> onRequest;

    QList<HttpRequest> requests;
    int connections = 0;
    qint64 endlessBytes = 0;   // body bytes written by Endless answers

    quint16 port() const { return m_server.serverPort(); }
    QString base() const;                                           // "http://127.0.0.1:<port>"
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;   // base() + path
    QList<QByteArray> requestLines() const;
    // Serves events until `count` requests have come in; false after timeoutMs.
    bool waitForRequests(int count, int timeoutMs = 10000);

private:
    void accept();
    HttpAnswer next(const HttpRequest &request);
    QTcpServer m_server;
    QList<HttpAnswer> m_queue;
};

} // namespace vx::test
