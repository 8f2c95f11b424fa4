#pragma once
// A bare program folder for the transfer tests: AppBaseDir points at it, so
// error-log lines and the FTP block and verification files land there.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "data/BackupSettings.h"
#include "support/TempAppDir.h"

namespace transfertest {

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString AppPath(const QString& name) const { return m_app->FilePath(name); }
  // A file below the program folder with the given content; returns its path.
  QString MakeFile(const QString& relative, const QByteArray& data);
  // Every error-log line written during the test, without U+FEFF and line end.
  QStringList LogEntries() const;
  // The whole error log as text, to look for what must never be there.
  QString LogText() const { return LogEntries().join(QLatin1Char('\n')); }

 private:
  std::unique_ptr<testsupport::TempAppDir> m_app;
  QString m_oldBase;
  QString m_oldCompany;
};

}  // namespace transfertest
