// The factory database files a fresh installation starts from.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QFile>

#include "platform/base/AppException.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Query.h"
#include "support/TempAppDir.h"

using namespace plat::db;
using testsupport::TempAppDir;

namespace {

// The pool is one object for the whole process, while gtest builds a new fixture for each test, so
// the three names are defined again each time against that test's own directory. The definitions
// go in TearDown, before the member dir is destroyed, so none outlives the directory it points
// into.
class FactoryData : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& pool = ConnectionPool::instance();
    pool.RemoveAllDefinitions();
    pool.AddDefinition("data", dir.DataFile(), testsupport::FactoryPassword(), false);
    pool.AddDefinition("grid", dir.GridFile(), testsupport::FactoryPassword(), true);
    pool.AddDefinition("update", dir.UpdateFile(), testsupport::FactoryPassword(), true);
  }
  void TearDown() override { ConnectionPool::instance().RemoveAllDefinitions(); }

  // First column of the first row, as text.
  QString Scalar(const QString& def, const QString& sql) {
    Connection con(def);
    con.Open();
    Query q(con);
    q.SetSQL(sql);
    q.Open();
    // No row gives an empty text, so a comparison with a non-empty expected text also fails when
    // the row is missing.
    return q.RecordCount() > 0 ? q.Data().Fields(0).AsString() : QString();
  }
  QStringList Column(const QString& def, const QString& sql) {
    Connection con(def);
    con.Open();
    Query q(con);
    q.SetSQL(sql);
    q.Open();
    QStringList out;
    for (q.Data().First(); !q.Data().Eof(); q.Data().Next()) out << q.Data().Fields(0).AsString();
    return out;
  }

  QString FirstColumnName(const QString& table) {
    Connection con("data");
    con.Open();
    Query q(con);
    q.SetSQL("PRAGMA table_info(" + table + ")");
    q.Open();
    return q.Data().FieldByName("name").AsString();
  }

  TempAppDir dir;
};

TEST_F(FactoryData, FilesAreEncryptedAndHoldTheirTables) {
  for (const QString& path : {dir.DataFile(), dir.GridFile(), dir.UpdateFile()}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    // An unencrypted SQLite file begins with these 16 bytes. The explicit length keeps the closing
    // zero byte in the comparison; without it the QByteArray would end after 15 and differ from
    // any 16 bytes read.
    EXPECT_NE(f.read(16), QByteArray("SQLite format 3\0", 16)) << path.toStdString();
  }
  // An underscore in LIKE matches any character, so it is escaped to exclude just the names that
  // begin with sqlite_, which SQLite reserves for its internal tables.
  const QString tables =
      "select count(*) from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\'";
  EXPECT_EQ(Scalar("data", tables), "25");
  EXPECT_EQ(Scalar("grid", tables), "1");
  EXPECT_EQ(Scalar("update", tables), "1");
  EXPECT_EQ(Scalar("update", "select count(*) from detaildb"), "0");
  EXPECT_EQ(Scalar("data", "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Scalar("grid", "PRAGMA journal_mode"), "delete");
}

// Every table with "_" as third character keeps its key first, named
// substr(name,4)||'id', so that the key refresh can walk the file; and every
// counter equals the largest key of its table.
TEST_F(FactoryData, KeyColumnsAndCountersFollowTheNamingRule) {
  const QStringList tables = Column(
      "data", "select name from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\'");
  for (const QString& t : tables) {
    ASSERT_EQ(t, t.toLower());
    ASSERT_FALSE(t.startsWith("tmp_"));
    // The length test comes first so that t[2] exists and at least one character follows the
    // prefix. For aa_staff, mid(3) gives staff and the expected key is staffid. The two tables
    // named here follow no such rule, and the last check of this test wants no counter row for
    // them.
    if (t.size() < 4 || t[2] != '_' || t == "xt_tablekey" || t == "aa_stafflvcfg") continue;
    const QString key = t.mid(3) + "id";
    EXPECT_EQ(FirstColumnName(t), key) << t.toStdString();
    // An empty table has a null maximum, which ifnull turns into 0. Its counter row must therefore
    // exist and hold 0: a missing row reads as an empty text and fails.
    EXPECT_EQ(Scalar("data", "select maxkey from xt_tablekey where tablename='" + t + "'"),
              Scalar("data", "select ifnull(max(" + key + "),0) from " + t))
        << t.toStdString();
  }
  // The loop only compares counters with their tables; this fixes one of them to an absolute
  // value.
  EXPECT_EQ(Scalar("data", "select maxkey from xt_tablekey where tablename='xt_accountset'"), "21");
  EXPECT_EQ(
      Scalar("data", "select count(*) from xt_tablekey where tablename in ('xt_tablekey','aa_stafflvcfg')"),
      "0");
}

TEST_F(FactoryData, FactoryRowsLetTheProgramStart) {
  // The administrator logs in with an empty password.
  EXPECT_EQ(Scalar("data",
                   "select count(*) from aa_staff where name='管理员' and loginflag=1 and useflag=0 "
                   "and gly_flag=1 and loginpwd=''"),
            "1");
  EXPECT_EQ(Scalar("data", "select cfgvalues from xt_accountset where typeflag=1 and cfgkey='dbver'"), "10");
  // Every integer setting converts; on/off rows are 0 or 1.
  EXPECT_EQ(Scalar("data",
                   "select count(*) from xt_accountset where typeflag=0 and remark='1---是   0---否' "
                   "and cfgvalues not in ('0','1')"),
            "0");
  // A value passes when it survives the trip to integer and back: '9' stays '9', while '09' comes
  // back as '9' and '12pt' as '12', and both would be counted.
  EXPECT_EQ(Scalar("data",
                   "select count(*) from xt_accountset where cfgkey in ('pagesize','point_qty','point_price',"
                   "'point_amt','desk_grid_title_fontsize','desk_grid_data_fontsize') "
                   "and cast(cfgvalues as integer) || '' <> cfgvalues"),
            "0");
  // The range 2 to 7 includes both ends, six ids, so with unique ids a gap shows as a smaller
  // count.
  EXPECT_EQ(Scalar("data", "select count(*) from xt_billconfig where billconfigid between 2 and 7"), "6");
  EXPECT_TRUE(Scalar("data", "select username from xt_userinfo order by userinfoid").contains("Zoravin"));
  EXPECT_EQ(Scalar("data", "select count(*) from xt_userinfo"), "1");
  EXPECT_EQ(Scalar("data", "select name from aa_chargetype where defaultflag=1 and useflag=0 and typeflag=0"),
            "销售收入");
}

TEST_F(FactoryData, NamesCompareWithoutCase) {
  Connection con("data");
  con.Open();
  Query ins(con);
  ins.SetSQL("insert into aa_company (companyid, tablecode, name) values (1, 'dw0001', 'Acme')");
  ins.ExecSQL();
  // The query uses a plain = without collation or lower(), and SQLite compares text by bytes
  // unless told otherwise, so the case folding has to come from the column definitions.
  EXPECT_EQ(Scalar("data", "select count(*) from aa_company where name='ACME' and tablecode='DW0001'"), "1");
}

TEST_F(FactoryData, DatesAndLengthsAreChecked) {
  Connection con("data");
  con.Open();
  Query q(con);
  // Each statement breaks one rule: a date with slashes, a zfdate without its time, and a
  // tablecode the table refuses.
  for (const QString& sql : {
           QStringLiteral("insert into ss_sale (saleid, billdate) values (1, '2026/01/02')"),
           QStringLiteral("insert into ss_sale (saleid, zfdate) values (1, '2026-01-02')"),
           QStringLiteral("insert into xt_authoritydetail (authoritydetailid, staffid, tablecode) values (1, "
                          "1, '01001011')"),
       }) {
    q.SetSQL(sql);
    EXPECT_THROW(q.ExecSQL(), plat::DbError) << sql.toStdString();
  }
  // This reuses the query that has just thrown and the saleid 1 of the refused rows.
  q.SetSQL("insert into ss_sale (saleid, billdate, zfdate) values (1, '2026-01-02', '2026-01-02 08:09:10')");
  EXPECT_EQ(q.ExecSQL(), 1);
  // Adding null gives null in SQL, so the 0 also shows that none of the three columns, which the
  // insert left out, is null.
  EXPECT_EQ(Scalar("data", "select printqty + billstate + t_amt from ss_sale"), "0");
}

// The database password is an installation setting: never in the sources, and
// its file is not world-readable.
TEST(FactoryInstallSettings, PasswordStaysOutOfSourcesAndIsNotWorldReadable) {
  // The word struct is needed because the function stat has the same name.
  struct stat st {};
  ASSERT_EQ(::stat((testsupport::FactoryDir() + "/install.ini").toLocal8Bit().constData(), &st), 0);
  // The mask covers the three bits for other users: 0640 leaves 0 and passes, 0644 leaves 4 and
  // fails. Group access is not checked.
  EXPECT_EQ(st.st_mode & 0007, 0u);
  const QByteArray password = testsupport::FactoryPassword();
  // An empty text is found in every byte array, so the search below would mean nothing without
  // this check.
  ASSERT_FALSE(password.isEmpty());
  for (const QString& folder :
       {QStringLiteral("/src"), QStringLiteral("/tests"), QStringLiteral("/resources/schema")}) {
    QDirIterator it(APP_SOURCE_DIR + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      // The message names the file and not the password. EXPECT lets the walk go on, so one run
      // reports every file concerned.
      EXPECT_FALSE(f.readAll().contains(password)) << f.fileName().toStdString();
    }
  }
}

}  // namespace
