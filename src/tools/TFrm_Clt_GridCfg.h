#pragma once
// "表格列配置": the logged-in operator arranges the columns of one grid (its
// caption, width, order and whether it is shown). The dialog lists every
// column of the grid from the operator's own layout, else from the factory
// layout, and says which in its caption. "保存(&S)" stores the rows as the
// operator's own layout; "恢复默认列配置" drops it after a question.
//
// Opening: construct without owner, set GridName, run modally
// (plat::ui::RunModal), read LayoutChanged (1 once a layout was stored or the
// defaults restored: the opener rebuilds its columns), plat::ui::ReleaseWindow.
// One load, restore or save runs at a time; while one runs the dialog cannot
// be closed.
#include <QString>

#include "platform/dataset/MemTable.h"
#include "tools/GuardedDialog.h"

class QFrame;
class QPushButton;

namespace plat::ui {
class DataGrid;
}

namespace tools {

class TFrm_Clt_GridCfg : public GuardedDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_GridCfg(QWidget* owner = nullptr);
  ~TFrm_Clt_GridCfg() override;

  QString GridName;
  QString LayoutKind;  // "自定义配置" or "默认配置" after a load
  int LayoutChanged = 0;

  plat::ui::DataGrid* cxGrid1;
  plat::db::MemTable FDM_Master1;
  QFrame* Panel1;
  QPushButton* SpeedButton7;  // 恢复默认列配置
  QFrame* Panel2;
  QPushButton* BitBtn1;  // 保存(&S)
  QPushButton* BitBtn3;  // 退出(&C)

  void FormShow();
  void SpeedButton7Click();
  void BitBtn1Click();
  void StartLoadGridLayout();
  void StartRestoreDefaultLayout();
  void StartSaveGridLayout();
  // True while a load, restore or save runs.
  bool Busy() const { return m_busy || ActiveWorkers() > 0; }
  // Loads finished so far (for tests and the opener's waits).
  int FinishedLoads() const { return m_loads; }

  // ---- GUI-thread steps ----------------------------------------------------------
  void ShowWaitOverlay(bool show, QString text);
  void ShowGridLayout();
  void ShowInfoBox(QString text);
  void EndWork();

 protected:
  void showEvent(QShowEvent* event) override;
  bool HoldsOpen() const override { return m_busy; }

 private:
  void LoadGridLayoutThread();
  void LoadBody();
  void RestoreDefaultLayoutThread();
  void SaveGridLayoutThread();
  bool TryBegin();

  plat::db::MemTable m_loaded;    // the worker's rows, handed to FDM_Master1
  plat::db::MemTable m_saveRows;  // the rows being saved, taken on the GUI thread
  QString m_loadedKind;
  bool m_busy = false;
  bool m_shown = false;
  int m_loads = 0;
};

}  // namespace tools
