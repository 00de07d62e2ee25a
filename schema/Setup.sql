-- Setup.mdb: a store's set-up database (\Stores\<store>\Setup.mdb), read by tillview
-- (the sales dashboard) for its station list.
-- One row per POS station; tillactive "1" marks an active station, connectdetail is
-- the station's root folder.
CREATE TABLE tblLocations (
    id            INTEGER PRIMARY KEY,
    description   TEXT,
    connectdetail TEXT,
    tillactive    TEXT
);
