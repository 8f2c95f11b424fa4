// The attachment list window: loading the gallery, deleting checked tiles,
// the editor commands and opening an attachment in the viewer that suits it.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>

#include "AttachFixture.h"
#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "attachments/TFrm_Clt_PicFile1.h"
#include "attachments/TFrm_Clt_PicFile3.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"

namespace attachtest {
namespace {

using namespace attachments;
using plat::ui::Answer;
using plat::ui::ScriptedPrompts;

// Holds the one list window of a test together with a spy on its WorkFinished signal. m_seen is
// the number of signals already waited for, so a test can ask for the next one after each command.
class AttachList : public AttachWindowTest {
 protected:
  void TearDown() override {
    // m_window stays null in a test that does not call Open(). Otherwise the base teardown
    // releases it along with the other windows.
    if (m_window != nullptr) m_windows << m_window;
    AttachWindowTest::TearDown();
  }

  // Shows the list of bill 25 and waits for the first load.
  TFrm_Clt_PicFile1* Open(int kind = 1, int id = 25) {
    m_window = new TFrm_Clt_PicFile1();
    m_window->ReferBillKind = kind;
    m_window->ReferMasterId = id;
    m_window->ReferDetailId = id;
    // The spy is attached before show(), so the signal of a quick first load is not missed.
    m_finished = std::make_unique<QSignalSpy>(m_window, &TFrm_Clt_PicFile1::WorkFinished);
    m_window->show();
    EXPECT_TRUE(WaitForWork());
    return m_window;
  }
  // Waits until the spy has counted more signals than the last call saw, then catches up with the
  // count. With m_seen at 1 it returns at the second signal, and at once if that came before the
  // call. False means five seconds passed without one.
  bool WaitForWork() {
    const int seen = m_seen;
    const bool done = WaitFor([&] { return m_finished->count() > seen; });
    m_seen = m_finished->count();
    return done;
  }
  QStringList Captions() const {
    QStringList captions;
    for (int i = 0; i < m_window->dxGalleryControl1->count(); ++i)
      captions << m_window->dxGalleryControl1->item(i)->text();
    return captions;
  }
  void Check(int index) { m_window->dxGalleryControl1->item(index)->setCheckState(Qt::Checked); }

  TFrm_Clt_PicFile1* m_window = nullptr;
  std::unique_ptr<QSignalSpy> m_finished;
  int m_seen = 0;
  const AttachmentOwner m_bill{1, 25, 25};
};

TEST_F(AttachList, ShowsTheOwnersAttachmentsWithCounts) {
  StoreFor(m_bill, WriteSource("合同.pdf", "%PDF"));
  StoreFor(m_bill, WritePicture("photo.jpg", 400, 300));
  StoreFor(m_bill, WriteSource("notes.ini", "x"));
  // Same ids but kind 2: the three parts of the owner are matched together, so this one must stay
  // out of the list and out of the total of 3.
  StoreFor({2, 25, 25}, WriteSource("other.txt", "x"));
  Open();
  // The photo was stored second but stands first, because a new picture row carries the default
  // flag; the other two keep the order they were stored in.
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("合同.pdf"),
                                     QStringLiteral("notes.ini")}));
  EXPECT_EQ(m_window->StatusPanel0->text(), QStringLiteral("总数：3"));
  EXPECT_EQ(m_window->StatusPanel1->text(), QStringLiteral("当前：1"));
  EXPECT_EQ(m_window->LoadFilter,
            QStringLiteral("referbilltype=1 and refermasterid=25 and referdetailid=25"));
  const QListWidgetItem* tile = m_window->dxGalleryControl1->item(0);
  EXPECT_EQ(tile->data(TFrm_Clt_PicFile1::kRoleShowFlag).toInt(), 1);
  EXPECT_EQ(tile->data(TFrm_Clt_PicFile1::kRoleFileType).toString(), QStringLiteral(".jpg"));
  EXPECT_EQ(tile->checkState(), Qt::Unchecked);
  EXPECT_FALSE(tile->icon().isNull());
  EXPECT_FALSE(m_window->PB_Progress->isVisible());

  // 全选 and 全清.
  m_window->N3Click();
  EXPECT_EQ(m_window->CheckedIds().size(), 3);
  m_window->N4Click();
  EXPECT_TRUE(m_window->CheckedIds().isEmpty());
}

TEST_F(AttachList, AWindowClosedDuringItsLoadLivesUntilTheWorkerEnds) {
  // Twenty pictures give the load enough work to be still running when the window is released.
  for (int i = 0; i < 20; ++i) StoreFor(m_bill, WritePicture(QStringLiteral("p%1.jpg").arg(i), 300, 300));
  // Kept in a local QPointer and not in m_window, since the test releases the window itself and
  // teardown must not do so again. The pointer turns null when the window is really deleted.
  QPointer<TFrm_Clt_PicFile1> window = new TFrm_Clt_PicFile1();
  window->ReferBillKind = 1;
  window->ReferMasterId = window->ReferDetailId = 25;
  window->show();
  plat::ui::ReleaseWindow(window);  // closed at once, while its load runs
  EXPECT_TRUE(WaitFor([&] { return window.isNull(); }));
}

TEST_F(AttachList, AnOwnerWithoutAttachmentsShowsAnEmptyGallery) {
  Open(2, 7);
  EXPECT_EQ(m_window->dxGalleryControl1->count(), 0);
  EXPECT_EQ(m_window->StatusPanel0->text(), QStringLiteral("总数：0"));
  EXPECT_EQ(m_window->StatusPanel1->text(), QStringLiteral("当前：0"));
  // Nothing checked: 修改, 删除 ask for a choice; export and a double-click do nothing.
  Prompts().ExpectInfo(QStringLiteral("请先选中图文！")).ExpectInfo(QStringLiteral("请先选中图文！"));
  m_window->ToolButton7Click();
  m_window->ToolButton3Click();
  // Both scripted prompts are used up by now, so a message from this call or the next would be a
  // surprise and fail the test.
  m_window->N10Click();
  m_window->OpenAttachment(nullptr);
}

TEST_F(AttachList, DeletedAttachmentsLeaveTheListAndTheCounts) {
  const AttachmentRow a = StoreFor(m_bill, WriteSource("a.txt", "a"));
  const AttachmentRow b = StoreFor(m_bill, WritePicture("b.png", 300, 300));
  const AttachmentRow c = StoreFor(m_bill, WriteSource("c.txt", "c"));
  Open();
  Check(0);  // b.png, the default, comes first
  Prompts().ExpectQuestion(QStringLiteral("是否确定删除数据？"), Answer::No);
  m_window->ToolButton3Click();
  // After a No the rows are still there. No work is waited for, as the refusal starts none that
  // the test relies on.
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 3);

  Prompts().ExpectQuestion(QStringLiteral("是否确定删除数据？"), Answer::Yes);
  m_window->ToolButton3Click();
  ASSERT_TRUE(WaitForWork());
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
  EXPECT_EQ(m_window->FDM_Master1.size(), 2);
  EXPECT_EQ(m_window->StatusPanel0->text(), QStringLiteral("总数：2"));
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 2);
  EXPECT_FALSE(Stored(b.filename));
  // A stored picture has a second file under the prefix "l_", which has to go together with the
  // row and the main file.
  EXPECT_FALSE(Stored(QStringLiteral("l_") + b.filename));

  // One of two refused: the box names each failure; only the deleted one leaves.
  Exec({QStringLiteral("create trigger keep_a before delete on aa_picfile when old.picfileid=%1 begin "
                       "select raise(abort, 'kept'); end")
            .arg(a.picfileid)});
  // Checks both remaining tiles, so one run meets the row the trigger keeps and one that can be
  // deleted.
  m_window->N3Click();
  Prompts()
      .ExpectQuestion(QStringLiteral("是否确定删除数据？"), Answer::Yes)
      .ExpectInfo(QStringLiteral("删除失败！"));
  m_window->ToolButton3Click();
  ASSERT_TRUE(WaitForWork());
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("a.txt")});
  // The refused tile stays checked.
  EXPECT_EQ(m_window->dxGalleryControl1->item(0)->checkState(), Qt::Checked);
  // The file of the refused row must survive: deleting files ahead of their rows would leave a row
  // without its file here.
  EXPECT_TRUE(Stored(a.filename));
  EXPECT_FALSE(Stored(c.filename));
  EXPECT_EQ(m_window->StatusPanel0->text(), QStringLiteral("总数：1"));
}

TEST_F(AttachList, EditorCommandsPassTheirModeAndReloadOnlyAfterASave) {
  const AttachmentRow a = StoreFor(m_bill, WriteSource("a.txt", "a"));
  const AttachmentRow b = StoreFor(m_bill, WriteSource("b.txt", "b"));
  const AttachmentRow c = StoreFor(m_bill, WriteSource("c.txt", "c"));
  Open();
  struct Seen {
    // The -1 start values differ from both modes, 0 and 1, so a command that opens no editor fails
    // the checks below.
    int modify = -1, save = -1, kind = 0, master = 0;
    QString filter;
  } seen;
  bool saveIt = false;
  // Stands in for the user at the modal editor: it notes what the command passed in and closes the
  // dialog. It captures saveIt by reference, so the later change of that flag works without a new
  // driver.
  plat::ui::SetModalDriver([&](QDialog* dialog) {
    auto* editor = qobject_cast<TFrm_Clt_PicFile3*>(dialog);
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return 0;
    seen = {editor->ModifyMode, editor->SaveOnOk, editor->ReferBillKind, editor->ReferMasterId,
            editor->LoadFilter};
    // The result is 0 in both cases; ResultOk alone tells the list that the editor saved
    // something.
    if (saveIt) editor->ResultOk = 1;
    return 0;
  });
  // Tiles 0 and 2 are a and c, so the filter has to name their two ids and leave out the one of b
  // between them.
  Check(0);
  Check(2);
  m_window->ToolButton7Click();
  EXPECT_EQ(seen.modify, 1);
  EXPECT_EQ(seen.save, 1);
  EXPECT_EQ(seen.filter, QStringLiteral(" picfileid=%1 or picfileid=%2").arg(a.picfileid).arg(c.picfileid));
  // An absent signal cannot be waited for, so a mistaken reload gets 100 ms to show itself.
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(m_finished->count(), m_seen);  // no reload after a cancelled editor

  saveIt = true;
  // Removes b behind the window's back. The captions can lose b only through a real reload, which
  // makes the reload visible.
  Exec({QStringLiteral("delete from aa_picfile where picfileid=%1").arg(b.picfileid)});
  m_window->ToolButton1Click();
  EXPECT_EQ(seen.modify, 0);
  EXPECT_EQ(seen.filter, QStringLiteral("picfileid<0"));
  EXPECT_EQ(seen.kind, 1);
  EXPECT_EQ(seen.master, 25);
  ASSERT_TRUE(WaitForWork());
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
}

TEST_F(AttachList, AnAttachmentOpensInTheViewerThatSuitsIt) {
  StoreFor(m_bill, WritePicture("p.png", 50, 50));
  AttachmentRow pdfPicture = Staged(WriteSource("scan.pdf", "%PDF"));
  // Set by hand because the type .pdf gives a new row showflag 0. The viewer is then chosen by the
  // flag before the type is looked at.
  pdfPicture.showflag = 1;  // a row marked as picture goes to the image viewer, whatever its type
  ASSERT_EQ(InsertAttachment(pdfPicture, m_bill), QString());
  StoreFor(m_bill, WriteSource("doc.pdf", "%PDF"));
  StoreFor(m_bill, WriteSource("song.Mp3", "ID3"));
  const AttachmentRow word = StoreFor(m_bill, WriteSource("letter.docx", "PK word"));
  Open();
  QStringList opened;
  plat::ui::SetModalDriver([&](QDialog* dialog) {
    opened << dialog->objectName();
    return 0;
  });
  // Passes the first tile each time while a different one is checked, which shows that the checked
  // tile decides. With index 2 the PDF viewer opens although item 0 is p.png. The old checks are
  // cleared first, or an earlier tile would still be the first checked one.
  auto openTile = [&](int index) {
    m_window->N4Click();
    Check(index);
    m_window->OpenAttachment(m_window->dxGalleryControl1->item(0));
  };
  for (int i = 0; i < 4; ++i) openTile(i);
  EXPECT_EQ(opened,
            (QStringList{QStringLiteral("TFrm_Clt_PicFile2"), QStringLiteral("TFrm_Clt_PicFile2"),
                         QStringLiteral("TFrm_Clt_PicFilePDF"), QStringLiteral("TFrm_Clt_PicFileVideo")}));

  // Any other file is offered for download under its display name.
  const QString target = m_scratch->filePath("saved.docx");
  Prompts()
      .ExpectQuestion(QStringLiteral("该文档需下载后浏览，是否继续？"), Answer::Yes)
      .ExpectSaveFile({target, 1, true});
  // Tile 4 is letter.docx. The file is written by a worker, so it is read back only after
  // WaitForWork.
  openTile(4);
  ASSERT_TRUE(WaitForWork());
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("PK word"));
  // The save prompt proposes the name the user knows, not the generated name in the attachment
  // folder.
  EXPECT_EQ(Prompts().Log().last().text, QStringLiteral("letter.docx"));

  // 导出图文 exports the first checked tile only.
  m_window->N3Click();
  // All five tiles are checked, yet the name kept for export is that of the first. It is set even
  // though the answer is No, so the test can read it without writing a file.
  Prompts().ExpectQuestion(QStringLiteral("是否确定下载图文？"), Answer::No);
  m_window->N10Click();
  EXPECT_EQ(m_window->ExportDisplayName, QStringLiteral("p.png"));
  (void)word;
}

}  // namespace
}  // namespace attachtest
