#pragma once
// The payment the POS asks for (TERMINAL, CASHIERID, REFERENCE, AMOUNT of the settings
// store) and the copy of it that the running bridge keeps beside its lock, so that a second
// start can tell a new sale from the one being paid.
#include <QString>
#include <QStringList>
#include <optional>
#include <vx/safefile.h>

namespace bridge {

struct PaymentRequest {
    QString Terminal, CashierId, Reference, Amount;   // the texts as the POS stored them
    bool operator==(const PaymentRequest &) const = default;
};

// The request in the settings store now.
PaymentRequest CurrentRequest();

// The kept request, and whether it is marked sent: marked before it goes to the card service
// and cleared once its outcome is written, so a kept request still marked is one whose run
// ended without an outcome.
struct KeptPayment {
    PaymentRequest Request;
    bool Sent = false;
    bool operator==(const KeptPayment &) const = default;
};

// The kept file's lines: the four texts, then "sent" when marked.
QStringList KeptLines(const KeptPayment &kept);
// nullopt unless the lines are exactly one kept request.
std::optional<KeptPayment> ParseKept(const QStringList &lines);

// The kept request's file beside the program's lock in the program folder.
QString KeptRequestPath();
// Keeps the request of this run, marked sent or not. Why it could not be kept ("" when it was).
QString KeepRequest(const PaymentRequest &request, bool sent = false);
// Drops a request an earlier run kept (its mark too).
vx::files::Status ForgetKeptRequest();
// The request the running copy (or the last run) keeps; nullopt when there is none (or it
// cannot be read).
std::optional<KeptPayment> KeptRequest();

// A start that finds another copy running: unless the POS asks for the payment that copy is
// making, the new sale is not paid, and the POS is told so (SUCCESS = DECLINE). True when
// DECLINE was written.
bool DeclineAnotherSale();

} // namespace bridge
