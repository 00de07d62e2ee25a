#pragma once
// The record of an imported file: one row per file (or batch) a program has taken in,
// written in the same transaction as the rows it brought. After a crash, a file that is still
// there but whose record exists was imported already: the program removes it instead of
// importing it again.
//
// One type serves the suite's record tables. Each table is described once below (which
// columns hold the key, the values that must match too, and the time); its definition comes
// from the database's script in schema/, so a database made before the table existed gets
// exactly the table a new one has. The tables keep the names and columns stored databases
// have.
//
// Use, on an open connection inside the transaction that writes the rows:
//   const vx::ImportRecord record(vx::ImportRecord::ImportedFile);
//   record.ensureTable(c);                                  // CREATE when missing
//   if (record.isRecorded(c, claim, {size, hash})) { remove the file; }
//   else { write rows; record.write(c, claim, {{"FileName", name}, {"FileSize", size},
//                                              {"FileHash", hash}}); }
//   record.prune(c, 7);                                      // rows older than 7 days
// The caller commits; a rollback takes the record back with the rows.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace vx {

namespace db {
class Connection;
}

class ImportRecord {
public:
    enum class TimeFormat {
        Local,   // the clock's time "yyyy-MM-dd HH:mm:ss"
        Utc,     // UTC "yyyy-MM-ddTHH:mm:ss"
    };

    struct Table {
        QString database;        // schema script name: "KDS"
        QString name;            // "tblImportedFile"
        QString key;             // the key column, one row per key
        QStringList match;       // columns that must hold the given values too for a record to count
        QString time;            // when the row was written
        TimeFormat timeFormat = TimeFormat::Local;
    };

    // KDS.mdb: one row per order file a picking station imported, keyed by station and claim
    // name; a record counts for the same size and SHA-256.
    static const Table ImportedFile;
    // Master.mdb: one row per document file the online quotes saved, keyed by file name; a
    // record counts for the same SHA-256 (a file of the same name with other bytes is new).
    static const Table ImportedDocument;
    // ACCOUNTTRANS.MDB: one row per points batch the loyalty upload posted, keyed by batch name.
    static const Table LoyaltyBatch;

    explicit ImportRecord(Table table);
    const Table &table() const { return m_table; }

    // Makes the table (and its indexes) from the database's schema script when the database
    // lacks it. Throws vx::db::Error.
    void ensureTable(db::Connection &c) const;

    // Whether a row holds key and, column by column, the values of table().match.
    bool isRecorded(db::Connection &c, const QVariant &key, const QVariantList &match = {}) const;

    // Writes the row of key (replacing one of the same key) with the other columns as given
    // and the time column set to now (vx::Clock).
    void write(db::Connection &c, const QVariant &key,
               const std::vector<std::pair<QString, QVariant>> &columns = {}) const;

    // Removes the rows written more than days days before now; the number removed.
    int prune(db::Connection &c, int days) const;

    // A time as the table stores it.
    QString timeText(const QDateTime &when) const;

    // The SHA-256 of bytes in lower-case hex, as the tables hold hashes.
    static QString sha256(const QByteArray &bytes);

private:
    Table m_table;
};

} // namespace vx
