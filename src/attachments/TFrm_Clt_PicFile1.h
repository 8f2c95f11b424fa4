#pragma once
// The attachment list of one saved bill or invoice (图文管理): a gallery of
// thumbnails and file-type icons, loaded on a worker behind the wait overlay.
// From it the operator adds and edits attachments in the editor, deletes the
// checked ones, exports a stored file and opens an attachment in the viewer
// that suits it.
#include <QImage>
#include <QVector>

#include "attachments/AttachmentBatch.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentRow.h"

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QToolBar;

namespace attachments {

class TFrm_Clt_PicFile1 : public AttachmentDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_PicFile1(QWidget* owner = nullptr);

  int ReferBillKind = 0;
  int ReferMasterId = 0;
  int ReferDetailId = 0;
  QString LoadFilter;
  QString ExportFileName;
  QString ExportDisplayName;
  AttachmentRows FDM_Master1;  // the rows shown, in the load's order

  // Size of the tile pictures.
  static constexpr int kTileBox = 128;

  QToolBar* ToolBar1;
  QAction* ToolButton1;  // 新增
  QAction* ToolButton7;  // 修改
  QAction* ToolButton3;  // 删除
  QAction* ToolButton4;  // 退出
  QListWidget* dxGalleryControl1;
  QMenu* AutoResfreshPop1;
  QAction* N6;   // 刷新
  QAction* N3;   // 全选
  QAction* N4;   // 全清
  QAction* N10;  // 导出图文
  QProgressBar* PB_Progress;
  QLabel* StatusPanel0;  // 总数：
  QLabel* StatusPanel1;  // 当前：

  // Tile data roles.
  static constexpr int kRoleId = Qt::UserRole;
  static constexpr int kRoleFileName = Qt::UserRole + 1;
  static constexpr int kRoleFileType = Qt::UserRole + 2;
  static constexpr int kRoleShowFlag = Qt::UserRole + 3;

  void ToolButton1Click();
  void ToolButton7Click();
  void ToolButton3Click();
  void N6Click();
  void N3Click();
  void N4Click();
  void N10Click();
  // Opens the first checked tile (the double-clicked one when none is checked).
  void OpenAttachment(QListWidgetItem* clicked);

  // The checked tiles' keys in gallery order.
  QVector<int> CheckedIds() const;
  // The row of a key, or nullptr.
  const AttachmentRow* RowById(int picfileid) const;

  // Starts the load on a worker; `done` (optional) runs on the GUI thread after it.
  void StartLoadList();

 signals:
  // A load, a deletion or an export has finished (for tests and callers).
  void WorkFinished();

 protected:
  void FormShow() override;

 private:
  struct LoadedTile {
    AttachmentRow row;
    QImage image;
  };
  void LoadListThread(plat::ui::HandBack& back);
  void FillAttachmentGallery(const QVector<LoadedTile>& tiles);
  void ShowWaitOverlay(bool show, const QString& text);
  void UpdateStatus();
  void StartDeleteAttachments();
  void RemoveDeletedRows(const QVector<int>& deleted);
  void StartExportFile();
  QListWidgetItem* FirstCheckedItem() const;
  void RunEditor(bool modify, const QString& filter);
};

}  // namespace attachments
