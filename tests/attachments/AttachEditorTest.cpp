// The attachment editor: adding files and folders, the row commands, paste,
// camera captures, OK in both modes, and its grid model.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>

#include "AttachFixture.h"
#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentRowsModel.h"
#include "attachments/Registration.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "attachments/TFrm_Clt_PicFile3.h"
#include "attachments/TFrm_Clt_PicFile5.h"
#include "attachments/TFrm_Clt_PicFilePDF.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"
#include "records/AttachmentHooks.h"

namespace attachtest {
namespace {

using namespace attachments;
using plat::ui::Answer;
using plat::ui::ScriptedPrompts;

// Drives one editor per test. Loading, adding files and saving end with WorkFinished, so a test
// calls Wait after starting such work and before it reads the rows.
class AttachEditor : public AttachWindowTest {
 protected:
  void TearDown() override {
    // Tests that build the editor themselves also store it in m_editor, so it is handed over here
    // for them too. It stays null in a test that leaves the editor to a dialog routine.
    if (m_editor != nullptr) m_windows << m_editor;
    AttachWindowTest::TearDown();
  }

  // An editor of the list window: adds (or modifies) and saves itself.
  TFrm_Clt_PicFile3* Open(int modify = 0, const QString& filter = QStringLiteral("picfileid<0")) {
    m_editor = new TFrm_Clt_PicFile3();
    m_editor->ReferBillKind = 1;
    m_editor->ReferMasterId = 25;
    m_editor->ReferDetailId = 25;
    m_editor->ModifyMode = modify;
    m_editor->SaveOnOk = 1;
    m_editor->LoadFilter = filter;
    // The spy has to be connected before show(), which starts the first load; the Wait below takes
    // up the signal of that load.
    m_done = std::make_unique<QSignalSpy>(m_editor, &TFrm_Clt_PicFile3::WorkFinished);
    m_editor->show();
    EXPECT_TRUE(Wait());
    return m_editor;
  }
  // Compares with the count seen by the previous Wait and not with the count at this moment, so a
  // signal that came before the call still counts. Several signals since then are used up
  // together. Because m_seen is not reset, a test may call Open just once: a second spy would
  // start from 0 again.
  bool Wait() {
    const int seen = m_seen;
    const bool done = WaitFor([&] { return m_done->count() > seen; });
    m_seen = m_done->count();
    return done;
  }
  // Refers to the model's live rows, so a reference to a single row must not be kept across a step
  // that adds or removes rows.
  const AttachmentRows& RowsShown() const { return m_editor->Model()->Rows(); }
  QStringList Names() const {
    QStringList names;
    for (const AttachmentRow& row : RowsShown()) names << row.username;
    return names;
  }
  // The row commands act on the grid's current row, so a test selects before it clicks.
  void Select(int row) { m_editor->cxGrid1->selectRow(row); }

  TFrm_Clt_PicFile3* m_editor = nullptr;
  std::unique_ptr<QSignalSpy> m_done;
  int m_seen = 0;
};

TEST_F(AttachEditor, ChosenFilesBecomeRowsInTheirOrder) {
  Open();
  EXPECT_EQ(m_editor->Label1->text(), QStringLiteral("    说明：可批量新增或修改图文！"));
  const QString a = WritePicture("IMG_01.JPG", 10, 10);
  const QString b = WriteSource("readme", "r");
  // The same file is chosen twice on purpose. Both rows keep the one source path but get different
  // filename values, so they can be stored side by side.
  Prompts().ExpectOpenFiles({a, b, a});
  m_editor->SpBtAdd_FileClick();
  ASSERT_TRUE(Wait());
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("IMG_01.JPG"), QStringLiteral("readme"),
                                  QStringLiteral("IMG_01.JPG")}));
  EXPECT_NE(RowsShown()[0].filename, RowsShown()[2].filename);
  EXPECT_EQ(RowsShown()[0].filepath, RowsShown()[2].filepath);
  EXPECT_EQ(m_editor->FileCount, 3);
  EXPECT_FALSE(m_editor->ProgressBar1->isVisible());
  EXPECT_TRUE(m_editor->BitBtn4->isEnabled());
  EXPECT_TRUE(m_editor->SpBtCopy->isEnabled());
}

TEST_F(AttachEditor, AFolderAddsEveryFileAtEveryDepth) {
  QDir scratch(m_scratch->path());
  scratch.mkpath("pick/.hidden sub");
  // Hidden folders and names starting with a dot count like any others, so .four below is expected
  // among the rows.
  scratch.mkpath("pick/empty");
  WriteSource("pick/one.txt", "1");
  WriteSource("pick/two.png", "2");
  WriteSource("pick/.hidden sub/three.pdf", "3");
  WriteSource("pick/.hidden sub/.four", "4");
  WriteSource("pick/.hidden sub/five.mp3", "5");
  // A link back up the tree is not walked.
  QFile::link(m_scratch->filePath("pick"), m_scratch->filePath("pick/.hidden sub/loop"));
  Open();
  Prompts().ExpectPickFolder(m_scratch->filePath("pick"));
  m_editor->SpBtAdd_DirClick();
  ASSERT_TRUE(Wait());
  QStringList names = Names();
  // Sorted because this test is about which files are found; their order has a test of its own.
  names.sort();
  EXPECT_EQ(names, (QStringList{".four", "five.mp3", "one.txt", "three.pdf", "two.png"}));
  EXPECT_EQ(m_editor->FileCount, 5);

  // An empty folder adds nothing.
  Prompts().ExpectPickFolder(m_scratch->filePath("pick/empty"));
  m_editor->SpBtAdd_DirClick();
  // WorkFinished comes even when there is nothing to add, otherwise this Wait would run out.
  ASSERT_TRUE(Wait());
  EXPECT_EQ(RowsShown().size(), 5);
}

// A file of no bytes in a chosen folder is refused on its line with the reason;
// OK stores the others, says how many were not attached, and the refused one
// gets neither a row nor a stored file. A bill being entered is handed the
// others only, with the same count.
TEST_F(AttachEditor, AnEmptyFileInAFolderIsRefusedOnItsLine) {
  QDir(m_scratch->path()).mkpath("pick");
  WriteSource("pick/a.txt", "a");
  WriteSource("pick/b.pdf", QByteArray());
  WriteSource("pick/c.txt", "c");
  Open();
  Prompts().ExpectPickFolder(m_scratch->filePath("pick"));
  m_editor->SpBtAdd_DirClick();
  ASSERT_TRUE(Wait());
  ASSERT_EQ(Names(), (QStringList{"a.txt", "b.pdf", "c.txt"}));
  const AttachmentRowsModel* model = m_editor->Model();
  const QModelIndex refusedLine = model->index(1, AttachmentRowsModel::kStatus);
  EXPECT_EQ(model->data(refusedLine, Qt::DisplayRole).toString(), kRefusalEmptyFile);
  EXPECT_EQ(model->data(refusedLine, Qt::ToolTipRole).toString(), kRefusalEmptyFile);
  // The refusal is set while the file is being added, before OK is pressed.
  EXPECT_EQ(RowsShown()[1].upstatus, kSaveFailed);
  EXPECT_FALSE(model->data(model->index(0, AttachmentRowsModel::kStatus), Qt::DisplayRole).isValid());
  // The reason reads whole in its column, not cut to "空文件（…".
  const QTableView* grid = m_editor->cxGrid1;
  // The cell has a margin on both sides of the text, so the column needs the text width plus two
  // margins.
  EXPECT_GE(grid->columnWidth(AttachmentRowsModel::kStatus),
            grid->fontMetrics().horizontalAdvance(kRefusalEmptyFile) +
                2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin));

  Prompts().ExpectInfo(QStringLiteral("1个文件未附加，原因见所在行的状态！"));
  m_editor->StartSaveAttachments();
  ASSERT_TRUE(Wait());
  // Nothing pending means that the message about the refused file really appeared during the save.
  EXPECT_EQ(Prompts().Pending(), 0);
  EXPECT_EQ(Rows("select username from aa_picfile order by picfileid"), (QStringList{"a.txt", "c.txt"}));
  EXPECT_EQ(RowsShown()[0].upstatus, kSaved);
  EXPECT_EQ(RowsShown()[1].upstatus, kSaveFailed);
  EXPECT_EQ(RowsShown()[1].refusal, kRefusalEmptyFile);
  EXPECT_FALSE(Stored(RowsShown()[1].filename));
  EXPECT_EQ(model->data(refusedLine, Qt::DisplayRole).toString(), kRefusalEmptyFile);

  // OK again writes nothing more and counts the refused file once more.
  Prompts().ExpectInfo(QStringLiteral("1个文件未附加，原因见所在行的状态！"));
  m_editor->StartSaveAttachments();
  ASSERT_TRUE(Wait());
  // Rows already marked as saved are skipped by a second OK, so the count stays at 2.
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 2);

  // Handed back to a bill still being entered.
  auto* staging = new TFrm_Clt_PicFile3();
  m_windows << staging;
  // With SaveOnOk at 0 the rows are handed back within the call itself, so no Wait follows and the
  // result is read at once.
  staging->SaveOnOk = 0;
  staging->SetStagedRows({NewAttachmentRow(m_scratch->filePath("pick/a.txt"), 1),
                          NewAttachmentRow(m_scratch->filePath("pick/b.pdf"), 1)});
  Prompts().ExpectInfo(QStringLiteral("1个文件未附加，原因见所在行的状态！"));
  staging->StartSaveAttachments();
  // A refused row does not keep OK from succeeding.
  EXPECT_EQ(staging->ResultOk, 1);
  // Two staged rows go in and one comes out: the conversion leaves the refused file behind.
  const QList<records::SaveAttachment> carried = ToSaveAttachments(staging->StagedRows());
  ASSERT_EQ(carried.size(), 1);
  EXPECT_EQ(carried[0].userName, QStringLiteral("a.txt"));
}

// The rows come in the order a file manager lists the names, whatever order the disk keeps.
TEST_F(AttachEditor, AFolderAddsItsFilesInNameOrder) {
  QDir scratch(m_scratch->path());
  scratch.mkpath("pick/sub");
  // Created in a mixed order so that a listing in order of creation would fail the test.
  for (const char* name : {"pick/c.txt", "pick/10.jpg", "pick/sub/z.txt", "pick/B.txt", "pick/2.jpg",
                           "pick/a.txt", "pick/sub/y.txt", "pick/1.jpg"}) {
    WriteSource(name, name);
  }
  Open();
  Prompts().ExpectPickFolder(m_scratch->filePath("pick"));
  m_editor->SpBtAdd_DirClick();
  ASSERT_TRUE(Wait());
  // Digits compare as numbers, so 2.jpg stands before 10.jpg. Case is ignored, so B.txt falls
  // between a.txt and c.txt. The files of the chosen folder come before those of its subfolder.
  EXPECT_EQ(Names(), (QStringList{"1.jpg", "2.jpg", "10.jpg", "a.txt", "B.txt", "c.txt", "y.txt", "z.txt"}));
}

TEST_F(AttachEditor, CopyDeleteAndClearKeepSavedRows) {
  AttachmentRows rows = {Staged(WriteSource("a.txt", "a")), Staged(WriteSource("b.txt", "b")),
                         Staged(WriteSource("c.txt", "c")), Staged(WriteSource("d.txt", "d"))};
  // Together with a.txt, which is left unsaved, this covers the three states: b.txt and d.txt are
  // saved and c.txt has failed.
  rows[1].upstatus = kSaved;
  rows[2].upstatus = kSaveFailed;
  rows[3].upstatus = kSaved;
  m_editor = new TFrm_Clt_PicFile3();
  // Staged rows are set before the window is shown. Open is not used, so there is no spy here and
  // Wait must not be called.
  m_editor->SetStagedRows(rows);
  m_editor->show();

  Select(1);
  m_editor->SpBtDelClick();  // a saved row: nothing, no question
  EXPECT_EQ(RowsShown().size(), 4);
  // A failed row may be deleted like an unsaved one, after the question. d.txt then moves up from
  // row 3 to row 2, while b.txt stays at row 1.
  Select(2);
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除数据？"), Answer::Yes);
  m_editor->SpBtDelClick();
  EXPECT_EQ(Names(), (QStringList{"a.txt", "b.txt", "d.txt"}));

  Select(1);
  m_editor->SpBtCopyClick();
  ASSERT_EQ(RowsShown().size(), 4);
  EXPECT_EQ(RowsShown()[3].username, QStringLiteral("b.txt"));
  // The copy of a saved row starts as not saved, is added at the end and becomes the current row.
  EXPECT_EQ(RowsShown()[3].upstatus, kNotSaved);
  EXPECT_EQ(m_editor->cxGrid1->currentIndex().row(), 3);
  // Copying looks for the source file on disk, so removing it is enough to make the command do
  // nothing.
  QFile::remove(RowsShown()[0].filepath);
  Select(0);
  m_editor->SpBtCopyClick();  // the source has gone: nothing
  EXPECT_EQ(RowsShown().size(), 4);

  Prompts()
      .ExpectQuestion(QStringLiteral("是否确定清空数据？"), Answer::No)
      .ExpectQuestion(QStringLiteral("是否确定清空数据？"), Answer::Yes);
  m_editor->SpBtClearAllClick();
  EXPECT_EQ(RowsShown().size(), 4);
  m_editor->SpBtClearAllClick();
  // Clearing removes a.txt and the unsaved copy of b.txt; the two saved rows stay.
  EXPECT_EQ(Names(), (QStringList{"b.txt", "d.txt"}));
}

TEST_F(AttachEditor, OkStoresTheRowsAndShowsEachOutcome) {
  Open();
  Prompts().ExpectInfo(QStringLiteral("请选择图文！"));
  // With no rows OK shows its message within the call and leaves ResultOk at 0.
  m_editor->StartSaveAttachments();
  EXPECT_EQ(m_editor->ResultOk, 0);

  Prompts().ExpectOpenFiles({WritePicture("p.png", 300, 200), WriteSource("gone.txt", "g")});
  m_editor->SpBtAdd_FileClick();
  ASSERT_TRUE(Wait());
  // Removed after the row exists and before OK, so that the failure arises in the save and not
  // while the file is being added.
  QFile::remove(RowsShown()[1].filepath);
  Prompts().ExpectInfo(QStringLiteral("1个文件未附加，原因见所在行的状态！"));
  m_editor->StartSaveAttachments();
  ASSERT_TRUE(Wait());
  // One stored row and one failed row still count as a successful OK; the failure shows on its own
  // line and in the message.
  EXPECT_EQ(m_editor->ResultOk, 1);
  EXPECT_EQ(RowsShown()[0].upstatus, kSaved);
  EXPECT_EQ(RowsShown()[1].upstatus, kSaveFailed);
  EXPECT_EQ(RowsShown()[1].refusal, kRefusalMissingFile);
  EXPECT_EQ(Rows("select username,referbilltype,refermasterid,referdetailid from aa_picfile"),
            QStringList{QStringLiteral("p.png|1|25|25")});
  // A picture is stored with a second file, named like the first with l_ in front.
  EXPECT_TRUE(Stored(QStringLiteral("l_") + RowsShown()[0].filename));
  EXPECT_FALSE(m_editor->ProgressBar1->isVisible());
  EXPECT_TRUE(m_editor->isVisible());  // the editor stays open after a save
}

TEST_F(AttachEditor, ModifyModeEditsTheChosenStoredRows) {
  const AttachmentRow a = StoreFor({1, 25, 25}, WriteSource("a.txt", "a"));
  StoreFor({1, 25, 25}, WriteSource("b.txt", "b"));
  // The filter loads a.txt alone. b.txt belongs to the same bill and is there to show that the
  // save leaves other stored rows untouched.
  Open(1, QStringLiteral(" picfileid=%1").arg(a.picfileid));
  EXPECT_EQ(Names(), QStringList{QStringLiteral("a.txt")});
  // Modify mode works on stored rows, so the commands that add or remove rows are off, while
  // preview remains available.
  for (QPushButton* b : {m_editor->SpBtAdd_File, m_editor->SpBtAdd_Dir, m_editor->SpBtPaste,
                         m_editor->SpBtCamera, m_editor->SpBtCopy, m_editor->SpBtDel, m_editor->SpBtClearAll})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(m_editor->SpBtPreview->isEnabled());
  AttachmentRowsModel* model = m_editor->Model();
  // The edits go through the model as the grid would make them: the name with the default edit
  // role, the check box with the check state role.
  model->setData(model->index(0, AttachmentRowsModel::kName), QStringLiteral("新名称"));
  model->setData(model->index(0, AttachmentRowsModel::kSecret), Qt::Checked, Qt::CheckStateRole);
  m_editor->StartSaveAttachments();
  ASSERT_TRUE(Wait());
  EXPECT_EQ(m_editor->ResultOk, 1);
  // A ticked secret box is stored as -1 in bm and an unticked one as 0.
  EXPECT_EQ(Rows("select username,bm from aa_picfile order by picfileid"),
            (QStringList{QStringLiteral("新名称|-1"), QStringLiteral("b.txt|0")}));
}

TEST_F(AttachEditor, PastedPicturesBecomeJpegRows) {
  Open();
  QApplication::clipboard()->clear();
  Prompts().ExpectInfo(QStringLiteral("粘贴板为空！"));
  m_editor->SpBtPasteClick();
  EXPECT_TRUE(RowsShown().isEmpty());

  QApplication::clipboard()->setText(QStringLiteral("only text"));
  // Text on the clipboard is passed over silently; the message above is for an empty clipboard.
  m_editor->SpBtPasteClick();
  EXPECT_TRUE(RowsShown().isEmpty());

  QImage shot(120, 80, QImage::Format_RGB32);
  shot.fill(Qt::red);
  QApplication::clipboard()->setImage(shot);
  // Pasting works within the call, so no Wait is needed. The same picture goes in twice to show
  // that each paste writes its own file.
  m_editor->SpBtPasteClick();
  m_editor->SpBtPasteClick();
  ASSERT_EQ(RowsShown().size(), 2);
  // The reference stays valid because no row is added or removed after this point.
  const AttachmentRow& row = RowsShown()[0];
  EXPECT_EQ(row.filetype, QStringLiteral(".jpg"));
  EXPECT_EQ(row.showflag, 1);
  EXPECT_TRUE(row.defaultflag);
  EXPECT_TRUE(row.filepath.startsWith(PasteFolder()));
  EXPECT_EQ(row.username, QFileInfo(row.filepath).fileName());
  // The visible name is that of the file in the paste folder; the name used for storing is a
  // different one.
  EXPECT_NE(row.filename, row.username);
  EXPECT_NE(RowsShown()[1].filepath, row.filepath);
  QImageReader reader(row.filepath);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(120, 80));
}

TEST_F(AttachEditor, SavedCameraPicturesBecomeRowsInTheirOrder) {
  Open();
  const QString one = WritePicture("c1.png", 8, 8);
  const QString two = WritePicture("c2.png", 8, 8);
  const QString three = WritePicture("c3.png", 8, 8);
  QFile::remove(two);
  // The driver takes the place of the user in the modal camera window: it fills in what a session
  // with three saved pictures would leave behind.
  plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* camera = qobject_cast<TFrm_Clt_PicFile5*>(dialog);
    EXPECT_NE(camera, nullptr);
    if (camera == nullptr) return 0;
    camera->CameraSaved = 1;
    camera->CameraFiles = {one, two, three};
    camera->CameraFileCount = 3;
    // The result is 0, and the rows are added all the same, so the editor goes by the fields of
    // the camera window and not by its return value.
    return 0;
  });
  m_editor->SpBtCameraClick();
  // The picture whose file has gone is left out without a message, and the others keep their
  // order.
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("c1.png"), QStringLiteral("c3.png")}));
  EXPECT_EQ(RowsShown()[0].filetype, QStringLiteral(".png"));
}

TEST_F(AttachEditor, ABillStillBeingEnteredGetsItsRowsBack) {
  // Installs the routines through which the record side reaches these windows; the test then works
  // through those routines alone.
  RegisterWindows();
  ASSERT_TRUE(records::AttachmentHooks::Installed());
  const QString a = WritePicture("a.jpg", 8, 8);
  QList<records::SaveAttachment> staged;
  int runs = 0;
  // The driver holds this by reference, so changing it later turns the next run into one that is
  // left without OK.
  bool confirm = true;
  plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* editor = qobject_cast<TFrm_Clt_PicFile3*>(dialog);
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return 0;
    ++runs;
    EXPECT_EQ(editor->SaveOnOk, 0);
    EXPECT_EQ(editor->ReferMasterId, 0);
    editor->show();
    QSignalSpy added(editor, &TFrm_Clt_PicFile3::WorkFinished);
    // Only the first run starts with no staged rows and therefore does a load, which sends its own
    // WorkFinished. Later runs bring rows along and skip it.
    if (runs == 1) {
      EXPECT_EQ(editor->LoadFilter, QStringLiteral("picfileid<0"));
      WaitFor([&] { return added.count() > 0; });  // the empty load
    }
    editor->StartAddFiles({a});
    // In the first run the load has already counted as one, so the added file brings the second
    // signal. In later runs the first signal is the one for the added file.
    WaitFor([&] { return added.count() > (runs == 1 ? 1 : 0); });
    if (confirm) editor->StartSaveAttachments();  // hands the rows back, writes nothing
    return 0;
  });
  const records::AttachmentRoutines routines = records::AttachmentHooks::Routines();
  EXPECT_TRUE(routines.EditStaged(nullptr, 1, staged));
  ASSERT_EQ(staged.size(), 1);
  EXPECT_TRUE(routines.EditStaged(nullptr, 1, staged));
  ASSERT_EQ(staged.size(), 2);  // the staged row came back into the editor, one more was added
  EXPECT_EQ(staged[0].sourcePath, a);
  EXPECT_TRUE(staged[0].picture);
  confirm = false;
  // The driver added a third row in this run too, but without OK the caller's list keeps its two.
  EXPECT_FALSE(routines.EditStaged(nullptr, 1, staged));
  EXPECT_EQ(staged.size(), 2);  // leaving without OK changes nothing
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 0);
  // The hooks are static and would outlast this test, so they are emptied at the end.
  records::AttachmentHooks::Install({});
}

TEST_F(AttachEditor, PreviewShowsPicturesAndPdfsOnly) {
  const QString picture = WritePicture("new.png", 8, 8);
  // The ending in capitals checks that the file type is recognised whatever its case.
  const QString pdf = WriteSource("合同.PDF", "%PDF");
  AttachmentRows rows = {Staged(picture), Staged(pdf), Staged(WriteSource("clip.mp4", "v"))};
  m_editor = new TFrm_Clt_PicFile3();
  m_editor->SetStagedRows(rows);
  m_editor->show();
  QStringList opened;
  // Notes which window was opened and with what. An unexpected dialog is noted by its object name,
  // so it would show up as an extra entry in the comparison.
  plat::ui::SetModalDriver([&](QDialog* dialog) {
    if (auto* image = qobject_cast<TFrm_Clt_PicFile2*>(dialog)) {
      opened << QStringLiteral("image %1 %2").arg(image->ShowPicFileId).arg(image->SingleFilePath);
    } else if (auto* viewer = qobject_cast<TFrm_Clt_PicFilePDF*>(dialog)) {
      opened << QStringLiteral("pdf %1 %2").arg(viewer->PicFileId).arg(viewer->SourcePath);
    } else {
      opened << dialog->objectName();
    }
    return 0;
  });
  for (int row = 0; row < 3; ++row) {
    Select(row);
    m_editor->SpBtPreviewClick();
  }
  // Three previews give two entries because the video opens nothing. The rows are not stored yet,
  // so their id is 0 and the windows get the local path instead.
  EXPECT_EQ(opened, (QStringList{QStringLiteral("image 0 ") + picture, QStringLiteral("pdf 0 ") + pdf}));
}

TEST(AttachEditorModel, PassesTheModelTesterAndEditsOnlyItsEditableCells) {
  AttachmentRowsModel model;
  // Watches the model through the whole test; in fatal mode a breach of the model rules while rows
  // are added, removed or reset ends the run.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  AttachmentRow row;
  row.username = QStringLiteral("a");
  row.filetype = QStringLiteral(".txt");
  model.AppendRows({row, row, row});
  EXPECT_TRUE(model.setData(model.index(1, AttachmentRowsModel::kRemark), QStringLiteral("r")));
  // A check box cell takes its value through the check state role, a text cell through the default
  // edit role.
  EXPECT_TRUE(model.setData(model.index(1, AttachmentRowsModel::kDefault), Qt::Checked, Qt::CheckStateRole));
  // The type and the path come from the chosen file, so the model refuses to change them and the
  // row keeps .txt.
  EXPECT_FALSE(model.setData(model.index(1, AttachmentRowsModel::kType), QStringLiteral(".exe")));
  EXPECT_FALSE(model.setData(model.index(1, AttachmentRowsModel::kPath), QStringLiteral("/etc/passwd")));
  EXPECT_EQ(model.Rows()[1].remark, QStringLiteral("r"));
  EXPECT_TRUE(model.Rows()[1].defaultflag);
  EXPECT_EQ(model.Rows()[1].filetype, QStringLiteral(".txt"));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("状态"));
  EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("保密"));
  // Writes straight into the row, past setData and its checks. Of the three rows this one alone is
  // marked as saved, so RemoveUnsaved leaves one.
  model.MutableRows()[0].upstatus = kSaved;
  model.RemoveUnsaved();
  EXPECT_EQ(model.rowCount(), 1);
  model.SetRows({});
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace attachtest
