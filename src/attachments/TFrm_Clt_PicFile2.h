#pragma once
// The image viewer: the opener's picture attachments one at a time, with
// navigation, zoom, the attachment's details and export. Given a stored
// row's key it steps through the opener's pictures; given the key 0 it
// shows the one file SingleFilePath (an editor row not saved yet).
#include <QImage>
#include <QVector>

#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentRow.h"

class QAction;
class QLabel;
class QScrollArea;
class QTextEdit;
class QToolBar;

namespace attachments {

class TFrm_Clt_PicFile2 : public AttachmentDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_PicFile2(QWidget* owner = nullptr);

  const AttachmentRows* FDM_Master1 = nullptr;  // the opener's rows, read when shown
  int ShowPicFileId = 0;
  QString SingleFilePath;

  double ZoomScale = 1.0;
  double ZoomScaleStep = 0.1;
  double StartZoomScale = 1.0;
  int PictureTotal = 0;
  int PictureIndex = 0;  // 1-based

  QToolBar* ToolBar1;
  QAction* SpBtFirst;
  QAction* SpBtPrior;
  QAction* SpBtNext;
  QAction* SpBtLast;
  QAction* ToolButton9;  // 原图
  QAction* ToolButton2;  // 放大
  QAction* ToolButton6;  // 缩小
  QAction* ToolButton5;  // 导出
  QAction* ToolButton4;  // 退出
  QScrollArea* ScrollBox1;
  QLabel* IMG_View;
  QTextEdit* RichEdit1;
  QLabel* StatusTotal;
  QLabel* StatusIndex;

  bool HasPicture() const { return !m_picture.isNull(); }
  const QImage& Picture() const { return m_picture; }
  // The key of the picture shown last (0 in single-file mode).
  int CurrentPicFileId() const;

  void Navigate(int index);  // 1-based, clamped
  void ToolButton2Click();   // 放大
  void ToolButton6Click();   // 缩小
  void ToolButton9Click();   // 原图
  void ToolButton5Click();   // 导出

 signals:
  void PictureLoaded();

 protected:
  void FormShow() override;
  // Dragging the picture with the mouse moves it inside the scroll box.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartLoadPicture();
  void LoadPictureFromImage(const QImage& image);
  void FillInfoText();
  void ApplyZoom();
  void UpdateNavigation();

  AttachmentRows m_pictures;  // the opener's pictures, copied when shown
  QImage m_picture;
  QPoint m_dragFrom;
  bool m_dragging = false;
};

}  // namespace attachments
