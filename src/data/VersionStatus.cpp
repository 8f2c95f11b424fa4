/*
 * Fills the page's two update-check placeholders, picking headline and version line from the
 * status.
 */
#include "data/VersionStatus.h"

#include "core/Globals.h"
#include "data/UpdateGlobals.h"

namespace data {

QString ReplaceVersionPlaceholders(const QString& page, int status) {
  QString headline;
  QString line;
  const QString version = QStringLiteral("V") + core::VersionText() + QStringLiteral("(Build");
  if (status == 2) {
    headline = QStringLiteral("发现新版本");
    line = version + NewVersionTitle.Get().toHtmlEscaped() + QLatin1Char(')');
  } else if (status == 1) {
    headline = QStringLiteral("已是最新版本");
    line = version + QString::number(core::BuildNumber) + QLatin1Char(')');
  } else {
    headline = QStringLiteral("最新版本");
    line = QStringLiteral("未知");
  }
  QString result = page;
  result.replace(QStringLiteral("$xt_checknewver1$"), headline, Qt::CaseSensitive);
  // The version line goes in last, so a placeholder inside the update reply's title is not turned
  // into the headline; both version branches close the bracket opened after "Build".
  result.replace(QStringLiteral("$xt_checknewver1_01$"), line, Qt::CaseSensitive);
  return result;
}

}  // namespace data
