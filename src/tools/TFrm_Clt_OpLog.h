#pragma once
// The operation log of one bill or invoice: every log row written for it,
// oldest first, read-only, with the export of the grid. Modal; the opener sets
// BillId and LogKind, runs it, and releases it with ReleaseWindow.
#include <QDialog>

#include "core/QueryCounts.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QPushButton;

namespace plat::ui {
class DataGrid;
}

namespace tools {

class TFrm_Clt_OpLog : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit TFrm_Clt_OpLog(QWidget* owner = nullptr);
  ~TFrm_Clt_OpLog() override;

  int BillId = 0;
  int LogKind = 0;  // 0 bill, 1 invoice

  plat::ui::DataGrid* cxGrid1;
  QPushButton* SpBtAdd;    // 导出
  QPushButton* SpBtClose;  // 退出
  plat::db::MemTable FDM_Master1;

  void StartLoadList();
  // True once the load started by showing the window has ended.
  bool Loaded() const { return m_loaded; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadListThread(plat::ui::HandBack& back);
  void QueryList();
  void SpBtAddClick();

  core::QueryCounts m_counts;
  bool m_shown = false;
  std::atomic<bool> m_loaded{false};
};

}  // namespace tools
