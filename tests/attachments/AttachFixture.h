#pragma once
// A program folder with fresh factory database files as the data database;
// AppBaseDir points at it, the operator is staff 1 and the clock stands at
// 2024-03-05 14:07:31. Helpers write source files and pictures into a scratch
// folder outside the program folder, read rows back and wait for workers.
#include <gtest/gtest.h>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "attachments/AttachmentRow.h"
#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

class QWidget;

namespace attachtest {

// Rows() joins columns by "|" and shows NULL as "<null>"; no prompts are scripted
// and the operator's rights are left alone.
class AttachTest : public testsupport::ProgramTest {
 protected:
  // `prompts`: scripted prompts whose surprises fail the test.
  explicit AttachTest(bool prompts = false);
  void SetUp() override;
  void TearDown() override;

  QString Scalar(const QString& sql);
  int Count(const QString& sql);

  QString WriteSource(const QString& name, const QByteArray& data);
  // A picture of the given size written by its extension.
  QString WritePicture(const QString& name, int width, int height, QColor colour = Qt::darkCyan);
  QString StoredPath(const QString& name) const;
  bool Stored(const QString& name) const;

  // A staged row for a source file, as the editor makes it.
  attachments::AttachmentRow Staged(const QString& path, int kind = 1);
  // Stores a row for the owner through the store and returns it (picfileid set).
  attachments::AttachmentRow StoreFor(const attachments::AttachmentOwner& owner, const QString& path);

  // Pumps events (deleting released windows) until `done` holds or five seconds passed.
  static bool WaitFor(const std::function<bool()>& done, int ms = 5000);

  std::unique_ptr<QTemporaryDir> m_scratch;
};

// For the attachment windows: scripted prompts whose surprises fail the test,
// and the windows in m_windows released (their workers ended) in teardown.
class AttachWindowTest : public AttachTest {
 protected:
  AttachWindowTest() : AttachTest(true) {}
  void TearDown() override;

  QList<QWidget*> m_windows;
};

}  // namespace attachtest
