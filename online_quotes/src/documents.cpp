/*
 * Handles quote and purchase document files in a folder: lists them by an eight-character prefix,
 * claims one by renaming it to a hidden ".name.saving" form, restores such claims and treats a
 * file as whole once its stamp has settled across polls. The import writes one header row and
 * numbered item rows inside a single transaction. ImportDocumentOnce also checks and writes an
 * import record keyed by file name and content hash, so a recorded file imports nothing. Failures
 * return an ImportError saying header or detail and the field at fault, which ImportErrorMessage
 * turns into user text.
 */
#include "documents.h"

#include "mdopendatabase.h"

#include <QDir>
#include <QMap>
#include <cmath>
#include <vx/importrecord.h>
#include <vx/numbers.h>
#include <vx/paths.h>
#include <vx/safefile.h>
#include <vx/textfile.h>

namespace quotes {

// Both prefixes are eight characters long, which is the length IsDocumentOf compares.
DocumentKind QuoteKind()
{
    return {QStringLiteral("tblQuote"), QStringLiteral("tblQuoteItems"),
            QStringLiteral("GETQUOTE"), QStringLiteral("QUOTEDOC")};
}

// Both prefixes are eight characters long, like the quote kind's.
DocumentKind PurchaseKind()
{
    return {QStringLiteral("tblPurchase"), QStringLiteral("tblPurchaseItems"),
            QStringLiteral("GETPURCH"), QStringLiteral("PURCHDOC")};
}

// The name's first eight characters must equal the prefix exactly, with case counted, so only an
// eight-character prefix can match a longer name.
bool IsDocumentOf(const QString &fileName, const QString &prefix)
{
    return !fileName.isEmpty() && fileName.left(8) == prefix;
}

// Keeps listFiles' order and drops every name without the prefix.
QStringList ListDocuments(const QString &folder, const QString &prefix)
{
    QStringList result;
    for (const QString &name : vx::paths::listFiles(folder))
        if (IsDocumentOf(name, prefix))
            result.append(name);
    return result;
}

// Stamps match only when both are regular files for the same entry with equal size and the same
// modification time in nanoseconds.
bool SameContent(const vx::files::Stamp &a, const vx::files::Stamp &b)
{
    return a.isRegular() && b.isRegular() && a.sameEntry(b) && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

namespace {
const QString ClaimSuffix = QStringLiteral(".saving");
}

// For example, "GETQUOTE_1.txt" becomes ".GETQUOTE_1.txt.saving". The leading dot means the name
// no longer starts with the prefix, so ListDocuments skips it.
QString ClaimedName(const QString &fileName)
{
    return QLatin1Char('.') + fileName + ClaimSuffix;
}

// Only the last path segment is renamed. With no slash, lastIndexOf gives -1 and left(0) is empty,
// so the whole path is treated as the name.
QString ClaimedPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash + 1) + ClaimedName(path.mid(slash + 1));
}

// Reverses ClaimedName. Returns an empty string for names that are not claims, and for ones that
// would leave an empty name: ".saving" and "..saving" give "", while ".a.saving" gives "a".
QString ClaimedDocument(const QString &claimedName)
{
    if (!claimedName.startsWith(QLatin1Char('.')) || !claimedName.endsWith(ClaimSuffix)
        || claimedName.size() <= 1 + ClaimSuffix.size())
        return QString();
    return claimedName.mid(1, claimedName.size() - 1 - ClaimSuffix.size());
}

// Renames each leftover claim in the folder back to its document name and returns the names
// restored, in name order. renameNoReplace skips a claim whose plain name exists again, so a file
// of that name is not overwritten. The Hidden and System flags are needed because claimed names
// start with a dot.
QStringList RestoreClaims(const QString &folder)
{
    const QString base = vx::paths::resolve(folder) + QLatin1Char('/');
    QStringList restored;
    const QStringList hidden = QDir(base).entryList({QLatin1Char('.') + QStringLiteral("*") + ClaimSuffix},
                                                    QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &claimed : hidden) {
        const QString name = ClaimedDocument(claimed);
        if (!name.isEmpty() && vx::files::renameNoReplace(base + claimed, base + name))
            restored.append(name);
    }
    return restored;
}

// `looks` maps each name to the stamp last seen and the steady-clock time that stamp was first
// seen. A file is whole once its change time is tickMs old by the wall clock, or its stamp has
// stayed the same for tickMs. With tickMs of 2000, a file changed just before the poll at steadyMs
// 10000 is not whole then, but is at 12000 if unchanged. Names missing or not regular are dropped
// from `looks`, so they start over if they return.
QStringList WholeDocuments(const QString &folder, const QStringList &names, Looks &looks,
                           qint64 steadyMs, qint64 wallNs, qint64 tickMs)
{
    Looks seen;
    seen.reserve(names.size());
    QStringList whole;
    const QString base = vx::paths::resolve(folder) + QLatin1Char('/');
    for (const QString &name : names) {
        const vx::files::Stamp stamp = vx::files::stampOf(base + name);
        if (!stamp.isRegular())
            continue;
        const auto earlier = looks.constFind(name);
        const Look look =
            earlier != looks.cend() && earlier->stamp == stamp ? *earlier : Look{stamp, steadyMs};
        seen.insert(name, look);
        // Multiplying tickMs by 1000000 turns milliseconds into nanoseconds for the wall-clock
        // test.
        if (wallNs - stamp.changedNs >= tickMs * 1000000 || steadyMs - look.since >= tickMs)
            whole.append(name);
    }
    looks = std::move(seen);
    return whole;
}

// value() returns an empty string for missing parts, so there are always four cells. For example,
// "GETQUOTE_A_B" gives "A", "B", "", "".
QStringList GridParts(const QString &fileName)
{
    const QStringList parts = fileName.split(QLatin1Char('_'));
    QStringList shown;
    for (int i = 1; i <= 4; ++i)
        shown.append(parts.value(i));
    return shown;
}

// Whole numbers below 1e15 print with no decimals (3.0 gives "3"). Anything else uses up to 15
// significant digits, so 0.1 gives "0.1".
QString ShortestNumberText(double value)
{
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

namespace {

// The line that ends the header lines and starts the item lines.
const QString DetailMark = QStringLiteral("<DETAIL>");

struct Column {
    QString name;
    bool numeric = false;
};

// The table's columns as the database declares them (the table name is one of ours).
QList<Column> tableColumns(vx::db::Connection &c, const QString &table)
{
    // table_info returns one row per column with its name and declared type; a table that does not
    // exist returns no rows.
    vx::db::Recordset rs = c.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    QList<Column> columns;
    for (; !rs.eof(); rs.moveNext()) {
        const QString type = rs.text(QStringLiteral("type")).toUpper();
        // Numeric is decided by substrings of the declared type: "INTEGER", "DOUBLE", "NUMERIC"
        // and "CURRENCY" count, while "TEXT" does not.
        const bool numeric = type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"))
            || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB"))
            || type.contains(QLatin1String("NUM")) || type.contains(QLatin1String("CURR"));
        columns.append({rs.text(QStringLiteral("name")), numeric});
    }
    if (columns.isEmpty())
        throw vx::db::Error(QStringLiteral("The table %1 cannot be found.").arg(table));
    return columns;
}

// Thrown for bad line content and caught in importLines. It carries no busy flag, so only database
// errors can report the database as in use.
struct Failure {
    QString description;
};

QString typeMismatch(const QString &value)
{
    return QStringLiteral("Type mismatch: \"%1\" is not a number.").arg(value);
}

// A number read from `text`; one that is not finite (inf, nan, beyond the range of a
// double) is a type mismatch, never stored.
double finiteNumber(double number, const QString &text)
{
    if (!std::isfinite(number))
        throw Failure{typeMismatch(text)};
    return number;
}

// The number at the start of a line's field (the leading-number rule), finite.
double lineNumber(const QString &field)
{
    return finiteNumber(vx::LeadingNumber(field), field);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Records older than this are pruned on each save.
const int RecordDays = 30;

// The file's record, for an import that writes one.
struct Record {
    QString fileName;
    QString hash;
};

// Imports the lines inside one transaction; with a record, first looks it up (a recorded
// file imports nothing and sets `already`) and writes it with the rows.
std::optional<ImportError> importLines(vx::db::Connection &connection, const DocumentKind &kind,
                                       const QStringList &lines, DocFields &fields,
                                       const Record *record, bool *already)
{
    // Every document names its own invoice, customer and date: nothing is carried over.
    fields = DocFields{};
    // These two track where the work has got to, so the catch blocks can report header or detail
    // and the field being read.
    bool inHeader = true;
    QString field;
    try {
        vx::db::Transaction transaction(connection);
        const vx::ImportRecord records(vx::ImportRecord::ImportedDocument);
        if (record) {
            records.ensureTable(connection);
            // A recorded file commits the empty transaction and returns no error with `already`
            // set; `fields` stays blank.
            if (records.isRecorded(connection, record->fileName, {record->hash})) {
                transaction.commit();
                *already = true;
                return std::nullopt;
            }
        }
        const QList<Column> columns = tableColumns(connection, kind.headerTable);

        QStringList order;             // columns in the order first given
        QMap<QString, QVariant> values;  // by column name; a repeated key sets it again
        int at = 0;
        // With no "<DETAIL>" line this loop reaches the end of the lines, and the item loop below
        // then starts past the end and adds no items.
        for (; at < lines.size(); ++at) {
            const QString &line = lines.at(at);
            if (line == DetailMark)
                break;
            const QStringList parts = line.split(QLatin1Char(','));
            field = parts.at(0);
            // split() always returns at least one part, so parts.at(0) exists; only the value can
            // be missing.
            if (parts.size() < 2)
                throw Failure{QStringLiteral("The header line has no value after its key.")};
            const QString key = field.toUpper();
            QString value = parts.at(1);
            if (key == QLatin1String("INVNUMBER")) {
                fields.invoiceNumber = value;
            } else if (key == QLatin1String("CUSTID")) {
                // The id is read by its leading number and written back through
                // ShortestNumberText, so a whole-number id is stored without decimals.
                value = ShortestNumberText(finiteNumber(vx::LeadingNumber(value), value));
                fields.customerId = value;
            } else if (key == QLatin1String("SDATE")) {
                fields.saleDate = value;
            }
            // Columns match without regard to case; if more than one matches, the last one wins.
            const Column *column = nullptr;
            for (const Column &c : columns)
                if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                    column = &c;
            if (!column)
                throw Failure{QStringLiteral("The table %1 has no column named \"%2\".")
                                  .arg(kind.headerTable, field)};
            QVariant stored = value;
            // For a numeric column, an empty value is stored as NULL. Otherwise the whole trimmed
            // text must parse as a finite number, which is stricter than the leading-number rule
            // used for item lines.
            if (column->numeric) {
                bool ok = false;
                const double number = value.trimmed().toDouble(&ok);
                if (value.trimmed().isEmpty())
                    stored = QVariant();
                else if (!ok)
                    throw Failure{typeMismatch(value)};
                else
                    stored = finiteNumber(number, value);
            }
            // `order` keeps the position where a column first appeared, while `values` keeps its
            // last value.
            if (!values.contains(column->name))
                order.append(column->name);
            values.insert(column->name, stored);
        }
        // With no header lines, a row of the table's default values is still inserted.
        if (order.isEmpty()) {
            connection.execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(kind.headerTable)));
        } else {
            QStringList names, marks;
            QVariantList params;
            for (const QString &name : order) {
                names.append(quoted(name));
                marks.append(QStringLiteral("?"));
                params.append(values.value(name));
            }
            connection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoted(kind.headerTable), names.join(QLatin1Char(',')),
                                        marks.join(QLatin1Char(','))),
                               params);
        }

        inHeader = false;
        field.clear();
        const QString insertLine = QStringLiteral(
            "INSERT INTO %1 (Description, itemcode, productcode, Qty, UnitPrice, Discount, "
            "LineTotal, LineNo, CUSTID, SDATE, INVNO) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
                                       .arg(quoted(kind.itemsTable));
        int lineNo = 1;
        // The pre-increment skips the "<DETAIL>" line. A line whose first field is empty, such as
        // a blank line, ends the items, and anything after it is ignored.
        for (++at; at < lines.size(); ++at) {
            const QStringList parts = lines.at(at).split(QLatin1Char(','));
            field = parts.at(0);
            if (field.isEmpty())
                break;
            if (parts.size() < 6)
                throw Failure{QStringLiteral("The line has %1 fields; 6 are needed.").arg(parts.size())};
            // 32767 is the largest 16-bit signed integer.
            if (lineNo > 32767)
                throw Failure{QStringLiteral("A document holds at most 32767 lines.")};
            // itemcode and productcode both take the second field. Qty, UnitPrice, Discount and
            // LineTotal are read by leading number. Each item repeats the header's customer, date
            // and invoice number, and LineNo counts up from 1.
            connection.execute(insertLine,
                               {parts.at(0), parts.at(1), parts.at(1), lineNumber(parts.at(2)),
                                lineNumber(parts.at(3)), lineNumber(parts.at(4)), lineNumber(parts.at(5)),
                                lineNo, fields.customerId, fields.saleDate, fields.invoiceNumber});
            ++lineNo;
        }
        // The record is written in the same transaction as the rows, so they commit together.
        // Records older than RecordDays are pruned first.
        if (record) {
            // Cleared so that a failure writing the record does not name the last item field.
            field.clear();
            records.prune(connection, RecordDays);
            records.write(connection, record->fileName,
                          {{QStringLiteral("Kind"), kind.headerTable}, {QStringLiteral("FileHash"), record->hash}});
        }
        transaction.commit();
    } catch (const Failure &f) {
        return ImportError{inHeader, f.description, field};
    } catch (const vx::db::Error &e) {
        return ImportError{inHeader, e.description(), field, e.isBusy()};
    }
    return std::nullopt;
}

} // namespace

std::optional<ImportError> ImportDocument(vx::db::Connection &connection,
                                          const DocumentKind &kind, const QStringList &lines,
                                          DocFields &fields)
{
    // No record is checked or written, so importing the same lines twice adds the rows twice.
    return importLines(connection, kind, lines, fields, nullptr, nullptr);
}

ImportOutcome ImportDocumentOnce(vx::db::Connection &connection, const DocumentKind &kind,
                                 const DocumentFile &file, DocFields &fields,
                                 std::optional<ImportError> &error)
{
    // The record is keyed by the file name and the SHA-256 of the raw bytes.
    const Record record{file.fileName, vx::ImportRecord::sha256(file.bytes)};
    bool already = false;
    // The bytes are decoded as Windows-1252 before being split into lines.
    error = importLines(connection, kind, vx::text::splitLines(vx::text::decode1252(file.bytes)),
                        fields, &record, &already);
    if (error)
        return ImportOutcome::Failed;
    // A recorded file returns AlreadyImported rather than Imported, and a failure leaves its
    // details in `error`.
    return already ? ImportOutcome::AlreadyImported : ImportOutcome::Imported;
}

QString ImportErrorMessage(const ImportError &error)
{
    // A busy database gets the shared in-use message instead of the header or detail text.
    if (error.busy)
        return DatabaseBusyMessage();
    const QString crlf = QStringLiteral("\r\n");
    // For example: "An error occurred uploading the quote detail. Error ", then a line with the
    // description, a blank line and "Field:  " followed by the field. Purchase documents get the
    // same "quote" wording.
    return (error.inHeader ? QStringLiteral("An error occurred uploading the quote header. Error ")
                           : QStringLiteral("An error occurred uploading the quote detail. Error "))
        + crlf + error.description + crlf + crlf + QStringLiteral("Field:  ") + error.field;
}

} // namespace quotes
