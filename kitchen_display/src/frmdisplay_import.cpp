// The picking station's poll of KDSOrders: order files into the kitchen database.
#include "frmdisplay.h"

#include "module1.h"
#include "orderfile.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <optional>
#include <vx/clock.h>
#include <vx/messages.h>
#include <vx/paths.h>
#include <vx/programexit.h>
#include <vx/textfile.h>
#include <vx/timerguard.h>

namespace kds {

struct frmDisplay::ImportedFile {
    orderfile::Content content;
};

namespace {

const QString CompletedSignal = QStringLiteral("OrderCompleted");
const QString ImportTitle = QStringLiteral("Order File Error");

void insertLine(vx::db::Connection &c, std::int32_t orderId, const orderfile::LineRow &row)
{
    c.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, LineID, ItemType, itemid) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {orderId, row.description, row.qty, row.lineId, row.itemType, row.itemId});
}

bool taken(const QString &folder, const QString &name)
{
    const QString path = vx::paths::join(folder, name);
    return vx::paths::fileExists(path) || vx::paths::dirExists(path);
}

// A name in folder that no entry has yet (compared without regard to case): the name
// itself, else "name (2)", "name (3)", ...
QString freeName(const QString &folder, const QString &name)
{
    if (!taken(folder, name))
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!taken(folder, candidate))
            return candidate;
    }
}

// Moves the file into the folder (made when missing); the reason when it fails.
std::optional<QString> moveInto(const QString &file, const QString &folder)
{
    if (!vx::paths::makeDir(folder))
        return QStringLiteral("the folder %1 cannot be created").arg(folder);
    QFile f(file);
    const QString target = vx::paths::join(folder, freeName(folder, QFileInfo(file).fileName()));
    if (!f.rename(target))
        return f.errorString();
    return std::nullopt;
}

bool recentlyChanged(const QString &file, int withinMs)
{
    const QDateTime changed = QFileInfo(file).lastModified();
    return changed.isValid() && std::abs(changed.msecsTo(QDateTime::currentDateTime())) < withinMs;
}

} // namespace

void frmDisplay::Timer1_Timer()
{
    checkFornewOrders();
}

void frmDisplay::checkFornewOrders()
{
    const QString folder = state.ordersFolder();
    const QStringList files = vx::paths::listFiles(folder);
    const auto listed = [&files](const QString &name) { return files.contains(name); };
    undeletedImports.removeIf([&](const QString &n) { return !listed(n); });
    unmovedRejects.removeIf([&](const QString &n) { return !listed(n); });
    if (files.isEmpty())
        return;

    vx::TimerGuard guard(Timer1);
    try {
        bool imported = false;
        bool databaseDown = false;
        for (const QString &name : files) {
            fileName = name;
            const QString path = vx::paths::join(folder, name);
            if (name == CompletedSignal) {
                RemovetheFileFromtheOrder();
            } else if (undeletedImports.contains(name)) {
                if (QFile::remove(path))
                    undeletedImports.removeAll(name);
            } else if (unmovedRejects.contains(name)) {
                if (!moveInto(path, failedFolder()))
                    unmovedRejects.removeAll(name);
            } else if (!databaseDown) {
                const ImportOutcome outcome = importOrderFile(name);
                imported = imported || outcome == ImportOutcome::Imported;
                databaseDown = outcome == ImportOutcome::DatabaseFailed;
            }
        }
        if (!imported)
            return;
        cmdNew->setVisible(true);
        LoadNewOrders();
        QApplication::processEvents();
        vx::text::createEmpty(vx::paths::join(state.resultFolder(), QStringLiteral("\\OrderNew")));
        SoundAlarm();
    } catch (const vx::ProgramEnded &) {
        throw;
    } catch (const std::exception &) {
        // The tick ends here; the guard switches the timer on again.
    }
}

bool frmDisplay::LoadTheOrderIntoTheDB(const QString &name)
{
    return importOrderFile(name) == ImportOutcome::Imported;
}

QString frmDisplay::failedFolder() const
{
    return vx::paths::join(state.ordersFolder(), QStringLiteral("\\Failed"));
}

frmDisplay::ImportOutcome frmDisplay::importOrderFile(const QString &name)
{
    const QString path = vx::paths::join(state.ordersFolder(), name);

    // Read and check the whole file before anything is written.
    ImportedFile file;
    QString reason;
    if (const auto lines = vx::text::readLines(path)) {
        if (auto content = orderfile::parse(*lines, name, &reason))
            file.content = std::move(*content);
    } else {
        reason = QStringLiteral("the file cannot be read");
    }
    if (!reason.isEmpty()) {
        if (recentlyChanged(path, FailedFileSettleMs))
            return ImportOutcome::Deferred;
        rejectOrderFile(name, reason);
        return ImportOutcome::Rejected;
    }

    // Taking the write lock or committing fails when the database cannot be written now
    // (another station holds it, read-only or missing media): the file stays for a later
    // tick. A row the database refuses fails this file alone: it goes to Failed.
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
        AddTheOrderHeader(file);
        for (const orderfile::LineRow &row : file.content.lines)
            insertLine(c, currentOrderId, row);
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
    const bool deleted = imported.remove();
    QStringList messages;
    for (const orderfile::LineRow &row : file.content.lines)
        messages += row.errors;
    if (!deleted) {
        undeletedImports.append(name);
        messages << QStringLiteral("the imported order file \"") + name + QStringLiteral("\" could not be deleted (")
                + imported.errorString() + QStringLiteral("); it is not imported again");
    }
    for (const QString &m : std::as_const(messages))
        vx::MessageService::msgBox(QStringLiteral("Error ") + m);

    ExtractOrderFromDB(false);
    return ImportOutcome::Imported;
}

void frmDisplay::rejectOrderFile(const QString &name, const QString &reason)
{
    const QString path = vx::paths::join(state.ordersFolder(), name);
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

void frmDisplay::AddTheOrderHeader(const ImportedFile &file)
{
    const orderfile::Header &h = file.content.header;
    if (h.refund)
        AddRefundItemToOrder(h.orderNo, file);
    vx::db::Connection &c = *state.KdsConnection;
    c.execute(QStringLiteral("INSERT INTO tblOrder (tableno, OrderNo, Cashier, custname, transno, timeorder, sdate) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {h.tableNo, h.orderNo, h.cashier, h.custName, h.transNo, vx::Clock::time(), vx::Clock::today()});
    currentOrderId = std::int32_t(c.lastInsertId());
}

void frmDisplay::AddRefundItemToOrder(const QString &orderNo, const ImportedFile &file)
{
    // A refund without an order number refunds no order (it would match every order
    // that has none).
    if (orderNo.isEmpty())
        return;
    vx::db::Connection &c = *state.KdsConnection;
    vx::db::Recordset rs = c.query(QStringLiteral("Select id, orderno from tblOrder where orderno = ? order by id"),
                                   {orderNo});
    if (rs.recordCount() == 0)
        return;
    const auto refundedId = std::int32_t(rs.integer(QStringLiteral("id")));
    for (const orderfile::LineRow &row : file.content.refundLines)
        insertLine(c, refundedId, row);
}

} // namespace kds
