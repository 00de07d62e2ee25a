-- PAWNDATA.mdb: the pawn database of pledgebook (the pawn and buy-back register).
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.
-- One row per saved buy or loan transaction. Dates are "YYYY-MM-DD".
CREATE TABLE tblSummary (
    id                INTEGER PRIMARY KEY,
    CustID            TEXT COLLATE NOCASE,
    BuyNumber         TEXT COLLATE NOCASE,
    TransType         TEXT COLLATE NOCASE,
    TotalPurchaseCost REAL,
    TotalRepurchCost  REAL,
    PurchaseDate      TEXT COLLATE NOCASE,
    RepurchaseDate    TEXT COLLATE NOCASE,
    Fees              REAL,
    Comment           TEXT COLLATE NOCASE,
    Custname          TEXT COLLATE NOCASE,
    Cell              TEXT COLLATE NOCASE,
    IDnumber          TEXT COLLATE NOCASE,
    Address           TEXT COLLATE NOCASE,
    GoodsCollected    INTEGER NOT NULL DEFAULT 0,
    Completed         INTEGER NOT NULL DEFAULT 0,
    Paymentmade       REAL,
    Paydate           TEXT COLLATE NOCASE
);

-- The ticket number the next save uses, in its first row; an empty table means 5000.
CREATE TABLE tblNumber (
    BuyNumber INTEGER
);

CREATE INDEX idxSummaryRepurchaseDate ON tblSummary (RepurchaseDate);

-- The AccountSales.txt lines and journal lines of committed postings not yet in their files:
-- written in the same transaction as the ticket and its posting, removed once the line is in
-- the program folder's \Posdata\AccountSales.txt and the journal lines in its
-- \Posdata\JournalDetail.txt (at the next start when the program stopped in between). The
-- program folder is FolderDevice and FolderInode (its identity, whatever path spells it);
-- Folder is the path it was saved under, by which a row without them is matched. Line is
-- emptied once written while the journal lines wait; Journal holds the stamped journal lines
-- with their CR LF, emptied (Null) once written while the line waits; JournalBegun is set
-- (committed) before they are appended, so that only then is the journal searched for them.
-- The program creates the table when it is missing, and adds the later columns to one that
-- lacks them.
CREATE TABLE tblAccountSalesLine (
    id           INTEGER PRIMARY KEY,
    Folder       TEXT NOT NULL,
    Line         TEXT NOT NULL,
    Recorded     TEXT,
    Journal      TEXT,
    JournalBegun INTEGER NOT NULL DEFAULT 0,
    FolderDevice INTEGER,
    FolderInode  INTEGER
);
