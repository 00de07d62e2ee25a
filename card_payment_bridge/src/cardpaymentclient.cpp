#include "cardpaymentclient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <vx/jsonbag.h>
#include <vx/jsonerror.h>
#include <vx/rawprinter.h>
#include <vx/textfile.h>

namespace bridge {

bool HttpCardPaymentClient::ProcessPayment(const QString &siteUrl, const QString &siteId, qint32 terminal,
                                           qint32 cents, qint32 flags, qint32 cashierId, const QString &reference,
                                           const QString &extra)
{
    m_responseText.clear();
    m_receipt.clear();
    const QUrl url(siteUrl.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_responseText = QStringLiteral("Invalid Site URL");
        return false;
    }

    vx::JsonBag request;
    request.setItem(QStringLiteral("siteId"), siteId);
    request.setItem(QStringLiteral("terminal"), int(terminal));
    request.setItem(QStringLiteral("amount"), int(cents));
    request.setItem(QStringLiteral("flags"), int(flags));
    request.setItem(QStringLiteral("cashierId"), int(cashierId));
    request.setItem(QStringLiteral("reference"), reference);
    request.setItem(QStringLiteral("extra"), extra);

    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = manager.post(req, request.json().toUtf8());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QString transferError = reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
    reply->deleteLater();

    if (status != 200) {
        m_responseText = QStringLiteral("Card service not available: ")
            + (transferError.isEmpty() ? QStringLiteral("status %1").arg(status) : transferError);
        return false;
    }
    try {
        vx::JsonBag answer;
        answer.setJson(QString::fromUtf8(body));
        if (answer.isArray() || !answer.exists(QStringLiteral("approved")))
            throw std::runtime_error("no outcome");
        const bool approved = answer.item(QStringLiteral("approved")).toBool();
        if (answer.exists(QStringLiteral("responseText")))
            m_responseText = answer.item(QStringLiteral("responseText")).toString();
        if (approved && answer.exists(QStringLiteral("receipt")))
            m_receipt = answer.item(QStringLiteral("receipt")).toString();
        return approved;
    } catch (const std::exception &) {
        m_responseText = QStringLiteral("Card service gave no outcome");
        return false;
    }
}

void HttpCardPaymentClient::PrintSlip(const QString &printerName)
{
    if (m_receipt.isEmpty())
        return;
    QString text = m_receipt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!text.endsWith(QStringLiteral("\r\n")))
        text += QStringLiteral("\r\n");
    vx::RawPrinter printer;
    if (!printer.open(printerName))
        return;
    if (printer.startDoc(QStringLiteral("Card receipt"), QStringLiteral("RAW")) == 0)
        return;
    printer.startPage();
    printer.write(vx::text::encode1252(text));
    printer.endPage();
    printer.endDoc();
    printer.close();
}

} // namespace bridge
