// The picking station's poll of KDSOrders: order files into the kitchen database.
#include "frmdisplay.h"

#include "module1.h"
#include "orderfile.h"
#include "orderstore.h"

#include <QApplication>
#include <QPointer>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/programexit.h>
#include <vx/textfile.h>
#include <vx/timerguard.h>

namespace kds {

struct frmDisplay::ImportedFile {
    orderfile::Content content;
};

namespace {

const QString CompletedSignal = QStringLiteral("OrderCompleted");

void insertLine(vx::db::Connection &c, std::int32_t orderId, const orderfile::LineRow &row)
{
    c.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, LineID, ItemType, itemid) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {orderId, row.description, row.qty, row.lineId, row.itemType, row.itemId});
}

} // namespace

// What one picking tick did off the window's thread, for the window to show.
struct PickingTick {
    bool looked = false;                    // the folder held something
    frmDisplay::CompletedFile completed;    // OrderCompleted, when it was there
    bool hadCompleted = false;
    int imported = 0;
    QString lastFile;
    std::int32_t lastOrderId = 0;
    std::optional<QString> noDatabase;      // the kitchen database cannot be opened
    QString orderNew;                       // KDSResult's OrderNew
    bool orderNewWritten = false;
    vx::files::Status orderNewCause;        // why it was not
    std::vector<OrderInbox::Message> messages;
};

void frmDisplay::Timer1_Timer()
{
    if (kitchen.waiting())
        return;   // a read of the window waits: its result is shown first
    const QPointer<frmDisplay> alive(this);
    checkFornewOrders();
    if (alive && rebuildPending && lblStatus->isHidden())
        RefreshWindow();   // the rebuild that timed out, once the folder answers again
}

void frmDisplay::checkFornewOrders()
{
    // Folder and database work runs off the window's thread, on what the job owns: a share
    // that stops answering or a lock held elsewhere never freezes the window.
    std::vector<OrderInbox::Message> messages;
    {
        vx::TimerGuard guard(Timer1);
        lastTickImported = 0;
        // Every path below KdsPath is resolved by the job: resolving lists folders of the share.
        const std::shared_ptr<OrderInbox> box = inbox;
        const auto job = [box, kdsPath = state.KdsPath] {
            PickingTick r;
            const QString orders = KdsState::ordersFolderOf(kdsPath);
            r.orderNew = vx::paths::join(KdsState::resultFolderOf(kdsPath), QStringLiteral("\\OrderNew"));
            r.looked = box->look();
            // Only the exact name is the dispatch station's completion signal (whatever it
            // is: what is not a regular file is set aside).
            r.completed = TakeCompletedFile(orders, box->failedFolder());
            r.hadCompleted = r.completed.found;
            r.looked = r.looked || r.hadCompleted;
            if (!r.looked) {
                r.messages = box->takeMessages();
                return r;
            }
            auto file = std::make_shared<ImportedFile>();
            const auto read = [&r, file](const QString &name, const QStringList &lines, QString *reason) {
                r.lastFile = name;
                auto content = orderfile::parse(lines, name, reason);
                if (content)
                    file->content = std::move(*content);
                return content.has_value();
            };
            const auto write = [&r, file](vx::db::Connection &c) {
                r.lastOrderId = AddTheOrderHeader(c, *file);
                QStringList notes;
                for (const orderfile::LineRow &row : file->content.lines) {
                    insertLine(c, r.lastOrderId, row);
                    notes += row.errors;
                }
                return notes;
            };
            try {
                r.imported = box->importReady(read, write, {CompletedSignal});
            } catch (const OrderInbox::NoDatabase &e) {
                r.noDatabase = e.description;
            }
            if (r.imported > 0)
                r.orderNewWritten = vx::text::createEmpty(r.orderNew, &r.orderNewCause);
            r.messages = box->takeMessages();
            return r;
        };
        const QPointer<frmDisplay> alive(this);
        const std::optional<PickingTick> done = kitchen.run<PickingTick>(job);
        if (!alive) {   // closed and deleted while waiting: nothing of it may be touched
            guard.keepStopped();
            return;
        }
        if (!done)
            return;   // timed out (named in the strip) or given up
        const PickingTick &r = *done;
        lastTickImported = r.imported;
        if (!r.looked) {
            messages = r.messages;
        } else {
            try {
                if (r.noDatabase)
                    ConnectionFailed(state, *r.noDatabase);
                if (r.hadCompleted) {
                    fileName = CompletedSignal;
                    completedOrderIds = r.completed.ids;
                    completedOrderId = completedOrderIds.value(0);
                    ShowCompletedMessage(r.completed.message);
                    RemoveOrderFromList();
                }
                if (!r.lastFile.isEmpty())
                    fileName = r.lastFile;
                if (r.lastOrderId)
                    currentOrderId = r.lastOrderId;
                messages = r.messages;
                if (r.imported > 0) {
                    cmdNew->setVisible(true);
                    LoadNewOrders();
                    QApplication::processEvents();
                    if (!r.orderNewWritten && !orderNewFailed) {
                        messages.push_back({QStringLiteral("The signal file ") + r.orderNew
                                                + QStringLiteral(" cannot be written (") + r.orderNewCause.text()
                                                + QStringLiteral("): the dispatch stations are not told of new orders "
                                                                 "until it can."),
                                            true});
                    }
                    orderNewFailed = !r.orderNewWritten;
                    SoundAlarm();
                }
            } catch (const vx::ProgramEnded &) {
                throw;
            } catch (const std::exception &) {
                // The tick ends here; the guard switches the timer on again.
            }
        }
    }
    // Shown with the timer running again: a message left open holds no import.
    OrderInbox::show(messages);
}

bool frmDisplay::LoadTheOrderIntoTheDB(const QString &name)
{
    // Imports what the folder holds now (the named file among it) and reloads the list once.
    fileName = name;
    checkFornewOrders();
    return lastTickImported > 0;
}

std::int32_t frmDisplay::AddTheOrderHeader(vx::db::Connection &c, const ImportedFile &file)
{
    const orderfile::Header &h = file.content.header;
    if (h.refund)
        AddRefundItemToOrder(c, h.orderNo, file);
    return orderstore::InsertOrder(c, h);
}

void frmDisplay::AddRefundItemToOrder(vx::db::Connection &c, const QString &orderNo, const ImportedFile &file)
{
    // A refund without an order number refunds no order (it would match every order
    // that has none).
    if (orderNo.isEmpty())
        return;
    vx::db::Recordset rs = c.query(QStringLiteral("Select id, orderno from tblOrder where orderno = ? order by id"),
                                   {orderNo});
    if (rs.recordCount() == 0)
        return;
    const auto refundedId = std::int32_t(rs.integer(QStringLiteral("id")));
    for (const orderfile::LineRow &row : file.content.refundLines)
        insertLine(c, refundedId, row);
}

} // namespace kds
