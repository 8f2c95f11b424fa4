/*
 * Sets up the program folder and database for each engine test and gives the tests short ways to
 * query them. The query helpers all go through Rows(), so they see what is stored in the data file
 * and not what a reply claims. Source files for attachments live in a separate scratch folder that
 * exists only between SetUp() and TearDown().
 */
#include "EngineFixture.h"

#include <QFile>

#include "records/MasterFields.h"

using testsupport::ProgramSetup;

namespace enginetest {

EngineTest::EngineTest()
    : ProgramTest(ProgramSetup(QStringLiteral("enginetest"))
                      .EngineOnly()
                      .RowsJoinedBy(QStringLiteral("|"), QStringLiteral("<null>"))) {}

void EngineTest::SetUp() {
  ProgramTest::SetUp();
  m_scratch = std::make_unique<QTemporaryDir>();
}

void EngineTest::TearDown() {
  m_scratch.reset();
  ProgramTest::TearDown();
}

// Without a row this gives an empty string, which toInt() turns into 0. With several columns it
// returns the whole joined row.
QString EngineTest::Scalar(const QString& sql) { return Rows(sql).value(0); }

int EngineTest::Count(const QString& table) {
  return Scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

QStringList EngineTest::TableKeys() {
  return Rows(QStringLiteral("select tablename||'='||maxkey from xt_tablekey order by tablename"));
}

int EngineTest::MaxKey(const QString& table) {
  const QStringList rows =
      Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='%1'").arg(table));
  // -1 keeps a missing counter row apart from a counter that still stands at 0.
  return rows.isEmpty() ? -1 : rows[0].toInt();
}

QString EngineTest::WriteSource(const QString& name, const QByteArray& data) {
  const QString path = m_scratch->filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The data is flushed and the file closed when file goes out of scope, so the returned path can
  // be read at once.
  file.write(data);
  return path;
}

QString EngineTest::AttachmentPath(const QString& name) const {
  return m_app->Path() + QStringLiteral("/MyFile/") + name;
}

BillFields NewBillFields(const QString& remark, double amount, int invoiceId) {
  records::MasterFields f;
  f.Add(QStringLiteral("billdate"), QDate(2024, 3, 5))
      .Add(QStringLiteral("actdate"), QDate(2024, 3, 5))
      .Add(QStringLiteral("billtype"), 0)
      .Add(QStringLiteral("op_name"), QStringLiteral("管理员"))
      .Add(QStringLiteral("m_remark"), remark)
      .Add(QStringLiteral("t_amt"), amount)
      .Add(QStringLiteral("invoicebillid"), invoiceId);
  return {f.FieldList(), f.ValueList()};
}

}  // namespace enginetest
