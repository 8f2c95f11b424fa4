/*
 * Lets the user collect attachment rows in one table model and then either writes them to the
 * store or leaves them for the opener to read. Rows come from the store, picked files, a folder
 * walk, the clipboard, the camera dialog or a copy of an existing row. Loading, adding files and
 * saving run on a worker, which posts its interface changes back through the HandBack and ends by
 * restoring the window and emitting WorkFinished. The opener fills in the mode, owner and filter
 * fields before the window is shown, because showing it already uses them to set the buttons and
 * start a load.
 */
#include "attachments/TFrm_Clt_PicFile3.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "attachments/AttachmentBatch.h"
#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentRowsModel.h"
#include "attachments/AttachmentStore.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "attachments/TFrm_Clt_PicFile5.h"
#include "attachments/TFrm_Clt_PicFilePDF.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"
#include "platform/img/Image.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RunModal.h"

namespace attachments {

using plat::ui::Answer;
using plat::ui::Prompt;

TFrm_Clt_PicFile3::TFrm_Clt_PicFile3(QWidget* owner) : AttachmentDialog(owner) {
  setObjectName(QStringLiteral("TFrm_Clt_PicFile3"));
  setWindowTitle(QStringLiteral("编辑图文"));
  resize(1189, 532);
  auto* layout = new QVBoxLayout(this);

  auto* hint = new QWidget(this);
  hint->setObjectName(QStringLiteral("Panel1"));
  // A plain QWidget does not paint its palette's window colour by itself; without this the white
  // set below would not show.
  hint->setAutoFillBackground(true);
  QPalette palette = hint->palette();
  palette.setColor(QPalette::Window, Qt::white);
  hint->setPalette(palette);
  auto* hintRow = new QHBoxLayout(hint);
  Label1 = new QLabel(hint);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  AID_Tree = new plat::ui::ActivityIndicator(hint);
  AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
  AID_Tree->setFixedSize(24, 24);
  // The indicator and the progress bar stay hidden until ShowProgress starts a run.
  AID_Tree->hide();
  ProgressBar1 = new QProgressBar(hint);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedWidth(200);
  ProgressBar1->hide();
  hintRow->addWidget(Label1, 1);
  hintRow->addWidget(AID_Tree);
  hintRow->addWidget(ProgressBar1);
  layout->addWidget(hint);

  auto* buttons = new QHBoxLayout();
  // Makes one command button in the row. Auto-default is switched off because a QDialog otherwise
  // lets the Enter key press a button, which could start a command by accident.
  auto button = [this, buttons](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  SpBtAdd_File = button("SpBtAdd_File", QStringLiteral("选择文件"));
  SpBtAdd_Dir = button("SpBtAdd_Dir", QStringLiteral("选择文件夹"));
  SpBtPaste = button("SpBtPaste", QStringLiteral("粘贴图片"));
  SpBtPaste->setToolTip(QStringLiteral("从剪贴板粘贴图片"));
  SpBtCamera = button("SpBtCamera", QStringLiteral("图像采集"));
  SpBtCopy = button("SpBtCopy", QStringLiteral("复制图文"));
  SpBtDel = button("SpBtDel", QStringLiteral("删除"));
  SpBtClearAll = button("SpBtClearAll", QStringLiteral("清空"));
  buttons->addStretch(1);
  SpBtPreview = button("SpBtPreview", QStringLiteral("预览文件"));
  SpBtPreview->setToolTip(QStringLiteral("可预览图片和PDF"));
  layout->addLayout(buttons);

  FDM_Master1 = new AttachmentRowsModel(this);
  cxGrid1 = new QTableView(this);
  cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
  cxGrid1->setModel(FDM_Master1);
  cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  // Editing starts on a double click, the edit key, any typed key or a click on the selected row;
  // which cells accept it is up to the model.
  cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  cxGrid1->verticalHeader()->setFixedWidth(35);
  cxGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // Indexed by model column, so it needs an entry for each of the model's kColumnCount columns and
  // must keep their order.
  const int widths[] = {90, 60, 220, 220, 70, 70, 220, 60};
  for (int c = 0; c < AttachmentRowsModel::kColumnCount; ++c) cxGrid1->setColumnWidth(c, widths[c]);
  // The path column takes whatever width is left, so its entry in widths is only a starting value.
  cxGrid1->horizontalHeader()->setSectionResizeMode(AttachmentRowsModel::kPath, QHeaderView::Stretch);
  // A line's refusal ("空文件（0 字节），不能作为图文！") reads whole in its state
  // column, which the closing box points to: the column grows to the longest.
  const auto fitStatus = [this, least = widths[AttachmentRowsModel::kStatus]] {
    // Fitting to the contents can also shrink the column when the texts are short, so the starting
    // width is put back as a lower limit.
    cxGrid1->resizeColumnToContents(AttachmentRowsModel::kStatus);
    if (cxGrid1->columnWidth(AttachmentRowsModel::kStatus) < least) {
      cxGrid1->setColumnWidth(AttachmentRowsModel::kStatus, least);
    }
  };
  // The fit runs after a cell change, after added rows and after a full replacement of the rows,
  // since each can bring in a longer state text.
  connect(FDM_Master1, &QAbstractItemModel::dataChanged, this, fitStatus);
  connect(FDM_Master1, &QAbstractItemModel::rowsInserted, this, fitStatus);
  connect(FDM_Master1, &QAbstractItemModel::modelReset, this, fitStatus);
  layout->addWidget(cxGrid1, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch(1);
  BitBtn4 = new QPushButton(QStringLiteral("确定(&O)"), this);
  BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
  BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn4->setAutoDefault(false);
  BitBtn1->setAutoDefault(false);
  bottom->addWidget(BitBtn4);
  bottom->addWidget(BitBtn1);
  layout->addLayout(bottom);

  connect(SpBtAdd_File, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtAdd_FileClick);
  connect(SpBtAdd_Dir, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtAdd_DirClick);
  connect(SpBtPaste, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtPasteClick);
  connect(SpBtCamera, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtCameraClick);
  connect(SpBtCopy, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtCopyClick);
  connect(SpBtDel, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtDelClick);
  connect(SpBtClearAll, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtClearAllClick);
  connect(SpBtPreview, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::SpBtPreviewClick);
  connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::StartSaveAttachments);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

AttachmentRows TFrm_Clt_PicFile3::StagedRows() const { return FDM_Master1->Rows(); }

// Staging at least one row before the run also keeps FormShow from loading stored rows over them;
// an empty list does not.
void TFrm_Clt_PicFile3::SetStagedRows(const AttachmentRows& rows) { FDM_Master1->SetRows(rows); }

// Prepares the window from the fields the opener has set. In modify mode the commands that add,
// copy or remove rows are off, while preview stays available.
void TFrm_Clt_PicFile3::FormShow() {
  Label1->setText(QStringLiteral("    说明：可批量新增或修改") + SubjectText + QStringLiteral("图文！"));
  const bool adding = ModifyMode != 1;
  for (QPushButton* b : {SpBtAdd_File, SpBtAdd_Dir, SpBtPaste, SpBtCopy, SpBtDel, SpBtCamera, SpBtClearAll})
    b->setEnabled(adding);
  if (SaveOnOk == 0) ProgressBar1->hide();
  // Rows already staged by the opener are kept; the stored ones are fetched only into an empty
  // model.
  if (FDM_Master1->rowCount() == 0) StartWorker([this](plat::ui::HandBack& back) { LoadListThread(back); });
}

// Worker body of the load. The query runs here, while the overlay and the model are changed
// through the HandBack.
void TFrm_Clt_PicFile3::LoadListThread(plat::ui::HandBack& back) {
  WorkThenFinish(
      [&] {
        back.Post([this] { ShowWaitOverlay(true, core::WaitTextLoading); });
        const std::optional<AttachmentRows> rows =
            LoadAttachmentRows(LoadFilter, QStringLiteral("picfileid asc"));
        // A load without a result leaves the model as it was; this return ends only the work step,
        // and taking the overlay down belongs to the finishing step.
        if (!rows) return;
        back.Deliver(*rows, [this](AttachmentRows staged) {
          // Loaded rows are marked as not saved, so they count as pending in this editor; a row
          // marked kSaved would be refused by the delete command.
          for (AttachmentRow& row : staged) row.upstatus = kNotSaved;
          FDM_Master1->SetRows(staged);
        });
      },
      [&] {
        back.Post([this] {
          ShowWaitOverlay(false, QString());
          emit WorkFinished();
        });
      });
}

// Shows or hides the wait overlay and stops the grid from repainting meanwhile. Hiding it with
// rows present moves focus, scroll position and selection to the first row, so an earlier
// selection is lost.
void TFrm_Clt_PicFile3::ShowWaitOverlay(bool show, const QString& text) {
  ShowOverlay(show, text);
  cxGrid1->setUpdatesEnabled(!show);
  if (!show && FDM_Master1->rowCount() > 0) {
    cxGrid1->setFocus();
    cxGrid1->scrollToTop();
    cxGrid1->selectRow(0);
  }
}

// Step 0 opens the progress display with the given maximum, step 1 advances it by one, and any
// other value closes it.
void TFrm_Clt_PicFile3::ShowProgress(int step, int maximum) {
  switch (step) {
    case 0:
      AID_Tree->show();
      AID_Tree->SetAnimate(true);
      // With a maximum of 0 Qt draws a busy bar without a percentage, which is what an empty list
      // of files gives.
      ProgressBar1->setRange(0, qMax(0, maximum));
      ProgressBar1->setValue(0);
      ProgressBar1->show();
      break;
    case 1:
      ProgressBar1->setValue(ProgressBar1->value() + 1);
      break;
    default:
      ProgressBar1->hide();
      ProgressBar1->setValue(0);
      AID_Tree->hide();
      AID_Tree->SetAnimate(false);
      break;
  }
}

// Falls back to the first row when the grid has no current cell, so commands still have a target;
// -1 means the model is empty, and callers must test for it before indexing.
int TFrm_Clt_PicFile3::CurrentRow() const {
  const QModelIndex index = cxGrid1->currentIndex();
  if (index.isValid()) return index.row();
  return FDM_Master1->rowCount() > 0 ? 0 : -1;
}

QStringList TFrm_Clt_PicFile3::FolderFiles(const QString& folder) {
  QStringList files;
  if (folder.isEmpty() || !plat::fs::DirectoryExists(folder)) return files;
  // The directory is read unsorted because the order is made below with the collator.
  QFileInfoList entries = QDir(folder).entryInfoList(
      QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  // As a file manager lists them: "2.jpg" before "10.jpg", letter case aside.
  // The C locale's collator ignores the numeric mode, so the program's own
  // language is named whatever the process locale is.
  QCollator collator(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(entries.begin(), entries.end(), [&collator](const QFileInfo& a, const QFileInfo& b) {
    const int order = collator.compare(a.fileName(), b.fileName());
    // Names that differ only in letter case compare as equal, so the raw names decide: "A.jpg"
    // comes before "a.jpg" on every run.
    return order != 0 ? order < 0 : a.fileName() < b.fileName();
  });
  QStringList folders;
  for (const QFileInfo& info : entries) {
    // Links to folders are not walked, so a link back up cannot loop.
    if (info.isDir()) {
      if (!info.isSymLink()) folders << info.filePath();
    } else {
      files << info.filePath();
    }
  }
  // The recursion starts after the folder's own files are listed. A folder with 10.jpg, 2.jpg and
  // sub/1.jpg gives 2.jpg, 10.jpg, sub/1.jpg.
  for (const QString& sub : folders) files += FolderFiles(sub);
  return files;
}

void TFrm_Clt_PicFile3::SetAdding(bool adding) {
  // An add runs without the overlay: its commands wait, and the window stays open, until it ends.
  RefuseCloseWhileBusy = adding;
  // Modify mode still counts when an add ends, so its commands are not switched on by mistake.
  const bool commands = !adding && ModifyMode != 1;
  for (QPushButton* b : {SpBtAdd_File, SpBtAdd_Dir, SpBtPaste, SpBtCopy, SpBtDel, SpBtCamera, SpBtClearAll})
    b->setEnabled(commands);
  BitBtn4->setEnabled(!adding);
  BitBtn1->setEnabled(!adding);
  SpBtPreview->setEnabled(!adding);
}

void TFrm_Clt_PicFile3::SpBtAdd_FileClick() {
  const QStringList files = Prompt::OpenFiles(QStringLiteral("所有文件|*"), true);
  // Cancelling the picker gives an empty list, and nothing is started.
  if (files.isEmpty()) return;
  StartAddFiles(files);
}

void TFrm_Clt_PicFile3::SpBtAdd_DirClick() {
  // Cleared before the question, so a cancelled choice does not leave the previous folder behind.
  FolderPath.clear();
  const QString folder = Prompt::PickFolder(QStringLiteral("请选择文件夹路径"));
  if (folder.isEmpty()) return;
  StartAddFolder(folder);
}

void TFrm_Clt_PicFile3::StartAddFiles(const QStringList& paths) {
  FileCount = paths.size();
  // The paths are captured by value because the worker goes on after this call has returned.
  StartWorker([this, paths](plat::ui::HandBack& back) { AddRowsThread(back, paths); });
}

void TFrm_Clt_PicFile3::StartAddFolder(const QString& folder) {
  FolderPath = folder;
  // The number of files is unknown until the folder has been walked; AddRowsThread posts the real
  // count.
  FileCount = 0;
  // The walk is evaluated on the worker as an argument, so a deep folder does not block the window
  // and the total is known before the first row is made.
  StartWorker([this, folder](plat::ui::HandBack& back) { AddRowsThread(back, FolderFiles(folder)); });
}

// Worker body shared by the file and folder commands. It makes the rows, hands them over in the
// order of the paths, and finishes by closing the progress and giving the commands back.
void TFrm_Clt_PicFile3::AddRowsThread(plat::ui::HandBack& back, const QStringList& paths) {
  // Taken once, so all rows of this run carry the same kind and uid.
  const int kind = ReferBillKind;
  const QString uid = DetailFileUid;
  WorkThenFinish(
      [&] {
        back.Post([this, count = paths.size()] {
          FileCount = count;
          SetAdding(true);
          ShowProgress(0, FileCount);
        });
        // Rows are made here and handed over in batches, so a large folder keeps the window responsive.
        AttachmentRows batch;
        for (const QString& path : paths) {
          batch.push_back(NewAttachmentRow(path, kind, uid));
          // With 120 paths, two batches of 50 go out from the loop and the remaining 20 follow
          // after it.
          if (batch.size() == 50) {
            back.Deliver(std::move(batch), [this](AttachmentRows rows) {
              FDM_Master1->AppendRows(rows);
              ProgressBar1->setValue(ProgressBar1->value() + rows.size());
            });
            // A moved-from container may hold anything, so it is emptied explicitly before it is
            // filled again.
            batch.clear();
          }
        }
        // Hands over the remainder, which may be empty. The bar is not advanced for it, as the
        // finishing step hides the bar anyway.
        back.Deliver(std::move(batch), [this](AttachmentRows rows) { FDM_Master1->AppendRows(rows); });
      },
      [&] {
        back.Post([this] {
          ShowProgress(2);
          SetAdding(false);
          emit WorkFinished();
        });
      });
}

void TFrm_Clt_PicFile3::SpBtPasteClick() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (mime == nullptr || mime->formats().isEmpty()) {
    Prompt::Info(QStringLiteral("粘贴板为空！"));
    return;
  }
  // The clipboard belongs to the GUI thread, so the picture is taken and written here.
  ShowWaitOverlay(true, QStringLiteral("正在加载识别，请稍候......"));
  // Clipboard content that is not a picture becomes a null image, and the paste then ends without
  // adding a row.
  const QImage image = mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
  if (!image.isNull()) {
    plat::fs::ForceDirectories(PasteFolder());
    const QString path = PasteFolder() + MakeAttachmentFileName() + QStringLiteral(".jpg");
    // JPEG has no transparency, so the picture is first converted to a format without an alpha
    // channel. The row is added only if the file was written, so a failed write leaves no row
    // pointing to nothing.
    if (plat::img::SaveByExtension(image.convertToFormat(QImage::Format_RGB32), path))
      FDM_Master1->AppendRows({NewAttachmentRow(path, ReferBillKind, DetailFileUid)});
  }
  ShowWaitOverlay(false, QString());
  emit WorkFinished();
}

// Runs the camera dialog and turns the pictures saved there into rows.
void TFrm_Clt_PicFile3::SpBtCameraClick() {
  auto* camera = new TFrm_Clt_PicFile5(this);
  plat::ui::RunModal(camera);
  AttachmentRows added;
  // The flag is set by a successful save in the camera dialog, not by how it was closed, so
  // leaving through its exit button still brings the pictures over.
  if (camera->CameraSaved != 0) {
    for (const QString& path : camera->CameraFiles) {
      // The list is read up to its first empty path; anything after that is ignored.
      if (path.isEmpty()) break;
      if (plat::fs::FileExists(path)) added.push_back(NewAttachmentRow(path, ReferBillKind, DetailFileUid));
    }
  }
  // The paths have been read by now; the dialog is not used after its release.
  plat::ui::ReleaseWindow(camera);
  FDM_Master1->AppendRows(added);
}

void TFrm_Clt_PicFile3::SpBtCopyClick() {
  const int row = CurrentRow();
  if (row < 0) return;
  const AttachmentRow& current = FDM_Master1->Rows()[row];
  // A row whose file is no longer on disk is not copied.
  if (!plat::fs::FileExists(current.filepath)) return;
  // The copy is built before the model grows, so current is not read once the rows may have moved.
  FDM_Master1->AppendRows({CopyOfRow(current)});
  cxGrid1->selectRow(FDM_Master1->rowCount() - 1);
}

void TFrm_Clt_PicFile3::SpBtDelClick() {
  const int row = CurrentRow();
  // Modify mode is tested here as well as on the button, since the method is public and can be
  // called without it.
  if (row < 0 || ModifyMode == 1) return;
  // Rows already saved stay, and the test comes before the question so the user is not asked in
  // vain.
  if (FDM_Master1->Rows()[row].upstatus == kSaved) return;
  if (Prompt::Question(QStringLiteral("是否确定删除数据？")) != Answer::Yes) return;
  FDM_Master1->RemoveRow(row);
}

void TFrm_Clt_PicFile3::SpBtClearAllClick() {
  if (FDM_Master1->rowCount() == 0 || ModifyMode == 1) return;
  if (Prompt::Question(QStringLiteral("是否确定清空数据？")) != Answer::Yes) return;
  FDM_Master1->RemoveUnsaved();
}

// Picks the viewer by row: showflag 1 opens the picture viewer, otherwise a PDF type opens the PDF
// viewer, and any other file does nothing. The flag is tested first and wins if both apply.
void TFrm_Clt_PicFile3::SpBtPreviewClick() {
  const int row = CurrentRow();
  if (row < 0) return;
  const AttachmentRow current = FDM_Master1->Rows()[row];
  if (current.showflag == 1) {
    auto* viewer = new TFrm_Clt_PicFile2(this);
    AttachmentRows rows = FDM_Master1->Rows();
    // The viewer keeps only a pointer, so this local copy must live until the viewer has been run
    // and released.
    viewer->FDM_Master1 = &rows;
    // Key and path are both passed, because the viewer steps through the rows for a stored key and
    // shows the single file for key 0.
    viewer->ShowPicFileId = current.picfileid;
    viewer->SingleFilePath = current.filepath;
    plat::ui::RunModal(viewer);
    plat::ui::ReleaseWindow(viewer);
  } else if (IsPdfType(current.filetype)) {
    auto* viewer = new TFrm_Clt_PicFilePDF(this);
    AttachmentRows rows = FDM_Master1->Rows();
    viewer->FDM_Master1 = &rows;
    viewer->FileName = current.filename;
    viewer->SourcePath = current.filepath;
    viewer->PicFileId = current.picfileid;
    plat::ui::RunModal(viewer);
    plat::ui::ReleaseWindow(viewer);
  }
}

QString TFrm_Clt_PicFile3::NotAttachedText(int count) {
  return QStringLiteral("%1个文件未附加，原因见所在行的状态！").arg(count);
}

// The OK command. With SaveOnOk other than 1 it closes the dialog and the opener reads StagedRows;
// with 1 it saves on a worker and the window stays open to show the outcome.
void TFrm_Clt_PicFile3::StartSaveAttachments() {
  if (SaveOnOk != 1) {
    // The bill or invoice takes the others; the refused ones stay behind.
    const AttachmentRows& rows = FDM_Master1->Rows();
    // A row counts as refused when it carries a refusal text.
    const int refused = int(
        std::count_if(rows.begin(), rows.end(), [](const AttachmentRow& r) { return !r.refusal.isEmpty(); }));
    if (refused > 0) Prompt::Info(NotAttachedText(refused));
    ResultOk = 1;
    accept();
    return;
  }
  if (FDM_Master1->rowCount() == 0) {
    Prompt::Info(QStringLiteral("请选择图文！"));
    return;
  }
  BitBtn4->setFocus();  // an open cell editor commits its text as it loses the focus
  // Counted after the editor has committed; it becomes the maximum of the progress bar.
  FileCount = FDM_Master1->rowCount();
  // The worker writes a copy of the rows and hands the outcome back at the end.
  const AttachmentRows rows = FDM_Master1->Rows();
  const AttachmentOwner owner{ReferBillKind, ReferMasterId, ReferDetailId};
  const bool modify = ModifyMode == 1;
  StartWorker([this, rows, owner, modify](plat::ui::HandBack& back) {
    // The captured rows are const, so the save gets its own copy to change.
    AttachmentRows work = rows;
    bool written = false;
    WorkThenFinish(
        [&] {
          back.Post([this] {
            ShowWaitOverlay(true, core::WaitTextSaving);
            ShowProgress(0, FileCount);
          });
          written =
              SaveAttachments(work, owner, modify, [this, &back] { back.Post([this] { ShowProgress(1); }); });
        },
        [&] {
          // The outcome is captured by value, so the posted step does not depend on the worker's
          // locals.
          back.Post([this, work, written] {
            FDM_Master1->SetRows(work);
            // Set only when something was written; a later save without success does not take an
            // earlier one back.
            if (written) ResultOk = 1;
            ShowProgress(2);
            ShowWaitOverlay(false, QString());
          });
          // Each row not attached says why on its line; the count is told once.
          if (const int missed = NotAttachedCount(work); !modify && missed > 0)
            Prompt::Info(NotAttachedText(missed));
          // Posted after the notice, so listeners hear of the end once the rows and the window
          // have been updated.
          back.Post([this] { emit WorkFinished(); });
        });
  });
}

}  // namespace attachments

#include "moc_TFrm_Clt_PicFile3.cpp"
