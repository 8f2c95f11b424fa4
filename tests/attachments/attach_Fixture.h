#pragma once
// A program folder with fresh factory database files as the data database;
// AppBaseDir points at it, the operator is staff 1 and the clock stands at
// 2024-03-05 14:07:31. Helpers write source files and pictures into a scratch
// folder outside the program folder, read rows back and wait for workers.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "attachments/AttachmentRow.h"
#include "core/QStringPrinter.h"
#include "support/TempAppDir.h"

namespace attachtest {

class AttachTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Exec(const QStringList& statements);
  QStringList Rows(const QString& sql);
  QString Scalar(const QString& sql);
  int Count(const QString& sql);
  // Error-log entries of the test day.
  QStringList LogEntries();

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

  std::unique_ptr<testsupport::TempAppDir> m_app;
  std::unique_ptr<QTemporaryDir> m_scratch;
  QString m_def;
};

}  // namespace attachtest
