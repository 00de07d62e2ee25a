-- AccountTrans.mdb: the POS account transactions, written by pledgebook (money postings)
-- and loyaltypush (points rows). Dates "YYYY-MM-DD", times "HH:MM:SS".
CREATE TABLE tblTransaction (
    ID            INTEGER PRIMARY KEY,
    CUSTID        INTEGER,
    SDATE         TEXT,
    stime         TEXT,
    SaleValue     REAL,
    SaleNumber    TEXT,
    CurBal        REAL,
    NewBal        REAL,
    Comment       TEXT,
    TransType     REAL,
    REFERENCE     TEXT,
    PosSaleNumber TEXT,
    POINTS        INTEGER,
    STORENAME     TEXT,
    NEWPOINTS     REAL
);

CREATE INDEX idxTransactionCustID ON tblTransaction (CUSTID, ID);
