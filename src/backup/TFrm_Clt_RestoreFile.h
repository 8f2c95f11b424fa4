#pragma once
// The restore window "数据恢复": the operator chooses a backup (a ZIP archive
// of the backups or a bare data file), the window has it checked and lists the
// data file and print styles it holds, the ticked ones are restored and the
// program starts again on them.
#include <QDialog>
#include <QString>
#include <QVector>

#include "backup/RestoreArchiveCheck.h"
#include "book/BookStepGate.h"
#include "platform/ui/HandBack.h"
#include "platform/ui/WorkerHost.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace backup {

class TFrm_Clt_RestoreFile : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT
 public:
  explicit TFrm_Clt_RestoreFile(QWidget* owner = nullptr);
  ~TFrm_Clt_RestoreFile() override;

  // Commands, as the buttons and the list's pop-up menu run them.
  void SpBtAddClick();       // "选择备份文件"
  void SpeedButton2Click();  // "删除": removes the ticked rows
  void BitBtn4Click();       // "恢复(&O)"
  void N16Click();           // "全选"
  void N18Click();           // "全清"
  void N4Click();            // "反选"

  QTreeWidget* ListView1 = nullptr;
  QLabel* LB_Msg = nullptr;
  QPushButton* SpBtAdd = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn1 = nullptr;

  QString ArchivePath;  // the chosen backup file
  QVector<RestoreEntry> BackupEntries;

  // The background colour a row gets: aqua when ticked or selected, the tooltip
  // colour on odd rows, else none (the list's own).
  static QColor RowColor(int row, bool ticked, bool selected);

  // "退出(&C)", Esc and the close box: refused while a check or restore runs;
  // otherwise the staging folder is emptied and the window closes.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void StartArchiveCheck(const QString& path);
  void ArchiveCheckThread(plat::ui::HandBack& back, const QString& path);
  void FillArchiveList();
  // `turn`: the book's step gate, held until the operator has read the result.
  void StartRestore(const QVector<RestoreEntry>& ticked, const data::BookStepGate::Ticket& turn);
  void RestoreThread(plat::ui::HandBack& back, const QVector<RestoreEntry>& ticked,
                     data::BookStepGate::Ticket turn);
  void RestartProgram(bool relaunch);
  // `closable` false for the restore itself: no "X" until it ends.
  void ShowWaitOverlayForList(bool show, const QString& text, bool closable = true);
  // Runs `step` on the GUI thread unless the window was closed meanwhile.
  void RecolorRows();
  void SetAllChecks(int mode);  // 0 clear, 1 set, 2 invert
};

}  // namespace backup
