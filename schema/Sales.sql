-- Sales.mdb: a POS station's sales database (\Posdata\Sales.mdb), used by tallyfix (the
-- sales totals adjustment) and by tillview (void report); also the template
-- \Master\Database\Sales.mdb. The same script makes SalesBak.mdb, the backup of a
-- station's Sales.mdb that tallyfix restores from, and Dashboard.mdb, which tillview makes
-- as a copy of the template.
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.

-- The day totals of the station, one row. Amounts are money, *Qty and NoSale counts.
CREATE TABLE tblSalesFinancial (
    ID                INTEGER PRIMARY KEY,
    sDate             TEXT COLLATE NOCASE,
    turnoveramount    REAL DEFAULT 0,
    TurnoverQty       INTEGER DEFAULT 0,
    TotalCash         REAL DEFAULT 0,
    TotalCard         REAL DEFAULT 0,
    TotalCard2        REAL DEFAULT 0,
    TotalCharge       REAL DEFAULT 0,
    CreditTend1       REAL DEFAULT 0,
    CreditTend2       REAL DEFAULT 0,
    CreditTend3       REAL DEFAULT 0,
    CreditTend4       REAL DEFAULT 0,
    CreditTend5       REAL DEFAULT 0,
    AccountAmount     REAL DEFAULT 0,
    RefundAmount      REAL DEFAULT 0,
    RefundQty         INTEGER DEFAULT 0,
    CancelSaleAmount  REAL DEFAULT 0,
    CancelSaleQty     INTEGER DEFAULT 0,
    VoidAmount        REAL DEFAULT 0,
    VoidQty           INTEGER DEFAULT 0,
    NoSale            INTEGER DEFAULT 0,
    AccountPaymentAmt REAL DEFAULT 0,
    DiscountAmount    REAL DEFAULT 0,
    StaffDiscAmount   REAL DEFAULT 0,
    MinusAmount       REAL DEFAULT 0,
    CompItemAmount    REAL DEFAULT 0,
    VoucherAmount     REAL DEFAULT 0,
    LaybyAmount       REAL DEFAULT 0,
    PayoutAmount      REAL DEFAULT 0,
    ReceiveCashAmunt  REAL DEFAULT 0
);

-- Wasted items.
CREATE TABLE tblWastage (
    ID          INTEGER PRIMARY KEY,
    sdate       TEXT COLLATE NOCASE,
    stime       TEXT COLLATE NOCASE,
    Description TEXT COLLATE NOCASE,
    qty         REAL,
    amount      REAL,
    cashier     TEXT COLLATE NOCASE
);

-- One row per cashier: the cashier's turnover and its split over the four tenders.
CREATE TABLE tblSalesCashier (
    ID             INTEGER PRIMARY KEY,
    cashiername    TEXT COLLATE NOCASE,
    turnoveramount REAL DEFAULT 0,
    totalcash      REAL DEFAULT 0,
    totalcard      REAL DEFAULT 0,
    totalcard2     REAL DEFAULT 0,
    totalcharge    REAL DEFAULT 0
);

-- One row per voided sale line.
CREATE TABLE tblVoid (
    ID           INTEGER PRIMARY KEY,
    sdate        TEXT COLLATE NOCASE,
    stime        TEXT COLLATE NOCASE,
    Description  TEXT COLLATE NOCASE,
    qty          REAL,
    amount       REAL,
    cashier      TEXT COLLATE NOCASE,
    authorisedby TEXT COLLATE NOCASE,
    saleno       INTEGER
);

CREATE INDEX idxSalesCashierName ON tblSalesCashier (cashiername);
