// Staging the pending changes of a detail memory table as SQL fragments and
// numbering them into the request.
#include <QJsonArray>

#include "EngineFixture.h"
#include "platform/dataset/MemTable.h"
#include "records/SaveRequestBuilder.h"
#include "records/SaveStaging.h"

namespace enginetest {
namespace {

using plat::db::FieldKind;
using plat::db::MemTable;

// lineid 7 and 9 stored; one row added, 7 changed, 9 deleted.
void FillExample(MemTable& t) {
  // The names are chosen for what staging leaves out: the key, by_company, standby_note and
  // picfile are missing from the staged columns, while PicFile2 is kept.
  t.SetStructure({{"lineid", FieldKind::Integer},
                  {"remark", FieldKind::String},
                  {"actdate", FieldKind::Date},
                  {"useflag", FieldKind::Boolean},
                  {"companyid", FieldKind::Integer},
                  {"by_company", FieldKind::String},
                  {"standby_note", FieldKind::String},
                  {"picfile", FieldKind::String},
                  {"PicFile2", FieldKind::String},
                  {"amt", FieldKind::Float},
                  {"photo", FieldKind::Blob},
                  {"stamp", FieldKind::DateTime}});
  // Ten values for twelve columns, so photo and stamp stay empty in this row.
  t.AppendLoadedRow({7, QStringLiteral("old"), QDate(2024, 1, 1), false, 3, QStringLiteral("Y Co"),
                     QVariant(), QVariant(), QVariant(), 2.0});
  t.AppendLoadedRow({9, QStringLiteral("gone"), QDate(2024, 1, 2), true, 4});
  // From here on the loaded rows count as stored, so the append, the edit and the delete below are
  // the pending changes.
  t.OpenLoaded();

  // No lineid is set for the new row; its staged condition reads lineid=0.
  t.Append();
  t.FieldByName("remark").SetAsString(QStringLiteral("rent 'May'"));
  t.FieldByName("actdate").SetValue(QDate(2024, 3, 5));
  t.FieldByName("useflag").SetAsBoolean(false);
  t.FieldByName("companyid").SetAsInteger(0);
  t.FieldByName("by_company").SetAsString(QStringLiteral("X Co"));
  t.FieldByName("standby_note").SetAsString(QStringLiteral("n"));
  t.FieldByName("picfile").SetAsString(QStringLiteral("p"));
  t.FieldByName("PicFile2").SetAsString(QStringLiteral("q"));
  // Nine digits, more than the six of a default number format, so a shortened text such as
  // 1.23457e+06 would be noticed.
  t.FieldByName("amt").SetAsFloat(1234567.25);
  t.FieldByName("photo").SetValue(QByteArray("\x01\x02", 2));
  t.FieldByName("stamp").SetAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7)));
  t.Post();

  // A failed ASSERT leaves this helper but not the test that called it, which would go on with
  // fewer changes.
  ASSERT_TRUE(t.Locate("lineid", 7));
  t.Edit();
  t.FieldByName("remark").Clear();
  t.FieldByName("actdate").SetValue(QDate(2024, 3, 6));
  t.FieldByName("useflag").SetAsBoolean(true);
  t.FieldByName("companyid").SetAsInteger(15);
  t.Post();

  ASSERT_TRUE(t.Locate("lineid", 9));
  t.Delete();
}

TEST(EngineStaging, RowsBecomeSqlFragments) {
  MemTable t;
  FillExample(t);
  records::SaveStaging staging;
  // Left over on purpose: BuildRowSqlText has to empty the lists before it fills them.
  staging.SaveInsertList << QStringLiteral("stale");
  staging.BuildRowSqlText(QStringLiteral("lineid"), &t);

  // Five entries make up one inserted row: columns, values, key condition, an empty text and the
  // key name. In the values the quote is doubled, dates are quoted ISO text, false is 0, and the
  // blob becomes null instead of its bytes.
  EXPECT_EQ(staging.SaveInsertList,
            (QStringList{
                QStringLiteral("remark,actdate,useflag,companyid,PicFile2,amt,photo,stamp"),
                QStringLiteral("'rent ''May''','2024-03-05',0,0,'q',1234567.25,null,'2024-03-05 09:08:07'"),
                QStringLiteral("lineid=0"), QString(), QStringLiteral("lineid")}));
  // Four entries make up one edited row. The first lists staged columns that hold a value, changed
  // or not: amt=2 was not edited, while the cleared remark and the empty stamp get no assignment.
  EXPECT_EQ(
      staging.SaveEditList,
      (QStringList{QStringLiteral("actdate='2024-03-06',useflag=1,companyid=15,amt=2"),
                   QStringLiteral("lineid=7"), QStringLiteral("lineid=0"), QStringLiteral("lineid=7")}));
  EXPECT_EQ(staging.SaveDeleteList, QStringList{QStringLiteral("lineid=9")});
  // The counts are rows, not list entries: one insert fills five entries.
  EXPECT_EQ(staging.SaveInsertCount, 1);
  EXPECT_EQ(staging.SaveEditCount, 1);
  EXPECT_EQ(staging.SaveDeleteCount, 1);
  EXPECT_EQ(t.ChangeCount(), 3);  // the table's change log stays for the caller

  MemTable unchanged;
  unchanged.SetStructure({{"lineid", FieldKind::Integer}});
  unchanged.AppendLoadedRow({1});
  unchanged.OpenLoaded();
  // The same staging is used again, so the lists of the first table must be gone although this
  // table has no changes.
  staging.BuildRowSqlText(QStringLiteral("lineid"), &unchanged);
  EXPECT_TRUE(staging.SaveInsertList.isEmpty() && staging.SaveEditList.isEmpty() &&
              staging.SaveDeleteList.isEmpty());
  EXPECT_EQ(staging.SaveInsertCount + staging.SaveEditCount + staging.SaveDeleteCount, 0);
}

// Makes a table with the wanted number of pending inserts and deletes. The rows to delete are
// loaded before OpenLoaded, with keys from 100 on, so that their removal counts as a change to
// stored rows.
MemTable Rights(int inserted, int deleted) {
  MemTable t;
  t.SetStructure({{"authoritydetailid", FieldKind::Integer},
                  {"staffid", FieldKind::Integer},
                  {"tablecode", FieldKind::String}});
  for (int i = 0; i < deleted; ++i) t.AppendLoadedRow({100 + i, 1, QStringLiteral("0100101")});
  t.OpenLoaded();
  for (int i = 0; i < deleted; ++i) {
    // A deletion takes the row out of view, so the first row is the next one to go.
    t.First();
    t.Delete();
  }
  for (int i = 0; i < inserted; ++i) {
    t.Append();
    t.FieldByName("tablecode").SetAsString(QStringLiteral("010010%1").arg(i));
    t.Post();
  }
  return t;
}

TEST(EngineStaging, RowKeysRunOnOverTheTablesOfOneRequest) {
  MemTable first = Rights(2, 1);
  MemTable second = Rights(1, 0);
  records::SaveRequestBuilder builder = records::SaveRequestBuilder::Settings();
  // The table given as null still takes number 1 among the detail tables, with counts of 0, so t2
  // keeps number 2.
  builder.AddDetailTable(&first, QStringLiteral("t0"), QStringLiteral("authoritydetailid"))
      .AddDetailTable(nullptr, QStringLiteral("t1"), QStringLiteral("k"))
      .AddDetailTable(&second, QStringLiteral("t2"), QStringLiteral("authoritydetailid"));
  // 2 inserts from the first table and 1 from the last give 3: the row number runs on and does not
  // restart with a new table.
  EXPECT_EQ(builder.Staging().SaveInsertSeq, 3);
  EXPECT_EQ(builder.Staging().SaveDeleteSeq, 1);
  const QJsonObject request = builder.Build();

  QStringList keys = request.keys();
  keys.removeIf([](const QString& k) {
    return k.startsWith(QLatin1String("m_")) || k.endsWith(QLatin1String("flag"));
  });
  // Counts are numbered by table, data by row: insertdata0 and insertdata1 belong to table 0,
  // insertdata2 to table 2. The first row of a table is found by adding up the counts before it,
  // here 2 + 0 = 2.
  EXPECT_EQ(keys,
            (QStringList{"d_tbcnt", "delcnt0", "delcnt1", "delcnt2", "deldata0", "detailtbname0",
                         "detailtbname1", "detailtbname2", "editcnt0", "editcnt1", "editcnt2", "insertcnt0",
                         "insertcnt1", "insertcnt2", "insertdata0", "insertdata1", "insertdata2"}));
  EXPECT_EQ(request.value("d_tbcnt").toString(), QStringLiteral("3"));
  EXPECT_EQ(request.value("insertcnt0").toInt(), 2);
  EXPECT_EQ(request.value("insertcnt1").toInt(), 0);
  // tablecode is the one field that Rights fills in a new row, so the values text is a single
  // literal; i = 0 gives 0100100.
  EXPECT_EQ(request.value("insertdata2").toArray().at(1).toString(), QStringLiteral("'0100100'"));
  EXPECT_EQ(request.value("deldata0").toArray(), QJsonArray{QStringLiteral("authoritydetailid=100")});

  // Building the request returns the staging to its start.
  const records::SaveStaging& s = builder.Staging();
  EXPECT_EQ(s.SaveInsertSeq + s.SaveEditSeq + s.SaveDeleteSeq, 0);
  EXPECT_TRUE(s.SaveInsertList.isEmpty() && s.SaveEditList.isEmpty() && s.SaveDeleteList.isEmpty());
}

}  // namespace
}  // namespace enginetest
