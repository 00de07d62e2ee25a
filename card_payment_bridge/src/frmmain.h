#pragma once
// The payment status window: one card payment per run.
#include "cardpaymentclient.h"
#include "paydetails.h"
#include "payrequest.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace vx {
class Button;
}

namespace bridge {

class frmMain : public QWidget {
    Q_OBJECT
public:
    using ClientFactory = std::function<std::unique_ptr<CardPaymentClient>()>;

    // folder: the program folder; makeClient: the card-payment component (HTTP by default).
    explicit frmMain(const QString &folder, ClientFactory makeClient = {}, QWidget *parent = nullptr);

    void Form_Load();
    bool GetDetails();
    void MakePayment();
    void cmdAccept_Click();
    // The request being paid, as the POS stored it.
    PaymentRequest Request() const;

    // True once the program has nothing left to do (the window was unloaded).
    bool Ended = false;
    // True while the window waits for "Click to Continue".
    bool WaitingForClick = false;
    // The program holds its lock, so a second start may come: no payment unless the request
    // is kept for it. The kept request of the run before is looked at, then forgotten.
    bool KeepRequestRequired = false;
    // The window was closed other than by its own end (the user ended the program).
    bool ClosedByUser = false;

    QString Folder;
    PaymentDetails Details;
    ClientFactory MakeClient;

    QWidget *Panel;
    QLabel *Label6;
    QLabel *lblInfo;
    vx::Button *cmdAccept;

    // The decline text when the run before ended with this request sent and no outcome.
    static QString UnfinishedText();

signals:
    // The window closed, in whatever way: the program ends.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Unload();
    void WaitForClick();
    void ShowDecline(const QString &reason);
};

} // namespace bridge
