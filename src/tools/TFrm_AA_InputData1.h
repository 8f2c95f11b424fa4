#pragma once
// The import wizard: counterparties, income bills or expense bills from one
// worksheet of an Excel workbook (.xls or .xlsx). Three pages shown one at a
// time: the file page (kind, template, workbook, sheet), the mapping page
// (which sheet column feeds which system field) and the results page (rows
// imported, rows refused with their reason). Reading the workbook, reading
// its sheet and the import run on a worker; each can be stopped with
// 停止导入, Esc or the close box, and the wizard closes once it has stopped.
// Opening: construct, set ImportKind, plat::ui::RunModal, plat::ui::ReleaseWindow.
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/sheet/SheetSource.h"
#include "tools/GuardedDialog.h"
#include "tools/ImportContext.h"
#include "tools/ImportFields.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tools {

class TFrm_AA_InputData1 : public GuardedDialog {
  Q_OBJECT
 public:
  explicit TFrm_AA_InputData1(QWidget* owner = nullptr);
  ~TFrm_AA_InputData1() override;

  void reject() override;

  int ImportKind = 0;

  QLabel* Label1;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet3;
  QLabel* Label3;
  QComboBox* Box_InputFlag;
  QLabel* Label4;
  QLabel* Label5;  // 查看导入模板
  QLineEdit* Edit1;
  QPushButton* SpeedButton1;
  QLabel* Label6;
  QComboBox* Box_Sheet;
  QLabel* LB_ShowExcel;
  QLabel* Label7;
  QLabel* Label8;
  QTableWidget* ValueListEditor1;
  QLabel* Label9;
  QLabel* Label10;
  QLabel* Label11;         // what the run is doing, then how it ended
  QTreeWidget* ListView3;  // 已导入
  QTreeWidget* ListView2;  // 未导入: failed or left out by the operator's choice
  QMenu* PopupMenu1;
  QLabel* LB_OfficialURL;
  QProgressBar* ProgressBar1;
  QLabel* LB_Reading;    // what is read while the workbook or its sheet is read
  QPushButton* BitBtn1;  // 上一步
  QPushButton* BitBtn2;  // 下一步
  QPushButton* BitBtn3;  // 停止导入, shown while a run works
  QPushButton* BitBtn4;  // 退出

  void FormShow();
  void Box_InputFlagPropertiesChange();
  void SpeedButton1Click();
  void Label5Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void N1Click();
  void N2Click();
  void LB_OfficialURLClick();

  // The field map as the mapping page shows it.
  ImportMap CurrentMap() const;
  // The workbook opened by the file page (nullptr before one was chosen).
  plat::sheet::SheetSource* Workbook() const { return m_workbook.get(); }
  // Opens `path` as SpeedButton1Click does after the file dialog: the
  // workbook is read on a worker behind the wait overlay, and the sheet list
  // is filled (or the reason shown) when the worker is done.
  void OpenWorkbook(const QString& path);

  // Main-thread steps of the import worker. A run shows no overlay: the
  // wizard stays usable, so that 停止导入 (or the close box) can stop it
  // between rows.
  void ShowImportRunning(bool running, QString text);
  void UpdateImportProgress(int mode, int value);
  // A row's line: stored (the list of imported rows), failed or left out by
  // the operator's choice (the list of rows not imported).
  enum ResultOutcome : int { kResultImported = 0, kResultFailed = 1, kResultLeftOut = 2 };
  void AddImportResultItem(int outcome, int n, QString reason);
  // True while an import run works; while the workbook or its sheet is read.
  bool ImportRunning() const { return m_importing; }
  bool Reading() const { return m_reading; }

  void StartImportThread();
  void ImportThread();

  // Reading the workbook or the chosen sheet on a worker, and its main-thread
  // ending: the sheet list, the mapping page, or the reason it failed.
  void LoadThread();
  void FinishLoad();

 signals:
  // A run has ended (done, stopped or broken off): what it stored is committed.
  void ImportRunEnded();

 protected:
  void showEvent(QShowEvent* event) override;
  // Esc and the close box stop a run (the wizard stays until it has stopped).
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFilePage();
  void BuildMappingPage();
  void BuildResultsPage();
  QWidget* BuildFooter();
  void ShowPage(int page);
  void MappingStep();
  void StartStep();
  void FillMapping(const ImportMap& map, const QStringList& columns);
  void ExportList(QTreeWidget* list, const QString& fileName);

  void StartLoad(bool open);
  void ShowReading(bool reading);

  std::shared_ptr<plat::sheet::SheetSource> m_workbook;
  // The read the load worker does: open m_loadPath, or select m_loadSheet of
  // m_loading; its result and its failure text.
  bool m_loadOpen = false;
  QString m_loadPath;
  QString m_loadSheet;
  std::shared_ptr<plat::sheet::SheetSource> m_loading;
  QString m_loadError;
  bool m_loadStopped = false;
  bool m_reading = false;
  // What the running import reads; set before the worker starts.
  std::shared_ptr<plat::sheet::SheetSource> m_runSheet;
  std::unique_ptr<ImportContext> m_runContext;
  bool m_running = false;
  bool m_importing = false;
  // The lines of the run under way, put into their lists when it ends: a
  // list lays out every row it holds whenever rows join it, so a line a row
  // made the run cost more the more lines were shown before.
  bool m_holdLines = false;
  std::vector<std::unique_ptr<QTreeWidgetItem>> m_heldImported;
  std::vector<std::unique_ptr<QTreeWidgetItem>> m_heldNotImported;
  void ShowHeldLines();
  // Set by 停止导入 on the GUI thread, read by the import worker between rows
  // and by the load worker while it reads the file.
  std::atomic<bool> m_stopImport{false};
  bool m_shown = false;
};

}  // namespace tools
