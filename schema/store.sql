-- store.mdb: the list of stores beside the program, read by loyaltypush (the loyalty
-- upload); opened without password. storename is the store's folder under \Stores\.
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.
CREATE TABLE tblStores (
    ID        INTEGER PRIMARY KEY,
    storename TEXT COLLATE NOCASE
);
