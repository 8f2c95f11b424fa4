/*
 * Gives each test its own program folder, scratch folder and pool definition, and points the
 * process-wide globals and the clock at them until TearDown. Because that state is shared, two of
 * these fixtures cannot be live at once in one process. The SQL helpers go through the definition
 * named in m_def: Count reads through Scalar, and Scalar through Rows. Source files are made in
 * the scratch folder, while stored names resolve against the attachment folder.
 */
#include "attach_Fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <atomic>

#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "support/DbRows.h"

namespace attachtest {

void AttachTest::SetUp() {
  static std::atomic<int> serial{0};
  m_app = std::make_unique<testsupport::TempAppDir>();
  m_scratch = std::make_unique<QTemporaryDir>();
  // The counter outlives the fixture object, so successive tests get attachtest1, attachtest2 and
  // so on, and no definition name is used twice in a process.
  m_def = QStringLiteral("attachtest%1").arg(++serial);
  plat::db::ConnectionPool::instance().AddDefinition(m_def, m_app->DataFile(), testsupport::FactoryPassword(),
                                                     false);
  core::AppBaseDir = m_app->Path();
  core::DbPoolName = m_def;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentStaffId = 1;
  plat::Clock::SetFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)));
}

void AttachTest::TearDown() {
  plat::Clock::Reset();
  // Dropped while m_app still exists: the definition refers to a data file in the folder that
  // m_app holds.
  plat::db::ConnectionPool::instance().RemoveDefinition(m_def);
  core::AppBaseDir = QString();
  core::DbPoolName = QString();
  core::CurrentStaffName = QString();
  core::CurrentStaffId = 0;
  m_scratch.reset();
  m_app.reset();
}

void AttachTest::Exec(const QStringList& statements) { testsupport::ExecStatements(m_def, statements); }

QStringList AttachTest::Rows(const QString& sql) {
  return testsupport::QueryRows(m_def, sql, QStringLiteral("|"), QStringLiteral("<null>"));
}

// No row gives an empty string and an SQL null gives "<null>"; Count turns both into 0, because
// neither parses as a number.
QString AttachTest::Scalar(const QString& sql) { return Rows(sql).value(0); }

int AttachTest::Count(const QString& sql) { return Scalar(sql).toInt(); }

QStringList AttachTest::LogEntries() {
  // The name follows from the date SetUp fixes, so the two must change together.
  QFile file(m_app->Path() + QStringLiteral("/ErrorLog/2024-03-05.txt"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text;
  // Joins byte pairs as UTF-16, low byte first: 2D 4E becomes 0x4E2D. An odd last byte is ignored.
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    text += QChar(static_cast<char16_t>(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8));
  }
  // Each U+FEFF mark separates entries; the empty piece before a leading mark is dropped.
  return text.split(QChar(0xFEFF), Qt::SkipEmptyParts);
}

QString AttachTest::WriteSource(const QString& name, const QByteArray& data) {
  const QString path = m_scratch->filePath(name);
  QFile file(path);
  // EXPECT and not ASSERT, because gtest's ASSERT needs a void function.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
  return path;
}

QString AttachTest::WritePicture(const QString& name, int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  const QString path = m_scratch->filePath(name);
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  return path;
}

QString AttachTest::StoredPath(const QString& name) const { return attachments::AttachmentFolder() + name; }

bool AttachTest::Stored(const QString& name) const { return QFile::exists(StoredPath(name)); }

attachments::AttachmentRow AttachTest::Staged(const QString& path, int kind) {
  return attachments::NewAttachmentRow(path, kind);
}

attachments::AttachmentRow AttachTest::StoreFor(const attachments::AttachmentOwner& owner, const QString& path) {
  attachments::AttachmentRow row = Staged(path, owner.kind);
  EXPECT_EQ(attachments::InsertAttachment(row, owner), QString());
  return row;
}

bool AttachTest::WaitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    // Checked after `done`, so a condition that came true during the last pump still counts.
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // released windows go
    QThread::msleep(2);
  }
  return true;
}

}  // namespace attachtest
