#pragma once
// One HTTP/1.1 POST on a connection of its own, sent at most once. The connection is never
// reused and the request never resent, whatever happens to the connection: a payment
// request must not reach the service twice.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace bridge {

// A response read from the bytes received so far.
struct HttpResponse {
    bool complete = false;   // status line, headers and the whole body are there
    bool malformed = false;  // the bytes cannot be an HTTP/1.x response
    int status = 0;
    QString reason;
    QByteArray body;
};

// Reads a status line (its line end may still be there): "HTTP/1.x", a space, three digits,
// then a space and the reason, or the line's end.
bool parseStatusLine(QByteArray line, int &status, QString &reason);

// Reads the response in `data`. `closed`: the peer has closed the connection, which ends a
// body that has neither a length nor chunks. Interim 1xx responses are skipped.
HttpResponse parseHttpResponse(const QByteArray &data, bool closed);

struct HttpExchange {
    enum Outcome {
        NotSent,   // no connection was made; the service has not seen the request
        NoAnswer,  // the request went out, but no complete response (within MaxAnswerBytes) came back in time
        Answered,  // a complete response (any status)
    };
    Outcome outcome = NotSent;
    HttpResponse response;
    QString error;   // why it was not sent or not answered
};

// The most an answer may take, status line and headers included; a longer one is no answer.
constexpr qsizetype MaxAnswerBytes = 1024 * 1024;

// Posts `body` to `url` (http or https) and waits up to timeoutMs for the whole response,
// serving the application's events meanwhile.
HttpExchange postOnce(const QUrl &url, const QByteArray &body, const QByteArray &contentType, int timeoutMs);

} // namespace bridge
