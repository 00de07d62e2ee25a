// The eight-panel screen's import tick: order files from the program folder's KDSOrders
// into the kitchen database, each file whole or not at all, through the same inbox as the
// ten-panel screen. The folder and the database are worked on off the window's thread.
#include "form2.h"

#include "module1.h"
#include "orderstore.h"

#include <QPointer>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/timerguard.h>

namespace kds {

namespace {

// What one import tick did off the window's thread, for the window to show.
struct ImportTick {
    int imported = 0;
    QString lastFile;                       // the order file read last
    std::int32_t lastOrderId = 0;           // the order row it gave
    std::optional<QString> noDatabase;      // the kitchen database cannot be opened
    std::vector<OrderInbox::Message> messages;
};

} // namespace

QString Form2::OrdersFolder(const KdsState &s)
{
    return vx::paths::join(s.AppDir, QStringLiteral("\\KDSOrders"));
}

QString Form2::ordersFolder() const
{
    return OrdersFolder(state);
}

void Form2::Timer1_Timer()
{
    if (kitchen.waiting())
        return;   // a read or write of the window waits: its result is shown first
    const QPointer<Form2> alive(this);
    importOrderFile(QString());
    if (alive && pendingList && lblStatus->isHidden()) {
        const form2::Query q = *pendingList;   // the list read that timed out
        loadList(q);
    }
}

bool Form2::LoadTheOrderIntoTheDB(const QString &name)
{
    // Imports what the folder holds now, the named file among it.
    return importOrderFile(name) == OrderInbox::Outcome::Imported;
}

OrderInbox::Outcome Form2::importOrderFile(const QString &name)
{
    fileName = name;
    OrderInbox::Outcome outcome = OrderInbox::Outcome::Nothing;
    std::vector<OrderInbox::Message> messages;
    {
        const bool wasRunning = Timer1.isActive();
        vx::TimerGuard guard(Timer1);
        if (!wasRunning)
            guard.keepStopped();
        // The job owns what it touches; the inbox resolves its folder itself.
        const std::shared_ptr<OrderInbox> box = inbox;
        const QPointer<Form2> alive(this);
        const std::optional<ImportTick> done = kitchen.run<ImportTick>([box] {
            ImportTick r;
            if (!box->look()) {
                r.messages = box->takeMessages();
                return r;
            }
            auto file = std::make_shared<std::optional<form2::ImportFile>>();
            const auto read = [&r, file](const QString &fileNow, const QStringList &lines, QString *reason) {
                r.lastFile = fileNow;
                *file = form2::ParseOrderFile(lines, fileNow, reason);
                return file->has_value();
            };
            const auto write = [&r, file](vx::db::Connection &c) {
                r.lastOrderId = AddTheOrderHeader(c, **file);
                for (const form2::ImportLine &line : (*file)->lines)
                    c.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType) "
                                             "VALUES (?, ?, ?, ?)"),
                              {r.lastOrderId, line.description, line.qty, line.itemType});
                return QStringList();
            };
            try {
                r.imported = box->importReady(read, write);
            } catch (const OrderInbox::NoDatabase &e) {
                r.noDatabase = e.description;
            }
            r.messages = box->takeMessages();
            return r;
        });
        if (!alive) {   // closed and deleted while waiting: nothing of it may be touched
            guard.keepStopped();
            return outcome;
        }
        if (!done)
            return outcome;   // the next tick tries again
        if (!done->lastFile.isEmpty())
            fileName = done->lastFile;
        if (done->lastOrderId)
            newOrderId = done->lastOrderId;
        messages = done->messages;
        if (done->noDatabase)
            ConnectionFailed(state, *done->noDatabase);
        if (done->imported > 0) {
            outcome = OrderInbox::Outcome::Imported;
            try {
                LoadOrders();
            } catch (const vx::ProgramEnded &) {
                throw;
            } catch (const std::exception &) {
                // The tick ends here; the guard restores the timer.
            }
            if (!alive) {
                guard.keepStopped();
                return outcome;
            }
        }
    }
    // Shown with the timer running again: a message left open holds no import.
    OrderInbox::show(messages);
    return outcome;
}

std::int32_t Form2::AddTheOrderHeader(vx::db::Connection &c, const form2::ImportFile &file)
{
    return orderstore::InsertOrder(c, file.header);
}

} // namespace kds
