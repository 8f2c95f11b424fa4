/*
 * Shows one picture at a time with zooming, drag scrolling and export, and steps through the
 * pictures of a list. ShowPicFileId sets the mode before the window opens: a key, together with
 * FDM_Master1, gives list mode, while 0 shows the file at SingleFilePath without navigation or
 * details. StartLoadPicture resets the view, decodes on a worker and delivers the image to the GUI
 * thread, where m_picture stays the unscaled source for fitting, zooming and export. PictureIndex
 * counts from 1, one more than the position in m_pictures, and 0 stands for no picture.
 */
#include "attachments/TFrm_Clt_PicFile2.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"
#include "platform/img/Image.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"

namespace attachments {

TFrm_Clt_PicFile2::TFrm_Clt_PicFile2(QWidget* owner) : AttachmentDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_PicFile2"));
  setWindowTitle(QStringLiteral("原始图片"));
  QVBoxLayout* layout = MakeColumn();
  ToolBar1 = MakeToolBar(QString());
  SpBtFirst = AddTool(ToolBar1, "SpBtFirst", QStringLiteral("首张(&F)"), QStyle::SP_MediaSkipBackward);
  SpBtPrior = AddTool(ToolBar1, "SpBtPrior", QStringLiteral("上一张(&P)"), QStyle::SP_MediaSeekBackward);
  SpBtNext = AddTool(ToolBar1, "SpBtNext", QStringLiteral("下一张(&N)"), QStyle::SP_MediaSeekForward);
  SpBtLast = AddTool(ToolBar1, "SpBtLast", QStringLiteral("尾张(&E)"), QStyle::SP_MediaSkipForward);
  QAction* separator1 = ToolBar1->addSeparator();
  ToolButton9 = AddTool(ToolBar1, "ToolButton9", QStringLiteral("原图"), QStyle::SP_TitleBarNormalButton);
  ToolButton2 = AddTool(ToolBar1, "ToolButton2", QStringLiteral("放大"), QStyle::SP_ArrowUp);
  ToolButton6 = AddTool(ToolBar1, "ToolButton6", QStringLiteral("缩小"), QStyle::SP_ArrowDown);
  QAction* separator2 = ToolBar1->addSeparator();
  ToolButton5 = AddTool(ToolBar1, "ToolButton5", QStringLiteral("导出"), QStyle::SP_DialogSaveButton);
  // FormShow finds the separators again by these names in order to hide them, so the names must
  // match there.
  separator1->setObjectName(QStringLiteral("ToolButton8"));
  separator2->setObjectName(QStringLiteral("ToolButton3"));
  ToolButton4 = AddExitTool(ToolBar1, layout);

  auto* body = new QHBoxLayout();
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setAlignment(Qt::AlignCenter);
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  IMG_View = new QLabel(this);
  IMG_View->setObjectName(QStringLiteral("IMG_View"));
  IMG_View->setAlignment(Qt::AlignCenter);
  ScrollBox1->setWidget(IMG_View);
  ScrollBox1->setWidgetResizable(true);
  RichEdit1 = MakeDetailsPane();
  body->addWidget(ScrollBox1, 1);
  body->addWidget(RichEdit1);
  layout->addLayout(body, 1);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("Panel3"));
  status->setSizeGripEnabled(false);
  StatusTotal = new QLabel(QStringLiteral("总张数："), status);
  StatusIndex = new QLabel(QStringLiteral("当前张："), status);
  StatusTotal->setMinimumWidth(105);
  status->addWidget(StatusTotal);
  status->addWidget(StatusIndex);
  layout->addWidget(status);

  connect(SpBtFirst, &QAction::triggered, this, [this] { Navigate(1); });
  connect(SpBtPrior, &QAction::triggered, this, [this] { Navigate(PictureIndex - 1); });
  connect(SpBtNext, &QAction::triggered, this, [this] { Navigate(PictureIndex + 1); });
  connect(SpBtLast, &QAction::triggered, this, [this] { Navigate(PictureTotal); });
  connect(ToolButton9, &QAction::triggered, this, &TFrm_Clt_PicFile2::ToolButton9Click);
  connect(ToolButton2, &QAction::triggered, this, &TFrm_Clt_PicFile2::ToolButton2Click);
  connect(ToolButton6, &QAction::triggered, this, &TFrm_Clt_PicFile2::ToolButton6Click);
  connect(ToolButton5, &QAction::triggered, this, &TFrm_Clt_PicFile2::ToolButton5Click);
  connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
  for (QAction* a : {SpBtPrior, SpBtNext}) {
    a->setShortcutContext(Qt::WindowShortcut);
  }
  IMG_View->installEventFilter(this);
  IMG_View->setCursor(Qt::OpenHandCursor);
  SpBtPrior->setShortcuts({QKeySequence(Qt::Key_Left)});
  SpBtNext->setShortcuts({QKeySequence(Qt::Key_Right)});
}

// Drags the picture by moving the scroll bars against the mouse, one step per move event: from x
// 500 to 520 the delta is 20 and a bar at 100 goes to 80. Global positions are used because the
// label itself moves while scrolling, which would distort positions measured inside it.
bool TFrm_Clt_PicFile2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == IMG_View) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        m_dragging = true;
        m_dragFrom = mouse->globalPosition().toPoint();
        return true;
      case QEvent::MouseMove:
        if (m_dragging) {
          const QPoint delta = mouse->globalPosition().toPoint() - m_dragFrom;
          m_dragFrom = mouse->globalPosition().toPoint();
          ScrollBox1->horizontalScrollBar()->setValue(ScrollBox1->horizontalScrollBar()->value() - delta.x());
          ScrollBox1->verticalScrollBar()->setValue(ScrollBox1->verticalScrollBar()->value() - delta.y());
        }
        // A move without a pressed button is passed on to the label.
        return m_dragging;
      case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
      default:
        break;
    }
  }
  return AttachmentDialog::eventFilter(watched, event);
}

int TFrm_Clt_PicFile2::CurrentPicFileId() const {
  if (PictureIndex < 1 || PictureIndex > m_pictures.size()) return 0;
  return m_pictures[PictureIndex - 1].picfileid;
}

void TFrm_Clt_PicFile2::FormShow() {
  if (ShowPicFileId != 0 && FDM_Master1 != nullptr) {
    for (const AttachmentRow& row : *FDM_Master1) {
      // Only rows with the show flag take part, and they are copied, so paging does not depend on
      // the caller's list afterwards.
      if (row.showflag == 1) m_pictures.push_back(row);
    }
    PictureTotal = m_pictures.size();
    PictureIndex = PictureTotal > 0 ? 1 : 0;
    // The first picture is the default until the wanted key is found. With keys 4, 6 and 9, of
    // which 6 is not flagged, m_pictures holds 4 and 9, and key 9 gives picture 2 of 2.
    for (int i = 0; i < m_pictures.size(); ++i) {
      if (m_pictures[i].picfileid == ShowPicFileId) PictureIndex = i + 1;
    }
    UpdateNavigation();
  } else {
    for (QAction* a : {SpBtFirst, SpBtPrior, SpBtNext, SpBtLast, ToolButton5}) a->setVisible(false);
    for (QAction* a : ToolBar1->actions()) {
      if (a->objectName() == QLatin1String("ToolButton8") || a->objectName() == QLatin1String("ToolButton3"))
        a->setVisible(false);
    }
    RichEdit1->hide();
    findChild<QStatusBar*>(QStringLiteral("Panel3"))->hide();
  }
  StartLoadPicture();
}

// With no pictures both numbers are 0, and with one both are 1; either way all four buttons are
// disabled.
void TFrm_Clt_PicFile2::UpdateNavigation() {
  StatusTotal->setText(QStringLiteral("总张数：") + QString::number(PictureTotal));
  StatusIndex->setText(QStringLiteral("当前张：") + QString::number(PictureIndex));
  SpBtFirst->setEnabled(PictureIndex > 1);
  SpBtPrior->setEnabled(PictureIndex > 1);
  SpBtNext->setEnabled(PictureIndex < PictureTotal);
  SpBtLast->setEnabled(PictureIndex < PictureTotal);
}

void TFrm_Clt_PicFile2::Navigate(int index) {
  // An empty list has to leave here, because the limits below would be 1 and 0.
  if (ShowPicFileId == 0 || PictureTotal == 0) return;
  // The buttons pass their target unchecked: on picture 5 of 5 the next one would be 6, which is
  // cut to 5 and then dropped as unchanged, without a reload.
  index = qBound(1, index, PictureTotal);
  if (index == PictureIndex) return;
  PictureIndex = index;
  UpdateNavigation();
  StartLoadPicture();
}

void TFrm_Clt_PicFile2::StartLoadPicture() {
  ZoomScale = 1.0;
  StartZoomScale = 1.0;
  IMG_View->clear();
  // With the old picture gone, fitting, zooming and export do nothing until the new one arrives,
  // since each of them tests m_picture first.
  m_picture = QImage();
  const bool single = ShowPicFileId == 0;
  QString path;
  if (single) {
    path = SingleFilePath;
  } else if (PictureIndex >= 1) {
    const QString stored = m_pictures[PictureIndex - 1].filename;
    // A stored name that fails the check leaves the path empty: no picture is loaded, but the
    // details are still filled in.
    if (IsSafeStoredName(stored)) path = AttachmentFolder() + stored;
  }
  StartWorker([this, path, single](plat::ui::HandBack& back) {
    QImage image;
    // Tells two kinds of empty image apart. With nothing tried the area stays blank; a load that
    // was tried and gave no image, or threw, ends in the message of LoadPictureFromImage. A
    // missing single file counts as tried, a missing stored file does not.
    bool tried = false;
    try {
      back.Post([this] {
        ShowOverlay(true, core::WaitTextLoading);
        RichEdit1->clear();
      });
      // The picture is decoded here; a missing stored file leaves the area empty.
      if (!path.isEmpty() && (single || plat::fs::FileExists(path))) {
        tried = true;
        image = plat::img::Load(path);
      }
    } catch (const plat::ui::StepDropped&) {
      return;  // the program is closing
    } catch (...) {
      // The picture area stays empty.
      core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
    }
    // The delivery has a try block of its own, so a failed load still reaches the step that takes
    // the overlay down.
    try {
      back.Deliver(std::move(image), [this, tried, single](QImage loaded) {
        ShowOverlay(false, QString());
        if (tried) LoadPictureFromImage(loaded);
        if (!single) FillInfoText();
        emit PictureLoaded();
      });
    } catch (const plat::ui::StepDropped&) {
      // The program is closing: nothing is left to show.
    } catch (...) {
      core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
    }
  });
}

void TFrm_Clt_PicFile2::LoadPictureFromImage(const QImage& image) {
  if (image.isNull()) {
    IMG_View->setText(QStringLiteral("无图片或图片格式错误！"));
    return;
  }
  m_picture = image;
  const QSize area = ScrollBox1->viewport()->size();
  // A picture larger than the area gets 0.5 as the base for zoom steps. This is not the ratio at
  // which it is shown: the fit below may shrink it much further, and the first zoom step still
  // counts from 0.5.
  if (image.width() > area.width() || image.height() > area.height()) {
    ZoomScale = 0.5;
    StartZoomScale = 0.5;
  }
  ToolButton9Click();
}

void TFrm_Clt_PicFile2::FillInfoText() {
  if (PictureIndex < 1) return;
  const AttachmentRow& row = m_pictures[PictureIndex - 1];
  const QString label = QStringLiteral("<span style=\"color:black;font-weight:normal\">%1</span><br>");
  const QString value = QStringLiteral("<span style=\"color:red;font-weight:bold\">%1</span><br><br>");
  // The texts are escaped because setHtml would read a "<" in them as markup. Each goes into its
  // own template, so a "%1" inside a remark is not replaced by a later arg.
  RichEdit1->setHtml(label.arg(QStringLiteral("图片名称：")) + value.arg(row.username.toHtmlEscaped()) +
                     label.arg(QStringLiteral("备注：")) + value.arg(row.remark.toHtmlEscaped()) +
                     label.arg(QStringLiteral("文件大小：")) + value.arg(row.filesize.toHtmlEscaped()));
}

void TFrm_Clt_PicFile2::ToolButton9Click() {
  if (m_picture.isNull()) return;
  ZoomScale = StartZoomScale;
  // Fitted into the visible area, never enlarged.
  ScrollBox1->setWidgetResizable(true);
  // Four pixels less each way keep the pixmap inside the viewport. With an area of 800 by 600, a
  // picture of 1600 by 900 is fitted into 796 by 596 and comes out 796 by 447.
  const QSize area = ScrollBox1->viewport()->size() - QSize(4, 4);
  QImage shown = m_picture;
  if (shown.width() > area.width() || shown.height() > area.height())
    shown = m_picture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  IMG_View->setPixmap(QPixmap::fromImage(shown));
}

void TFrm_Clt_PicFile2::ToolButton2Click() {
  if (m_picture.isNull()) return;
  // The step is taken only when the result stays below 3.0, so that value itself is not reached.
  if (ZoomScale + ZoomScaleStep < 3.0) {
    ZoomScale += ZoomScaleStep;
    ApplyZoom();
  }
}

void TFrm_Clt_PicFile2::ToolButton6Click() {
  if (m_picture.isNull()) return;
  // The test keeps the scale above zero. The result is rounded to two decimals so that repeated
  // steps gather no floating-point error: from 0.5 with a step of 0.1, 40.5 is floored to 40 and
  // gives 0.4.
  if (ZoomScale > ZoomScaleStep) {
    ZoomScale = std::floor((ZoomScale - ZoomScaleStep) * 100 + 0.500000001) / 100;
    ApplyZoom();
  }
}

// Scales from m_picture and not from the pixmap on show, so repeated zooming does not add blur.
// Sizes are cut to whole pixels but held at 1 or more: 3 pixels at 0.25 would give 0. Resizing by
// the scroll area is switched off so that the label can outgrow the viewport and be scrolled;
// ToolButton9Click switches it on again.
void TFrm_Clt_PicFile2::ApplyZoom() {
  const int width = qMax(1, static_cast<int>(m_picture.width() * ZoomScale));
  const int height = qMax(1, static_cast<int>(m_picture.height() * ZoomScale));
  ScrollBox1->setWidgetResizable(false);
  IMG_View->setPixmap(
      QPixmap::fromImage(m_picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  // The label is at least as large as the viewport, so a smaller picture stays centred: 400 pixels
  // wide in a viewport of 800, it gets a label of 800.
  IMG_View->resize(qMax(width, ScrollBox1->viewport()->width()),
                   qMax(height, ScrollBox1->viewport()->height()));
}

// Writes the decoded picture at full size, not the zoomed view and not a copy of the stored file,
// so the data is encoded anew.
void TFrm_Clt_PicFile2::ToolButton5Click() {
  if (m_picture.isNull() || PictureIndex < 1) return;
  const plat::ui::SaveChoice choice =
      plat::ui::Prompt::SaveFile(m_pictures[PictureIndex - 1].username, QString(), QString());
  if (!choice.accepted || choice.path.isEmpty()) return;
  // The picture goes out in the format of the chosen name, or as PNG when its extension names none.
  if (!plat::img::SaveByExtension(m_picture, choice.path)) m_picture.save(choice.path, "PNG");
}

}  // namespace attachments

#include "moc_TFrm_Clt_PicFile2.cpp"
