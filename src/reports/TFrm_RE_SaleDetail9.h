#pragma once
// 收支月度图: a year's income, expense and their difference per month, as a
// bar chart (柱形图) and a line chart (曲线图), by bill date or booking date,
// for every counterparty or one. A pass reads the year and date type as they
// stand and the counterparty of the last 统计, runs the month sums on a worker
// behind the wait overlay and draws the twelve months at once; a newer pass
// supersedes an older one, and a closed window takes no results.
#include <QWidget>
#include <atomic>

#include "platform/ui/WorkerHost.h"
#include "statements/MonthStatement.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;

namespace plat::chart {
class SeriesChart;
}
namespace plat::ui {
class PopupEdit;
}

namespace reports {

class TFrm_RE_SaleDetail9 : public QWidget, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_RE_SaleDetail9(QWidget* owner = nullptr);
  ~TFrm_RE_SaleDetail9() override;

  QComboBox* ComboBox1 = nullptr;  // 统计年度
  QCheckBox* CheckBox6 = nullptr;
  plat::ui::PopupEdit* Box_Company = nullptr;
  QButtonGroup* RadioGroup1 = nullptr;  // 0 开单日期, 1 记账日期
  QTabWidget* PageControl2 = nullptr;
  plat::chart::SeriesChart* Chart3 = nullptr;  // bars
  plat::chart::SeriesChart* Chart4 = nullptr;  // lines

  // 统计: takes the counterparty condition, then a pass.
  void SpeedButton3Click();
  // A pass with the stored counterparty condition (刷新, F5).
  void StartStatQuery();

  bool Loading() const { return m_running > 0; }
  // The message of the last failed pass; empty after a good one.
  QString LastError() const { return m_lastError; }
  // The filter of the last pass.
  MonthFilter LastFilter() const { return m_lastFilter; }

 signals:
  void LoadFinished();
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Empties and titles both charts and keeps them from drawing until EndCharts.
  void PrepareCharts();
  void EndCharts();

  bool m_shown = false;
  bool m_companyOn = false;  // the counterparty condition of the last 统计
  QString m_companyText;
  qint64 m_companyId = 0;
  std::atomic<int> m_generation{0};
  int m_running = 0;
  QString m_lastError;
  MonthFilter m_lastFilter;
};

}  // namespace reports
