/*
 * Builds the shared program setup for dictionary tests and empties the lookup editor registry
 * before the base teardown runs.
 */
#include "DictionaryItemFixture.h"

#include "ui/common/LookupEditors.h"

using testsupport::ProgramSetup;

namespace dictionarytest {

DictionaryItemTest::DictionaryItemTest() : ProgramTest(ProgramSetup(QStringLiteral("dictionarytest"))) {}

void DictionaryItemTest::TearDown() {
  ui::LookupEditors::Clear();
  ProgramTest::TearDown();
}

}  // namespace dictionarytest
