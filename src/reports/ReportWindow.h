#pragma once
// The frame every statistics window shares: the filter tab "统计条件" at the
// left with the period (date type, two dates, quick ranges) and the 统计
// button, a bar with the window's subtotal switches, its heading and the
// 导出 / 退出 buttons, and the grid with its popup menu (刷新, 收拢, 展开,
// 表格列配置). A load reads its inputs on the GUI thread, loads the layout and
// runs the statement on a worker behind the wait overlay, and hands the rows
// back to the grid; a newer load supersedes an older one, and a closed window
// takes no results. A failing statement shows its message and an empty grid.
#include <QWidget>
#include <atomic>
#include <optional>

#include "platform/dataset/MemTable.h"
#include "platform/grid/GridTypes.h"
#include "platform/ui/WorkerHost.h"
#include "statements/QuickDateRange.h"
#include "statements/ReportStatement.h"
#include "ui/common/GridExport.h"
#include "ui/common/LayoutColumns.h"

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace plat::ui {
class DataGrid;
class PopupEdit;
}  // namespace plat::ui

namespace reports {

class ReportWindow : public QWidget, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  // `dateTypes`: the two items of "日期类型" (index 0 the bill date); empty: no period filter.
  ReportWindow(QWidget* owner, const QString& caption, const QString& reportName,
               const QStringList& dateTypes, const QString& dateButtonCaption, bool banded);
  ~ReportWindow() override;

  QString ReportName;

  // Starts a full load (layout, columns, rows) or a rows-only load.
  void StartStatLayout();
  void StartStatQuery();
  // True while a load of this window runs.
  bool Loading() const { return m_running > 0; }

  plat::ui::DataGrid* Grid() const { return cxGrid1; }
  plat::db::MemTable& Rows() { return FDM_Master1; }
  // The message of the last failed statement; empty after a good load.
  QString LastError() const { return m_lastError; }
  // The statement of the last load.
  ReportStatement LastStatement() const { return m_lastStatement; }
  // Rows shown before the rest of a load is in (0: every load shows all its
  // rows at once; used where BuildFirstRows gives a statement). While only
  // those show, the figures of the footers and groups say they are loading,
  // the heading says so and 导出 waits.
  int FirstScreenRows = 0;
  bool ShowsFirstScreen() const { return m_firstScreen; }

  // Period controls (also for tests).
  QCheckBox* CheckBox1 = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QDateEdit* DateTimePicker2 = nullptr;
  QButtonGroup* RadioGroup1 = nullptr;
  QToolButton* SpdSelDate = nullptr;
  QLabel* LB_Msg = nullptr;

  // 统计: the conditions from the controls, then a full load.
  void SpeedButton3Click();
  // A quick range by its caption, then 统计.
  void SetQuickDateRange(const QString& caption);
  void SpeedButton2Click();  // 导出

 signals:
  // A load has put its rows (or its failure) into the grid.
  void LoadFinished();
  // A load has put its first screen of rows into the grid; the rest follows.
  void FirstRowsShown();
  // The window was closed (退出, Esc or its close box).
  void Closed();

 protected:
  // The window's conditions from its controls (统计) and at show.
  virtual void ReadConditions() = 0;
  virtual void ShowConditions() = 0;
  // The statement of the conditions as they stand (GUI thread).
  virtual ReportStatement BuildStatQuery() const = 0;
  // The first `rows` rows of that statement in the order they are listed
  // (GUI thread); none: no first screen.
  virtual std::optional<ReportStatement> BuildFirstRows(int rows) const {
    Q_UNUSED(rows);
    return std::nullopt;
  }
  // The statement fitted to the fields of the layout's columns (worker thread:
  // reads nothing that changes after construction). Default: as it stands.
  virtual ReportStatement FitToLayout(const ReportStatement& statement,
                                      const QStringList& layoutFields) const {
    Q_UNUSED(layoutFields);
    return statement;
  }
  // Bands, grouping and hidden columns after the layout's columns were made.
  virtual void ArrangeColumns(const QVector<ui::LayoutRow>& rows) { Q_UNUSED(rows); }
  // Whether the first column reads "小计" in group footers.
  virtual bool GroupsRows() const { return false; }
  // The zero filter of the rows (empty: none).
  virtual QString ZeroFilter() const { return {}; }
  // The field the rows are listed by, in their load order where it ties
  // (empty: load order).
  virtual QString RowOrder() const { return {}; }
  virtual void DrawCell(const plat::ui::CellContext& cell, plat::ui::CellStyle& style) const {
    Q_UNUSED(cell);
    Q_UNUSED(style);
  }
  // Double-click on a data row (record of FDM_Master1).
  virtual void OpenRow(int record) { Q_UNUSED(record); }
  virtual std::optional<ui::ExportRight> ExportRightOf() const = 0;

  // The period of the controls.
  PeriodFilter PeriodOfControls() const;
  // Adds a filter row (check box, caption, editor) to the filter tab.
  void AddFilterRow(QWidget* check, QWidget* label, QWidget* editor);
  // Adds a full-width block (a choice box) under the date type.
  void AddFilterBlock(QWidget* block);
  // What the heading puts before "按" + date type + "统计".
  virtual QString CaptionPrefix() const { return {}; }
  // A counterparty box with its lookup.
  plat::ui::PopupEdit* MakeCompanyBox();
  // A check box in the top bar; its click reloads the layout.
  QCheckBox* AddSubtotalSwitch(const QString& caption, bool checked);
  // A widget in the top bar beside the switches.
  void AddBarWidget(QWidget* widget);
  // A check box in the strip under the filters.
  QCheckBox* AddBottomCheck(const QString& caption, bool checked);
  // Applies ZeroFilter() to the rows loaded.
  void ApplyZeroRowFilter();
  // Value of a field of a record of the rows.
  QVariant RowValue(int record, const QString& field);
  int CurrentRecord() const;

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  plat::db::MemTable FDM_Master1;
  plat::ui::DataGrid* cxGrid1 = nullptr;

 private:
  void StartLoad(bool withLayout);
  // Puts loaded rows (or a failure) into the grid, as the first screen of a
  // load or as all of it (GUI thread); false for a failure.
  bool InstallRows(plat::db::MemTable loaded, const core::QueryCounts& counts,
                   const ReportStatement& statement, bool firstScreen);
  void BuildColumns(const QVector<ui::LayoutRow>& rows);
  void N5Click();

  QString m_caption;
  bool m_banded;
  bool m_shown = false;
  QWidget* m_filterPanel = nullptr;  // the tab "统计条件" with the 统计 button
  QTabWidget* PageControl1 = nullptr;
  QGridLayout* GridPanel1 = nullptr;
  int m_filterRow = 0;
  int m_blocks = 0;
  QVBoxLayout* Panel1 = nullptr;
  QHBoxLayout* m_bar = nullptr;
  QVBoxLayout* GridPanel2 = nullptr;
  QMenu* AutoResfreshPop1 = nullptr;
  std::atomic<int> m_generation{0};
  int m_running = 0;
  QString m_lastError;
  ReportStatement m_lastStatement;
  QStringList m_layoutFields;  // the fields of the columns built last (GUI thread)
  QString m_heading;           // the heading of the last load
  QPushButton* m_exportButton = nullptr;
  bool m_firstScreen = false;
};

}  // namespace reports
