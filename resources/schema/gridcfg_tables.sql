-- Default grid layouts: one row per column of one grid, read-only at run time.
CREATE TABLE xt_gridcfg (
  gridcfgid INTEGER PRIMARY KEY,
  gridname  TEXT NOT NULL,
{{layout_columns}}
);
CREATE INDEX ix_xt_gridcfg_grid ON xt_gridcfg(gridname, m_showflag, m_colno);
