-- Tables of the business data file. Conventions: dates are 'yyyy-mm-dd' text,
-- date-times 'yyyy-mm-dd hh:mm:ss', amounts REAL, flags INTEGER 1/0, the key is
-- the first column; names and codes compare case-insensitively.

CREATE TABLE ss_sale (
  saleid          INTEGER PRIMARY KEY,
  billsource      INTEGER NOT NULL DEFAULT 0,
  billdate        DATE CHECK (billdate IS NULL OR billdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  op_name         TEXT COLLATE NOCASE,
  billtype        INTEGER NOT NULL DEFAULT 0,
  useflag         INTEGER NOT NULL DEFAULT 0,
  billcode        TEXT COLLATE NOCASE CHECK (length(billcode) <= 50),
  company_name    TEXT COLLATE NOCASE,
  companyid       INTEGER DEFAULT 0,
  actdate         DATE CHECK (actdate IS NULL OR actdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  jsfs_name       TEXT COLLATE NOCASE,
  jszh_name       TEXT COLLATE NOCASE,
  jbr_name        TEXT COLLATE NOCASE,
  m_summary       TEXT CHECK (length(m_summary) <= 255),
  m_remark        TEXT CHECK (length(m_remark) <= 255),
  department_name TEXT COLLATE NOCASE,
  ywxm_name       TEXT COLLATE NOCASE,
  invoicebillid   INTEGER DEFAULT 0,
  t_amt           REAL NOT NULL DEFAULT 0,
  cnamt           TEXT,
  f1 TEXT, j1 TEXT, y1 TEXT, s1 TEXT, b1 TEXT, q1 TEXT, w1 TEXT,
  sw1 TEXT, bw1 TEXT, qw1 TEXT, yy1 TEXT, sy1 TEXT, by1 TEXT, qy1 TEXT,
  billstate       INTEGER NOT NULL DEFAULT 0,
  zf_name         TEXT,
  zfdate          DATETIME CHECK (zfdate IS NULL OR zfdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  printqty        INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE ss_invoicebill (
  invoicebillid   INTEGER PRIMARY KEY,
  billsource      INTEGER NOT NULL DEFAULT 0,
  billdate        DATE CHECK (billdate IS NULL OR billdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  op_name         TEXT COLLATE NOCASE,
  billtype        INTEGER NOT NULL DEFAULT 0,
  billcode        TEXT COLLATE NOCASE CHECK (length(billcode) <= 50),
  company_name    TEXT COLLATE NOCASE,
  companyid       INTEGER DEFAULT 0,
  actdate         DATE CHECK (actdate IS NULL OR actdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  fplb_name       TEXT COLLATE NOCASE,
  fplb_no         TEXT CHECK (length(fplb_no) <= 255),
  jbr_name        TEXT COLLATE NOCASE,
  m_remark        TEXT CHECK (length(m_remark) <= 255),
  department_name TEXT COLLATE NOCASE,
  t_amt           REAL NOT NULL DEFAULT 0,
  yj_amt          REAL NOT NULL DEFAULT 0,
  wj_amt          REAL NOT NULL DEFAULT 0,
  tk_amt          REAL NOT NULL DEFAULT 0,
  cnamt           TEXT,
  f1 TEXT, j1 TEXT, y1 TEXT, s1 TEXT, b1 TEXT, q1 TEXT, w1 TEXT,
  sw1 TEXT, bw1 TEXT, qw1 TEXT, yy1 TEXT, sy1 TEXT, by1 TEXT, qy1 TEXT,
  billstate       INTEGER NOT NULL DEFAULT 0,
  zf_name         TEXT,
  zfdate          DATETIME CHECK (zfdate IS NULL OR zfdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
);

CREATE TABLE aa_company (
  companyid     INTEGER PRIMARY KEY,
  tablecode     TEXT COLLATE NOCASE CHECK (length(tablecode) <= 50),
  name          TEXT COLLATE NOCASE CHECK (length(name) <= 200),
  namecode      TEXT CHECK (length(namecode) <= 200),
  companytypeid INTEGER DEFAULT 0,
  remark        TEXT CHECK (length(remark) <= 255),
  useflag       INTEGER NOT NULL DEFAULT 0,
  startdate     DATE CHECK (startdate IS NULL OR startdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  updatetime    DATETIME CHECK (updatetime IS NULL OR updatetime GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  updateop      TEXT
);

CREATE TABLE aa_companytype (
  companytypeid INTEGER PRIMARY KEY,
  name          TEXT COLLATE NOCASE CHECK (length(name) <= 50),
  namecode      TEXT CHECK (length(namecode) <= 50),
  parentid      INTEGER NOT NULL DEFAULT -1,
  tablecode     TEXT COLLATE NOCASE CHECK (length(tablecode) <= 50),
  levelcode     TEXT
);

CREATE TABLE aa_goodstype (
  goodstypeid   INTEGER PRIMARY KEY,
  name          TEXT COLLATE NOCASE CHECK (length(name) <= 50),
  namecode      TEXT CHECK (length(namecode) <= 50),
  parentid      INTEGER NOT NULL DEFAULT -1,
  tablecode     TEXT COLLATE NOCASE CHECK (length(tablecode) <= 50),
  levelcode     TEXT
);

CREATE TABLE aa_staff (
  staffid         INTEGER PRIMARY KEY,
  tablecode       TEXT COLLATE NOCASE CHECK (length(tablecode) <= 50),
  name            TEXT COLLATE NOCASE CHECK (length(name) <= 200),
  namecode        TEXT CHECK (length(namecode) <= 200),
  phone           TEXT CHECK (length(phone) <= 100),
  birthday        DATE CHECK (birthday IS NULL OR birthday GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  sex             TEXT,
  place           TEXT CHECK (length(place) <= 50),
  education       TEXT,
  professional    TEXT CHECK (length(professional) <= 50),
  school          TEXT CHECK (length(school) <= 50),
  job             TEXT CHECK (length(job) <= 50),
  department_name TEXT COLLATE NOCASE,
  entrydate       DATE CHECK (entrydate IS NULL OR entrydate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  leavedate       DATE CHECK (leavedate IS NULL OR leavedate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  idcard          TEXT CHECK (length(idcard) <= 50),
  zip             TEXT CHECK (length(zip) <= 50),
  adr             TEXT CHECK (length(adr) <= 50),
  wxcode          TEXT CHECK (length(wxcode) <= 50),
  e_mail          TEXT CHECK (length(e_mail) <= 50),
  qq              TEXT CHECK (length(qq) <= 50),
  remark          TEXT CHECK (length(remark) <= 255),
  useflag         INTEGER NOT NULL DEFAULT 0,
  loginflag       INTEGER NOT NULL DEFAULT 0,
  jbr_flag        INTEGER NOT NULL DEFAULT 0,
  gly_flag        INTEGER NOT NULL DEFAULT 0,
  startdate       DATE CHECK (startdate IS NULL OR startdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  updatetime      DATETIME CHECK (updatetime IS NULL OR updatetime GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  updateop        TEXT,
  loginpwd        TEXT,
  idlemin         INTEGER NOT NULL DEFAULT 0,
  printpreview    INTEGER NOT NULL DEFAULT 0,
  defaultprint    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE aa_department (
  departmentid INTEGER PRIMARY KEY,
  name         TEXT COLLATE NOCASE CHECK (length(name) <= 200),
  namecode     TEXT CHECK (length(namecode) <= 200),
  controller   TEXT CHECK (length(controller) <= 50),
  billmark     TEXT CHECK (length(billmark) <= 10),
  remark       TEXT CHECK (length(remark) <= 255),
  useflag      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE aa_chargetype (
  chargetypeid INTEGER PRIMARY KEY,
  name         TEXT COLLATE NOCASE CHECK (length(name) <= 50),
  namecode     TEXT CHECK (length(namecode) <= 50),
  typeflag     INTEGER NOT NULL DEFAULT 0,
  defaultflag  INTEGER NOT NULL DEFAULT 0,
  useflag      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE aa_chargeaccount (
  chargeaccountid INTEGER PRIMARY KEY,
  name            TEXT COLLATE NOCASE CHECK (length(name) <= 50),
  namecode        TEXT CHECK (length(namecode) <= 50),
  defaultflag     INTEGER NOT NULL DEFAULT 0,
  useflag         INTEGER NOT NULL DEFAULT 0,
  qc_amt          REAL NOT NULL DEFAULT 0,
  dq_amt          REAL NOT NULL DEFAULT 0
);

CREATE TABLE aa_chargeitem (
  chargeitemid INTEGER PRIMARY KEY,
  name         TEXT COLLATE NOCASE CHECK (length(name) <= 50),
  namecode     TEXT CHECK (length(namecode) <= 50),
  defaultflag  INTEGER NOT NULL DEFAULT 0,
  useflag      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE aa_invoicetype (
  invoicetypeid INTEGER PRIMARY KEY,
  name          TEXT COLLATE NOCASE CHECK (length(name) <= 50),
  namecode      TEXT CHECK (length(namecode) <= 50),
  defaultflag   INTEGER NOT NULL DEFAULT 0,
  useflag       INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE aa_remark (
  remarkid    INTEGER PRIMARY KEY,
  name        TEXT COLLATE NOCASE CHECK (length(name) <= 255),
  namecode    TEXT CHECK (length(namecode) <= 255),
  typeflag    INTEGER NOT NULL DEFAULT 0,
  defaultflag INTEGER NOT NULL DEFAULT 0,
  useflag     INTEGER NOT NULL DEFAULT 0
);

-- Dormant product tables: created empty, written by no window of this version.
CREATE TABLE aa_goods (
  goodsid     INTEGER PRIMARY KEY,
  tablecode   TEXT COLLATE NOCASE,
  name        TEXT COLLATE NOCASE,
  namecode    TEXT,
  goodsmodal  TEXT,
  goodstypeid INTEGER DEFAULT 0,
  unit_name   TEXT,
  pprice      REAL DEFAULT 0 CHECK (typeof(pprice) IN ('integer','real','null')),
  sprice      REAL DEFAULT 0 CHECK (typeof(sprice) IN ('integer','real','null')),
  barcode     TEXT,
  suserdef1 TEXT, suserdef2 TEXT, suserdef3 TEXT, suserdef4 TEXT, suserdef5 TEXT, suserdef6 TEXT,
  remark      TEXT,
  useflag     INTEGER NOT NULL DEFAULT 0,
  startdate   DATE CHECK (startdate IS NULL OR startdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  updatetime  DATETIME CHECK (updatetime IS NULL OR updatetime GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  updateop    TEXT
);

CREATE TABLE aa_unit (
  unitid  INTEGER PRIMARY KEY,
  name    TEXT COLLATE NOCASE,
  useflag INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE aa_picfile (
  picfileid     INTEGER PRIMARY KEY,
  opid          INTEGER,
  opdate        DATETIME CHECK (opdate IS NULL OR opdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  referbilltype INTEGER NOT NULL,
  refermasterid INTEGER NOT NULL,
  referdetailid INTEGER NOT NULL,
  defaultflag   INTEGER NOT NULL DEFAULT 0,
  bm            INTEGER NOT NULL DEFAULT 0,
  username      TEXT,
  filename      TEXT,
  remark        TEXT,
  filetype      TEXT,
  filesize      TEXT,
  filepath      TEXT,
  dfileuid      TEXT DEFAULT '',
  upstatus      INTEGER NOT NULL DEFAULT 0,
  showflag      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE pr_printcfg (
  printcfgid   INTEGER PRIMARY KEY,
  stylename    TEXT COLLATE NOCASE CHECK (length(stylename) <= 50),
  DefaultName  TEXT,
  MydefineName TEXT CHECK (length(MydefineName) <= 50),
  remark       TEXT CHECK (length(remark) <= 50),
  PrintFile    TEXT,
  curno        INTEGER NOT NULL DEFAULT 0,
  flag         INTEGER NOT NULL DEFAULT 0,
  defaultstyle INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE xt_tablekey (
  tablename TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  maxkey    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE xt_log (
  logid      INTEGER PRIMARY KEY,
  op_name    TEXT,
  opdate     DATETIME CHECK (opdate IS NULL OR opdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  opcontent  TEXT,
  billcode   TEXT DEFAULT '',
  billid     INTEGER NOT NULL DEFAULT 0,
  logflag    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE xt_accountset (
  accountsetid INTEGER PRIMARY KEY,
  typeflag     INTEGER NOT NULL DEFAULT 0,
  cfgkey       TEXT NOT NULL COLLATE NOCASE,
  name         TEXT,
  cfgvalues    TEXT,
  remark       TEXT
);

CREATE TABLE xt_billconfig (
  billconfigid    INTEGER PRIMARY KEY,
  billtype        TEXT,
  billmark        TEXT DEFAULT '',
  codetype        TEXT DEFAULT '自定义',
  separator       TEXT DEFAULT '',
  startno         TEXT DEFAULT '0001',
  dateseparator   INTEGER NOT NULL DEFAULT 0,
  notype          INTEGER NOT NULL DEFAULT 0,
  departmentlimit INTEGER NOT NULL DEFAULT 0,
  tablename       TEXT,
  example         TEXT
);

CREATE TABLE xt_userinfo (
  userinfoid INTEGER PRIMARY KEY,
  username   TEXT CHECK (length(username) <= 200),
  linkman    TEXT CHECK (length(linkman) <= 50),
  phone      TEXT CHECK (length(phone) <= 100),
  fax        TEXT CHECK (length(fax) <= 50),
  zip        TEXT CHECK (length(zip) <= 10),
  adr        TEXT CHECK (length(adr) <= 100),
  remark     TEXT
);

CREATE TABLE xt_authoritydetail (
  authoritydetailid INTEGER PRIMARY KEY,
  staffid           INTEGER NOT NULL,
  tablecode         TEXT NOT NULL CHECK (length(tablecode) <= 7)
);

CREATE TABLE xt_userloginpwd (
  userloginpwdid INTEGER PRIMARY KEY,
  name           TEXT DEFAULT '',
  pwd            TEXT DEFAULT ''
);

CREATE TABLE xt_baklog (
  baklogid    INTEGER PRIMARY KEY,
  accountname TEXT,
  bakdate     DATETIME CHECK (bakdate IS NULL OR bakdate GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  bakfile     TEXT,
  operator    TEXT
);

-- Operators' own grid layouts: the layout columns of xt_gridcfg, same order.
CREATE TABLE aa_stafflvcfg (
  stafflvcfgid INTEGER PRIMARY KEY,
  staffid      INTEGER NOT NULL,
  gridname     TEXT NOT NULL,
{{layout_columns}}
);
