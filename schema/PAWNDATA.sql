-- PAWNDATA.mdb: the pawn database of pledgebook (the pawn and buy-back register).
-- One row per saved buy or loan transaction. Dates are "YYYY-MM-DD".
CREATE TABLE tblSummary (
    id                INTEGER PRIMARY KEY,
    CustID            TEXT,
    BuyNumber         TEXT,
    TransType         TEXT,
    TotalPurchaseCost REAL,
    TotalRepurchCost  REAL,
    PurchaseDate      TEXT,
    RepurchaseDate    TEXT,
    Fees              REAL,
    Comment           TEXT,
    Custname          TEXT,
    Cell              TEXT,
    IDnumber          TEXT,
    Address           TEXT,
    GoodsCollected    INTEGER NOT NULL DEFAULT 0,
    Completed         INTEGER NOT NULL DEFAULT 0,
    Paymentmade       REAL,
    Paydate           TEXT
);

-- The ticket number the next save uses, in its first row; an empty table means 5000.
CREATE TABLE tblNumber (
    BuyNumber INTEGER
);

CREATE INDEX idxSummaryRepurchaseDate ON tblSummary (RepurchaseDate);
