/*
 * Sends awkward texts through the whole life of a row: insert, refused duplicate, lookup, update
 * and delete. Literal turns each text into a quoted SQL literal, which goes into the value lists
 * and conditions handed to the core helpers. Rows pile up during the first loop and go in the
 * second, so a text that also matched another's row would show as a false duplicate or a wrong row
 * count.
 */
#include <gtest/gtest.h>

#include "WriteFixture.h"
#include "core/DeleteWithReferenceCheck.h"
#include "core/InsertWithDuplicateCheck.h"
#include "core/QueryToMemTable.h"
#include "core/UpdateWithDuplicateCheck.h"

namespace coretest {
namespace {

using core::QuoteSqlText;

// Adds the outer quotes, so QuoteSqlText must return just what stands between them: O'Brien has to
// reach SQLite as 'O''Brien'.
QString Literal(const QString& text) { return QLatin1Char('\'') + QuoteSqlText(text) + QLatin1Char('\''); }

// Texts typed by an operator travel through the helpers as quoted literals and
// come back unchanged; the statements around them stay what they were.
TEST_F(WriteTest, HostileTextsAreStoredFoundChangedAndDeletedAsTheyAre) {
  // The order matters for the wildcards: if names were compared as patterns, inserting a_ would
  // already clash with the stored a%, and % would clash with every row before it.
  const QStringList names = {
      QStringLiteral("O'Brien"),
      QStringLiteral("''"),
      QStringLiteral("x'; drop table xt_baklog; --"),
      QStringLiteral("a%"),
      QStringLiteral("a_"),
      QStringLiteral("ab"),
      QStringLiteral("%"),
      QStringLiteral("账户😀🧾"),
      QString(300, QChar(0x957F)),  // 300 x 长
      QStringLiteral("back\\slash \"dq\" ?1 :name"),
  };
  // Taken before the loop because one text contains a drop table; if that ever ran as SQL, the
  // list would differ at the end.
  const QStringList tablesBefore = Rows(QStringLiteral("select name from sqlite_master order by name"));

  for (const QString& name : names) {
    // Names the text in a failure, cut to 40 characters because one of them has 300.
    SCOPED_TRACE(name.left(40).toStdString());
    const QString where = QStringLiteral("accountname=") + Literal(name);
    const QString values = Literal(name) + QStringLiteral(",'2024-03-05 14:07:31',") +
                           Literal(name + QStringLiteral(".zip")) + QLatin1Char(',') + Literal(name);
    // Both calls use the same values and condition, so the row stored by the first is what the
    // second must find.
    const auto insert = [&] {
      return core::InsertWithDuplicateCheck(QStringLiteral("xt_baklog"),
                                            QStringLiteral("accountname,bakdate,bakfile,operator"), values,
                                            where, QStringLiteral("备份日志"), QStringLiteral("baklogid"));
    };
    ASSERT_EQ(insert(), QString());
    EXPECT_EQ(insert(), QStringLiteral("备份日志重复！"));

    plat::db::MemTable found;
    EXPECT_EQ(core::OpenQueryToMemTable(&found, QStringLiteral("xt_baklog"), QStringLiteral("*"),
                                        QStringLiteral("baklogid asc"), QString(), where)
                  .rowCount,
              1);
    EXPECT_EQ(found.FieldByName(QStringLiteral("accountname")).AsString(), name);
    EXPECT_EQ(found.FieldByName(QStringLiteral("bakfile")).AsString(), name + QStringLiteral(".zip"));
    const QString key = found.FieldByName(QStringLiteral("baklogid")).AsString();

    // The doubled name serves as new value and in the duplicate condition. Until this call found
    // holds the old operator, so the check after it shows that the row was read back.
    EXPECT_EQ(core::UpdateWithDuplicateCheck(
                  QStringLiteral("xt_baklog"), QStringLiteral("operator=") + Literal(name + name),
                  QStringLiteral("baklogid=") + key, QStringLiteral("operator=") + Literal(name + name),
                  QStringLiteral("baklogid=") + key, QStringLiteral("xt_baklog"), QStringLiteral("baklogid"),
                  QStringLiteral("*"), &found),
              QString());
    EXPECT_EQ(found.FieldByName(QStringLiteral("operator")).AsString(), name + name);
  }
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from xt_baklog")),
            QStringList{QString::number(names.size())});

  // Deletes by name instead of key, which takes each text through a condition once more.
  for (const QString& name : names) {
    EXPECT_EQ(core::DeleteWithReferenceCheck(QStringLiteral("xt_baklog"),
                                             QStringLiteral("accountname=") + Literal(name)),
              QString());
  }
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from xt_baklog")), QStringList{QStringLiteral("0")});
  EXPECT_EQ(Rows(QStringLiteral("select name from sqlite_master order by name")), tablesBefore);
  EXPECT_EQ(Rows(QStringLiteral("select count(*) from aa_department")), QStringList{QStringLiteral("3")});
  EXPECT_EQ(LogEntries(), QStringList());
}

}  // namespace
}  // namespace coretest
