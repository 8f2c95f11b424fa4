#pragma once
// A program folder with fresh factory files for one test: the data file as
// DbPoolName, the grid-layout file (read-only, as the program opens it) as
// GridCfgPoolName, an administrator logged in as staff 1, the clock at
// 2024-03-05 14:07:31 and scripted prompts whose surprises fail the test.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "platform/grid/GridTypes.h"
#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

// Readable texts in failure messages.

namespace uitest {

class UiTest : public testsupport::ProgramTest {
 protected:
  UiTest();
  void SetUp() override;
  void TearDown() override;

  // Statements run on the grid-layout file through a writable definition of
  // its own; the program's read-only definition is registered again after.
  void ExecGrid(const QStringList& statements);
};

// A plain text column of a grid.
plat::ui::GridColumn TextColumn(const QString& field, const QString& caption, int width);

// An "insert into <table> (<columns>) values (...)" for each row of values.
QStringList Inserts(const QString& table, const QString& columns, const QStringList& rows);

}  // namespace uitest
