// Picking and completing orders from the order screen, with their prompts.
#include "frmdisplay.h"

#include "frmconfirm.h"
#include "frmmessage.h"
#include "module1.h"
#include "orderstore.h"

#include <QPointer>
#include <vx/clock.h>
#include <vx/colour.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/textfile.h>

namespace kds {

namespace {

QString timeOfDay() { return vx::Clock::time().toString(QStringLiteral("HH:mm:ss")); }

} // namespace

std::int32_t frmDisplay::selectedOrderOn(std::int16_t panelNo) const
{
    if (panelNo < 1 || panelNo > PanelCount || selectedOrderId == 0)
        return 0;
    const OrderPanel &p = panel[panelNo];
    if (p.Frame->isHidden() || captionOrderId(p.lblID->text()) != selectedOrderId)
        return 0;
    return selectedOrderId;
}

void frmDisplay::cmdDone_Click()
{
    if (state.SelectedPanel == 0)
        return;
    MarkJobDone(QString::number(state.SelectedPanel));
}

void frmDisplay::MarkJobDone(const QString &panelText)
{
    bool ok = false;
    const int p = panelText.trimmed().toInt(&ok);
    if (!ok || p < 1 || p > PanelCount)
        return;
    // Read before any prompt: a poll may rebuild the panels while one is open.
    const std::int32_t orderId = selectedOrderOn(std::int16_t(p));
    if (orderId == 0)
        return;

    if (state.StationLocation == 1) {
        // A new prompt for each showing, released once shown.
        const QPointer<frmDisplay> alive(this);
        const QPointer<frmConfirm> confirm = new frmConfirm(state, this);
        vx::MessageService::showModal(confirm);
        state.release(confirm);
        if (!alive)
            return;
        if (state.ConfirmReply != 1) {
            SetOrderAsPicked(orderId, std::int16_t(p));
            if (!alive)
                return;   // closed while the write waited
        }
    } else {
        const auto fail = [this](const QString &description) {
            overrideFlag = false;
            vx::MessageService::msgBox(
                QStringLiteral("There was an error updating the order ITEMS. Mark each item individually\r\n\r\n")
                    + description,
                vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("ERROR 3"));
            vx::CloseConnection(state.KdsConnection);
        };
        const QPointer<frmDisplay> alive(this);
        const std::optional<bool> picked = isPicked(orderId, fail);
        if (!alive || !picked)
            return;   // closed, timed out (named in the strip) or failed (said): nothing done
        if (*picked) {
            // Off the window's thread: the order and its lines in one transaction, then the
            // picking station's signal. A time-out leaves the panel as it is.
            struct Outcome {
                bool ran = false;
                std::optional<QString> signalFailed;   // the signal file, when it could not be written
                vx::files::Status cause;
            };
            const auto outcome = std::make_shared<Outcome>();
            const QString now = timeOfDay();
            const bool signal = overrideFlag;
            const QString kdsPath = state.KdsPath;
            const std::optional<QString> error =
                writeOffThread([orderId, now, signal, kdsPath, outcome](vx::db::Connection &c) {
                    outcome->ran = true;
                    vx::db::Transaction completion(c);
                    c.execute(QStringLiteral("UPDATE tblOrder SET TimeComplete = ?, Completed = ? WHERE id = ?"),
                              {now, true, orderId});
                    c.execute(QStringLiteral("UPDATE tblOrderItems SET Complete = ? WHERE OrderID = ?"),
                              {true, orderId});
                    completion.commit();
                    // Appended, so that a second override before the picking station's next
                    // poll loses nothing.
                    if (!signal)
                        return;
                    // Resolved here: resolving lists folders of the share.
                    const QString signalFile = vx::paths::join(kdsPath, QStringLiteral("\\KDSOrders\\OrderCompleted"));
                    if (!vx::text::appendLine(signalFile, QString::number(orderId), &outcome->cause))
                        outcome->signalFailed = signalFile;
                });
            if (!alive || !error || !outcome->ran)
                return;
            if (!error->isEmpty()) {
                fail(*error);
                return;
            }
            if (outcome->signalFailed) {
                // The order is completed; only the picking station's signal is missing.
                vx::MessageService::msgBox(
                    QStringLiteral("The order has been completed, but the file ") + *outcome->signalFailed
                        + QStringLiteral(" could not be written (") + outcome->cause.text()
                        + QStringLiteral("): the picking station drops the order from its screen at its next "
                                         "rebuild."),
                    vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("Error"));
                if (!alive)
                    return;
            }
        }
        overrideFlag = false;
    }
    vx::CloseConnection(state.KdsConnection);
    RefreshWindow();
}

void frmDisplay::SetOrderAsPicked(std::int32_t orderId, std::int16_t panelNo)
{
    pickOrder(orderId, panelNo);
}

bool frmDisplay::pickOrder(std::int32_t orderId, std::int16_t panelNo)
{
    // Off the window's thread; a time-out stores nothing (named in the status strip).
    const QPointer<frmDisplay> alive(this);
    const QString now = timeOfDay();
    const std::optional<QString> error = writeOffThread([orderId, now](vx::db::Connection &c) {
        vx::db::Transaction picking(c);
        c.execute(QStringLiteral("UPDATE tblOrder SET Picked = ?, PickedTime = ? WHERE id = ?"), {true, now, orderId});
        orderstore::SetLinesPicked(c, orderId, true);
        picking.commit();
    });
    if (!alive || !error)
        return false;
    if (!error->isEmpty()) {
        vx::MessageService::msgBox(
            QStringLiteral("There was an error updating the order id. Mark each item individually\r\n\r\n") + *error,
            vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, QStringLiteral("ERROR 2"));
        return false;
    }
    // Hide the panel only while it still shows this order.
    if (panelNo >= 1 && panelNo <= PanelCount && captionOrderId(panel[panelNo].lblID->text()) == orderId)
        panel[panelNo].Frame->hide();
    kitchen.run<bool>(
        [kdsPath = state.KdsPath] {
            return vx::text::createEmpty(vx::paths::join(kdsPath, QStringLiteral("\\KDSResult\\PickedOrder")));
        });
    return true;
}

std::optional<bool> frmDisplay::isPicked(std::int32_t orderId, const std::function<void(const QString &)> &fail)
{
    // Read off the window's thread; no connection is held while the prompt is open.
    const QPointer<frmDisplay> alive(this);
    struct Read {
        bool ran = false;
        bool picked = false;
    };
    const auto read = std::make_shared<Read>();
    const std::optional<QString> error = writeOffThread([orderId, read](vx::db::Connection &c) {
        read->ran = true;
        const vx::db::Recordset rs = c.query(QStringLiteral("SELECT id, Picked FROM tblOrder WHERE id = ?"), {orderId});
        read->picked = rs.yesNo(QStringLiteral("PICKED"));
    });
    if (!alive || !error || !read->ran)
        return std::nullopt;
    if (!error->isEmpty()) {
        fail(*error);
        return std::nullopt;
    }
    const bool picked = read->picked;
    if (picked)
        return true;

    DisplayMessage(QStringLiteral("This order has not been picked completely yet"));
    if (!alive)
        return std::nullopt;
    if (state.MessageReply != QLatin1String("OVER")) {
        overrideFlag = false;
        return false;
    }
    overrideFlag = true;
    const bool stored = pickOrder(orderId, state.SelectedPanel);
    if (!alive)
        return std::nullopt;
    if (!stored) {
        overrideFlag = false;
        return false;
    }
    return true;
}

void frmDisplay::DisplayMessage(const QString &text)
{
    // A new prompt for each showing, released once shown.
    const QPointer<frmMessage> message = new frmMessage(state, this);
    message->Label1->setText(text);
    vx::setBackColour(message->Label1, vx::colours::White);
    vx::MessageService::showModal(message);
    state.release(message);
}

} // namespace kds
