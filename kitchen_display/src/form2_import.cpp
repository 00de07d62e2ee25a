// The eight-panel screen's import tick: order files from the program folder's KDSOrders
// into the kitchen database, each file whole or not at all.
#include "form2.h"

#include "module1.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <vx/clock.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/textfile.h>
#include <vx/timerguard.h>

namespace kds {

namespace {

const QString ImportTitle = QStringLiteral("Order File Error");

bool taken(const QString &folder, const QString &name)
{
    const QString path = vx::paths::join(folder, name);
    return vx::paths::fileExists(path) || vx::paths::dirExists(path);
}

// A name that no entry of the folder has yet: the name itself, else "name (2)", ...
QString freeName(const QString &folder, const QString &name)
{
    if (!taken(folder, name))
        return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(n).arg(suffix);
        if (!taken(folder, candidate))
            return candidate;
    }
}

// Moves the file into the folder (made when missing); the reason when that fails.
std::optional<QString> moveInto(const QString &file, const QString &folder)
{
    if (!vx::paths::makeDir(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    QFile f(file);
    if (!f.rename(vx::paths::join(folder, freeName(folder, QFileInfo(file).fileName()))))
        return f.errorString();
    return std::nullopt;
}

bool recentlyChanged(const QString &file, int withinMs)
{
    const QDateTime changed = QFileInfo(file).lastModified();
    return changed.isValid() && std::abs(changed.msecsTo(QDateTime::currentDateTime())) < withinMs;
}

} // namespace

QString Form2::ordersFolder() const
{
    return vx::paths::join(state.AppDir, QStringLiteral("\\KDSOrders"));
}

QString Form2::failedFolder() const
{
    return vx::paths::join(ordersFolder(), QStringLiteral("\\Failed"));
}

void Form2::Timer1_Timer()
{
    const QString folder = ordersFolder();
    const QStringList files = vx::paths::listFiles(folder);
    const auto listed = [&files](const QString &name) { return files.contains(name); };
    undeletedImports.removeIf([&](const QString &n) { return !listed(n); });
    unmovedRejects.removeIf([&](const QString &n) { return !listed(n); });
    if (files.isEmpty())
        return;

    const bool wasRunning = Timer1.isActive();
    vx::TimerGuard guard(Timer1);
    if (!wasRunning)
        guard.keepStopped();
    try {
        bool databaseDown = false;
        for (const QString &name : files) {
            fileName = name;
            const QString path = vx::paths::join(folder, name);
            if (undeletedImports.contains(name)) {
                if (QFile::remove(path))
                    undeletedImports.removeAll(name);
            } else if (unmovedRejects.contains(name)) {
                if (!moveInto(path, failedFolder()))
                    unmovedRejects.removeAll(name);
            } else if (!databaseDown) {
                // A database that cannot be written now holds every file for a later tick.
                databaseDown = importOrderFile(name) == ImportOutcome::DatabaseFailed;
            }
        }
    } catch (const vx::ProgramEnded &) {
        throw;
    } catch (const std::exception &) {
        // The tick ends here; the guard restores the timer.
    }
}

bool Form2::LoadTheOrderIntoTheDB(const QString &name)
{
    return importOrderFile(name) == ImportOutcome::Imported;
}

Form2::ImportOutcome Form2::importOrderFile(const QString &name)
{
    const QString path = vx::paths::join(ordersFolder(), name);

    // Read and check the whole file before anything is written.
    std::optional<form2::ImportFile> file;
    QString reason;
    if (const auto lines = vx::text::readLines(path))
        file = form2::ParseOrderFile(*lines, name, &reason);
    else
        reason = QStringLiteral("the file cannot be read");
    if (!file) {
        if (recentlyChanged(path, FailedFileSettleMs))
            return ImportOutcome::Deferred;
        rejectOrderFile(name, reason);
        return ImportOutcome::Rejected;
    }

    // Taking the write lock or committing fails when the database cannot be written now:
    // the file stays for a later tick. A row the database refuses fails this file alone.
    OpenConnection(state);
    vx::db::Connection &c = *state.KdsConnection;
    const auto databaseFailed = [&](const vx::db::Error &e) {
        vx::CloseConnection(state.KdsConnection);
        if (!databaseFailureShown) {
            databaseFailureShown = true;
            vx::MessageService::msgBox(QStringLiteral("The order file \"") + name
                                           + QStringLiteral("\" could not be saved in the kitchen database: ")
                                           + e.description()
                                           + QStringLiteral("\r\nIt stays in KDSOrders and is imported as soon as the "
                                                            "database can be written."),
                                       vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, ImportTitle);
        }
        return ImportOutcome::DatabaseFailed;
    };
    std::optional<vx::db::Transaction> transaction;
    try {
        transaction.emplace(c);
    } catch (const vx::db::Error &e) {
        return databaseFailed(e);
    }
    try {
        AddTheOrderHeader(*file);
        for (const form2::ImportLine &line : file->lines)
            c.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, ItemType) VALUES (?, ?, ?, ?)"),
                      {newOrderId, line.description, line.qty, line.itemType});
    } catch (const vx::db::Error &e) {
        transaction.reset();
        vx::CloseConnection(state.KdsConnection);
        rejectOrderFile(name, QStringLiteral("the kitchen database refused it (") + e.description() + QLatin1Char(')'));
        return ImportOutcome::Rejected;
    }
    try {
        transaction->commit();
    } catch (const vx::db::Error &e) {
        transaction.reset();
        return databaseFailed(e);
    }
    transaction.reset();
    vx::CloseConnection(state.KdsConnection);
    databaseFailureShown = false;

    QFile imported(path);
    if (!imported.remove()) {
        undeletedImports.append(name);
        vx::MessageService::msgBox(QStringLiteral("Error the imported order file \"") + name
                                   + QStringLiteral("\" could not be deleted (") + imported.errorString()
                                   + QStringLiteral("); it is not imported again"));
    }
    LoadOrders();
    return ImportOutcome::Imported;
}

void Form2::rejectOrderFile(const QString &name, const QString &reason)
{
    const QString path = vx::paths::join(ordersFolder(), name);
    QString where = QStringLiteral("It has been moved to the folder ") + failedFolder() + QLatin1Char('.');
    if (const auto failure = moveInto(path, failedFolder())) {
        unmovedRejects.append(name);
        where = QStringLiteral("It could not be moved to the folder ") + failedFolder() + QStringLiteral(" (")
            + *failure + QStringLiteral(") and stays in KDSOrders, where it is not imported again.");
    }
    vx::MessageService::msgBox(QStringLiteral("The order file \"") + name + QStringLiteral("\" was not imported: ")
                                   + reason + QStringLiteral(".\r\n") + where,
                               vx::MsgButtons::Ok, vx::MsgIcon::Exclamation, ImportTitle);
}

void Form2::AddTheOrderHeader(const form2::ImportFile &file)
{
    const orderfile::Header &h = file.header;
    vx::db::Connection &c = *state.KdsConnection;
    c.execute(QStringLiteral("INSERT INTO tblOrder (tableno, OrderNo, Cashier, custname, transno, timeorder, sdate) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {h.tableNo, h.orderNo, h.cashier, h.custName, h.transNo, vx::Clock::time(), vx::Clock::today()});
    newOrderId = std::int32_t(c.lastInsertId());
}

} // namespace kds
