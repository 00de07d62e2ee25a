-- KDS.mdb: the kitchen database of orderwall (the kitchen display); template in \Master\Database.
-- One row per kitchen order. Yes/No columns hold -1 / 0. Times of day are "HH:MM:SS",
-- dates "YYYY-MM-DD".
CREATE TABLE tblOrder (
    ID           INTEGER PRIMARY KEY,
    TableNo      TEXT,
    OrderNo      TEXT,
    Cashier      TEXT,
    CustName     TEXT,
    TransNo      TEXT,
    TimeOrder    TEXT,
    sDate        TEXT,
    Viewed       INTEGER NOT NULL DEFAULT 0,
    ViewedTime   TEXT,
    Picked       INTEGER NOT NULL DEFAULT 0,
    PickedTime   TEXT,
    Completed    INTEGER NOT NULL DEFAULT 0,
    TimeComplete TEXT,
    Collected    INTEGER NOT NULL DEFAULT 0,
    DeliveryCo   TEXT
);

-- One row per order line, in the order of the order file. ItemType 0 is a main line,
-- any other value a modifier of the main line above it.
CREATE TABLE tblOrderItems (
    ID          INTEGER PRIMARY KEY,
    OrderID     INTEGER,
    Description TEXT,
    Qty         REAL,
    ItemType    INTEGER,
    LineID      INTEGER,
    Picked      INTEGER NOT NULL DEFAULT 0,
    Comment     TEXT,
    Complete    INTEGER NOT NULL DEFAULT 0,
    itemid      INTEGER
);

CREATE INDEX idxOrderCompleted ON tblOrder (Completed, Picked);
CREATE INDEX idxOrderOrderNo ON tblOrder (OrderNo);
CREATE INDEX idxOrderItemsOrderID ON tblOrderItems (OrderID);
