-- Setup.mdb: a store's set-up database (\Stores\<store>\Setup.mdb), read by tillview
-- (the sales dashboard) for its station list.
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.
-- One row per POS station; tillactive "1" marks an active station, connectdetail is
-- the station's root folder.
CREATE TABLE tblLocations (
    id            INTEGER PRIMARY KEY,
    description   TEXT COLLATE NOCASE,
    connectdetail TEXT COLLATE NOCASE,
    tillactive    TEXT COLLATE NOCASE
);
