/*
 * Shows the attachments of one record as a gallery and starts the work on them. Loading, deleting
 * and exporting run on a worker that posts its results back to the GUI thread, while editing and
 * viewing open modal windows over this one. Tiles carry the key, stored name, type and show flag
 * in their data roles, and FDM_Master1 holds the matching rows for the viewers, so the two are
 * filled and trimmed together. The Refer fields must be set before the window is shown, because
 * FormShow builds the load filter from them.
 */
#include "attachments/TFrm_Clt_PicFile1.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentMap>

#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "attachments/GalleryPicture.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "attachments/TFrm_Clt_PicFile3.h"
#include "attachments/TFrm_Clt_PicFilePDF.h"
#include "attachments/TFrm_Clt_PicFileVideo.h"
#include "core/Globals.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"

namespace attachments {

using plat::ui::Answer;
using plat::ui::Prompt;

TFrm_Clt_PicFile1::TFrm_Clt_PicFile1(QWidget* owner) : AttachmentDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_PicFile1"));
  setWindowTitle(QStringLiteral("图文管理"));
  QVBoxLayout* layout = MakeColumn();

  ToolBar1 = MakeToolBar(QStringLiteral("ToolBar1"));
  ToolButton1 = AddTool(ToolBar1, "ToolButton1", QStringLiteral("新增"), QStyle::SP_FileDialogNewFolder);
  ToolButton7 = AddTool(ToolBar1, "ToolButton7", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
  ToolButton3 = AddTool(ToolBar1, "ToolButton3", QStringLiteral("删除"), QStyle::SP_TrashIcon);
  ToolButton4 = AddExitTool(ToolBar1, layout);

  dxGalleryControl1 = new QListWidget(this);
  dxGalleryControl1->setObjectName(QStringLiteral("dxGalleryControl1"));
  dxGalleryControl1->setViewMode(QListView::IconMode);
  dxGalleryControl1->setIconSize(QSize(kTileBox, kTileBox));
  // With a tile box of 128 the cells are 168 by 172 pixels, which leaves room for the caption
  // under the picture.
  dxGalleryControl1->setGridSize(QSize(kTileBox + 40, kTileBox + 44));
  dxGalleryControl1->setResizeMode(QListView::Adjust);
  dxGalleryControl1->setMovement(QListView::Static);
  dxGalleryControl1->setWordWrap(true);
  dxGalleryControl1->setUniformItemSizes(true);
  dxGalleryControl1->setSelectionMode(QAbstractItemView::SingleSelection);
  dxGalleryControl1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(dxGalleryControl1, 1);

  AutoResfreshPop1 = new QMenu(this);
  AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
  N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
  N6->setShortcut(QKeySequence(Qt::Key_F5));
  N6->setShortcutContext(Qt::WindowShortcut);
  // Adding the action to the window as well lets F5 work while the context menu is closed.
  addAction(N6);
  N3 = AutoResfreshPop1->addAction(QStringLiteral("全选"));
  N4 = AutoResfreshPop1->addAction(QStringLiteral("全清"));
  AutoResfreshPop1->addSeparator();
  N10 = AutoResfreshPop1->addAction(QStringLiteral("导出图文"));

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setSizeGripEnabled(false);
  PB_Progress = new QProgressBar(status);
  PB_Progress->setObjectName(QStringLiteral("PB_Progress"));
  PB_Progress->setFixedWidth(100);
  PB_Progress->setTextVisible(false);
  PB_Progress->hide();
  StatusPanel0 = new QLabel(QStringLiteral("总数：0"), status);
  StatusPanel1 = new QLabel(QStringLiteral("当前：0"), status);
  StatusPanel0->setMinimumWidth(105);
  StatusPanel1->setMinimumWidth(105);
  status->addWidget(PB_Progress);
  status->addWidget(StatusPanel0);
  status->addWidget(StatusPanel1);
  layout->addWidget(status);

  connect(ToolButton1, &QAction::triggered, this, &TFrm_Clt_PicFile1::ToolButton1Click);
  connect(ToolButton7, &QAction::triggered, this, &TFrm_Clt_PicFile1::ToolButton7Click);
  connect(ToolButton3, &QAction::triggered, this, &TFrm_Clt_PicFile1::ToolButton3Click);
  connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
  connect(N6, &QAction::triggered, this, &TFrm_Clt_PicFile1::N6Click);
  connect(N3, &QAction::triggered, this, &TFrm_Clt_PicFile1::N3Click);
  connect(N4, &QAction::triggered, this, &TFrm_Clt_PicFile1::N4Click);
  connect(N10, &QAction::triggered, this, &TFrm_Clt_PicFile1::N10Click);
  connect(dxGalleryControl1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A scroll area reports this position in viewport coordinates, so it is mapped from the
    // viewport and not from the list widget.
    AutoResfreshPop1->popup(dxGalleryControl1->viewport()->mapToGlobal(pos));
  });
  connect(dxGalleryControl1, &QListWidget::itemDoubleClicked, this, &TFrm_Clt_PicFile1::OpenAttachment);
  connect(dxGalleryControl1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    StatusPanel1->setText(QStringLiteral("当前：") + QString::number(dxGalleryControl1->row(item) + 1));
  });
}

void TFrm_Clt_PicFile1::FormShow() {
  dxGalleryControl1->clear();
  // The filter is built anew from the owner's keys, so a LoadFilter set by the caller before
  // showing is overwritten.
  LoadFilter = AttachmentOwner{ReferBillKind, ReferMasterId, ReferDetailId}.Filter();
  StartLoadList();
}

void TFrm_Clt_PicFile1::StartLoadList() {
  StartWorker([this](plat::ui::HandBack& back) { LoadListThread(back); });
}

// Runs on the worker: reads the rows, prepares the tile pictures and delivers both in one piece.
// WorkFinished is emitted in the same post that lifts the overlay, after it, so a listener finds
// the window usable again.
void TFrm_Clt_PicFile1::LoadListThread(plat::ui::HandBack& back) {
  WorkThenFinish(
      [&] {
        back.Post([this] { ShowWaitOverlay(true, core::WaitTextLoading); });
        const QString filter = LoadFilter;  // written on the GUI thread before the worker started
        const std::optional<AttachmentRows> rows =
            LoadAttachmentRows(filter, QStringLiteral("defaultflag asc,picfileid asc"));
        // The tile pictures are read here, off the GUI thread and several at a
        // time (the reads hand nothing back); the fill only places them.
        QVector<LoadedTile> tiles;
        // When the read fails, tiles stays empty and the delivery clears the gallery, so old tiles
        // do not remain. blockingMapped returns its results in input order, so the gallery follows
        // the sort whichever picture is ready first.
        if (rows) {
          tiles = QtConcurrent::blockingMapped<QVector<LoadedTile>>(*rows, [](const AttachmentRow& row) {
            return LoadedTile{row, TileImage(row, kTileBox)};
          });
        }
        back.Deliver(std::move(tiles), [this](QVector<LoadedTile> loaded) { FillAttachmentGallery(loaded); });
      },
      [&] {
        back.Post([this] {
          ShowWaitOverlay(false, QString());
          emit WorkFinished();
        });
      });
}

// Replaces the gallery and FDM_Master1 together, in the same order. Check marks are not carried
// over: after a reload each tile starts unchecked.
void TFrm_Clt_PicFile1::FillAttachmentGallery(const QVector<LoadedTile>& tiles) {
  dxGalleryControl1->clear();
  FDM_Master1.clear();
  PB_Progress->setRange(0, tiles.size());
  PB_Progress->setValue(0);
  PB_Progress->show();
  for (const LoadedTile& tile : tiles) {
    FDM_Master1.push_back(tile.row);
    // The image becomes a pixmap only here, because pixmaps belong to the GUI thread while the
    // worker may build a QImage.
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(tile.image)), tile.row.username);
    item->setData(kRoleId, tile.row.picfileid);
    item->setData(kRoleFileName, tile.row.filename);
    item->setData(kRoleFileType, tile.row.filetype);
    item->setData(kRoleShowFlag, tile.row.showflag);
    item->setToolTip(tile.row.username);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    dxGalleryControl1->addItem(item);
    PB_Progress->setValue(PB_Progress->value() + 1);
  }
  PB_Progress->hide();
}

// Painting of the gallery is held while the overlay is up, so a fill is not drawn tile by tile. A
// call with true must be followed by one with false, or the gallery stays frozen. The counters are
// refreshed on the way down, so FDM_Master1 has to be up to date before that call.
void TFrm_Clt_PicFile1::ShowWaitOverlay(bool show, const QString& text) {
  ShowOverlay(show, text);
  dxGalleryControl1->setUpdatesEnabled(!show);
  if (!show) UpdateStatus();
}

// The current position goes back to 1, or to 0 for an empty list, whichever tile was clicked
// before; the next click sets it again.
void TFrm_Clt_PicFile1::UpdateStatus() {
  const int count = FDM_Master1.size();
  StatusPanel0->setText(QStringLiteral("总数：") + QString::number(count));
  StatusPanel1->setText(QStringLiteral("当前：") + QString::number(count > 0 ? 1 : 0));
}

// Goes by check marks, not by the selection: with the second and fifth tiles checked it returns
// the second, and with none checked nullptr.
QListWidgetItem* TFrm_Clt_PicFile1::FirstCheckedItem() const {
  for (int i = 0; i < dxGalleryControl1->count(); ++i) {
    if (dxGalleryControl1->item(i)->checkState() == Qt::Checked) return dxGalleryControl1->item(i);
  }
  return nullptr;
}

QVector<int> TFrm_Clt_PicFile1::CheckedIds() const {
  QVector<int> ids;
  for (int i = 0; i < dxGalleryControl1->count(); ++i) {
    const QListWidgetItem* item = dxGalleryControl1->item(i);
    if (item->checkState() == Qt::Checked) ids.push_back(item->data(kRoleId).toInt());
  }
  return ids;
}

// The pointer leads into FDM_Master1, so it must not be kept across a reload or a deletion.
const AttachmentRow* TFrm_Clt_PicFile1::RowById(int picfileid) const {
  for (const AttachmentRow& row : FDM_Master1) {
    if (row.picfileid == picfileid) return &row;
  }
  return nullptr;
}

void TFrm_Clt_PicFile1::RunEditor(bool modify, const QString& filter) {
  auto* editor = new TFrm_Clt_PicFile3(this);
  editor->ReferBillKind = ReferBillKind;
  editor->ReferMasterId = ReferMasterId;
  editor->ReferDetailId = ReferDetailId;
  editor->ModifyMode = modify ? 1 : 0;
  editor->SaveOnOk = 1;
  editor->LoadFilter = filter;
  plat::ui::RunModal(editor);
  // The result is read before the window is released. The list is reloaded only after a save, so a
  // cancelled edit keeps the check marks.
  const bool saved = editor->ResultOk != 0;
  plat::ui::ReleaseWindow(editor);
  if (saved) StartLoadList();
}

void TFrm_Clt_PicFile1::ToolButton1Click() { RunEditor(false, QStringLiteral("picfileid<0")); }

void TFrm_Clt_PicFile1::ToolButton7Click() {
  const QVector<int> ids = CheckedIds();
  if (ids.isEmpty()) {
    Prompt::Info(QStringLiteral("请先选中图文！"));
    return;
  }
  QString filter;
  // Checked keys 7 and 9 give " picfileid=7 or picfileid=9". The empty case has returned above, so
  // there is at least one term.
  for (int i = 0; i < ids.size(); ++i) {
    filter +=
        (i == 0 ? QStringLiteral(" picfileid=") : QStringLiteral(" or picfileid=")) + QString::number(ids[i]);
  }
  RunEditor(true, filter);
}

void TFrm_Clt_PicFile1::ToolButton3Click() { StartDeleteAttachments(); }

void TFrm_Clt_PicFile1::StartDeleteAttachments() {
  // The checked tiles are read here, on the GUI thread, before the worker starts.
  QVector<DeleteTarget> targets;
  for (int i = 0; i < dxGalleryControl1->count(); ++i) {
    const QListWidgetItem* item = dxGalleryControl1->item(i);
    if (item->checkState() == Qt::Checked)
      targets.push_back({item->data(kRoleId).toInt(), item->data(kRoleFileName).toString()});
  }
  if (targets.isEmpty()) {
    Prompt::Info(QStringLiteral("请先选中图文！"));
    return;
  }
  if (Prompt::Question(QStringLiteral("是否确定删除数据？")) != Answer::Yes) return;
  // The targets are copied into the worker's function, so check marks changed later do not alter
  // what is deleted.
  StartWorker([this, targets](plat::ui::HandBack& back) {
    QString failures;
    QVector<int> deleted;
    WorkThenFinish(
        [&] {
          back.Post([this] { ShowWaitOverlay(true, core::WaitTextDeleting); });
          failures = DeleteAttachments(targets, &deleted);
        },
        [&] {
          // The rows that went leave the list and the gallery, whatever else failed.
          back.Post([this, deleted] {
            // The keys are captured by value because the worker's own variable may be gone when
            // this runs. The rows leave before the overlay is lifted, so the total is right: 10
            // rows less 3 deleted shows 7.
            RemoveDeletedRows(deleted);
            ShowWaitOverlay(false, QString());
          });
          // The message is posted separately, after the post that lifts the overlay, so the
          // operator reads it over the updated gallery.
          if (!failures.isEmpty()) back.Post([failures] { Prompt::Info(failures); });
          back.Post([this] { emit WorkFinished(); });
        });
  });
}

void TFrm_Clt_PicFile1::RemoveDeletedRows(const QVector<int>& deleted) {
  // Counting down keeps the indexes still to be visited valid while tiles are taken out. takeItem
  // passes ownership to the caller, hence the delete.
  for (int i = dxGalleryControl1->count() - 1; i >= 0; --i) {
    if (deleted.contains(dxGalleryControl1->item(i)->data(kRoleId).toInt()))
      delete dxGalleryControl1->takeItem(i);
  }
  // remove_if keeps the order of the remaining rows, so the list still matches the gallery.
  FDM_Master1.erase(
      std::remove_if(FDM_Master1.begin(), FDM_Master1.end(),
                     [&deleted](const AttachmentRow& row) { return deleted.contains(row.picfileid); }),
      FDM_Master1.end());
}

void TFrm_Clt_PicFile1::N6Click() { StartLoadList(); }

void TFrm_Clt_PicFile1::N3Click() {
  for (int i = 0; i < dxGalleryControl1->count(); ++i) dxGalleryControl1->item(i)->setCheckState(Qt::Checked);
}

void TFrm_Clt_PicFile1::N4Click() {
  for (int i = 0; i < dxGalleryControl1->count(); ++i)
    dxGalleryControl1->item(i)->setCheckState(Qt::Unchecked);
}

// Exports one file only, the first checked tile, even when several are checked; with none checked
// it returns without a message.
void TFrm_Clt_PicFile1::N10Click() {
  const QListWidgetItem* item = FirstCheckedItem();
  if (item == nullptr) return;
  ExportFileName = item->data(kRoleFileName).toString();
  ExportDisplayName = item->text();
  if (Prompt::Question(QStringLiteral("是否确定下载图文？")) != Answer::Yes) return;
  StartExportFile();
}

// Both callers set ExportFileName and ExportDisplayName first. The display name is only suggested
// in the save dialog, while the stored name identifies the file to be copied. A cancelled dialog
// or an empty path ends the export before a worker starts.
void TFrm_Clt_PicFile1::StartExportFile() {
  const plat::ui::SaveChoice choice = Prompt::SaveFile(ExportDisplayName, QString(), QString());
  if (!choice.accepted || choice.path.isEmpty()) return;
  // Local copies go to the worker, so a later export that rewrites the fields cannot change the
  // one under way.
  const QString stored = ExportFileName;
  const QString target = choice.path;
  StartWorker([this, stored, target](plat::ui::HandBack& back) {
    WorkThenFinish(
        [&] {
          back.Post([this] { ShowWaitOverlay(true, core::WaitTextLoading); });
          ExportStoredFile(stored, target);
        },
        [&] {
          back.Post([this] {
            ShowWaitOverlay(false, QString());
            emit WorkFinished();
          });
        });
  });
}

void TFrm_Clt_PicFile1::OpenAttachment(QListWidgetItem* clicked) {
  QListWidgetItem* item = FirstCheckedItem();
  // A checked tile wins over the one double-clicked: with the first tile checked, a double-click
  // on the third opens the first.
  if (item == nullptr) item = clicked;
  if (item == nullptr) return;
  const int id = item->data(kRoleId).toInt();
  const QString fileName = item->data(kRoleFileName).toString();
  const QString fileType = item->data(kRoleFileType).toString();
  // The show flag is tested before the file type, so a row flagged 1 goes to the picture viewer
  // whatever its type. A file that is neither flagged, PDF nor media is offered for download.
  if (item->data(kRoleShowFlag).toInt() == 1) {
    auto* viewer = new TFrm_Clt_PicFile2(this);
    // The viewer borrows this window's rows through a pointer instead of copying them here, so
    // FDM_Master1 must outlive the viewer.
    viewer->FDM_Master1 = &FDM_Master1;
    viewer->ShowPicFileId = id;
    RunAttachmentDialog(viewer);
  } else if (IsPdfType(fileType)) {
    auto* viewer = new TFrm_Clt_PicFilePDF(this);
    viewer->FDM_Master1 = &FDM_Master1;
    viewer->FileName = fileName;
    viewer->PicFileId = id;
    RunAttachmentDialog(viewer);
  } else if (IsMediaType(fileType)) {
    auto* viewer = new TFrm_Clt_PicFileVideo(this);
    viewer->FDM_Master1 = &FDM_Master1;
    viewer->FileName = fileName;
    viewer->PicFileId = id;
    RunAttachmentDialog(viewer);
  } else {
    ExportFileName = fileName;
    ExportDisplayName = item->text();
    if (Prompt::Question(QStringLiteral("该文档需下载后浏览，是否继续？")) == Answer::Yes) StartExportFile();
  }
}

}  // namespace attachments

#include "moc_TFrm_Clt_PicFile1.cpp"
