-- Factory rows of a fresh installation. {{today}}, {{now}} and
-- {{today_compact}} are filled in by the factory-file builder.

-- The administrator: logs in with an empty password.
INSERT INTO aa_staff (staffid, tablecode, name, namecode, department_name, useflag, loginflag, jbr_flag,
                      gly_flag, startdate, updatetime, updateop, loginpwd, idlemin, printpreview, defaultprint)
VALUES (1, 'YG001', '管理员', 'GLY', '', 0, 1, 1, 1, '{{today}}', '{{now}}', '管理员', '', 0, 0, 0);

-- System settings.
INSERT INTO xt_accountset (accountsetid, typeflag, cfgkey, name, cfgvalues, remark) VALUES
  (1, 0, 'pagesize', '列表每页行数', '30', '列表分页查询每页显示的记录数'),
  (2, 0, 'softname', '自定义软件标题', '', '不为空时作为主窗口标题'),
  (3, 0, 'amtminus', '允许负数金额', '0', '1---是   0---否'),
  (4, 0, 'amtunit', '金额符号', '¥', '金额拆分打印时加在最高位前的符号'),
  (5, 0, 'printfixed', '批量打印一次完成', '0', '1---是   0---否'),
  (6, 0, 'lower2upper', '往来单位名称转大写', '0', '1---是   0---否'),
  (7, 0, 'editbillcode', '允许修改单据编号', '0', '1---是   0---否'),
  (8, 0, 'editbilldate', '允许修改开单日期', '0', '1---是   0---否'),
  (9, 0, 'point_qty', '数量小数位数', '2', '数量显示的小数位数'),
  (10, 0, 'point_price', '单价小数位数', '2', '单价显示的小数位数'),
  (11, 0, 'point_amt', '金额小数位数', '2', '金额显示的小数位数，只改变金额的显示，保存的金额始终到分'),
  (12, 0, 'comma_qty', '数量千位分隔符', '1', '1---是   0---否'),
  (13, 0, 'comma_price', '单价千位分隔符', '1', '1---是   0---否'),
  (14, 0, 'comma_amt', '金额千位分隔符', '1', '1---是   0---否'),
  (15, 0, 'autosave_billboxdata', '下拉框保留输入文字', '0', '1---是   0---否'),
  (16, 0, 'input_companyname', '开单可直接输入往来单位', '0', '1---是   0---否'),
  (17, 0, 'twoyear', '编号年份两位', '0', '1---是   0---否'),
  (18, 0, 'companyrepeatflag', '往来单位按名称查重', '0', '1---是   0---否'),
  (19, 0, 'desk_grid_title_fontsize', '表格标题字号', '9', '表格列标题字号'),
  (20, 0, 'desk_grid_data_fontsize', '表格内容字号', '9', '表格内容字号'),
  (21, 1, 'dbver', '数据版本', '10', '');

-- Numbering rules.
INSERT INTO xt_billconfig (billconfigid, billtype, billmark, codetype, separator, startno, dateseparator, notype,
                           departmentlimit, tablename, example) VALUES
  (1, '产品资料', 'CP', '自定义', '', '0001', 0, 0, 0, 'aa_goods', 'CP0001'),
  (2, '往来单位', 'DW', '自定义', '', '0001', 0, 0, 0, 'aa_company', 'DW0001'),
  (3, '员工资料', 'YG', '自定义', '', '001', 0, 0, 0, 'aa_staff', 'YG001'),
  (4, '收入单', 'SR', '年月日', '-', '0001', 0, 1, 0, 'ss_sale', 'SR-{{today_compact}}-0001'),
  (5, '支出单', 'ZC', '年月日', '-', '0001', 0, 1, 0, 'ss_sale', 'ZC-{{today_compact}}-0001'),
  (6, '开票登记', 'KP', '年月日', '-', '0001', 0, 1, 0, 'ss_invoicebill', 'KP-{{today_compact}}-0001'),
  (7, '收票登记', 'SP', '年月日', '-', '0001', 0, 1, 0, 'ss_invoicebill', 'SP-{{today_compact}}-0001');

-- Company record: the factory name asks an administrator for the real one.
INSERT INTO xt_userinfo (userinfoid, username, linkman, phone, fax, zip, adr, remark)
VALUES (1, 'Zoravin软件', '', '', '', '', '', '');

-- Default dictionary entries for new bills.
INSERT INTO aa_chargetype (chargetypeid, name, namecode, typeflag, defaultflag, useflag) VALUES
  (1, '销售收入', 'XSSR', 0, 1, 0),
  (2, '其他收入', 'QTSR', 0, 0, 0),
  (3, '日常费用', 'RCFY', 1, 1, 0),
  (4, '采购支出', 'CGZC', 1, 0, 0),
  (5, '其他支出', 'QTZC', 1, 0, 0);
INSERT INTO aa_chargeaccount (chargeaccountid, name, namecode, defaultflag, useflag, qc_amt, dq_amt) VALUES
  (1, '现金', 'XJ', 1, 0, 0, 0),
  (2, '银行存款', 'YHCK', 0, 0, 0, 0);
INSERT INTO aa_chargeitem (chargeitemid, name, namecode, defaultflag, useflag) VALUES
  (1, '日常业务', 'RCYW', 1, 0);
INSERT INTO aa_invoicetype (invoicetypeid, name, namecode, defaultflag, useflag) VALUES
  (1, '增值税普通发票', 'ZZSPTFP', 1, 0),
  (2, '增值税专用发票', 'ZZSZYFP', 0, 0);

-- Print styles: one per bill kind, each with its own copy of the kind's sample template.
INSERT INTO pr_printcfg (printcfgid, stylename, DefaultName, MydefineName, remark, PrintFile, curno, flag, defaultstyle) VALUES
  (1, '收入单样式1', '收入单', '收入单', '', 'ss_sale_s1.fr3', 1, 0, 1),
  (2, '支出单样式1', '支出单', '支出单', '', 'ss_sale_f1.fr3', 1, 1, 1);
