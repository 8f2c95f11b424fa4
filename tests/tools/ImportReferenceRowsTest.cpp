// Base-data rows inserted unless a duplicate exists (key, generated code and
// insert in one transaction), and the counterparty and invoice look-ups of
// bill rows.
#include "ImportFixture.h"
#include "tools/ImportReferences.h"
#include "tools/InsertRowIfAbsent.h"

namespace importtest {
namespace {

using namespace tools;

// Checks inserts of base-data rows and look-ups of references by comparing return values with what
// is left in the tables, the key counter in xt_tablekey and the error log. The insert tests share
// one request builder and vary its condition, columns and reread flag, reading the counter before
// and after each call to see whether a key was used. The look-up tests prepare an import context
// once per test, seed rows by plain SQL, then search by text.
class ImportInsertRow : public ImportTest {
 protected:
  // The request names two columns but supplies one value: the generated code fills tablecode, so
  // tablecode must stay last. The name is placed between quotes unescaped and must hold no
  // apostrophe. Rows that meet the condition count as duplicates.
  InsertRowRequest Company(const QString& name, const QString& condition) {
    InsertRowRequest request;
    request.table = QStringLiteral("aa_company");
    request.columns = QStringLiteral("name,tablecode");
    request.values = QStringLiteral("'") + name + QStringLiteral("'");
    request.condition = condition;
    request.caption = QStringLiteral("单位编号");
    request.keyColumn = QStringLiteral("companyid");
    request.generateCode = true;
    request.codeRule = 2;
    request.rereadTable = QStringLiteral("aa_company");
    return request;
  }
  QString CompanyKey() {
    return Value(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_company'"));
  }
};

TEST_F(ImportInsertRow, InsertsWithTheNextKeyAndAGeneratedCodeAndReadsTheRowBack) {
  const QString keyBefore = CompanyKey();
  plat::db::MemTable table;
  int key = 0;
  // No row has a negative key, so this condition finds no duplicate and the insert goes ahead.
  InsertRowRequest request = Company(QStringLiteral("甲"), QStringLiteral("companyid<0"));
  request.reread = true;
  EXPECT_EQ(InsertRowIfAbsent(request, &table, &key), QString());
  EXPECT_EQ(QString::number(key), QString::number(keyBefore.toInt() + 1));
  EXPECT_EQ(
      Rows(QStringLiteral("select name,tablecode from aa_company where companyid=") + QString::number(key)),
      QStringList{QStringLiteral("甲,DW0001")});
  // These two are assertions that end the test, because the field reads below need an open table
  // with a row.
  ASSERT_TRUE(table.Active());
  ASSERT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.FieldByName(QStringLiteral("companyid")).AsInteger(), key);
  EXPECT_EQ(table.FieldByName(QStringLiteral("tablecode")).AsString(), QStringLiteral("DW0001"));

  // A second row gets the next code; without reread the table keeps the first row.
  EXPECT_EQ(InsertRowIfAbsent(Company(QStringLiteral("乙"), QStringLiteral("companyid<0")), &table),
            QString());
  EXPECT_EQ(Value(QStringLiteral("select tablecode from aa_company where name='乙'")),
            QStringLiteral("DW0002"));
  EXPECT_EQ(table.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("甲"));
}

TEST_F(ImportInsertRow, RefusesADuplicateWithoutTakingAKey) {
  // Inserted by plain SQL, so the key counter read next is changed only if a refused call takes a
  // key.
  Exec({QStringLiteral("insert into aa_company(companyid,name,tablecode) values(90,'老','DW0001')")});
  const QString keyBefore = CompanyKey();
  plat::db::MemTable table;
  // Starts at a value other than 0, so the check below shows that a refusal resets the key.
  int key = 5;
  InsertRowRequest request = Company(QStringLiteral("新"), QStringLiteral("tablecode='DW0001'"));
  request.reread = true;
  // The message is the request's caption, 单位编号, followed by 重复！.
  EXPECT_EQ(InsertRowIfAbsent(request, &table, &key), QStringLiteral("单位编号重复！"));
  // An empty condition counts the whole table.
  EXPECT_EQ(InsertRowIfAbsent(Company(QStringLiteral("新"), QString())), QStringLiteral("单位编号重复！"));
  EXPECT_EQ(key, 0);
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(CompanyKey(), keyBefore);
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("1"));
  // A duplicate is an ordinary outcome and leaves no entry in the error log.
  EXPECT_TRUE(LogEntries(QStringLiteral("A_10001")).isEmpty());
}

TEST_F(ImportInsertRow, AFailedInsertRollsBackTheKeyAndLogsOnce) {
  const QString keyBefore = CompanyKey();
  InsertRowRequest request = Company(QStringLiteral("丙"), QStringLiteral("companyid<0"));
  // The unknown column breaks only the insert; the duplicate condition uses companyid and still
  // runs.
  request.columns = QStringLiteral("nosuchcolumn,tablecode");
  request.reread = true;
  plat::db::MemTable table;
  EXPECT_EQ(InsertRowIfAbsent(request, &table), QStringLiteral("保存失败！"));
  EXPECT_EQ(CompanyKey(), keyBefore);
  EXPECT_EQ(Value(QStringLiteral("select count(*) from aa_company")), QStringLiteral("0"));
  // The table stays closed although reread was asked for.
  EXPECT_FALSE(table.Active());
  const QStringList log = LogEntries(QStringLiteral("A_10001"));
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[0_-1_0]"))) << log[0].toStdString();
}

class ImportLookup : public ImportTest {
 protected:
  ImportContext m_context;
  void SetUp() override {
    ImportTest::SetUp();
    // No sheet is read in these tests, so the map is empty and each look-up gets its text
    // directly.
    PrepareImportContext(m_context, kImportIncomeBills, {});
  }
};

TEST_F(ImportLookup, FindsInvoicesByCodeAndNeverCreatesOne) {
  // The doubled apostrophe is SQL quoting: both rows hold the code KP'1. Of the two, key 5 is
  // expected, although 8 was inserted first.
  Exec({QStringLiteral(
            "insert into ss_invoicebill(invoicebillid,billcode,billtype,billstate) values(8,'KP''1',1,2)"),
        QStringLiteral("insert into ss_invoicebill(invoicebillid,billcode) values(5,'KP''1')")});
  EXPECT_EQ(LookupImportReference(m_context, kReferenceInvoiceByCode, QStringLiteral("KP'1")), 5);
  EXPECT_EQ(LookupImportReference(m_context, kReferenceInvoiceByCode, QStringLiteral("KP-9")), 0);
  // With kind 2 even a code that the book holds gives 0.
  EXPECT_EQ(LookupImportReference(m_context, 2, QStringLiteral("KP'1")), 0);
  EXPECT_EQ(Value(QStringLiteral("select count(*) from ss_invoicebill")), QStringLiteral("2"));
}

TEST_F(ImportLookup, FindsCounterpartiesInUseAndCreatesMissingOnes) {
  // The counter is set to 30, the highest key seeded, so the next counterparty gets 31 and cannot
  // collide with a seeded row.
  Exec({QStringLiteral("insert into aa_company(companyid,name,tablecode,useflag) values(30,'O''Brien',"
                       "'DW0007',0)"),
        QStringLiteral(
            "insert into aa_company(companyid,name,tablecode,useflag) values(20,'O''Brien','DW0003',0)"),
        QStringLiteral(
            "insert into aa_company(companyid,name,tablecode,useflag) values(10,'停用公司','DW0001',1)"),
        QStringLiteral("delete from xt_tablekey where tablename='aa_company'"),
        QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('aa_company',30)")});
  // Two counterparties in use share the name; the lower key is expected.
  EXPECT_EQ(LookupImportReference(m_context, kReferenceCompanyByName, QStringLiteral("O'Brien")), 20);

  // The only row of this name has useflag 1 and is passed over, so a new row is made under the
  // same name.
  const int created = LookupImportReference(m_context, kReferenceCompanyByName, QStringLiteral("停用公司"));
  EXPECT_EQ(created, 31);
  // The code follows the highest one held, DW0007, not the number of rows. TYGS is the pinyin
  // initials of the name. The literal time needs a fixed clock.
  EXPECT_EQ(Rows(QStringLiteral("select name,namecode,tablecode,startdate,updatetime,updateop,useflag from "
                                "aa_company where companyid=31")),
            QStringList{QStringLiteral("停用公司,TYGS,DW0008,2024-03-05,2024-03-05 09:00:00,张三,0")});
  // Found again by the next row instead of created twice.
  EXPECT_EQ(LookupImportReference(m_context, kReferenceCompanyByName, QStringLiteral("停用公司")), 31);
  // Key 32 follows 31 directly, so the repeated look-up above used no key.
  EXPECT_EQ(LookupImportReference(m_context, kReferenceCompanyByName, QStringLiteral("新公司")), 32);
  EXPECT_EQ(Value(QStringLiteral("select tablecode from aa_company where companyid=32")),
            QStringLiteral("DW0009"));
}

}  // namespace
}  // namespace importtest
