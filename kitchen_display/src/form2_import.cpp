// The eight-panel screen's import tick: order files from the program folder's KDSOrders
// into the kitchen database, each file whole or not at all.
#include "form2.h"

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
    const QStringList files = vx::paths::listFiles(inbox.folder());
    inbox.beginPass(files);
    if (files.isEmpty())
        return;

    const bool wasRunning = Timer1.isActive();
    vx::TimerGuard guard(Timer1);
    if (!wasRunning)
        guard.keepStopped();
    try {
        for (const QString &name : files) {
            fileName = name;
            if (inbox.toImport(name))
                importOrderFile(name);
        }
    } catch (const vx::ProgramEnded &) {
        throw;
    } catch (const std::exception &) {
        // The tick ends here; the guard restores the timer.
    }
}

bool Form2::LoadTheOrderIntoTheDB(const QString &name)
{
    return importOrderFile(name) == OrderInbox::Outcome::Imported;
}

OrderInbox::Outcome Form2::importOrderFile(const QString &name)
{
    std::optional<form2::ImportFile> file;
    const auto read = [&](const QStringList &lines, QString *reason) {
        file = form2::ParseOrderFile(lines, name, reason);
        return file.has_value();
    };
    const auto write = [&](vx::db::Connection &c) {
        AddTheOrderHeader(*file);
        for (const form2::ImportLine &line : file->lines)
            c.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType) VALUES (?, ?, ?, ?)"),
                      {newOrderId, line.description, line.qty, line.itemType});
        return QStringList();
    };
    const OrderInbox::Outcome outcome = inbox.importFile(name, read, write);
    if (outcome == OrderInbox::Outcome::Imported)
        LoadOrders();
    return outcome;
}

void Form2::AddTheOrderHeader(const form2::ImportFile &file)
{
    newOrderId = orderstore::InsertOrder(*state.KdsConnection, file.header);
}

} // namespace kds
