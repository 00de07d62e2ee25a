-- Master.mdb: a store's master database (\Stores\<store>\Master.mdb; template in
-- \Master\Database), read by loyaltypush (station list) and written by offerlift
-- (quotes and purchase orders).

-- One row per POS station of the store; tillactive "1" marks an active station.
CREATE TABLE tblLocations (
    id            INTEGER PRIMARY KEY,
    description   TEXT,
    connectdetail TEXT,
    tillactive    TEXT
);

-- Quote headers: one row per imported document; every header key of the document file
-- names a column.
CREATE TABLE tblQuote (
    ID        INTEGER PRIMARY KEY,
    INVNUMBER TEXT,
    CUSTID    INTEGER,
    CUSTNAME  TEXT,
    STORENAME TEXT,
    SDATE     TEXT,
    STIME     TEXT,
    CASHIER   TEXT,
    REFERENCE TEXT,
    SUBTOTAL  REAL,
    DISCOUNT  REAL,
    VAT       REAL,
    TOTAL     REAL,
    COMMENT   TEXT
);

-- Quote lines, linked to the header by INVNO.
CREATE TABLE tblQuoteItems (
    ID          INTEGER PRIMARY KEY,
    INVNO       TEXT,
    CUSTID      TEXT,
    SDATE       TEXT,
    LineNo      INTEGER,
    Description TEXT,
    itemcode    TEXT,
    productcode TEXT,
    Qty         REAL,
    UnitPrice   REAL,
    Discount    REAL,
    LineTotal   REAL
);

-- Purchase order headers, laid out like the quote headers.
CREATE TABLE tblPurchase (
    ID        INTEGER PRIMARY KEY,
    INVNUMBER TEXT,
    CUSTID    INTEGER,
    CUSTNAME  TEXT,
    STORENAME TEXT,
    SDATE     TEXT,
    STIME     TEXT,
    CASHIER   TEXT,
    REFERENCE TEXT,
    SUBTOTAL  REAL,
    DISCOUNT  REAL,
    VAT       REAL,
    TOTAL     REAL,
    COMMENT   TEXT
);

-- Purchase order lines, linked to the header by INVNO.
CREATE TABLE tblPurchaseItems (
    ID          INTEGER PRIMARY KEY,
    INVNO       TEXT,
    CUSTID      TEXT,
    SDATE       TEXT,
    LineNo      INTEGER,
    Description TEXT,
    itemcode    TEXT,
    productcode TEXT,
    Qty         REAL,
    UnitPrice   REAL,
    Discount    REAL,
    LineTotal   REAL
);

CREATE INDEX idxQuoteItemsInvNo ON tblQuoteItems (INVNO);
CREATE INDEX idxPurchaseItemsInvNo ON tblPurchaseItems (INVNO);
