/*
 * Fetches an address with one GET and waits for it by running a local event loop. The wait ends
 * when the reply finishes, when a timer aborts it, or when more than maxBytes have arrived. The
 * body is then decoded as UTF-8 or Windows-1252, and the outcome is reduced to one error text and
 * an ok flag that holds only for a 2xx status.
 */
#include <vx/inet.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <vx/textfile.h>

namespace vx {

InetReply OpenURL(const QString &url, int timeoutMs, qint64 maxBytes)
{
    InetReply result;
    // An address without a scheme, such as a bare host name and path, is refused.
    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    if (!address.isValid() || address.scheme().isEmpty()) {
        result.error = QStringLiteral("Invalid address");
        return result;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // Redirects are followed except those that move from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer timeout covers stalls between data. The timer below caps the whole request with
    // the same number of milliseconds.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    bool tooLarge = false;
    if (maxBytes > 0) {
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            // Nothing reads the reply while the loop runs, so bytesAvailable is the whole body
            // received so far. The flag keeps abort from being called twice.
            if (reply->bytesAvailable() > maxBytes && !tooLarge) {
                tooLarge = true;
                reply->abort();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished may have emitted finished before the connection was made,
    // so the loop is not entered.
    if (!reply->isFinished())
        loop.exec();
    timer.stop();

    // An aborted reply is closed, which gives an empty body.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // Any content type that does not mention utf-8, or no content type at all, is decoded as
    // Windows-1252.
    result.text = contentType.contains(QStringLiteral("utf-8"), Qt::CaseInsensitive) ? QString::fromUtf8(body)
                                                                                   : text::decode1252(body);
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Causes are ranked: size over timeout, timeout over HTTP status, HTTP status over network
    // error.
    if (tooLarge) {
        result.text.clear();
        result.error = QStringLiteral("The reply is larger than %1 bytes").arg(maxBytes);
    } else if (timedOut)
        result.error = QStringLiteral("Timed out");
    else if (result.status >= 400)
        result.error = QStringLiteral("The server replied with status %1").arg(result.status);
    else if (reply->error() != QNetworkReply::NoError) {
        // The address may carry credentials in its query: keep only scheme and host.
        QString why = reply->errorString();
        const QString shown = address.scheme() + QStringLiteral("://") + address.host();
        // The address is replaced in each of the three forms it may take in Qt's message.
        for (const QString &form : {url, address.toString(QUrl::FullyEncoded), address.toString()})
            why.replace(form, shown);
        result.error = why;
    }
    // A scheme without an HTTP status gives status 0, so ok is false even when no error was set.
    result.ok = result.error.isEmpty() && result.status >= 200 && result.status < 300;
    delete reply;
    return result;
}

} // namespace vx
