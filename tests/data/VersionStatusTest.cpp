/*
 * Checks how a page's version placeholders become a headline and a version line for a status
 * number. The update title comes from the global data::NewVersionTitle, so cases that depend on it
 * set it before the call.
 */
#include <gtest/gtest.h>

#include "data/UpdateGlobals.h"
#include "data/VersionStatus.h"

namespace {

using data::ReplaceVersionPlaceholders;

// One placeholder appears twice and its name begins the other's, which catches a replacement that
// stops early or cuts into the longer name.
const QString kPage =
    QStringLiteral("<h1>$xt_checknewver1$</h1><p>$xt_checknewver1_01$</p><i>$xt_checknewver1$</i>");

QString Expected(const QString& headline, const QString& line) {
  return QStringLiteral("<h1>%1</h1><p>%2</p><i>%1</i>").arg(headline, line);
}

// Status 1 ignores the title and shows a fixed build number; status 2 puts the title after Build,
// even when empty.
TEST(VersionStatus, EachStatusHasItsHeadlineAndVersionLine) {
  data::NewVersionTitle = QStringLiteral("2026年新版");
  EXPECT_EQ(ReplaceVersionPlaceholders(kPage, 1),
            Expected(QStringLiteral("已是最新版本"), QStringLiteral("V26.1(Build2026103001)")));
  EXPECT_EQ(ReplaceVersionPlaceholders(kPage, 2),
            Expected(QStringLiteral("发现新版本"), QStringLiteral("V26.1(Build2026年新版)")));
  for (int status : {0, 3, -1}) {
    EXPECT_EQ(ReplaceVersionPlaceholders(kPage, status),
              Expected(QStringLiteral("最新版本"), QStringLiteral("未知")));
  }
  data::NewVersionTitle = QString();
  EXPECT_EQ(ReplaceVersionPlaceholders(kPage, 2),
            Expected(QStringLiteral("发现新版本"), QStringLiteral("V26.1(Build)")));
}

TEST(VersionStatus, TheUpdateTitleShowsAsText) {
  data::NewVersionTitle = QStringLiteral("<a href=\"x.html\">新</a>");
  EXPECT_EQ(ReplaceVersionPlaceholders(QStringLiteral("$xt_checknewver1_01$"), 2),
            QStringLiteral("V26.1(Build&lt;a href=&quot;x.html&quot;&gt;新&lt;/a&gt;)"));
  // The global outlives this case, so it is cleared for later ones.
  data::NewVersionTitle = QString();
}

// Matching is case-sensitive.
TEST(VersionStatus, OnlyExactPlaceholdersAreReplaced) {
  EXPECT_EQ(ReplaceVersionPlaceholders(QStringLiteral("$XT_CHECKNEWVER1$ plain"), 1),
            QStringLiteral("$XT_CHECKNEWVER1$ plain"));
  EXPECT_EQ(ReplaceVersionPlaceholders(QStringLiteral("only $xt_checknewver1_01$"), 0),
            QStringLiteral("only 未知"));
}

}  // namespace
