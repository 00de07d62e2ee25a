/*
 * Runs the kitchen database statements shared by the windows, each as one parameterised query or
 * update on a connection the caller holds open. OrderWithLines reads an order joined to its lines.
 * InsertOrder, MarkOrderViewed, MarkLine, SetLinesPicked and MarkOrderPicked write, and
 * MarkPickedWhenAllPicked combines an unpicked count with MarkOrderPicked. Times and dates come
 * from vx::Clock.
 */
#include "orderstore.h"

#include <vx/clock.h>

namespace kds::orderstore {

namespace {

// The viewed time is stored as "HH:mm:ss" text, while InsertOrder passes the clock's time value
// itself.
QString timeOfDay() { return vx::Clock::time().toString(QStringLiteral("HH:mm:ss")); }

} // namespace

vx::db::Recordset OrderWithLines(vx::db::Connection &c, std::int32_t orderId)
{
    // The LEFT JOIN keeps an order without lines as one row with Null line columns, and ordering
    // by the line's id fixes the line order.
    return c.query(QStringLiteral(
                       "SELECT tblOrder.id, tblOrder.TableNo, tblOrder.OrderNo, tblOrder.Cashier, tblOrder.CustName, "
                       "tblOrder.TimeOrder,tblOrder.viewed, "
                       "tblOrderItems.ID as lineID ,tblOrderItems.OrderID, tblOrderItems.Description, tblOrderItems.Qty, "
                       "tblOrderItems.ItemType, tblOrderItems.LineID, tblOrderItems.Picked,tblOrderItems.comment "
                       "FROM tblOrder LEFT JOIN tblOrderItems ON tblOrder.id = tblOrderItems.OrderID "
                       "WHERE (((tblOrder.id)=?)) ORDER BY tblOrderItems.ID ASC"),
                   {orderId});
}

std::int32_t InsertOrder(vx::db::Connection &c, const orderfile::Header &h)
{
    c.execute(QStringLiteral("INSERT INTO tblOrder (tableno, OrderNo, Cashier, custname, transno, timeorder, sdate) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {h.tableNo, h.orderNo, h.cashier, h.custName, h.transNo, vx::Clock::time(), vx::Clock::today()});
    // The new id is read on the same connection right after the insert, so no other statement may
    // run on it in between.
    return std::int32_t(c.lastInsertId());
}

void MarkOrderViewed(vx::db::Connection &c, std::int32_t orderId)
{
    // The Viewed = false condition makes a repeated call change nothing, so the first viewed time
    // is kept.
    c.execute(QStringLiteral("UPDATE tblOrder SET Viewed = ?, ViewedTime = ? WHERE id = ? AND Viewed = ?"),
              {true, timeOfDay(), orderId, false});
}

void MarkLine(vx::db::Connection &c, qint64 lineId, bool picked, const QString &comment)
{
    // The comment is overwritten on each call, so a caller must pass the line's current comment to
    // keep it.
    c.execute(QStringLiteral("UPDATE tblOrderItems SET Picked = ?, Comment = ? WHERE id = ?"), {picked, comment, lineId});
}

void MarkOrderPicked(vx::db::Connection &c, std::int32_t orderId)
{
    c.execute(QStringLiteral("UPDATE tblOrder SET Picked = ? WHERE id = ?"), {true, orderId});
}

void SetLinesPicked(vx::db::Connection &c, std::int32_t orderId, bool picked)
{
    // This covers every line of the order, modifier lines included.
    c.execute(QStringLiteral("UPDATE tblOrderItems SET Picked = ? WHERE OrderID = ?"), {picked, orderId});
}

bool MarkPickedWhenAllPicked(vx::db::Connection &c, std::int32_t orderId)
{
    const vx::db::Recordset rs = c.query(
        QStringLiteral("SELECT COUNT(*) AS Unpicked FROM tblOrderItems WHERE OrderID = ? AND ItemType = ? AND Picked = ?"),
        {orderId, 0, false});
    if (rs.integer(QStringLiteral("Unpicked")) != 0)
        return false;
    MarkOrderPicked(c, orderId);
    return true;
}

} // namespace kds::orderstore
