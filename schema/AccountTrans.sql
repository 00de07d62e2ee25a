-- AccountTrans.mdb: the POS account transactions, written by pledgebook (money postings)
-- and loyaltypush (points rows). Dates "YYYY-MM-DD", times "HH:MM:SS".
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.
CREATE TABLE tblTransaction (
    ID            INTEGER PRIMARY KEY,
    CUSTID        INTEGER,
    SDATE         TEXT COLLATE NOCASE,
    stime         TEXT COLLATE NOCASE,
    SaleValue     REAL,
    SaleNumber    TEXT COLLATE NOCASE,
    CurBal        REAL,
    NewBal        REAL,
    Comment       TEXT COLLATE NOCASE,
    TransType     REAL,
    REFERENCE     TEXT COLLATE NOCASE,
    PosSaleNumber TEXT COLLATE NOCASE,
    POINTS        INTEGER,
    STORENAME     TEXT COLLATE NOCASE,
    NEWPOINTS     REAL
);

CREATE INDEX idxTransactionCustID ON tblTransaction (CUSTID, ID);

-- One row per points batch loyaltypush has posted, written in the same transaction as the
-- batch's tblTransaction rows; a claimed batch file whose name is here was posted already.
CREATE TABLE tblLoyaltyBatch (
    BatchName  TEXT PRIMARY KEY COLLATE NOCASE,
    SourceFile TEXT COLLATE NOCASE,
    LineCount  INTEGER,
    Posted     INTEGER,
    UploadedAt TEXT COLLATE NOCASE
);
