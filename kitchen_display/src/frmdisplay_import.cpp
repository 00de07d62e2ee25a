// The picking station's poll of KDSOrders: order files into the kitchen database.
#include "frmdisplay.h"

#include "orderfile.h"
#include "orderstore.h"

#include <QApplication>
#include <QFile>
#include <sys/stat.h>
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

void insertLine(vx::db::Connection &c, std::int32_t orderId, const orderfile::LineRow &row)
{
    c.execute(QStringLiteral("INSERT INTO tblOrderItems (OrderID, Description, Qty, LineID, ItemType, itemid) "
                             "VALUES (?, ?, ?, ?, ?, ?)"),
              {orderId, row.description, row.qty, row.lineId, row.itemType, row.itemId});
}

} // namespace

void frmDisplay::Timer1_Timer()
{
    checkFornewOrders();
}

void frmDisplay::checkFornewOrders()
{
    if (!inbox.look())
        return;

    vx::TimerGuard guard(Timer1);
    try {
        // Only the exact name is the dispatch station's completion signal (whatever it is:
        // what is not a regular file is set aside).
        struct stat st{};
        if (::lstat(QFile::encodeName(vx::paths::resolve(inbox.folder()) + QLatin1Char('/') + CompletedSignal).constData(),
                    &st)
                == 0
            && !S_ISDIR(st.st_mode)) {
            fileName = CompletedSignal;
            RemovetheFileFromtheOrder();
        }
        if (importOrderFile(QString()) != OrderInbox::Outcome::Imported)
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
    // Imports what the folder holds now, the named file among it; the list is reloaded once.
    if (!inbox.look())
        return false;
    if (importOrderFile(name) != OrderInbox::Outcome::Imported)
        return false;
    ExtractOrderFromDB(false);
    return true;
}

// Imports every order file of the folder that is ready (name, when given, is the one that
// asked for it); the caller reloads the list once.
OrderInbox::Outcome frmDisplay::importOrderFile(const QString &name)
{
    fileName = name;
    ImportedFile file;
    const auto read = [&](const QString &name, const QStringList &lines, QString *reason) {
        fileName = name;
        auto content = orderfile::parse(lines, name, reason);
        if (content)
            file.content = std::move(*content);
        return content.has_value();
    };
    const auto write = [&](vx::db::Connection &c) {
        AddTheOrderHeader(file);
        QStringList notes;
        for (const orderfile::LineRow &row : file.content.lines) {
            insertLine(c, currentOrderId, row);
            notes += row.errors;
        }
        return notes;
    };
    return inbox.importReady(read, write, {CompletedSignal}) > 0 ? OrderInbox::Outcome::Imported
                                                                 : OrderInbox::Outcome::Nothing;
}

void frmDisplay::AddTheOrderHeader(const ImportedFile &file)
{
    const orderfile::Header &h = file.content.header;
    if (h.refund)
        AddRefundItemToOrder(h.orderNo, file);
    currentOrderId = orderstore::InsertOrder(*state.KdsConnection, h);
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
