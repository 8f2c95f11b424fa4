-- Factory column layout of the system dictionary list (系统字典). The key column
-- is left to the engine so that rows of other grids never collide with these.
INSERT INTO xt_gridcfg (gridname, d_colcaption, m_colcaption, m_colwidth, m_colno, m_showflag, d_colproperties, s_truecolname, d_readonly) VALUES
  ('系统字典主项', '名称', '名称', 168, 10, 1, 0, 'name', 1),
  ('系统字典主项', '助记码', '助记码', 120, 20, 1, 0, 'namecode', 1),
  ('系统字典主项', '默认标志', '默认标志', 90, 30, 1, 2, 'defaultflag', 1),
  ('系统字典主项', '停用标志', '停用标志', 90, 40, 1, 2, 'useflag', 1);
