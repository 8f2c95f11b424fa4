#include "datamodule/TClt_DM1.h"

#include <QDir>

#include "book/BookReplacement.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "data/UpgradeOutcome.h"
#include "data/VersionStatus.h"
#include "datamodule/DataModuleStyles.h"
#include "datamodule/ReportEngineLink.h"
#include "platform/archive/ZipWriter.h"
#include "platform/base/Clock.h"
#include "platform/db/ConnectionPool.h"
#include "platform/fs/Files.h"
#include "platform/grid/GridStyles.h"
#include "platform/os/Shell.h"

namespace data {

TClt_DM1* Clt_DM1 = nullptr;

namespace {

const char* const kTemporaryFolders[] = {"/T_Zip/",   "/T_Img/", "/T_Video/",
                                         "/T_Paste/", "/T_Act/", "/T_Camera/"};

const QByteArray kUserAgent = QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) ZoravinCashier");

QList<QByteArray> NetdiskHeaders(const QByteArray& contentType) {
  return {QByteArrayLiteral("Accept: application/json;"), QByteArrayLiteral("Accept-Charset: UTF-8"),
          QByteArrayLiteral("Accept-Encoding: UTF-8"), QByteArrayLiteral("Accept-Language: zh-CN"),
          QByteArrayLiteral("Content-Type: ") + contentType};
}

// An archive a backup was writing when the program was killed stays beside
// its target under a temporary name; the exit backup's folders are cleared
// of them at each start (a manual backup clears its own folder when it runs).
void RemoveInterruptedBackups(const QString& configuredFolder) {
  // Another program that has the book open may be writing one of them now.
  if (BookHeldElsewhere() != 0) return;
  try {
    plat::archive::RemovePartialArchives(core::AppBaseDir.Get() + QStringLiteral("/自动备份数据/"));
    if (!configuredFolder.isEmpty() && plat::fs::DirectoryExists(configuredFolder)) {
      plat::archive::RemovePartialArchives(configuredFolder);
    }
  } catch (...) {
    // Best effort: a leftover archive is tried again at the next start, and a
    // start never fails on it.
  }
}

}  // namespace

TClt_DM1::TClt_DM1(QObject* owner)
    : QObject(owner),
      FDMG_ConPool(plat::db::ConnectionPool::instance()),
      frxReport1(std::make_unique<EngineReportComponents>(Report)) {
  Clt_DM1 = this;
  Report.SetDataset(QStringLiteral("frxDBDataset1"), &FDM_PrintData1);
  Report.SetDataset(QStringLiteral("frxDBDataset2"), &FDM_PrintData2);
  try {
    InstallDataModuleStyles();
    SetGridFontSizes(9, 9);
    UpgradeCancelled = true;
    UpdaterPath = core::AppBaseDir.Get() + QStringLiteral("/QxaUpgrader.run");
    CleanUpLeftovers();
    UpgradeSerial = kLocalUpgradeSerial;
    const QString updateBase = core::WebsiteUrl + QStringLiteral("/down/upload/soft/x86/") +
                               core::VersionText() + QStringLiteral("/c/");
    UpdateUrl = updateBase + QString::fromLatin1(kUpgraderFileName);
    UpdateInfoUrl = updateBase + QStringLiteral("clt.ini");

    NHP_BaiduNetdisk.connectMs = 3000000;
    NHP_BaiduNetdisk.responseMs = 3000000;
    NHP_BaiduNetdisk.headers = NetdiskHeaders(QByteArrayLiteral("multipart/form-data;"));
    NHP_BaiduNetdisk.userAgent = kUserAgent;
    NHP_BaiduNetdisk_T.connectMs = 5000;
    NHP_BaiduNetdisk_T.responseMs = 30000;
    NHP_BaiduNetdisk_T.headers = NetdiskHeaders(QByteArrayLiteral("application/json;UTF-8;"));
    NHP_BaiduNetdisk_T.userAgent = kUserAgent;

    OpenConnectionPool();
    ReadBackupSettings();
    RemoveInterruptedBackups(Backup().BakFolder);
    const InstallSettings install = LoadInstallSettings();
    NetdiskAppId = install.NetdiskAppId;
    NetdiskApiKey = install.NetdiskApiKey;
    NetdiskSecretKey = install.NetdiskSecretKey;
    plat::os::Shell::SetDefaultPublisherKey(install.UpgradePublicKey);
    DataModuleCreate();
  } catch (...) {
    Clt_DM1 = nullptr;
    throw;
  }
}

TClt_DM1::~TClt_DM1() {
  if (Clt_DM1 == this) Clt_DM1 = nullptr;
}

// A failure here never stops the start: whatever cannot be removed stays.
// While another program has the book open, the work folders may hold what
// its backup or restore is working on: they are left for a later start.
void TClt_DM1::CleanUpLeftovers() {
  try {
    const QString updater = UpdaterPath.Get();
    for (const QString& file : {updater, updater + QStringLiteral(".sig")}) {
      if (plat::fs::FileExists(file)) plat::fs::DeleteFile(file);
    }
    // An upgrader that was killed leaves the unpacked release behind.
    RemoveUpgraderLeftovers(QDir::tempPath());
    if (const qint64 holder = BookHeldElsewhere()) {
      core::WriteErrorLog(QStringLiteral("Main_10002"),
                          QStringLiteral("the work folders are left as they are: another program (%1) "
                                         "has the data file open")
                              .arg(holder));
      return;
    }
    const QString base = core::AppBaseDir.Get();
    for (const char* name : kTemporaryFolders) {
      const QString folder = base + QLatin1String(name);
      if (plat::fs::DirectoryExists(folder)) plat::fs::EmptyFolder(folder);
    }
  } catch (...) {
    // Best effort (see above): the next start tries again.
  }
}

void TClt_DM1::DataModuleCreate() {
  for (const ReportFunctionInfo& f : ReportFunctionList()) {
    frxReport1->AddFunction(f.declaration, f.category, f.description);
  }
  frxReport1->SetUserFunction(
      [this](const QString& name, const QVariantList& args) { return frxReport1UserFunction(name, args); });
}

void TClt_DM1::OpenConnectionPool() { data::OpenConnectionPool(); }

QVariant TClt_DM1::frxReport1UserFunction(const QString& name, const QVariantList& args) {
  return CallReportFunction(name, args, FDM_PrintData1, FDM_PrintData2);
}

QString TClt_DM1::ReplaceVersionPlaceholders(const QString& page, int status) const {
  return data::ReplaceVersionPlaceholders(page, status);
}

int TClt_DM1::GridTitleFontSize() const { return plat::ui::GridStyles::Instance().GridTitleFontSize(); }
int TClt_DM1::GridDataFontSize() const { return plat::ui::GridStyles::Instance().GridDataFontSize(); }
void TClt_DM1::SetGridFontSizes(int titlePoints, int dataPoints) {
  plat::ui::GridStyles::Instance().SetGridFontSizes(titlePoints, dataPoints);
}

void TClt_DM1::ReadBackupSettings() {
  BackupSettings settings = Backup();
  config::ConfigFile file;
  LoadBackupSettings(settings, file, plat::Clock::Now());
  SetBackup(settings);
}

BackupSettings TClt_DM1::Backup() const {
  std::lock_guard<std::mutex> lock(m_backupMutex);
  return m_backup;
}

void TClt_DM1::SetBackup(const BackupSettings& settings) {
  std::lock_guard<std::mutex> lock(m_backupMutex);
  m_backup = settings;
}

}  // namespace data
