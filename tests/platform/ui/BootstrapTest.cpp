// Process set-up and the guard around event dispatch.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/base/AppException.h"
#include "platform/ui/Bootstrap.h"
#include "platform/ui/EventDispatchGuard.h"
#include "platform/ui/ScriptedPrompts.h"
#include "support/MissingTool.h"

namespace {

using namespace plat::ui;

TEST(BootstrapTest, NumbersStayInTheCFormatUnderAnotherLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  QLocale::setDefault(QLocale(QLocale::German));
  FixProcessFormats();
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
  EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1.5"));
  std::setlocale(LC_ALL, before.c_str());
  FixProcessFormats();
  // setup.sh generates the locale, so under CI the C library's half must have run too.
  if (!german && testsupport::RunsUnderCi())
    ADD_FAILURE() << "de_DE.UTF-8 is not installed (scripts/setup.sh makes it)";
  if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; only Qt's locale was switched";
}

TEST(BootstrapTest, QtTranslationsLoadWhenInstalledAndMissingOnesAreReported) {
  EXPECT_FALSE(LoadQtTranslations(*QCoreApplication::instance(), QStringLiteral("xx_XX")));
  const bool loaded = LoadQtTranslations(*QCoreApplication::instance());
  if (!loaded) SKIP_OR_FAIL_MISSING_TOOL() << "qtbase_zh_CN.qm is not installed";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

TEST(EventDispatchGuardTest, ExceptionsAreLoggedShownAndStopped) {
  ScriptedPrompts::Scope script;
  QStringList logged;
  EventDispatchGuard::SetErrorHook([&](const QString& message) { logged << message; });
  script->ExpectInfo(QStringLiteral("数据库已锁定"))
      .ExpectInfo(QStringLiteral("bad index"))
      .ExpectInfo(QString());

  EXPECT_TRUE(EventDispatchGuard::Run([]() -> bool { throw plat::DbError(QStringLiteral("数据库已锁定")); }));
  EXPECT_TRUE(EventDispatchGuard::Run([]() -> bool { throw std::out_of_range("bad index"); }));
  EXPECT_TRUE(EventDispatchGuard::Run([]() -> bool { throw 42; }));
  EXPECT_FALSE(EventDispatchGuard::Run([] { return false; }));  // a normal dispatch passes its result

  EXPECT_EQ(logged, QStringList({"数据库已锁定", "bad index", ""}));
  EXPECT_EQ(script->Pending(), 0);
  EXPECT_TRUE(script->Failures().isEmpty());
  EventDispatchGuard::SetErrorHook({});
}

}  // namespace
