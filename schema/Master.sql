-- Master.mdb: a store's master database (\Stores\<store>\Master.mdb; template in
-- \Master\Database), read by loyaltypush (station list) and written by offerlift
-- (quotes and purchase orders).
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.

-- One row per POS station of the store; tillactive "1" marks an active station.
CREATE TABLE tblLocations (
    id            INTEGER PRIMARY KEY,
    description   TEXT COLLATE NOCASE,
    connectdetail TEXT COLLATE NOCASE,
    tillactive    TEXT COLLATE NOCASE
);

-- Quote headers: one row per imported document; every header key of the document file
-- names a column.
CREATE TABLE tblQuote (
    ID        INTEGER PRIMARY KEY,
    INVNUMBER TEXT COLLATE NOCASE,
    CUSTID    INTEGER,
    CUSTNAME  TEXT COLLATE NOCASE,
    STORENAME TEXT COLLATE NOCASE,
    SDATE     TEXT COLLATE NOCASE,
    STIME     TEXT COLLATE NOCASE,
    CASHIER   TEXT COLLATE NOCASE,
    REFERENCE TEXT COLLATE NOCASE,
    SUBTOTAL  REAL,
    DISCOUNT  REAL,
    VAT       REAL,
    TOTAL     REAL,
    COMMENT   TEXT COLLATE NOCASE
);

-- Quote lines, linked to the header by INVNO.
CREATE TABLE tblQuoteItems (
    ID          INTEGER PRIMARY KEY,
    INVNO       TEXT COLLATE NOCASE,
    CUSTID      TEXT COLLATE NOCASE,
    SDATE       TEXT COLLATE NOCASE,
    LineNo      INTEGER,
    Description TEXT COLLATE NOCASE,
    itemcode    TEXT COLLATE NOCASE,
    productcode TEXT COLLATE NOCASE,
    Qty         REAL,
    UnitPrice   REAL,
    Discount    REAL,
    LineTotal   REAL
);

-- Purchase order headers, laid out like the quote headers.
CREATE TABLE tblPurchase (
    ID        INTEGER PRIMARY KEY,
    INVNUMBER TEXT COLLATE NOCASE,
    CUSTID    INTEGER,
    CUSTNAME  TEXT COLLATE NOCASE,
    STORENAME TEXT COLLATE NOCASE,
    SDATE     TEXT COLLATE NOCASE,
    STIME     TEXT COLLATE NOCASE,
    CASHIER   TEXT COLLATE NOCASE,
    REFERENCE TEXT COLLATE NOCASE,
    SUBTOTAL  REAL,
    DISCOUNT  REAL,
    VAT       REAL,
    TOTAL     REAL,
    COMMENT   TEXT COLLATE NOCASE
);

-- Purchase order lines, linked to the header by INVNO.
CREATE TABLE tblPurchaseItems (
    ID          INTEGER PRIMARY KEY,
    INVNO       TEXT COLLATE NOCASE,
    CUSTID      TEXT COLLATE NOCASE,
    SDATE       TEXT COLLATE NOCASE,
    LineNo      INTEGER,
    Description TEXT COLLATE NOCASE,
    itemcode    TEXT COLLATE NOCASE,
    productcode TEXT COLLATE NOCASE,
    Qty         REAL,
    UnitPrice   REAL,
    Discount    REAL,
    LineTotal   REAL
);

CREATE INDEX idxQuoteItemsInvNo ON tblQuoteItems (INVNO);
CREATE INDEX idxPurchaseItemsInvNo ON tblPurchaseItems (INVNO);

-- Document files already imported: the file name, the table it went into, the SHA-256 of
-- its bytes and when its rows were committed (written in the same transaction as the rows).
-- A file saved again with the same name and hash is removed instead of imported twice.
-- Rows older than 30 days are pruned. Not a POS table: offerlift makes it when missing.
CREATE TABLE tblImportedDocument (
    FileName   TEXT PRIMARY KEY,
    Kind       TEXT,
    FileHash   TEXT,
    ImportedAt TEXT
);
