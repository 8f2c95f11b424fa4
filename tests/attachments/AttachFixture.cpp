/*
 * Gives the attachment tests a scratch folder, short database queries, source files, stored rows
 * and a way to wait. Source files live in the scratch folder from SetUp to TearDown, stored ones
 * are looked up under AttachmentFolder(). Windows and workers make progress while WaitFor pumps
 * events, which is why the window teardown pumps too before the folders go.
 */
#include "AttachFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"

using testsupport::ProgramSetup;

namespace attachtest {

namespace {

ProgramSetup AttachSetup(bool prompts) {
  ProgramSetup setup(QStringLiteral("attachtest"));
  setup.EngineOnly().RowsJoinedBy(QStringLiteral("|"), QStringLiteral("<null>"));
  setup.prompts = prompts;
  return setup;
}

}  // namespace

AttachTest::AttachTest(bool prompts) : ProgramTest(AttachSetup(prompts)) {}

void AttachTest::SetUp() {
  ProgramTest::SetUp();
  m_scratch = std::make_unique<QTemporaryDir>();
}

void AttachTest::TearDown() {
  m_scratch.reset();
  ProgramTest::TearDown();
}

// A query without rows gives an empty string, which Count turns into 0.
QString AttachTest::Scalar(const QString& sql) { return Rows(sql).value(0); }

int AttachTest::Count(const QString& sql) { return Scalar(sql).toInt(); }

QString AttachTest::WriteSource(const QString& name, const QByteArray& data) {
  const QString path = m_scratch->filePath(name);
  QFile file(path);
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

attachments::AttachmentRow AttachTest::StoreFor(const attachments::AttachmentOwner& owner,
                                                const QString& path) {
  attachments::AttachmentRow row = Staged(path, owner.kind);
  EXPECT_EQ(attachments::InsertAttachment(row, owner), QString());
  return row;
}

bool AttachTest::WaitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents() leaves deleteLater() requests pending when no event loop runs, so a QPointer
    // to a released window would not turn null without this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // released windows go
    QThread::msleep(2);
  }
  return true;
}

void AttachWindowTest::TearDown() {
  // A driver lambda may capture locals of a test body that has already ended, so it is dropped
  // before events are pumped.
  plat::ui::SetModalDriver({});
  for (QWidget* window : m_windows) plat::ui::ReleaseWindow(window);
  // The condition cannot hold: this is a plain 50 ms of pumping, ahead of the scratch folder's
  // removal.
  WaitFor([] { return false; }, 50);
  AttachTest::TearDown();
}

}  // namespace attachtest
