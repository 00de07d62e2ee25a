// The eight-panel screen's order list query and its order file reader.
#include "form2.h"

namespace kds::form2 {

namespace {

// Shared by both queries below; the trailing space keeps it apart from the following "from".
const QString ListColumns =
    QStringLiteral("ID, TABLENO, CASHIER, TIMEORDER,PICKED,COMPLETED,VIEWED,CUSTNAME,DELIVERYCO ");

} // namespace

// Filter mode or a picking station lists orders not completed, viewed ones first and then by ID;
// any other station lists completed but uncollected orders, newest first.
Query OrderListQuery(bool picking, int listMode, const QString &company)
{
    Query q;
    q.sql = QStringLiteral("SELECT ") + ListColumns;
    if (listMode == ListModeFilter || picking) {
        q.sql += QStringLiteral("from tblOrder WHERE COMPLETED = ? ");
        // Parameters bind to the ? marks in order; for example, filtering on a company gives
        // params [false, company].
        q.params << false;
        // An empty company text leaves the filter on COMPLETED only.
        if (listMode == ListModeFilter && !company.isEmpty()) {
            q.sql += QStringLiteral("AND deliveryco = ? ");
            q.params << company;
        }
        q.sql += QStringLiteral("Order by VIEWED DESC, ID");
    } else {
        q.sql += QStringLiteral("from tblOrder WHERE COMPLETED = ? and collected = ? Order by ID desc");
        // Binds COMPLETED = true and collected = false, in that order.
        q.params << true << false;
    }
    return q;
}

std::optional<ImportFile> ParseOrderFile(const QStringList &lines, const QString &fileName, QString *reason)
{
    // Stores the reason when the caller gave somewhere to put it; the first failure ends the
    // parse.
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (lines.isEmpty())
        return fail(QStringLiteral("the file is empty"));
    QString headerReason;
    // The first line must parse as a header, or its reason is returned.
    const auto header = orderfile::parseHeader(lines.first(), &headerReason);
    if (!header)
        return fail(headerReason);

    ImportFile file;
    file.header = *header;
    file.lines.reserve(std::size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        // Messages number lines from 1, as a person reads the file.
        const int lineNo = i + 1;
        const QStringList f = orderfile::splitLine(lines[i]);
        // Index ItemType must exist, so a line needs at least ItemType + 1 fields; shorter lines
        // are rejected.
        if (f.size() <= orderfile::ItemType)
            return fail(orderfile::lineOfFile(fileName, lineNo)
                        + QStringLiteral(" has %1 fields; a line needs at least %2 (description, quantity and item type)")
                              .arg(f.size())
                              .arg(orderfile::ItemType + 1));
        // The POS leaves the quantity empty for one piece.
        const auto qty = f[orderfile::Qty].isEmpty() ? std::optional<double>(1.0)
                                                     : orderfile::decimalNumber(f[orderfile::Qty]);
        // A quantity that is neither empty nor a decimal number rejects the whole file.
        if (!qty)
            return fail(orderfile::lineOfFile(fileName, lineNo)
                        + QStringLiteral(": the quantity \"%1\" is not a number").arg(f[orderfile::Qty]));
        // The item type must be a whole number; a decimal value is rejected.
        const auto itemType = orderfile::wholeNumber(f[orderfile::ItemType]);
        if (!itemType)
            return fail(orderfile::lineOfFile(fileName, lineNo)
                        + QStringLiteral(": the item type \"%1\" is not a whole number").arg(f[orderfile::ItemType]));
        // Only a line that passed every check is kept; any rejection returns before the file is
        // complete.
        file.lines.push_back({f[orderfile::Description], *qty, *itemType});
    }
    return file;
}

} // namespace kds::form2
