// A missing tool skips the test on a developer's machine and fails it under CI.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QByteArray>

#include "support/MissingTool.h"

namespace {

// The macro returns from the function it stands in, so it gets one of its own; inside the loop it
// would end the whole test at the first case.
void NeedsAMissingTool() { SKIP_OR_FAIL_MISSING_TOOL() << "frobnicate is not installed"; }

TEST(MissingTool, SkipsOnADevelopersMachineAndFailsUnderCi) {
  struct Case {
    const char* ci;  // nullptr: not set
    ::testing::TestPartResult::Type outcome;
  };
  const Case cases[] = {
      {nullptr, ::testing::TestPartResult::kSkip},        {"", ::testing::TestPartResult::kSkip},
      {"false", ::testing::TestPartResult::kSkip},        {"0", ::testing::TestPartResult::kSkip},
      {"true", ::testing::TestPartResult::kFatalFailure}, {"TRUE", ::testing::TestPartResult::kFatalFailure},
      {"1", ::testing::TestPartResult::kFatalFailure},
  };
  // qgetenv gives an empty array both for an unset and for an empty variable, so whether it was
  // set is remembered separately.
  const bool wasSet = qEnvironmentVariableIsSet("CI");
  const QByteArray was = qgetenv("CI");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ci ? c.ci : "(not set)");
    if (c.ci)
      qputenv("CI", c.ci);
    else
      qunsetenv("CI");
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      // The reporter catches this result only while it lives. Its block ends before the checks
      // below, so that their failures reach the real test and not the array.
      NeedsAMissingTool();
    }
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.GetTestPartResult(0).type(), c.outcome);
    const std::string message = results.GetTestPartResult(0).message();
    EXPECT_NE(message.find("frobnicate is not installed"), std::string::npos) << message;
    // The hint about the setup script must appear exactly when the outcome is a failure.
    EXPECT_EQ(message.find("scripts/setup.sh") != std::string::npos,
              c.outcome == ::testing::TestPartResult::kFatalFailure)
        << message;
  }
  if (wasSet)
    qputenv("CI", was);
  else
    qunsetenv("CI");
}

}  // namespace
