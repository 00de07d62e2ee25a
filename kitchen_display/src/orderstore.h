#pragma once
// Statements on the kitchen database that more than one window runs. Each runs on an open
// connection and throws vx::db::Error; opening and closing the connection, transactions and
// messages stay with the caller.
#include "orderfile.h"

#include <QString>
#include <cstdint>
#include <vx/database.h>

namespace kds::orderstore {

// The order with its lines in line order; an order without lines gives one row whose line
// columns are Null. The line's id comes as "lineID", which differs only in case from the line
// number "LineID": it is read by position, LineIdField.
vx::db::Recordset OrderWithLines(vx::db::Connection &c, std::int32_t orderId);
constexpr int LineIdField = 7;

// Inserts the tblOrder row of an order file's header, ordered now; the new order's id.
std::int32_t InsertOrder(vx::db::Connection &c, const orderfile::Header &h);

// Stores the order viewed now, unless it is viewed already.
void MarkOrderViewed(vx::db::Connection &c, std::int32_t orderId);

// Stores one line (tblOrderItems id) picked or not, with its comment.
void MarkLine(vx::db::Connection &c, qint64 lineId, bool picked, const QString &comment);

// Stores the order picked.
void MarkOrderPicked(vx::db::Connection &c, std::int32_t orderId);

// Stores every line of the order picked, or every line not picked.
void SetLinesPicked(vx::db::Connection &c, std::int32_t orderId, bool picked);

// The all-picked rule: when none of the order's main lines (ItemType 0) is unpicked, stores
// the order picked. Only main lines can be marked, so only they count. True when it did.
bool MarkPickedWhenAllPicked(vx::db::Connection &c, std::int32_t orderId);

} // namespace kds::orderstore
