// The eight-panel screen's import tick: order files from the program folder's KDSOrders
// into the kitchen database, each file whole or not at all, through the same inbox as the
// ten-panel screen.
#include "form2.h"

#include "module1.h"
#include "orderstore.h"

#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/timerguard.h>

namespace kds {

QString Form2::ordersFolder() const
{
    return vx::paths::join(state.AppDir, QStringLiteral("\\KDSOrders"));
}

void Form2::Timer1_Timer()
{
    if (!inbox.look()) {
        OrderInbox::show(inbox.takeMessages());
        return;
    }

    const bool wasRunning = Timer1.isActive();
    vx::TimerGuard guard(Timer1);
    if (!wasRunning)
        guard.keepStopped();
    try {
        if (importOrderFile(QString()) == OrderInbox::Outcome::Imported)
            LoadOrders();
    } catch (const vx::ProgramEnded &) {
        throw;
    } catch (const std::exception &) {
        // The tick ends here; the guard restores the timer.
    }
}

bool Form2::LoadTheOrderIntoTheDB(const QString &name)
{
    // Imports what the folder holds now, the named file among it.
    if (!inbox.look() || importOrderFile(name) != OrderInbox::Outcome::Imported)
        return false;
    LoadOrders();
    return true;
}

// Imports every order file of the folder that is ready (name, when given, is the one that
// asked for it); the caller reloads the list once.
OrderInbox::Outcome Form2::importOrderFile(const QString &name)
{
    fileName = name;
    std::optional<form2::ImportFile> file;
    const auto read = [&](const QString &fileNow, const QStringList &lines, QString *reason) {
        fileName = fileNow;
        file = form2::ParseOrderFile(lines, fileNow, reason);
        return file.has_value();
    };
    const auto write = [&](vx::db::Connection &c) {
        newOrderId = orderstore::InsertOrder(c, file->header);
        for (const form2::ImportLine &line : file->lines)
            c.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType) VALUES (?, ?, ?, ?)"),
                      {newOrderId, line.description, line.qty, line.itemType});
        return QStringList();
    };
    int imported = 0;
    try {
        imported = inbox.importReady(read, write);
    } catch (const OrderInbox::NoDatabase &e) {
        ConnectionFailed(state, e.description);
    }
    OrderInbox::show(inbox.takeMessages());
    return imported > 0 ? OrderInbox::Outcome::Imported : OrderInbox::Outcome::Nothing;
}

void Form2::AddTheOrderHeader(const form2::ImportFile &file)
{
    newOrderId = orderstore::InsertOrder(*state.KdsConnection, file.header);
}

} // namespace kds
