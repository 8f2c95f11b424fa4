#pragma once
// A program folder with fresh factory data registered as the data file for one
// import test, the operator 张三 logged in, the clock at 2024-03-05 09:00:00,
// and workbooks written for the test: .xlsx through libxlsxwriter and .xls
// through our BIFF8 writer.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "platform/sheet/SheetSource.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"
#include "tools/ImportContext.h"
#include "tools/ImportRun.h"

namespace importtest {

// A sheet's rows, the first the header. A cell "#n:<number>" is written as a
// number, "#d:<serial>" as a date-formatted number, "#f:<formula>" as a
// formula the workbook holds no result for (as generators write them: 0,
// computed when a spreadsheet program opens it), "#e:<formula>|<error>" (.xlsx
// only) as a formula whose result is that error value, as a spreadsheet
// program keeps one it could not compute; any other as text.
using SheetRows = QList<QStringList>;

void WriteXlsx(const QString& path, const SheetRows& rows,
               const QString& sheetName = QStringLiteral("Sheet1"));
void WriteXls(const QString& path, const SheetRows& rows,
              const QString& sheetName = QStringLiteral("Sheet1"));

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Exec(const QStringList& statements);
  QStringList Rows(const QString& sql);
  QString Value(const QString& sql) { return Rows(sql).value(0); }
  // The "C_10000" entries of today's error log, their text only.
  QStringList ImportLogLines();
  // Entries of today's error log with the given code, whole.
  QStringList LogEntries(const QString& code);
  QString Path(const QString& name) const { return m_app->FilePath(name); }

  // Writes `rows` as an .xlsx, selects its sheet and runs the import of
  // `kind` with the map the wizard pre-selects (lines in `unmap` left empty).
  struct RunResult {
    QStringList imported;
    QStringList failed;
    tools::ImportRunSummary summary;
  };
  RunResult RunImport(int kind, const SheetRows& rows, const QStringList& unmap = {});
  RunResult RunImportFrom(int kind, const plat::sheet::SheetSource& sheet, const tools::ImportMap& map);

  std::unique_ptr<testsupport::TempAppDir> m_app;
};

}  // namespace importtest
