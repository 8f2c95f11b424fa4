// Attachments of a bill or an invoice: rows owned by the saved record, files
// copied into the attachment folder with picture variants, and a failed save
// that leaves the folder as it found it.
#include <QColor>
#include <QFile>
#include <QImage>

#include "EngineFixture.h"
#include "records/SaveEngine.h"
#include "records/SaveRequestBuilder.h"

namespace enginetest {
namespace {

using records::ExecuteSave;
using records::SaveAttachment;
using records::SaveReply;
using records::SaveRequestBuilder;

// Saves bills and invoices with attachments through ExecuteSave and checks both sides of the
// result: the aa_picfile rows and the files in MyFile. SetUp prepares a small picture and a text
// file as sources, and NewBill wraps a list of attachments into a request for a new bill. Stored
// and StoredFiles then read the folder back, so a test can compare its content after a success or
// with a snapshot after a failure.
class AttachmentTest : public EngineTest {
 protected:
  // The base SetUp must come first, because the scratch folder used for the sources is inherited.
  void SetUp() override {
    EngineTest::SetUp();
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    m_picture = m_scratch->filePath("photo.png");
    ASSERT_TRUE(image.save(m_picture));
    m_text = WriteSource("note.txt", "note");
  }

  // An attachment without a file name becomes an empty slot in the request, so a test can leave a
  // gap between files by passing {}.
  QJsonObject NewBill(const QVector<SaveAttachment>& files, const QString& code = "SR-1") {
    const BillFields f = NewBillFields("附件", 1);
    SaveRequestBuilder builder = SaveRequestBuilder::Bill(0);
    builder.Insert(f.fields, f.values, code);
    for (const SaveAttachment& a : files) {
      if (a.fileName.isEmpty()) {
        builder.AddAttachmentSlot();
      } else {
        builder.AddAttachment(a);
      }
    }
    return builder.Build();
  }

  // A missing file gives a marker text, which keeps it apart from a stored file of no bytes.
  QByteArray Stored(const QString& name) {
    QFile file(AttachmentPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // Hidden files are listed too, so a leftover working copy would show up; sorting by name makes
  // the lists comparable.
  QStringList StoredFiles() {
    QDir dir(m_app->Path() + "/MyFile");
    return dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QString m_picture;
  QString m_text;
};

TEST_F(AttachmentTest, RowsAndFilesOfANewBill) {
  SaveAttachment picture{"p1.png", m_picture, true};
  picture.remark = "发票'照片";
  picture.defaultFlag = true;
  // Four entries give three rows: the empty slot gets none and leaves no gap in the keys. The
  // entry with an empty source path still gets its row, but no file is stored for it.
  const SaveReply reply = ExecuteSave(NewBill({picture, {}, {"t1.txt", m_text}, {"empty.txt", QString()}}));
  ASSERT_EQ(reply.msg, QString());
  EXPECT_EQ(
      Rows("select "
           "picfileid,opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,filename,remark,"
           "showflag from aa_picfile order by picfileid"),
      (QStringList{"1|1|2024-03-05 14:07:31|1|1|1|-1|p1.png|发票'照片|1",
                   "2|1|2024-03-05 14:07:31|1|1|1|0|t1.txt||0",
                   "3|1|2024-03-05 14:07:31|1|1|1|0|empty.txt||0"}));
  // The picture is stored together with its l_, m_, s_ and u_ variants; the text file is stored
  // alone.
  EXPECT_EQ(StoredFiles(), (QStringList{"l_p1.png", "m_p1.png", "p1.png", "s_p1.png", "t1.txt", "u_p1.png"}));
  EXPECT_EQ(Stored("t1.txt"), QByteArray("note"));
  EXPECT_EQ(QImage(AttachmentPath("s_p1.png")).size(), QSize(40, 20));  // never enlarged
  // Attachments add nothing to the log text.
  EXPECT_EQ(Rows("select opcontent from xt_log"), QStringList{"【新增】单据"});
}

// A file of no bytes among others is nothing to attach: the bill is saved with
// the others, and it has neither a row nor a stored file.
TEST_F(AttachmentTest, AnEmptySourceFileGetsNoRow) {
  // This source exists but holds nothing. An empty source path is a different case, which does get
  // a row.
  const QString empty = WriteSource("zero.pdf", QByteArray());
  const SaveReply reply = ExecuteSave(NewBill({{"t1.txt", m_text}, {"z1.pdf", empty}, {"t2.txt", m_text}}));
  ASSERT_EQ(reply.msg, QString());
  EXPECT_EQ(Rows("select filename from aa_picfile order by picfileid"), (QStringList{"t1.txt", "t2.txt"}));
  EXPECT_EQ(StoredFiles(), (QStringList{"t1.txt", "t2.txt"}));
}

TEST_F(AttachmentTest, AttachmentsOnlyOfAnExistingInvoiceOrBill) {
  Exec({"insert into ss_invoicebill(invoicebillid,billcode,t_amt) values(7,'KP-7',0)",
        "insert into ss_sale(saleid,billcode,t_amt) values(8,'SR-8',0)"});
  // The update carries no field changes, so the attachment is the whole content of the save.
  const SaveReply invoice = ExecuteSave(
      SaveRequestBuilder::Invoice(0).Update(7, QString(), "KP-7").AddAttachment({"i.txt", m_text}).Build());
  ASSERT_EQ(invoice.msg, QString());
  EXPECT_EQ(invoice.m_pkid, 7);
  const SaveReply bill = ExecuteSave(
      SaveRequestBuilder::Bill(0).Update(8, QString(), "SR-8").AddAttachment({"b.txt", m_text}).Build());
  ASSERT_EQ(bill.msg, QString());
  // referbilltype is 2 for the invoice and 1 for the bill, and both reference columns hold the id
  // of the existing record.
  EXPECT_EQ(
      Rows("select referbilltype,refermasterid,referdetailid,filename from aa_picfile order by picfileid"),
      (QStringList{"2|7|7|i.txt", "1|8|8|b.txt"}));
  // A save that only adds attachments writes no log row.
  EXPECT_EQ(Count("xt_log"), 0);
}

TEST_F(AttachmentTest, RecordsWithoutAttachmentsIgnoreAttachmentKeys) {
  const QJsonObject withFile = SaveRequestBuilder::Bill(0).AddAttachment({"x.txt", m_text}).Build();
  const QString kinds[][2] = {
      {"modalflag", "0"}, {"billflag", "100"}, {"billflag", "201"}, {"modalflag", "2"}};
  for (const auto& kind : kinds) {
    // Works on a fresh copy, so that one pair's key does not carry over into the next request.
    QJsonObject request = withFile;
    request.insert(kind[0], kind[1]);
    request.insert("m_tbname", "aa_staff");
    request.insert("m_checkfld", "staffid<0");
    // The keys are ignored, not refused: the save succeeds without a row or a file.
    EXPECT_EQ(ExecuteSave(request).msg, QString());
  }
  EXPECT_EQ(Count("aa_picfile"), 0);
  EXPECT_EQ(StoredFiles(), QStringList());
}

TEST_F(AttachmentTest, ReplacingAndCopyingOntoItself) {
  ASSERT_EQ(ExecuteSave(NewBill({{"same.txt", m_text}}, "SR-1")).msg, QString());
  const QString newer = WriteSource("newer.txt", "newer");
  ASSERT_EQ(ExecuteSave(NewBill({{"same.txt", newer}}, "SR-2")).msg, QString());
  EXPECT_EQ(Stored("same.txt"), QByteArray("newer"));
  // Source and target are the same file here. Clearing or moving the target before reading the
  // source would lose the content.
  ASSERT_EQ(ExecuteSave(NewBill({{"same.txt", AttachmentPath("same.txt")}}, "SR-3")).msg, QString());
  EXPECT_EQ(Stored("same.txt"), QByteArray("newer"));
  EXPECT_EQ(StoredFiles(), QStringList{"same.txt"});  // no moved-aside copy left behind
}

TEST_F(AttachmentTest, FailedSaveRemovesItsFilesAndRestoresReplacedOnes) {
  // This save succeeds and provides the picture, its variants and the rows that later failures
  // must leave alone.
  ASSERT_EQ(ExecuteSave(NewBill({{"kept.png", m_picture, true}}, "SR-1")).msg, QString());
  const QByteArray kept = Stored("kept.png");
  const QByteArray keptSmall = Stored("s_kept.png");
  const QStringList before = StoredFiles();
  const QString other = WriteSource("other.txt", "other");
  struct Case {
    const char* name;
    SaveAttachment last;
  };
  // Each case supplies only the last attachment; the two before it are valid, so there is earlier
  // work to take back.
  const Case cases[] = {
      {"missing source", {"z.txt", m_scratch->filePath("gone.txt")}},
      {"name leaving the folder", {"../escape.txt", m_text}},
      {"backslash in the name", {"a\\b.txt", m_text}},
      {"line break in the name", {"x.t\nxt", m_text}},
      {"name longer than a file system takes", {QString(250, QLatin1Char('n')) + ".txt", m_text}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // new.txt would add a file and kept.png would replace one, so a failure has to remove the
    // first and restore the second with its variants.
    const SaveReply reply =
        ExecuteSave(NewBill({{"new.txt", m_text}, {"kept.png", other, true}, c.last}, "SR-9"));
    EXPECT_EQ(reply.msg, QStringLiteral("保存失败！"));
    EXPECT_EQ(StoredFiles(), before);
    EXPECT_EQ(Stored("kept.png"), kept);
    EXPECT_EQ(Stored("s_kept.png"), keptSmall);
    // The one remaining row in each table belongs to the first save; the failed bill has left
    // none.
    EXPECT_EQ(Count("aa_picfile"), 1);
    EXPECT_EQ(Count("ss_sale"), 1);
  }
  // From MyFile, "../escape.txt" would land in the program folder, which StoredFiles does not
  // list.
  EXPECT_FALSE(QFile::exists(m_app->Path() + "/escape.txt"));
  // Each failed save writes one entry to the error log.
  EXPECT_EQ(LogEntries().size(), int(std::size(cases)));
}

TEST_F(AttachmentTest, ShowflagThatIsNoNumberFailsTheSave) {
  QJsonObject request = NewBill({{"a.txt", m_text}});
  // toArray() returns a copy, so the changed slot has to be inserted into the request again.
  QJsonArray slot = request.value("picfiledata0").toArray();
  slot[1] = "yes";
  request.insert("picfiledata0", slot);
  EXPECT_EQ(ExecuteSave(request).msg, QStringLiteral("保存失败！"));
  // Now the slot is one element short. Element 1 becomes a number again, so the missing element is
  // the only reason left to fail.
  slot.removeLast();
  slot[1] = 0;
  request.insert("picfiledata0", slot);
  EXPECT_EQ(ExecuteSave(request).msg, QStringLiteral("保存失败！"));
  EXPECT_EQ(Count("ss_sale"), 0);
  EXPECT_EQ(StoredFiles(), QStringList());
}

}  // namespace
}  // namespace enginetest
