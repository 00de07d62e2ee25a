#pragma once
// The card-payment component: one payment against the pin pad, its slip and its reason.
//
// HttpCardPaymentClient talks to the payment terminal service at the site address:
//   POST <site address>   Content-Type: application/json
//   {"siteId":"...","terminal":1,"amount":1999,"flags":0,"cashierId":7,
//    "reference":"...","extra":""}
// The service answers when the pin pad has finished, with status 200 and
//   {"approved":true|false,"responseText":"...","receipt":"slip text, lines by LF"}
// Any other outcome (no connection, another status, a body that is not such an object)
// counts as not approved, with the reason in ResponseText().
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
    // Prints the slip of the last approved payment on the receipt printer.
    virtual void PrintSlip(const QString &printerName) = 0;
    // The service's reason for the last outcome.
    virtual QString ResponseText() const = 0;
};

class HttpCardPaymentClient : public CardPaymentClient {
public:
    // How long a payment may take at the pin pad.
    static constexpr int TimeoutMs = 300000;

    bool ProcessPayment(const QString &siteUrl, const QString &siteId, qint32 terminal, qint32 cents, qint32 flags,
                        qint32 cashierId, const QString &reference, const QString &extra) override;
    void PrintSlip(const QString &printerName) override;
    QString ResponseText() const override { return m_responseText; }

private:
    QString m_responseText;
    QString m_receipt;
};

} // namespace bridge
