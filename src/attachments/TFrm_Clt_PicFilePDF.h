#pragma once
// The PDF viewer (浏览PDF文件): a stored PDF attachment with its name,
// remark and size beside it; for an editor row not saved yet (key 0) the
// source file alone, without tool bar and details.
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentRow.h"

class QAction;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QTextEdit;
class QToolBar;

namespace attachments {

class TFrm_Clt_PicFilePDF : public AttachmentDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_PicFilePDF(QWidget* owner = nullptr);
  ~TFrm_Clt_PicFilePDF() override;

  const AttachmentRows* FDM_Master1 = nullptr;
  QString FileName;
  QString SourcePath;
  int PicFileId = 0;

  QToolBar* ToolBar1;
  QAction* ToolButton5;  // 刷新
  QAction* ToolButton4;  // 退出
  QTextEdit* RichEdit1;
  QStackedWidget* ViewStack;
  QPdfView* dxPDFViewer1;
  QLabel* LB_Message;  // shown in place of a document that cannot be opened
  QPdfDocument* Document;

  // Whether the last load showed a document.
  bool DocumentShown() const;
  void StartLoadDocument();

 signals:
  void DocumentLoaded();

 protected:
  void FormShow() override;

 private:
  void LoadDocument(const QString& path);
  void ShowDocumentInfo();

  AttachmentRow m_row;
  bool m_shown = false;
};

}  // namespace attachments
