#pragma once
// A program folder with fresh factory files for one dictionary test: the data
// file as DbPoolName, an administrator logged in, the clock at
// 2024-03-05 14:07:31 and scripted prompts whose surprises fail the test.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

namespace dictionarytest {

class DictionaryItemTest : public testsupport::ProgramTest {
 protected:
  DictionaryItemTest();
  void TearDown() override;
};

}  // namespace dictionarytest
