/*
 * Turns an order file's bytes into the rows the import writes. orderLines splits the bytes and
 * decodes the lines that are not blank. parse takes the header from the first line, then builds a
 * LineRow for every line, the first included, and for a refund file also the refundRows copy.
 * Faults within a line are collected as descriptions in its row rather than stopping the parse;
 * only an empty file or a short first line refuses the whole file.
 */
#include "orderfile.h"

#include <cmath>
#include <vx/numbers.h>
#include <vx/textfile.h>

namespace kds::orderfile {

namespace {

// 12 fields, since OrderNo is field 11.
constexpr int HeaderFields = OrderNo + 1;

QString missing(const QString &fileName, int lineId, int field, const char *what)
{
    return lineOfFile(fileName, lineId) + QStringLiteral(" has no field %1 (%2)").arg(field).arg(QLatin1String(what));
}

} // namespace

QString lineOfFile(const QString &fileName, int lineNo)
{
    return QStringLiteral("order file \"%1\", line %2").arg(fileName).arg(lineNo);
}

std::optional<double> decimalNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A text that parses to infinity or NaN is refused too.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QStringList orderLines(const QByteArray &bytes)
{
    QStringList lines;
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != '\r' && data[end] != '\n')
            ++end;
        bool blank = true;
        // Only blanks and tabs count as blank; the scan stops at the first other byte.
        for (qsizetype i = start; i < end && blank; ++i)
            blank = data[i] == ' ' || data[i] == '\t';
        if (!blank)
            lines.append(vx::text::decode1252(QByteArray::fromRawData(data + start, end - start)));
        // CR LF is consumed as one end, a lone CR or LF as one; for "a\r\nb" the next start is 3.
        // Two ends in a row give an empty line, which is left out as blank.
        start = end + (end + 1 < n && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

QStringList splitLine(const QString &line)
{
    // QString::split would give one empty field; an empty line must have none.
    if (line.isEmpty())
        return {};
    // There is no quoting: a comma inside a description splits it.
    return line.split(QLatin1Char(','));
}

bool isRefundMarker(const QStringList &fields)
{
    return !fields.isEmpty() && fields[Description].toUpper() == QLatin1String("REFUND");
}

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    // Base 10 after trimming: "1.5" and "12a" are refused.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<Header> parseHeader(const QString &firstLine, QString *reason)
{
    const QStringList f = splitLine(firstLine);
    if (f.size() < HeaderFields) {
        if (reason)
            *reason = QStringLiteral("its first line has %1 fields, the order header needs at least %2")
                          .arg(f.size())
                          .arg(HeaderFields);
        return std::nullopt;
    }
    Header h;
    h.tableNo = f[TableNo];
    h.orderNo = f[OrderNo];
    h.cashier = f[Cashier];
    h.custName = f[CustName];
    h.transNo = f[TransNo];
    // The header's fields are copied as text; the refund flag comes from field 0.
    h.refund = isRefundMarker(f);
    return h;
}

LineRow lineRow(const QString &line, int lineId, const QString &fileName)
{
    const QStringList f = splitLine(line);
    const auto has = [&f](int field) { return field < f.size(); };
    LineRow row;
    row.lineId = lineId;

    // An empty line has no field 0: no description and no quantity.
    if (has(Description)) {
        row.description = f[Description];
        // A "REFUND" line keeps its description and stores no quantity, without an error.
        if (!isRefundMarker(f)) {
            // A missing field 1 stores 1 with an error; an empty one stores 1 silently.
            if (!has(Qty)) {
                row.errors << missing(fileName, lineId, Qty, "quantity") + QStringLiteral("; quantity 1 is stored");
                row.qty = 1.0;
            } else if (f[Qty].isEmpty()) {
                row.qty = 1.0;
            } else if (const double qty = vx::LeadingNumber(f[Qty]); std::isfinite(qty)) {
                row.qty = qty;
            } else {
                row.errors << lineOfFile(fileName, lineId)
                        + QStringLiteral(": the quantity \"%1\" is too large (overflow); no quantity is stored")
                              .arg(f[Qty].size() > 40 ? f[Qty].left(40) + QStringLiteral("...") : f[Qty]);
            }
        }
    } else {
        // Both failing steps are named, one description each.
        row.errors << lineOfFile(fileName, lineId) + QStringLiteral(" is empty; no description is stored");
        row.errors << lineOfFile(fileName, lineId) + QStringLiteral(" is empty; no quantity is stored");
    }

    // For the item type, a missing field gives 0 with an error, an empty one gives 0, and a text
    // that is not a whole number leaves it unset.
    if (!has(ItemType)) {
        row.errors << missing(fileName, lineId, ItemType, "item type") + QStringLiteral("; item type 0 is stored");
        row.itemType = qint64(0);
    } else if (f[ItemType].isEmpty()) {
        row.itemType = qint64(0);
    } else if (const auto type = wholeNumber(f[ItemType])) {
        row.itemType = *type;
    } else {
        row.errors << lineOfFile(fileName, lineId)
                + QStringLiteral(": the item type \"%1\" is not a whole number; no item type is stored").arg(f[ItemType]);
    }

    // Without field 15 both the test for an empty id and the assignment fail.
    if (!has(ItemId)) {
        // Unlike the item type, a missing item id is left unset, with two descriptions.
        row.errors << missing(fileName, lineId, ItemId, "item id");
        row.errors << lineOfFile(fileName, lineId) + QStringLiteral(": no item id is stored");
    } else if (f[ItemId].isEmpty()) {
        row.itemId = qint64(0);
    } else if (const auto id = wholeNumber(f[ItemId])) {
        row.itemId = *id;
    } else {
        row.errors << lineOfFile(fileName, lineId)
                + QStringLiteral(": the item id \"%1\" is not a whole number; no item id is stored").arg(f[ItemId]);
    }
    return row;
}

std::vector<LineRow> refundRows(const QStringList &lines)
{
    std::vector<LineRow> rows;
    // lineId counts from 0, and the header line is copied as row 0.
    int counter = 0;
    for (const QString &line : lines) {
        const QStringList f = splitLine(line);
        // The first line shorter than 16 fields ends the copy; later lines are dropped even when
        // whole.
        if (f.size() <= ItemId)
            break;   // a field the copy reads is missing
        LineRow row;
        row.lineId = counter;
        row.description = f[Description];
        if (!isRefundMarker(f) && !f[Qty].isEmpty()) {
            // Quantities here must parse entirely as finite numbers (decimalNumber), unlike
            // lineRow's leading number; an empty text leaves the column unset.
            const auto qty = decimalNumber(f[Qty]);
            if (!qty)
                break;
            row.qty = *qty;
        }
        if (!f[ItemType].isEmpty()) {
            const auto type = wholeNumber(f[ItemType]);
            if (!type)
                break;
            row.itemType = *type;
        }
        if (!f[ItemId].isEmpty()) {
            const auto id = wholeNumber(f[ItemId]);
            if (!id)
                break;
            row.itemId = *id;
        }
        rows.push_back(std::move(row));
        ++counter;
    }
    return rows;
}

std::optional<Content> parse(const QStringList &lines, const QString &fileName, QString *reason)
{
    if (lines.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("the file is empty");
        return std::nullopt;
    }
    auto header = parseHeader(lines.first(), reason);
    if (!header)
        return std::nullopt;
    Content c;
    c.header = *header;
    c.lines.reserve(size_t(lines.size()));
    // lineId is the position counted from 1: the third line that is not blank has lineId 3.
    for (int i = 0; i < lines.size(); ++i)
        c.lines.push_back(lineRow(lines[i], i + 1, fileName));
    if (c.header.refund)
        c.refundLines = refundRows(lines);
    return c;
}

} // namespace kds::orderfile
