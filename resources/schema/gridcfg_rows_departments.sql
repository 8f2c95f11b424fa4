-- Factory column layout of the department list (部门目录). The key column is
-- left to the engine so that rows of other grids never collide with these.
INSERT INTO xt_gridcfg (gridname, d_colcaption, m_colcaption, m_colwidth, m_colno, m_showflag, d_colproperties, s_truecolname, d_readonly) VALUES
  ('部门目录主项', '名称', '名称', 150, 10, 1, 0, 'name', 1),
  ('部门目录主项', '助记码', '助记码', 80, 20, 1, 0, 'namecode', 1),
  ('部门目录主项', '负责人', '负责人', 80, 30, 1, 0, 'controller', 1),
  ('部门目录主项', '单据代号', '单据代号', 80, 40, 1, 0, 'billmark', 1),
  ('部门目录主项', '备注', '备注', 160, 50, 1, 0, 'remark', 1),
  ('部门目录主项', '停用标志', '停用标志', 80, 60, 1, 2, 'useflag', 1);
