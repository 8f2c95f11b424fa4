#pragma once
// Tests that need a program, a font or a locale that scripts/setup.sh
// installs. On a developer's machine without it such a test is skipped with
// the reason; under CI (CI=true), where setup.sh has run, the missing piece is
// a fault of the machine's setup and the test fails with the same reason.
//
//   if (!HasTool("pdftotext")) SKIP_OR_FAIL_MISSING_TOOL() << "poppler-utils is not installed";
//
// Like GTEST_SKIP() it returns from the test body.
#include <gtest/gtest.h>

namespace testsupport {

// True when the environment says the tests run under CI (CI=true or CI=1).
bool RunsUnderCi();

// Skipped outside CI, a fatal failure under it.
::testing::TestPartResult::Type MissingToolOutcome();

}  // namespace testsupport

#define SKIP_OR_FAIL_MISSING_TOOL()                                                                    \
  return GTEST_MESSAGE_AT_(__FILE__, __LINE__,                                                         \
                           ::testsupport::RunsUnderCi()                                                \
                               ? "scripts/setup.sh installs what this test needs, but under CI it is " \
                                 "missing:"                                                            \
                               : "",                                                                   \
                           ::testsupport::MissingToolOutcome())
