-- Factory column layout of the backup log grid.
INSERT INTO xt_gridcfg (gridname, d_colcaption, m_colcaption, m_colwidth, m_colno, m_showflag, s_truecolname) VALUES
  ('TFrm_Clt_BakLog', 'ID', 'ID', 30, 0, 0, 'baklogid'),
  ('TFrm_Clt_BakLog', '备份时间', '备份时间', 125, 1, 1, 'bakdate'),
  ('TFrm_Clt_BakLog', '类型', '类型', 100, 2, 1, 'accountname'),
  ('TFrm_Clt_BakLog', '操作员', '操作员', 100, 3, 1, 'operator'),
  ('TFrm_Clt_BakLog', '备份文件', '备份文件', 500, 4, 1, 'bakfile');
