#pragma once
// The data module: the one non-visual container, built at start-up before the
// login and kept until the program ends, that holds what many windows share:
// the connection pool with the three connection definitions, the shared memory
// tables, the report object with its template functions, the grid styles, the
// run-time backup settings, the transfer list, the netdisk application
// credentials and the parameters of the print-picture export. Reached
// everywhere through the global Clt_DM1.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <mutex>

#include "data/BackupSettings.h"
#include "datamodule/ReportComponents.h"
#include "platform/dataset/MemTable.h"
#include "platform/net/HttpClient.h"
#include "platform/report/TfrxReport.h"

class QWidget;

namespace plat::db {
class ConnectionPool;
}
namespace plat::ui {
class DataGrid;
}

namespace data {

class TClt_DM1 : public QObject {
 public:
  // Sets Clt_DM1 first, then builds the module: font sizes 9, the update
  // globals, a clean-up of the upgrader and the temporary folders that never
  // stops the start, the connection definitions, the backup settings from
  // config.ini, the netdisk credentials from the installation settings, and
  // last the template functions. An error after the clean-up (the pool, the
  // installation settings, config.ini) ends the construction: Clt_DM1 is
  // cleared again and the error passes on to the program entry.
  explicit TClt_DM1(QObject* owner = nullptr);
  ~TClt_DM1() override;
  TClt_DM1(const TClt_DM1&) = delete;
  TClt_DM1& operator=(const TClt_DM1&) = delete;

  // ---- database ------------------------------------------------------------------
  plat::db::ConnectionPool& FDMG_ConPool;
  // Registers the three connection definitions anew (see ConnectionDefinitions.h).
  void OpenConnectionPool();

  // ---- shared memory tables ---------------------------------------------------
  plat::db::MemTable FDM_GridCfg;     // column layout rows of one grid
  plat::db::MemTable FDM_LabelCfg;    // label captions of one form
  plat::db::MemTable FDM_Treeview;    // the counterparty category tree
  plat::db::MemTable FDM_PrintFile;   // the print style in use
  plat::db::MemTable FDM_PrintData1;  // the bill being printed ("frxDBDataset1")
  plat::db::MemTable FDM_PrintData2;  // second report dataset ("frxDBDataset2"), empty
  plat::db::MemTable FDM_UserInfo;    // the company information read after the login

  // ---- report ------------------------------------------------------------------
  // The report every print and the designer work on; frxReport1 registers the
  // template functions on it.
  plat::report::TfrxReport Report;
  std::unique_ptr<ReportComponents> frxReport1;
  // The one hook of the template functions (AmtToCN, NumToCN, AmtToNum, DefineDataSort).
  QVariant frxReport1UserFunction(const QString& name, const QVariantList& args);
  // The start page's version placeholders.
  QString ReplaceVersionPlaceholders(const QString& page, int status) const;

  // ---- grid font sizes (shared with every grid's styles) ------------------------
  int GridTitleFontSize() const;
  int GridDataFontSize() const;
  void SetGridFontSizes(int titlePoints, int dataPoints);

  // ---- backup settings -----------------------------------------------------------
  // Replaces the settings from config.ini and moves the next planned backup
  // time on (see BackupSettings.h). Errors of the file system pass on.
  void ReadBackupSettings();
  // A copy for one backup run or transfer; a reload meanwhile does not change it.
  BackupSettings Backup() const;
  // Replaces the run-time settings (new netdisk tokens, say).
  void SetBackup(const BackupSettings& settings);

  // ---- transfers -------------------------------------------------------------------
  // Triples: an unused entry, the path of a file to send, its attachment name.
  QStringList TransferFiles;
  std::atomic<bool> TransferCancel{false};
  std::atomic<qint64> TransferBytesSent{0};
  // Request profiles of the netdisk block uploads and of its token and control calls.
  plat::net::HttpProfile NHP_BaiduNetdisk;
  plat::net::HttpProfile NHP_BaiduNetdisk_T;
  // Netdisk application credentials (installation settings).
  QString NetdiskAppId;
  QString NetdiskApiKey;
  QString NetdiskSecretKey;

  // ---- print-picture export parameters ------------------------------------------
  plat::ui::DataGrid* ExportGrid = nullptr;
  QWidget* ExportView = nullptr;
  plat::db::MemTable* ExportTable = nullptr;
  QString ExportKeyField;
  int ExportBillKind = 0;

 private:
  void CleanUpLeftovers();
  void DataModuleCreate();

  mutable std::mutex m_backupMutex;
  BackupSettings m_backup;
};

// The one instance; null before it is built and after it is gone.
extern TClt_DM1* Clt_DM1;

}  // namespace data
