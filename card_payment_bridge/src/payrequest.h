#pragma once
// The payment the POS asks for (TERMINAL, CASHIERID, REFERENCE, AMOUNT of the settings
// store) and the copy of it that the running bridge keeps beside its lock, so that a second
// start can tell a new sale from the one being paid.
#include <QString>
#include <QStringList>
#include <optional>

namespace bridge {

struct PaymentRequest {
    QString Terminal, CashierId, Reference, Amount;   // the texts as the POS stored them
    bool operator==(const PaymentRequest &) const = default;
};

// The request in the settings store now.
PaymentRequest CurrentRequest();

QStringList RequestLines(const PaymentRequest &request);
// nullopt unless the lines are exactly one request.
std::optional<PaymentRequest> ParseRequest(const QStringList &lines);

// The kept request's file beside the program's lock in the program folder.
QString KeptRequestPath();
// Keeps the request of this run. Why it could not be kept ("" when it was).
QString KeepRequest(const PaymentRequest &request);
// Drops a request an earlier run kept.
void ForgetKeptRequest();
// The request the running copy keeps; nullopt when there is none (or it cannot be read).
std::optional<PaymentRequest> KeptRequest();

// A start that finds another copy running: unless the POS asks for the payment that copy is
// making, the new sale is not paid, and the POS is told so (SUCCESS = DECLINE). True when
// DECLINE was written.
bool DeclineAnotherSale();

} // namespace bridge
