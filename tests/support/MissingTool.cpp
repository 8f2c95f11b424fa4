/*
 * Maps the CI variable to a skip or a fatal failure; when unset, empty or anything but "true" or
 * "1", it means skip.
 */
#include "support/MissingTool.h"

#include <QByteArray>
#include <QtGlobal>

namespace testsupport {

bool RunsUnderCi() {
  const QByteArray ci = qgetenv("CI").trimmed().toLower();
  return ci == "true" || ci == "1";
}

::testing::TestPartResult::Type MissingToolOutcome() {
  return RunsUnderCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

}  // namespace testsupport
