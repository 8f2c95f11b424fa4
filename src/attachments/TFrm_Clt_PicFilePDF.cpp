/*
 * Shows one PDF, with its name, remark and size beside it when it is a stored attachment. FormShow
 * reads the public fields, so they must be set before the window is shown; it picks the row and
 * starts a load, and the refresh tool starts the same load again. A worker looks for the file,
 * then posts the steps that touch widgets and the document back to the window. m_shown and the
 * current page of ViewStack hold the outcome, and DocumentLoaded follows a failed load as well as
 * a good one.
 */
#include "attachments/TFrm_Clt_PicFilePDF.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"
#include "platform/ui/StepDropped.h"

namespace attachments {

TFrm_Clt_PicFilePDF::TFrm_Clt_PicFilePDF(QWidget* owner) : AttachmentDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_PicFilePDF"));
  setWindowTitle(QStringLiteral("浏览PDF文件"));
  QVBoxLayout* layout = MakeColumn();
  ToolBar1 = MakeToolBar(QStringLiteral("CoolBar1"));
  ToolButton5 = AddTool(ToolBar1, "ToolButton5", QStringLiteral("刷新"), QStyle::SP_BrowserReload);
  ToolButton4 = AddExitTool(ToolBar1, layout);

  auto* body = new QHBoxLayout();
  RichEdit1 = MakeDetailsPane();
  Document = new QPdfDocument(this);
  dxPDFViewer1 = new QPdfView(this);
  dxPDFViewer1->setObjectName(QStringLiteral("dxPDFViewer1"));
  dxPDFViewer1->setPageMode(QPdfView::PageMode::MultiPage);
  dxPDFViewer1->setZoomMode(QPdfView::ZoomMode::Custom);
  dxPDFViewer1->setDocument(Document);
  LB_Message = new QLabel(this);
  LB_Message->setObjectName(QStringLiteral("LB_Message"));
  LB_Message->setAlignment(Qt::AlignCenter);
  ViewStack = new QStackedWidget(this);
  ViewStack->addWidget(dxPDFViewer1);
  ViewStack->addWidget(LB_Message);
  body->addWidget(RichEdit1);
  body->addWidget(ViewStack, 1);
  layout->addLayout(body, 1);

  connect(ToolButton5, &QAction::triggered, this, &TFrm_Clt_PicFilePDF::StartLoadDocument);
  connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
}

// The view is a child of the window and still exists here, so the document is closed before either
// is destroyed.
TFrm_Clt_PicFilePDF::~TFrm_Clt_PicFilePDF() { Document->close(); }

bool TFrm_Clt_PicFilePDF::DocumentShown() const { return m_shown; }

void TFrm_Clt_PicFilePDF::FormShow() {
  if (PicFileId != 0 && FDM_Master1 != nullptr) {
    for (const AttachmentRow& row : *FDM_Master1) {
      // The details pane needs the whole row, not just the key. Without a match m_row stays empty
      // and the labels appear with blank values.
      if (row.picfileid == PicFileId) m_row = row;
    }
  } else {
    ToolBar1->hide();
    RichEdit1->hide();
  }
  StartLoadDocument();
}

void TFrm_Clt_PicFilePDF::StartLoadDocument() {
  // A refresh starts from nothing: until LoadDocument succeeds again, DocumentShown answers false.
  Document->close();
  m_shown = false;
  QString path;
  if (PicFileId == 0) {
    // An unsaved row has no stored file yet, so its source path is used as it is. A stored name
    // that fails the check leaves the path empty, which ends as a missing file.
    path = SourcePath;
  } else if (IsSafeStoredName(FileName)) {
    path = AttachmentFolder() + FileName;
  }
  const bool saved = PicFileId != 0;
  // The path and the flag are captured by value, so the worker reads no member that the window may
  // change meanwhile.
  StartWorker([this, path, saved](plat::ui::HandBack& back) {
    bool exists = false;
    try {
      back.Post([this] { ShowOverlay(true, QStringLiteral("正在打开文件，请稍候.......")); });
      exists = !path.isEmpty() && plat::fs::FileExists(path);
    } catch (const plat::ui::StepDropped&) {
      return;  // the program is closing
    } catch (...) {
      // Shown as a missing file.
      core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
    }
    try {
      back.Post([this, path, exists, saved] {
        ShowOverlay(false, QString());
        if (exists) {
          LoadDocument(path);
        } else {
          LB_Message->setText(QStringLiteral("文件不存在！"));
          ViewStack->setCurrentWidget(LB_Message);
        }
        if (saved) ShowDocumentInfo();
        emit DocumentLoaded();
      });
    } catch (const plat::ui::StepDropped&) {
      // The program is closing: nothing is left to show.
    } catch (...) {
      core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
    }
  });
}

void TFrm_Clt_PicFilePDF::LoadDocument(const QString& path) {
  const QPdfDocument::Error error = Document->load(path);
  // A file that loads without a page has nothing to show and counts as damaged too.
  if (error != QPdfDocument::Error::None || Document->pageCount() < 1) {
    Document->close();
    LB_Message->setText(QStringLiteral("无法打开该PDF文件，文件可能已损坏！"));
    ViewStack->setCurrentWidget(LB_Message);
    return;
  }
  m_shown = true;
  ViewStack->setCurrentWidget(dxPDFViewer1);
  // Each load starts at 100 percent, and the jump history of the previous load is dropped.
  dxPDFViewer1->setZoomFactor(1.0);
  dxPDFViewer1->pageNavigator()->clear();
}

void TFrm_Clt_PicFilePDF::ShowDocumentInfo() {
  const QString label = QStringLiteral("<span style=\"color:black;font-weight:normal\">%1</span><br>");
  const QString value = QStringLiteral("<span style=\"color:red;font-weight:bold\">%1</span><br><br>");
  // Name, remark and size are plain text and are escaped so that a "<" in them is not read as
  // markup. Each fills its own template before joining, so a "%1" inside a name is not replaced by
  // a later value.
  RichEdit1->setHtml(QStringLiteral("<br>") + label.arg(QStringLiteral("文件名称：")) +
                     value.arg(m_row.username.toHtmlEscaped()) + label.arg(QStringLiteral("备注：")) +
                     value.arg(m_row.remark.toHtmlEscaped()) + label.arg(QStringLiteral("文件大小：")) +
                     value.arg(m_row.filesize.toHtmlEscaped()));
}

}  // namespace attachments

#include "moc_TFrm_Clt_PicFilePDF.cpp"
