/*
 * HttpService listens on loopback and makes a Connection, owned by the socket, for each accepted
 * socket. A Connection gathers bytes and cuts a request once its head and its Content-Length body
 * are whole. It appends the request to the service's requests, calls onRequest, and takes the
 * answer from next() (handler, else the queue, else fallback), which it then writes. A
 * per-connection busy flag keeps later requests in the buffer until an answer that leaves the
 * connection open is fully written. The queue is shared, so answers go to requests in arrival
 * order across all connections.
 */
#include <vx/httpservice.h>

#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <sys/socket.h>

namespace vx::test {

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

bool hasHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// reply(200, "OK") with the defaults gives Content-Type: text/plain, Content-Length: 2 and
// Connection: close. Endless passes withLength false, so its body is read until the connection
// ends.
QByteArray head(const HttpAnswer &a, bool withLength)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' '
                     + (a.reason.isEmpty() ? reasonOf(a.status) : a.reason) + "\r\n";
    for (const auto &h : a.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (withLength && !hasHeader(a.headers, "Content-Length") && !hasHeader(a.headers, "Transfer-Encoding"))
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    if (a.closeAfter && !hasHeader(a.headers, "Connection"))
        out += "Connection: close\r\n";
    return out + "\r\n";
}

void resetConnection(QTcpSocket *s)
{
    // Linger 0: the close is a reset, not an orderly end.
    const linger now{1, 0};
    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    // The zero-timeout linger makes the kernel send a reset on this close instead of a FIN.
    s->abort();
}

// One connection: reads requests and writes their answers, one after the other.
class Connection : public QObject {
public:
    // Parented to the socket, which deletes itself on disconnect, so the connection and its
    // pending timers go with it.
    Connection(QTcpSocket *socket, HttpService *service,
               std::function<HttpAnswer(const HttpRequest &)> decide)
        : QObject(socket), m_socket(socket), m_service(service), m_decide(std::move(decide))
    {
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void read()
    {
        m_buffer += m_socket->readAll();
        // m_busy stays set from the choice of an answer until write() clears it. Stall, Endless,
        // Close and Reset never clear it, so bytes after such a request are buffered but never
        // parsed.
        while (!m_busy) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            HttpRequest r;
            // Lines are split at LF and trimmed, which drops the CR. Header lines with no name
            // before a colon are skipped.
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.target = first.value(1);
            r.version = first.value(2);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            // A missing or non-numeric Content-Length counts as 0. With the blank line found at
            // end = 40 and Content-Length 5, the request needs 49 buffered bytes. With fewer, the
            // buffer is left untouched and the head is parsed again on the next read.
            const qsizetype length = r.header("Content-Length").toLongLong();
            if (m_buffer.size() < end + 4 + length)
                return;
            r.body = m_buffer.mid(end + 4, length);
            r.raw = m_buffer.left(end + 4 + length);
            m_buffer.remove(0, end + 4 + length);
            m_service->requests.append(r);
            if (m_service->onRequest)
                m_service->onRequest(r);
            const HttpAnswer a = m_decide(r);
            m_busy = true;
            if (a.delayMs > 0) {
                QTimer::singleShot(a.delayMs, this, [this, a] { answer(a); });
                return;
            }
            answer(a);
            // An answer written at once may have closed the connection. The loop goes on to a
            // pipelined request only while the socket is still connected and m_busy was cleared.
            if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }

    void answer(const HttpAnswer &a)
    {
        switch (a.kind) {
        case HttpAnswer::Close:
            m_socket->disconnectFromHost();
            return;
        case HttpAnswer::Reset:
            resetConnection(m_socket);
            return;
        case HttpAnswer::Stall:
            return;
        case HttpAnswer::Endless:
            m_socket->write(head(a, false));
            // Each bytesWritten refills the socket, so writing goes on until the client goes away.
            connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::feed);
            feed();
            return;
        case HttpAnswer::Raw:
            write(a, a.bytes, 0);
            return;
        case HttpAnswer::Reply:
            write(a, head(a, true) + a.body, 0);
            return;
        }
    }

    void write(const HttpAnswer &a, const QByteArray &bytes, qsizetype from)
    {
        // With pieceSize 4, ten bytes go out as 0 to 3, 4 to 7 and 8 to 9, pieceGapMs apart. Each
        // later piece runs from a timer that carries copies of the answer and the bytes.
        const qsizetype size = a.pieceSize > 0 ? a.pieceSize : bytes.size();
        m_socket->write(bytes.mid(from, size));
        if (from + size < bytes.size()) {
            QTimer::singleShot(a.pieceGapMs, this, [this, a, bytes, from, size] { write(a, bytes, from + size); });
            return;
        }
        if (a.closeAfter) {
            m_socket->disconnectFromHost();
            return;
        }
        // Without closeAfter the connection takes the next request; one already buffered is parsed
        // from a fresh event rather than from within this call.
        m_busy = false;
        if (!m_buffer.isEmpty())
            QTimer::singleShot(0, this, &Connection::read);
    }

    // Keeps some 256 KB on the way while the client takes them.
    void feed()
    {
        // endlessBytes counts the bytes handed to the socket, not the bytes the client has read.
        static const QByteArray block(64 * 1024, 'x');
        while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < 256 * 1024) {
            m_socket->write(block);
            m_service->endlessBytes += block.size();
        }
    }

    QPointer<QTcpSocket> m_socket;
    HttpService *m_service;
    std::function<HttpAnswer(const HttpRequest &)> m_decide;
    QByteArray m_buffer;
    bool m_busy = false;
};

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpAnswer HttpAnswer::reply(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpAnswer a;
    a.status = status;
    a.body = body;
    if (!contentType.isEmpty())
        a.headers.append({"Content-Type", contentType});
    return a;
}

HttpAnswer HttpAnswer::redirect(int status, const QByteArray &location)
{
    HttpAnswer a = reply(status, {}, {});
    a.headers.append({"Location", location});
    return a;
}

HttpAnswer HttpAnswer::raw(const QByteArray &bytes, int pieceSize, bool closeAfter)
{
    HttpAnswer a;
    a.kind = Raw;
    a.bytes = bytes;
    a.pieceSize = pieceSize;
    a.closeAfter = closeAfter;
    return a;
}

HttpAnswer HttpAnswer::close(int afterMs)
{
    HttpAnswer a;
    a.kind = Close;
    a.delayMs = afterMs;
    return a;
}

HttpAnswer HttpAnswer::reset(int afterMs)
{
    HttpAnswer a;
    a.kind = Reset;
    a.delayMs = afterMs;
    return a;
}

HttpAnswer HttpAnswer::stall()
{
    HttpAnswer a;
    a.kind = Stall;
    return a;
}

HttpAnswer HttpAnswer::endless(const QByteArray &contentType)
{
    HttpAnswer a = reply(200, {}, contentType);
    a.kind = Endless;
    return a;
}

HttpService::HttpService()
{
    // Listening on LocalHost without a port picks a free one; a failure aborts the test process.
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("HttpService: cannot listen on the loopback interface");
    connect(&m_server, &QTcpServer::newConnection, this, &HttpService::accept);
}

HttpService::~HttpService() = default;

void HttpService::accept()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        ++connections;
        new Connection(s, this, [this](const HttpRequest &r) { return next(r); });
    }
}

HttpAnswer HttpService::next(const HttpRequest &request)
{
    if (handler)
        return handler(request);
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    return fallback;
}

QString HttpService::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl HttpService::url(const QString &pathAndQuery) const
{
    return QUrl(base() + pathAndQuery);
}

QList<QByteArray> HttpService::requestLines() const
{
    QList<QByteArray> lines;
    for (const HttpRequest &r : requests)
        lines.append(r.line());
    return lines;
}

bool HttpService::waitForRequests(int count, int timeoutMs)
{
    // qWaitFor serves events, so connections in this thread keep reading and answering during the
    // wait.
    return QTest::qWaitFor([&] { return requests.size() >= count; }, timeoutMs);
}

} // namespace vx::test
