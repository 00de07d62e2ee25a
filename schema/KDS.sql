-- KDS.mdb: the kitchen database of orderwall (the kitchen display); template in \Master\Database.
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.
-- One row per kitchen order. Yes/No columns hold -1 / 0. Times of day are "HH:MM:SS",
-- dates "YYYY-MM-DD".
CREATE TABLE tblOrder (
    ID           INTEGER PRIMARY KEY,
    TableNo      TEXT COLLATE NOCASE,
    OrderNo      TEXT COLLATE NOCASE,
    Cashier      TEXT COLLATE NOCASE,
    CustName     TEXT COLLATE NOCASE,
    TransNo      TEXT COLLATE NOCASE,
    TimeOrder    TEXT COLLATE NOCASE,
    sDate        TEXT COLLATE NOCASE,
    Viewed       INTEGER NOT NULL DEFAULT 0,
    ViewedTime   TEXT COLLATE NOCASE,
    Picked       INTEGER NOT NULL DEFAULT 0,
    PickedTime   TEXT COLLATE NOCASE,
    Completed    INTEGER NOT NULL DEFAULT 0,
    TimeComplete TEXT COLLATE NOCASE,
    Collected    INTEGER NOT NULL DEFAULT 0,
    DeliveryCo   TEXT COLLATE NOCASE
);

-- One row per order line, in the order of the order file. ItemType 0 is a main line,
-- any other value a modifier of the main line above it.
CREATE TABLE tblOrderItems (
    ID          INTEGER PRIMARY KEY,
    OrderID     INTEGER,
    Description TEXT COLLATE NOCASE,
    Qty         REAL,
    ItemType    INTEGER,
    LineID      INTEGER,
    Picked      INTEGER NOT NULL DEFAULT 0,
    Comment     TEXT COLLATE NOCASE,
    Complete    INTEGER NOT NULL DEFAULT 0,
    itemid      INTEGER
);

CREATE INDEX idxOrderCompleted ON tblOrder (Completed, Picked);
CREATE INDEX idxOrderOrderNo ON tblOrder (OrderNo);
CREATE INDEX idxOrderItemsOrderID ON tblOrderItems (OrderID);

-- One row per order file a picking station imported: the name it claimed the file under
-- (station and claim, unique), the POS's name for it, its size and SHA-256 hash, and when
-- its rows were committed (written in the same transaction as the rows). A station that
-- finds a claimed file already recorded removes it instead of importing it again. Rows
-- older than seven days are pruned. Not a POS table: orderwall makes it when missing.
CREATE TABLE tblImportedFile (
    ClaimName  TEXT PRIMARY KEY,
    FileName   TEXT,
    FileSize   INTEGER,
    FileHash   TEXT,
    ImportedAt TEXT
);
