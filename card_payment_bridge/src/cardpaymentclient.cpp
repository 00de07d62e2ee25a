/*
 * Sends one card payment as a JSON POST through postOnce and turns the exchange into an approved
 * flag, a reason text and, on approval, a receipt that PrintSlip later sends raw to a named
 * printer. ProcessPayment clears both texts first, so ResponseText and PrintSlip always refer to
 * the latest call. Failures found before sending (amount, URL) get plain reasons. Anything that
 * goes wrong after the request may have left is worded through unknownOutcome, so the cashier
 * checks the terminal instead of retrying.
 */
#include "cardpaymentclient.h"

#include "httppost.h"

#include <QUrl>
#include <optional>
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
    // Zero or negative amounts stop here, before any connection, so the service never sees them.
    if (cents <= 0) {
        m_responseText = QStringLiteral("Invalid amount entered");
        return false;
    }
    const QUrl url(siteUrl.trimmed());
    const QString scheme = url.scheme().toLower();
    // Only http and https reach postOnce; a string with another scheme or an invalid URL gives
    // "Invalid Site URL" without a connection attempt.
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

    const HttpExchange x = postOnce(url, request.json().toUtf8(), "application/json", m_timeoutMs);
    // NotSent means no connection was made, so the service has not seen the request and the reason
    // carries no warning about an unknown outcome.
    if (x.outcome == HttpExchange::NotSent) {
        m_responseText = QStringLiteral("Card service not available: ") + x.error;
        return false;
    }
    if (x.outcome == HttpExchange::NoAnswer) {
        m_responseText = unknownOutcome(QStringLiteral("No answer from the card service (") + x.error
                                        + QStringLiteral(")."));
        return false;
    }
    // A complete answer with any status but 200 may still come after the pin pad acted, so it
    // counts as an unknown outcome, not a decline.
    if (x.response.status != 200) {
        m_responseText = unknownOutcome(QStringLiteral("The card service answered %1 %2.")
                                            .arg(x.response.status)
                                            .arg(x.response.reason.trimmed()));
        return false;
    }
    vx::JsonBag answer;
    std::optional<bool> approved;
    // Parse errors from setJson or item are swallowed; approved then stays empty and the
    // unknown-outcome branch below applies.
    try {
        answer.setJson(QString::fromUtf8(x.response.body));
        if (!answer.isArray() && answer.exists(QStringLiteral("approved"))) {
            const vx::JsonValue outcome = answer.item(QStringLiteral("approved"));
            // Only a JSON boolean decides; a string "true" or the number 1 leaves approved empty.
            if (outcome.kind() == vx::JsonValue::Kind::Boolean)
                approved = outcome.toBool();
        }
    } catch (const std::exception &) {
    }
    if (!approved) {
        m_responseText = unknownOutcome(QStringLiteral("Card service gave no outcome."));
        return false;
    }
    // The texts beside the outcome are optional; one that is not a text is left out.
    const auto text = [&answer](const QString &name) {
        try {
            return answer.exists(name) ? answer.item(name).toString() : QString();
        } catch (const std::exception &) {
            return QString();
        }
    };
    m_responseText = text(QStringLiteral("responseText"));
    // The receipt is kept only on approval, so PrintSlip prints nothing after a decline.
    if (*approved)
        m_receipt = text(QStringLiteral("receipt"));
    return *approved;
}

QString HttpCardPaymentClient::unknownOutcome(const QString &why)
{
    return why + QStringLiteral(" The outcome is unknown: check the terminal before trying again.");
}

bool HttpCardPaymentClient::PrintSlip(const QString &printerName)
{
    // No receipt means nothing to deliver, which counts as success so the caller shows no print
    // failure.
    if (m_receipt.isEmpty())
        return true;
    QString text = m_receipt;
    // Two steps keep CRs from doubling: CRLF becomes LF, then every LF becomes CRLF; e.g.
    // "A\r\nB\nC" ends as "A\r\nB\r\nC\r\n" once the final line end is added.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!text.endsWith(QStringLiteral("\r\n")))
        text += QStringLiteral("\r\n");
    vx::RawPrinter printer;
    // A zero from startDoc counts as failure; the RAW data type sends the text to the printer
    // unformatted.
    if (!printer.open(printerName) || printer.startDoc(QStringLiteral("Card receipt"), QStringLiteral("RAW")) == 0)
        return false;
    printer.startPage();
    printer.write(vx::text::encode1252(text));
    printer.endPage();
    // Delivery counts as done only when endDoc reports success.
    return printer.endDoc();
}

} // namespace bridge
