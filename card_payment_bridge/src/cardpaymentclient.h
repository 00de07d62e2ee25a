#pragma once
// The card-payment component: one payment against the pin pad, its slip and its reason.
//
// HttpCardPaymentClient talks to the payment terminal service at the site address:
//   POST <site address>   Content-Type: application/json
//   {"siteId":"...","terminal":1,"amount":1999,"flags":0,"cashierId":7,
//    "reference":"...","extra":""}
// The service answers when the pin pad has finished, with status 200 and
//   {"approved":true|false,"responseText":"...","receipt":"slip text, lines by LF"}
// Only the JSON value true approves, and false is a plain decline. Every other outcome
// counts as not approved, with the reason in ResponseText(): when no connection was made,
// "Card service not available"; once the request went out (another status, a body that is
// not such an object or larger than the cap, a dropped connection, a wait that ends without
// an answer), a reason that says the outcome is unknown. The request goes out at most once,
// on a connection of its own; an amount of no cents is never sent.
#include <QString>
#include <memory>

namespace bridge {

class CardPaymentClient {
public:
    virtual ~CardPaymentClient() = default;
    // True when the payment was approved. Blocks until the service has answered.
    virtual bool ProcessPayment(const QString &siteUrl, const QString &siteId, qint32 terminal, qint32 cents,
                                qint32 flags, qint32 cashierId, const QString &reference,
                                const QString &extra) = 0;
    // Prints the slip of the last approved payment on the receipt printer; false when the
    // job could not be delivered.
    virtual bool PrintSlip(const QString &printerName) = 0;
    // The service's reason for the last outcome.
    virtual QString ResponseText() const = 0;
};

class HttpCardPaymentClient : public CardPaymentClient {
public:
    // How long a payment may take at the pin pad, unless set otherwise.
    static constexpr int DefaultTimeoutMs = 300000;

    explicit HttpCardPaymentClient(int timeoutMs = DefaultTimeoutMs) : m_timeoutMs(timeoutMs) {}

    bool ProcessPayment(const QString &siteUrl, const QString &siteId, qint32 terminal, qint32 cents, qint32 flags,
                        qint32 cashierId, const QString &reference, const QString &extra) override;
    bool PrintSlip(const QString &printerName) override;
    QString ResponseText() const override { return m_responseText; }

    // The reason given when the request went out but no outcome came back.
    static QString unknownOutcome(const QString &why);

private:
    int m_timeoutMs;
    QString m_responseText;
    QString m_receipt;
};

} // namespace bridge
