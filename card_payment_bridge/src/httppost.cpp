/*
 * Performs one HTTP/1.1 POST over a fresh TCP or TLS socket and reads the response with an
 * incremental parser. postOnce builds the request with Connection: close and writes it once, when
 * the connection or TLS handshake is ready. It then collects bytes while serving events until the
 * parser reports a complete or malformed response, the peer closes, a socket error occurs or the
 * timeout passes. parseHttpResponse runs on each read with closed false and once at the end with
 * the real flag, using parseStatusLine for the first line and decodeChunks for chunked bodies. The
 * result tells apart a request never written from one written but not answered.
 */
#include "httppost.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <memory>
#include <vx/failpoint.h>
#include <vx/offthread.h>

namespace bridge {

namespace {

constexpr char CrLf[] = "\r\n";

// Decodes a chunked body starting at `pos`. True with the body when the last chunk and the
// trailer are there; false while more is needed. `bad` when it cannot be a chunked body.
bool decodeChunks(const QByteArray &data, qsizetype pos, bool closed, QByteArray &body, bool &bad)
{
    body.clear();
    for (;;) {
        // Each chunk starts with a size line; until its CRLF has arrived, more data is needed.
        const qsizetype eol = data.indexOf(CrLf, pos);
        if (eol < 0)
            return false;
        QByteArray sizeText = data.mid(pos, eol - pos);
        // Chunk extensions after ';' are dropped before the size is read.
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText.truncate(semi);
        bool ok = false;
        // The size is hexadecimal: "1a" means 26 bytes. The sign check rejects text such as "-5",
        // which toLongLong accepts.
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            bad = true;
            return false;
        }
        pos = eol + 2;
        if (size == 0) {
            // Trailer fields, if any, end with an empty line.
            if (data.mid(pos, 2) == CrLf || data.indexOf("\r\n\r\n", pos - 2) >= 0)
                return true;
            // Without the closing empty line the trailer is unfinished, unless the peer has
            // closed, in which case the body so far is accepted.
            return closed;
        }
        // The chunk data and its own CRLF must both be present; a size of 5 needs 7 bytes from
        // pos.
        if (data.size() - pos < size + 2)
            return false;
        // Data not followed by CRLF at the stated size means the sizes and data disagree, so the
        // body is rejected.
        if (data.mid(pos + size, 2) != CrLf) {
            bad = true;
            return false;
        }
        body += data.mid(pos, size);
        pos += size + 2;
    }
}

} // namespace

bool parseStatusLine(QByteArray line, int &status, QString &reason)
{
    // A CR is left because the header block is split on LF only.
    if (line.endsWith('\r'))
        line.chop(1);
    const auto digit = [&](qsizetype i) { return line.at(i) >= '0' && line.at(i) <= '9'; };
    // Requires "HTTP/1." plus one digit, a space, three digits, then the line's end or a space;
    // "HTTP/1.1 200 OK" passes, "HTTP/1.1 2000" fails at index 12.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !digit(7) || line.at(8) != ' ' || !digit(9)
        || !digit(10) || !digit(11) || (line.size() > 12 && line.at(12) != ' '))
        return false;
    // E.g. "204" gives 2*100 + 0*10 + 4 = 204.
    status = (line.at(9) - '0') * 100 + (line.at(10) - '0') * 10 + (line.at(11) - '0');
    // On a 12-character line mid(13) is empty, so the reason is empty.
    reason = QString::fromLatin1(line.mid(13)).trimmed();
    return true;
}

HttpResponse parseHttpResponse(const QByteArray &data, bool closed)
{
    HttpResponse r;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n", pos);
        if (end < 0) {
            // The start must already look like a status line.
            const QByteArray start = data.mid(pos, 7);
            // Before the header block is complete, only a start that cannot lead to "HTTP/1." is
            // malformed: "HTT" or no bytes at all still pass, "<html" fails.
            r.malformed = !QByteArray("HTTP/1.").startsWith(start);
            return r;
        }
        const QList<QByteArray> lines = data.mid(pos, end - pos).split('\n');
        int status = 0;
        if (!parseStatusLine(lines.first(), status, r.reason)) {
            r.malformed = true;
            return r;
        }
        bool ok = false;
        // pos moves past the blank line, so a following response or the body starts there.
        pos = end + 4;
        if (status >= 100 && status < 200)
            continue;   // interim response; the real one follows
        r.status = status;

        qint64 length = -1;
        bool chunked = false;
        // Header lines start at index 1; a line with no colon or a leading colon is ignored.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                // With repeated Content-Length headers the last one wins; any bad value makes the
                // response malformed.
                length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    r.malformed = true;
                    return r;
                }
            } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                chunked = true;
            }
        }
        // Chunked encoding takes precedence over Content-Length when both are given.
        if (chunked) {
            bool bad = false;
            r.complete = decodeChunks(data, pos, closed, r.body, bad);
            r.malformed = bad;
            // A partial chunked body is never exposed.
            if (!r.complete)
                r.body.clear();
        } else if (length >= 0) {
            // Bytes beyond the stated length are ignored.
            r.complete = data.size() - pos >= length;
            if (r.complete)
                r.body = data.mid(pos, length);
        } else if (status == 204 || status == 304) {
            r.complete = true;
        } else {
            // With neither length nor chunks, the body runs until the peer closes.
            r.complete = closed;
            if (closed)
                r.body = data.mid(pos);
        }
        return r;
    }
}

HttpExchange postOnce(const QUrl &url, const QByteArray &body, const QByteArray &contentType, int timeoutMs)
{
    HttpExchange x;
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // With https but no TLS support nothing is attempted, and the outcome stays NotSent.
    if (tls && !QSslSocket::supportsSsl()) {
        x.error = QStringLiteral("TLS is not available");
        return x;
    }
    std::unique_ptr<QTcpSocket> socket(tls ? new QSslSocket : new QTcpSocket);

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal gets brackets in the Host header, and the port is added only when the URL
    // names one, e.g. "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    const QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;

    QObject receiver;   // the socket's signals end with it
    QByteArray received;
    bool sent = false, closed = false, timedOut = false, finished = false, tooLarge = false;
    QString socketError;
    const auto finish = [&] { finished = true; };
    // sent is set before the write and never reset, so the request goes out at most once. A write
    // that then fails still counts as sent, and the outcome is reported as unknown.
    const auto send = [&] {
        if (sent)
            return;
        sent = true;
        socket->write(request);
        socket->flush();
        vx::failpoint("paybridge.after-send");
    };
    QTcpSocket *s = socket.get();
    // For TLS the request waits for the handshake (encrypted), not for the TCP connection, so
    // nothing goes out before encryption.
    if (tls)
        QObject::connect(static_cast<QSslSocket *>(s), &QSslSocket::encrypted, &receiver, send);
    else
        QObject::connect(s, &QTcpSocket::connected, &receiver, send);
    QObject::connect(s, &QTcpSocket::readyRead, &receiver, [&] {
        // Reads at most one byte past the cap, enough to detect an oversized answer without
        // buffering more.
        received += socket->read(MaxAnswerBytes + 1 - received.size());
        if (received.size() > MaxAnswerBytes) {
            tooLarge = true;
            finish();
            return;
        }
        // Parsed with closed false: a body that runs to the close can only end through the
        // disconnected handler.
        const HttpResponse r = parseHttpResponse(received, false);
        if (r.complete || r.malformed)
            finish();
    });
    QObject::connect(s, &QTcpSocket::disconnected, &receiver, [&] {
        closed = true;
        finish();
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, &receiver, [&](QAbstractSocket::SocketError e) {
        // A remote close counts as a close, not an error; only the first other error's text is
        // kept.
        if (e == QAbstractSocket::RemoteHostClosedError)
            closed = true;
        else if (socketError.isEmpty())
            socketError = socket->errorString();
        finish();
    });
    const quint16 defaultPort = tls ? 443 : 80;
    if (tls)
        static_cast<QSslSocket *>(s)->connectToHostEncrypted(url.host(), quint16(url.port(defaultPort)));
    else
        s->connectToHost(url.host(), quint16(url.port(defaultPort)));
    timedOut = vx::serveEventsUntil([&] { return finished; }, timeoutMs) == vx::Waited::TimedOut;
    // Disconnected before the final read and abort, so no handler runs again and abort cannot set
    // closed.
    QObject::disconnect(s, nullptr, &receiver, nullptr);
    // Bytes that arrived after the last readyRead are drained, still within the cap.
    if (!tooLarge && (s->state() != QAbstractSocket::UnconnectedState || s->bytesAvailable() > 0))
        received += s->read(MaxAnswerBytes + 1 - received.size());
    tooLarge = tooLarge || received.size() > MaxAnswerBytes;
    s->abort();

    // An oversized answer means bytes came back, so the request was sent and the outcome is
    // NoAnswer.
    if (tooLarge) {
        x.outcome = HttpExchange::NoAnswer;
        x.error = QStringLiteral("the answer was larger than %1 MB").arg(MaxAnswerBytes / (1024 * 1024));
        return x;
    }
    // The final parse uses the real closed flag, so a body ending at the close can now complete.
    x.response = parseHttpResponse(received, closed);
    if (x.response.complete && !x.response.malformed) {
        x.outcome = HttpExchange::Answered;
        return x;
    }
    // Rounds up to whole seconds: 1500 ms reads "2".
    const QString seconds = QString::number((timeoutMs + 999) / 1000);
    if (!sent) {
        x.outcome = HttpExchange::NotSent;
        x.error = timedOut ? QStringLiteral("no connection within %1 s").arg(seconds)
                           : socketError.isEmpty() ? QStringLiteral("connection closed") : socketError;
        return x;
    }
    x.outcome = HttpExchange::NoAnswer;
    // Reasons are tried in order: not HTTP, timeout, early close, then the socket error text.
    if (x.response.malformed)
        x.error = QStringLiteral("the answer was not HTTP");
    else if (timedOut)
        x.error = QStringLiteral("no answer within %1 s").arg(seconds);
    else if (closed)
        x.error = QStringLiteral("the connection was closed before the answer was complete");
    else
        x.error = socketError;
    return x;
}

} // namespace bridge
