#pragma once
// The attachment editor (编辑图文): collects files, whole folders, pasted
// pictures and camera captures as staged rows of one owner. Opened from the
// attachment list (SaveOnOk 1) it writes the rows itself; opened by a bill or
// invoice still being entered (SaveOnOk 0) it hands the rows back on OK.
#include <QStringList>

#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentRow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace plat::ui {
class ActivityIndicator;
}

namespace attachments {

class AttachmentRowsModel;

class TFrm_Clt_PicFile3 : public AttachmentDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_PicFile3(QWidget* owner = nullptr);

  int ReferBillKind = 0;
  int ReferMasterId = 0;
  int ReferDetailId = 0;
  int ModifyMode = 0;  // 1: edits the stored rows chosen in the list
  int SaveOnOk = 0;    // 1: OK writes the rows; 0: OK hands them back
  QString LoadFilter;
  QString SubjectText;
  QString DetailFileUid;
  int ResultOk = 0;
  int FileCount = 0;
  QString FolderPath;

  // The staged rows (copied in by a bill or invoice before the run, read after it).
  AttachmentRows StagedRows() const;
  void SetStagedRows(const AttachmentRows& rows);
  AttachmentRowsModel* Model() const { return FDM_Master1; }

  QLabel* Label1;
  plat::ui::ActivityIndicator* AID_Tree;
  QProgressBar* ProgressBar1;
  QPushButton* SpBtAdd_File;
  QPushButton* SpBtAdd_Dir;
  QPushButton* SpBtPaste;
  QPushButton* SpBtCamera;
  QPushButton* SpBtCopy;
  QPushButton* SpBtDel;
  QPushButton* SpBtClearAll;
  QPushButton* SpBtPreview;
  QTableView* cxGrid1;
  QPushButton* BitBtn4;  // 确定(&O)
  QPushButton* BitBtn1;  // 退出(&C)

  void SpBtAdd_FileClick();
  void SpBtAdd_DirClick();
  void SpBtPasteClick();
  void SpBtCameraClick();
  void SpBtCopyClick();
  void SpBtDelClick();
  void SpBtClearAllClick();
  void SpBtPreviewClick();
  void StartSaveAttachments();

  // Adds the files in the given order, or every file under a folder, on a worker.
  void StartAddFiles(const QStringList& paths);
  void StartAddFolder(const QString& folder);
  // The files under a folder at every depth, hidden ones included: a folder's own files in
  // name order, then its subfolders' files, the subfolders in name order.
  static QStringList FolderFiles(const QString& folder);
  // The closing word of a save that left files out: how many.
  static QString NotAttachedText(int count);

 signals:
  // A load, an add, a paste or a save has finished.
  void WorkFinished();

 protected:
  void FormShow() override;

 private:
  void LoadListThread(plat::ui::HandBack& back);
  void ShowWaitOverlay(bool show, const QString& text);
  void ShowProgress(int step, int maximum = 0);
  void AddRowsThread(plat::ui::HandBack& back, const QStringList& paths);
  void SetAdding(bool adding);
  int CurrentRow() const;
  AttachmentRowsModel* FDM_Master1;
};

}  // namespace attachments
