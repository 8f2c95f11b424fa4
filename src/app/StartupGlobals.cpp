/*
 * Fills the process-wide start values and builds the names under which this run's three database
 * connection definitions are known. The names must be set before anything opens a connection
 * through them.
 */
#include "app/StartupGlobals.h"

#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"

namespace app {

QString PoolNamePrefix(const QDateTime& now, const QString& guidHex) {
  // In this format "nn" is the minutes: 5 March 2024, 14:07:09.045 gives "20240305_140709045_". A
  // guidHex shorter than 19 characters is taken whole.
  return plat::rtl::FormatDateTime(QStringLiteral("yyyymmdd"), now) + QLatin1Char('_') +
         plat::rtl::FormatDateTime(QStringLiteral("hhnnsszzz"), now) + QLatin1Char('_') + guidHex.left(19);
}

void InitStartupGlobals(const QString& appBaseDir) {
  core::ListPageSize = core::kDefaultListPageSize;
  core::LoginOk = false;
  core::FirstLoginPending = true;
  core::FirstCompanyInfoPending = true;
  core::CopySourceSaleId = 0;
  core::AttachImageSizeL = core::kDefaultAttachImageSizeL;
  core::AttachImageSizeS = core::kDefaultAttachImageSizeS;
  core::AttachImageSizeM = core::kDefaultAttachImageSizeM;
  core::AppBaseDir = appBaseDir;

  // Computed once, so the three names share it and differ only in their stems.
  const QString prefix = PoolNamePrefix(plat::Clock::Now(), plat::rtl::CreateGuidText());
  const QString version = core::VersionText();
  core::DbPoolName = prefix + QStringLiteral("_Pool_Clt_DBName_") + version;
  core::GridCfgPoolName = prefix + QStringLiteral("_Pool_Clt_GridCfg_") + version;
  core::UpdateCfgPoolName = prefix + QStringLiteral("_Pool_Clt_UpdateCfg_") + version;
}

}  // namespace app
