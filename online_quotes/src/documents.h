#pragma once
// Quote and purchase-order documents: the two kinds, the downloads listing and the import
// of one document file into the master database.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vx/database.h>
#include <vx/safefile.h>

namespace quotes {

struct DocumentKind {
    QString headerTable;   // tblQuote / tblPurchase
    QString itemsTable;    // tblQuoteItems / tblPurchaseItems
    QString webCommand;    // GETQUOTE / GETPURCH
    QString filePrefix;    // QUOTEDOC / PURCHDOC
};
DocumentKind QuoteKind();
DocumentKind PurchaseKind();

// True when the first eight characters of the name equal the prefix (exact case).
bool IsDocumentOf(const QString &fileName, const QString &prefix);
// The document files of the prefix in the folder, in listing order.
QStringList ListDocuments(const QString &folder, const QString &prefix);

// Whether two stamps (vx::files::stampOf, a link not followed) show the same bytes of the
// same plain file: identity, size and modification time (a rename changes the change time
// only).
bool SameContent(const vx::files::Stamp &a, const vx::files::Stamp &b);

// A document file is claimed for its save by a rename that never replaces, to a hidden name
// beside it that no listing shows: "." + name + ".saving".
QString ClaimedName(const QString &fileName);
// The claim of the document file at path: ClaimedName of its name, beside it.
QString ClaimedPath(const QString &path);
// The document name of a claimed name; "" when the name is no claim.
QString ClaimedDocument(const QString &claimedName);
// Puts back the document files of the folder that a save claimed and did not finish (a stop
// between the claim and the removal), each under its own name unless that name is taken
// again. Only for a program that holds its folder's lock: no claim is then in use. The names
// put back.
QStringList RestoreClaims(const QString &folder);

// A look at a document file: its stamp and when it was first seen so (steady clock, ms).
struct Look {
    vx::files::Stamp stamp;
    qint64 since = 0;
};
using Looks = QHash<QString, Look>;

// A document is whole when it has stayed unchanged over a tick: nothing has changed the
// file (its change time) for tickMs before wallNs (the system clock, ns since 1970), or its
// stamp is the one it had at a look at least tickMs before steadyMs. Looks at the named
// files of the folder, keeping in `looks` the first look of each file's present stamp
// (files gone are dropped), and returns the names that are whole, in the given order.
QStringList WholeDocuments(const QString &folder, const QStringList &names, Looks &looks,
                           qint64 steadyMs, qint64 wallNs, qint64 tickMs);

// Store, customer, invoice number and date-time parts of a document file name ("" when
// the name has fewer parts).
QStringList GridParts(const QString &fileName);

// A number in its shortest text form: 42, 12.5, 0.
QString ShortestNumberText(double value);

// The values a header gives its line rows.
struct DocFields {
    QString invoiceNumber;   // INVNUMBER
    QString customerId;      // CUSTID as its leading number
    QString saleDate;        // SDATE
};

struct ImportError {
    bool inHeader = true;    // header or detail part
    QString description;
    QString field;           // field 1 of the line being handled
    bool busy = false;       // another program held the database past the wait
};

// Imports the document (its lines as read from the file) into the kind's header and items
// tables in one transaction: nothing is kept when any part fails. `fields` receives the
// header's remembered values.
std::optional<ImportError> ImportDocument(vx::db::Connection &connection,
                                          const DocumentKind &kind, const QStringList &lines,
                                          DocFields &fields);

// A document file as read for a save: its name in the downloads folder and its bytes.
struct DocumentFile {
    QString fileName;
    QByteArray bytes;
};

enum class ImportOutcome { Imported, AlreadyImported, Failed };

// Imports the file's document once. In one transaction: when tblImportedDocument (made when
// missing, vx::ImportRecord) already records the file's name with the same SHA-256,
// nothing is imported (AlreadyImported); otherwise the rows are written together with the
// file's record, and records older than 30 days are pruned. `error` is set when the outcome is Failed.
ImportOutcome ImportDocumentOnce(vx::db::Connection &connection, const DocumentKind &kind,
                                 const DocumentFile &file, DocFields &fields,
                                 std::optional<ImportError> &error);

// The message shown for a failed import.
QString ImportErrorMessage(const ImportError &error);

} // namespace quotes
