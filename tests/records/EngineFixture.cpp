#include "EngineFixture.h"

#include <QFile>
#include <atomic>

#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "records/MasterFields.h"
#include "support/DbRows.h"

namespace enginetest {

void EngineTest::SetUp() {
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_scratch = std::make_unique<QTemporaryDir>();
  m_def = QStringLiteral("enginetest%1").arg(++serial);
  plat::db::ConnectionPool::instance().AddDefinition(m_def, m_app->DataFile(), testsupport::FactoryPassword(),
                                                     false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_def;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentStaffId = 1;
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
}

void EngineTest::TearDown() {
  plat::Clock::Reset();
  plat::db::ConnectionPool::instance().RemoveDefinition(m_def);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::CurrentStaffName = QString();
  core::CurrentStaffId = 0;
  m_scratch.reset();
  m_app.reset();
}

void EngineTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_def, statements); }

QStringList EngineTest::Rows(const QString& sql) {
  return testsupport::QueryRows(m_def, sql, QStringLiteral("|"), QStringLiteral("<null>"));
}

QString EngineTest::Scalar(const QString& sql) { return Rows(sql).value(0); }

int EngineTest::Count(const QString& table) {
  return Scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

QStringList EngineTest::LogEntries() {
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    text += QChar(static_cast<char16_t>(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
  }
  QStringList entries = text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
  return entries;
}

QStringList EngineTest::TableKeys() {
  return Rows(QStringLiteral("select tablename||'='||maxkey from xt_tablekey order by tablename"));
}

int EngineTest::MaxKey(const QString& table) {
  const QStringList rows =
      Rows(QStringLiteral("select maxkey from xt_tablekey where tablename='%1'").arg(table));
  return rows.isEmpty() ? -1 : rows[0].toInt();
}

QString EngineTest::WriteSource(const QString& name, const QByteArray& data) {
  const QString path = m_scratch->filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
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
