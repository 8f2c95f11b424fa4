-- Upgrade scripts: one SQLite statement per row, applied in order of
-- versionno, first pass (flag<>0) before second pass (flag=0), then recid.
CREATE TABLE detaildb (
  recid     INTEGER NOT NULL,
  versionno INTEGER NOT NULL,
  flag      INTEGER NOT NULL DEFAULT 0,
  content   TEXT
);
CREATE INDEX ix_detaildb_ver ON detaildb(versionno, flag, recid);
