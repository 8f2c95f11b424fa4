// The bill frame's "图文管理" through the attachment hook: a new bill hands its
// staged attachments to the editor and saves them with itself; a saved bill
// opens its attachment list. The hook stands in for the attachment windows.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "BillFixture.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "platform/ui/PopupEdit.h"
#include "records/AttachmentHooks.h"
#include "shell/ShellGlobals.h"

namespace billtest {
namespace {

// Fixture whose two hooks record their calls instead of opening windows: the list hook logs
// "kind:id" in opened, and the staging hook logs the kind and the row count it was given, then
// appends one row. The tests read these logs to tell which path a click took.
class AttachBillHook : public BillTest {
 protected:
  void SetUp() override {
    BillTest::SetUp();
    records::AttachmentHooks::Install(
        {[this](QWidget*, int kind, int id) { opened << QStringLiteral("%1:%2").arg(kind).arg(id); },
         [this](QWidget*, int kind, QList<records::SaveAttachment>& staged) {
           edited << kind;
           // Counted before the append below, so it shows what the frame handed over: 0 on the
           // first run, 1 on the second.
           seenBefore << staged.size();
           records::SaveAttachment file(QStringLiteral("20240305_140731000_0123456789ABCDEF012.txt"), source);
           file.userName = QStringLiteral("合同.txt");
           file.fileType = QStringLiteral(".txt");
           staged << file;
           return true;
         }});
    QFile f(scratch.filePath("合同.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("contract");
    // Set after Install, which works because the hook captures this and reads source only when it
    // runs. The file is closed, and its text flushed, when f leaves scope, before a test body
    // starts.
    source = f.fileName();
  }
  void TearDown() override {
    // The hooks hold this fixture's pointer, so they are replaced before it is destroyed.
    records::AttachmentHooks::Install({});
    BillTest::TearDown();
  }
  QTemporaryDir scratch;
  QString source;
  QStringList opened;
  QList<int> edited;
  QList<int> seenBefore;
};

TEST_F(AttachBillHook, ANewBillCarriesItsStagedAttachmentsIntoItsSave) {
  shell::NewBillType = 0;
  auto window = std::make_unique<bills::TFrm_AA_ModalAdd1>();
  // Connected before show() so that the signal cannot be missed.
  QSignalSpy shown(window->BillFrame, &bills::TFrm_SS_SaleInfo1::BillShown);
  window->show();
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0 && window->ActiveWorkers() == 0; }));
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  ASSERT_TRUE(frame->SpdBillCnt->isEnabled());
  frame->SpdBillCnt->click();
  frame->SpdBillCnt->click();
  EXPECT_EQ(edited, (QList<int>{1, 1}));
  EXPECT_EQ(seenBefore, (QList<int>{0, 1}));  // the second run starts from the rows of the first
  ASSERT_EQ(frame->FDM_File.size(), 2);
  // Both runs staged the same stored name; with one row dropped, a single aa_picfile row is
  // expected.
  frame->FDM_File.removeLast();

  frame->Edit4->setText("10");
  frame->Box_JSFS->SetText("销售收入");
  frame->Box_JSZH->SetText("现金");
  QSignalSpy done(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
  frame->BitBtn1->click();
  ASSERT_TRUE(WaitFor([&] { return done.count() > 0 && window->ActiveWorkers() == 0; }));
  // Both 4s are the new bill's key, which exists only once the bill is saved; the fixture starts
  // with three bills.
  EXPECT_EQ(Rows("select referbilltype,refermasterid,referdetailid,username,filetype from aa_picfile"),
            QStringList{"1|4|4|合同.txt|.txt"});
  QFile stored(m_app->FilePath("MyFile/20240305_140731000_0123456789ABCDEF012.txt"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), QByteArray("contract"));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AttachBillHook, ASavedBillOpensItsAttachmentList) {
  auto window = std::make_unique<bills::TFrm_AA_ModalEdit1>();
  window->SaleId = 1;
  window->SaleType = 0;
  window->ViewOnly = 0;
  window->FormShow();
  ASSERT_TRUE(WaitFor([&] { return window->ActiveWorkers() == 0; }));
  window->BillFrame->SpdBillCnt->click();
  // Kind 1, then the SaleId of 1 set above.
  EXPECT_EQ(opened, QStringList{"1:1"});
  EXPECT_TRUE(edited.isEmpty());
}

}  // namespace
}  // namespace billtest
