#pragma once
// "系统设置": an administrator edits the feature settings (xt_accountset rows
// of typeflag 0, tab "功能设置") and the numbering rules (xt_billconfig, tab
// "编号设置") in place. Each posted row passes the row checks (on/off values,
// valid method and start number, the example code). Only existing rows are
// edited: the grids add and remove none. "保存(&S)" sends every change of both
// tabs to the save engine in one request; success closes the dialog with
// SettingsSaved 1 (the opener then reloads the settings), a failure shows the
// message and keeps every change. Opening: construct with the main window as
// owner, RunModal, read SettingsSaved, ReleaseWindow.
#include <QJsonObject>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "tools/GuardedDialog.h"

class QFrame;
class QPushButton;
class QTabWidget;
class QWidget;

namespace plat::ui {
class ActivityIndicator;
class DataGrid;
}  // namespace plat::ui

namespace tools {

class TFrm_Clt_SysCfg : public GuardedDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_SysCfg(QWidget* owner = nullptr);
  ~TFrm_Clt_SysCfg() override;

  int SettingsSaved = 0;

  QTabWidget* PageControl1;
  QWidget* TabSheet1;  // 功能设置
  QWidget* TabSheet2;  // 编号设置
  plat::ui::DataGrid* cxGrid1;
  plat::ui::DataGrid* cxGrid2;
  plat::db::MemTable FDM_Master1;  // xt_accountset, typeflag 0
  plat::db::MemTable FDM_Master2;  // xt_billconfig
  QFrame* Panel1;
  plat::ui::ActivityIndicator* AID_Tree;
  QFrame* Panel2;
  QPushButton* BitBtn4;  // 保存(&S)
  QPushButton* BitBtn1;  // 退出(&C)

  void FormShow();
  void StartSaveSettings();
  // Loads and saves still running.
  bool Busy() const { return m_running > 0 || ActiveWorkers() > 0; }
  int FinishedLoads() const { return m_loads; }
  int FinishedSaves() const { return m_saves; }

  // ---- GUI-thread steps ----------------------------------------------------------
  void ShowSettingsWaitOverlay(bool show, QString text);
  void ShowNumberingBusy(bool busy);
  void ShowSettings();
  void ShowNumbering();
  void ShowInfoBox(QString text);
  void CloseFormSync();
  void EndLoad();
  void EndSave();

 protected:
  void showEvent(QShowEvent* event) override;
  bool HoldsOpen() const override { return m_running > 0; }
  void Closing() override;

 private:
  void LoadSettingsThread();
  void LoadNumberingThread();
  void SaveSettingsThread();
  void Start(void (TFrm_Clt_SysCfg::*body)());

  plat::db::MemTable m_settings;   // loaded on the settings worker
  plat::db::MemTable m_numbering;  // loaded on the numbering worker
  QJsonObject m_request;
  int m_running = 0;
  bool m_shown = false;
  int m_loads = 0;
  int m_saves = 0;
};

}  // namespace tools
