-- Accounts.mdb: the POS customer accounts, written by pledgebook (balances) and
-- loyaltypush (new loyalty accounts, tblNextID). The other columns are the POS's own.
-- Text columns compare without regard to case (COLLATE NOCASE), as the POS databases do.
CREATE TABLE tblAccountDetail (
    CUSTID            INTEGER NOT NULL UNIQUE,
    CUSTNAME          TEXT COLLATE NOCASE,
    CurrentRunBalance REAL,
    CARDNO            TEXT COLLATE NOCASE,
    CELL              TEXT COLLATE NOCASE,
    ACCOUNTTYPE       TEXT COLLATE NOCASE,
    SIGNUPDATE        TEXT COLLATE NOCASE,
    CUSTDETAIL1       TEXT COLLATE NOCASE,
    CUSTDETAIL2       TEXT COLLATE NOCASE,
    CUSTDETAIL3       TEXT COLLATE NOCASE,
    IDPassport        TEXT COLLATE NOCASE,
    TEL               TEXT COLLATE NOCASE,
    CREDITLIMIT       REAL
);

-- The id the next new customer account receives (first row).
CREATE TABLE tblNextID (
    idnum INTEGER
);

CREATE INDEX idxAccountDetailCardNo ON tblAccountDetail (CARDNO);
