-- Accounts.mdb: the POS customer accounts, written by pledgebook (balances) and
-- loyaltypush (new loyalty accounts, tblNextID). The other columns are the POS's own.
CREATE TABLE tblAccountDetail (
    CUSTID            INTEGER NOT NULL UNIQUE,
    CUSTNAME          TEXT,
    CurrentRunBalance REAL,
    CARDNO            TEXT,
    CELL              TEXT,
    ACCOUNTTYPE       TEXT,
    SIGNUPDATE        TEXT,
    CUSTDETAIL1       TEXT,
    CUSTDETAIL2       TEXT,
    CUSTDETAIL3       TEXT,
    IDPassport        TEXT,
    TEL               TEXT,
    CREDITLIMIT       REAL
);

-- The id the next new customer account receives (first row).
CREATE TABLE tblNextID (
    idnum INTEGER
);

CREATE INDEX idxAccountDetailCardNo ON tblAccountDetail (CARDNO);
