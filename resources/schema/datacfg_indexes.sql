-- Indexes sized for a million bills, a hundred thousand counterparties and a
-- log row per bill.
CREATE INDEX ix_ss_sale_type_act   ON ss_sale(billtype, actdate);
CREATE INDEX ix_ss_sale_type_bill  ON ss_sale(billtype, billdate);
CREATE INDEX ix_ss_sale_state_act  ON ss_sale(billstate, actdate, billtype, t_amt, jsfs_name, jszh_name);
CREATE INDEX ix_ss_sale_state_bill ON ss_sale(billstate, billdate, billtype, t_amt, jsfs_name, jszh_name);
CREATE INDEX ix_ss_sale_company    ON ss_sale(companyid, actdate);
CREATE INDEX ix_ss_sale_invoice    ON ss_sale(invoicebillid);
CREATE INDEX ix_ss_sale_code       ON ss_sale(billcode);
CREATE INDEX ix_ss_sale_type_code  ON ss_sale(billtype, billcode);
CREATE INDEX ix_ss_sale_state_account ON ss_sale(billstate, jszh_name, billtype, t_amt);

CREATE INDEX ix_ss_invoicebill_type_act   ON ss_invoicebill(billtype, actdate);
CREATE INDEX ix_ss_invoicebill_type_bill  ON ss_invoicebill(billtype, billdate);
CREATE INDEX ix_ss_invoicebill_state_act  ON ss_invoicebill(billstate, actdate);
CREATE INDEX ix_ss_invoicebill_state_bill ON ss_invoicebill(billstate, billdate);
CREATE INDEX ix_ss_invoicebill_link       ON ss_invoicebill(companyid, billtype, billstate);
CREATE INDEX ix_ss_invoicebill_code       ON ss_invoicebill(billcode);
CREATE INDEX ix_ss_invoicebill_search     ON ss_invoicebill(billcode, fplb_no);

CREATE INDEX ix_aa_company_name ON aa_company(name);
CREATE INDEX ix_aa_company_code ON aa_company(tablecode);
CREATE INDEX ix_aa_staff_name   ON aa_staff(name);
CREATE INDEX ix_aa_staff_code   ON aa_staff(tablecode);

CREATE INDEX ix_aa_chargetype_name    ON aa_chargetype(name);
CREATE INDEX ix_aa_chargeaccount_name ON aa_chargeaccount(name);
CREATE INDEX ix_aa_chargeitem_name    ON aa_chargeitem(name);
CREATE INDEX ix_aa_invoicetype_name   ON aa_invoicetype(name);
CREATE INDEX ix_aa_remark_name        ON aa_remark(name);
CREATE INDEX ix_aa_department_name    ON aa_department(name);

CREATE INDEX ix_aa_picfile_owner  ON aa_picfile(referbilltype, refermasterid, referdetailid);
CREATE INDEX ix_aa_stafflvcfg_grid ON aa_stafflvcfg(staffid, gridname, m_showflag, m_colno);
CREATE INDEX ix_xt_authoritydetail_staff ON xt_authoritydetail(staffid, tablecode);
CREATE INDEX ix_xt_accountset_key ON xt_accountset(typeflag, cfgkey);
CREATE INDEX ix_xt_log_doc  ON xt_log(billid, logflag);
CREATE INDEX ix_xt_log_date ON xt_log(opdate);
CREATE INDEX ix_xt_baklog_date ON xt_baklog(bakdate);
