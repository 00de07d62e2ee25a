#pragma once
// The order file a POS station drops into KDSOrders: one order per file, one order line per
// text line, fields separated by "," without quoting. The first line also carries the
// order's header. These functions turn the file's lines into the rows the import writes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace kds::orderfile {

// Field numbers of a line.
enum Field : int {
    Description = 0,
    Qty = 1,
    ItemType = 3,
    TableNo = 4,
    Cashier = 5,
    CustName = 6,
    TransNo = 7,
    OrderNo = 11,
    ItemId = 15,
};

// The lines of an order file's bytes (Windows-1252; CR LF, CR or LF line ends). A blank
// line (nothing, or only blanks and tabs) is no order line and is left out.
QStringList orderLines(const QByteArray &bytes);

// Fields of one line. An empty line has no field at all (not even field 0).
QStringList splitLine(const QString &line);

// True when field 0 is "REFUND" in any letter case.
bool isRefundMarker(const QStringList &fields);

// The tblOrder row, from the first line (which needs fields 0..11).
struct Header {
    QString tableNo;
    QString orderNo;
    QString cashier;
    QString custName;
    QString transNo;
    bool refund = false;   // the file refunds the order numbered orderNo
};

// One tblOrderItems row. An invalid QVariant is a column left unset (NULL).
struct LineRow {
    QVariant description;   // QString
    QVariant qty;           // double
    int lineId = 0;
    QVariant itemType;      // qint64
    QVariant itemId;        // qint64
    // One description per step of the line that failed, in order (shown as "Error " + it).
    QStringList errors;
};

// A whole order file ready to be written.
struct Content {
    Header header;
    std::vector<LineRow> lines;         // one per text line, lineId from 1
    std::vector<LineRow> refundLines;   // refund files only: the copy appended to the refunded order
};

// The header of a first line; nullopt (with the reason) when it has fewer than 12 fields.
std::optional<Header> parseHeader(const QString &firstLine, QString *reason = nullptr);

// The row of one line as the import writes it, with the failing steps' descriptions:
// Qty 1 when field 1 is empty or missing, else its leading number; no Qty for a "REFUND"
// line or an empty line; ItemType 0 when field 3 is empty or missing; itemid 0 when field
// 15 is empty, unset when it is missing. fileName only names the file in the descriptions.
LineRow lineRow(const QString &line, int lineId, const QString &fileName);

// The rows a refund file appends to the refunded order: lineId from 0; Qty (not on a
// "REFUND" line) and ItemType as the file has them, an empty text giving an unset column;
// itemid only when field 15 is not empty. The copy stops silently before the first line
// that cannot be copied (a missing field, or a text where a number belongs).
std::vector<LineRow> refundRows(const QStringList &lines);

// Parses the lines of a whole file. nullopt (with the reason) when the file is empty or
// its first line has fewer than 12 fields.
std::optional<Content> parse(const QStringList &lines, const QString &fileName,
                             QString *reason = nullptr);

// A whole number written in a field ("12", " 7 ", "-1"); nullopt for anything else.
std::optional<qint64> wholeNumber(const QString &text);

// A finite number written in a field ("2", " 1.5 ", "-0.25"); nullopt for anything else.
std::optional<double> decimalNumber(const QString &text);

// How messages name a line of an order file: order file "<fileName>", line <lineNo>.
QString lineOfFile(const QString &fileName, int lineNo);

} // namespace kds::orderfile
