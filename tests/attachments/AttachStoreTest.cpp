// Writing, changing, deleting and exporting stored attachments: rows and files
// must agree after every outcome.
#include <QDir>
#include <QFile>

#include "AttachFixture.h"
#include "attachments/AttachmentBatch.h"
#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "platform/img/Image.h"

namespace attachtest {
namespace {

using namespace attachments;

using AttachStore = AttachTest;

// The three numbers end up in referbilltype, refermasterid and referdetailid, in that order;
// master and detail are the same id for this owner.
const AttachmentOwner kBill{1, 25, 25};

// Stores one picture and then compares the table row, the stored bytes and the four scaled copies
// with what was put in.
TEST_F(AttachStore, AStoredPictureHasItsRowFileAndCopies) {
  const QString source = WritePicture("IMG_01.JPG", 1600, 1200);
  AttachmentRow row = Staged(source);
  // The quote would end an SQL literal that was pasted together unescaped, and the emoji lies
  // outside the 16-bit range, so both must survive the way to the table and back.
  row.remark = QStringLiteral("发票 'A' 😀");
  // An empty string means success; any other return value is the reason for the failure.
  ASSERT_EQ(InsertAttachment(row, kBill), QString());
  // The insert writes the new row's id back into the caller's row, and the query below depends on
  // it.
  ASSERT_GT(row.picfileid, 0);
  // Flags are kept as -1 for true and 0 for false. The user's name keeps its upper-case extension,
  // while filetype is lowered to .jpg.
  EXPECT_EQ(
      Rows(QStringLiteral("select opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,"
                          "username,remark,filetype,upstatus,showflag from aa_picfile where picfileid=%1")
               .arg(row.picfileid)),
      QStringList{QStringLiteral("1|2024-03-05 14:07:31|1|25|25|-1|0|IMG_01.JPG|发票 'A' 😀|.jpg|0|1")});
  EXPECT_EQ(Scalar(QStringLiteral("select filename from aa_picfile")), row.filename);
  QFile stored(StoredPath(row.filename));
  QFile original(source);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), original.readAll());
  // Each copy keeps the 4:3 shape of the 1600x1200 source. For m_, 90/1600 of 1200 is 67.5, which
  // is rounded up to 68; for l_, 256/1600 of 1200 is exactly 192.
  const struct {
    const char* prefix;
    QSize size;
  } copies[] = {{"u_", {800, 600}}, {"l_", {256, 192}}, {"s_", {64, 48}}, {"m_", {90, 68}}};
  for (const auto& c : copies) {
    // Copies lie beside the stored file, under the same name with the prefix in front.
    const QImage copy = plat::img::Load(StoredPath(QLatin1String(c.prefix) + row.filename));
    EXPECT_EQ(copy.size(), c.size) << c.prefix;
  }
  // Attaching copies the file; the user's own one must stay where it was.
  EXPECT_TRUE(QFile::exists(source));
}

// A file of no bytes is nothing to attach: refused with its reason, no row, no
// stored file; a file that has gone likewise. The others of the batch are stored.
TEST_F(AttachStore, AnEmptyOrMissingSourceIsRefusedAndGetsNoRow) {
  AttachmentRow single = Staged(WriteSource("empty.txt", QByteArray()));
  EXPECT_EQ(InsertAttachment(single, kBill), attachments::kRefusalEmptyFile);
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 0);
  EXPECT_FALSE(Stored(single.filename));

  AttachmentRows rows = {Staged(WriteSource("a.txt", "a")), Staged(WriteSource("zero.pdf", QByteArray())),
                         Staged(WriteSource("gone.txt", "g")), Staged(WriteSource("b.txt", "b"))};
  // The file is removed after staging, so the refusal has to come from a check made while saving.
  ASSERT_TRUE(QFile::remove(rows[2].filepath));
  // True although two rows are refused: a refusal does not turn the result of a batch that stored
  // something into a failure.
  EXPECT_TRUE(SaveAttachments(rows, kBill, false));
  const struct {
    int upstatus;
    QString refusal;
  } expected[] = {{kSaved, QString()},
                  {kSaveFailed, attachments::kRefusalEmptyFile},
                  {kSaveFailed, attachments::kRefusalMissingFile},
                  {kSaved, QString()}};
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].username.toStdString());
    EXPECT_EQ(rows[i].upstatus, expected[i].upstatus);
    EXPECT_EQ(rows[i].refusal, expected[i].refusal);
    // A stored file exists exactly for the rows marked kSaved, so a refused row leaves nothing
    // behind.
    EXPECT_EQ(Stored(rows[i].filename), expected[i].upstatus == kSaved);
  }
  EXPECT_EQ(attachments::NotAttachedCount(rows), 2);
  // Ids grow in the order of insertion, so this also shows that the batch was written in list
  // order.
  EXPECT_EQ(Rows("select username from aa_picfile order by picfileid"), (QStringList{"a.txt", "b.txt"}));
  EXPECT_TRUE(LogEntries().isEmpty()) << "a refusal is no fault";

  // A bill or invoice takes the rows the editor did not refuse.
  const QList<records::SaveAttachment> carried =
      attachments::ToSaveAttachments({Staged(rows[0].filepath), Staged(rows[1].filepath)});
  // Both sources are staged afresh, so no earlier status is carried over. The empty zero.pdf drops
  // out here as well, which leaves a.txt.
  ASSERT_EQ(carried.size(), 1);
  EXPECT_EQ(carried[0].userName, QStringLiteral("a.txt"));
}

// Makes the copy step fail for a whole batch, then clears the obstacle and saves the same rows
// again, going by the status that the first attempt left in them.
TEST_F(AttachStore, AFileThatCannotBeStoredLeavesNoRowAndSaysWhy) {
  // A plain file where the attachment folder belongs: nothing can be written there.
  QFile blocker(m_app->FilePath("MyFile"));
  // Opening for writing creates the file; its mere presence under the folder's name is what blocks
  // the folder.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  AttachmentRows rows = {Staged(WriteSource("a.pdf", "%PDF-1.4 a")), Staged(WriteSource("b.txt", "b"))};
  EXPECT_FALSE(SaveAttachments(rows, kBill, false));
  EXPECT_EQ(rows[0].upstatus, kSaveFailed);
  EXPECT_EQ(rows[1].upstatus, kSaveFailed);
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 0);
  const QStringList log = LogEntries();
  // One log entry for each failed row, unlike a refusal, which logs nothing.
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].contains(QStringLiteral("[A_10001]"))) << log[0].toStdString();

  // Once the folder can be written, OK again stores each row exactly once.
  ASSERT_TRUE(QFile::remove(m_app->FilePath("MyFile")));
  // The rows still carry kSaveFailed from the first attempt; that status must not keep them from
  // being tried again.
  EXPECT_TRUE(SaveAttachments(rows, kBill, false));
  EXPECT_FALSE(SaveAttachments(rows, kBill, false));  // nothing left to write
  EXPECT_EQ(rows[0].upstatus, kSaved);
  EXPECT_EQ(rows[1].upstatus, kSaved);
  // Two and not four: rows already marked kSaved were passed over by the second call.
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 2);
  EXPECT_TRUE(Stored(rows[0].filename));
  EXPECT_TRUE(Stored(rows[1].filename));
}

// The copy succeeds and the insert then fails, so the file step has to be undone, including the
// file that was overwritten.
TEST_F(AttachStore, ARefusedInsertRemovesTheCopyAndPutsTheOldFileBack) {
  AttachmentRow row = Staged(WriteSource("new.txt", "new"));
  // The test writes into the folder itself before anything has been stored, so it has to create it
  // first.
  QDir().mkpath(attachments::AttachmentFolder());
  // The stored name is already fixed by staging, which lets the test place an older file under
  // exactly that name.
  QFile old(StoredPath(row.filename));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // The trigger aborts the insert inside the database, so the failure comes from the row and not
  // from the file.
  Exec(
      {QStringLiteral("create trigger refuse_pic before insert on aa_picfile begin "
                      "select raise(abort, 'refused'); end")});
  EXPECT_EQ(InsertAttachment(row, kBill), QStringLiteral("保存失败！"));
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 0);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old"));
  // One entry, with hidden files counted: neither a new copy nor a set-aside version of the old
  // file may remain.
  EXPECT_EQ(QDir(attachments::AttachmentFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// One row for each case: new, already saved, source gone, and failed before. The first and the
// last are written.
TEST_F(AttachStore, SaveSelectsUnsavedRowsWhoseSourceExists) {
  AttachmentRows rows = {Staged(WriteSource("a.txt", "a")), Staged(WriteSource("b.txt", "b")),
                         Staged(WriteSource("c.txt", "c")), Staged(WriteSource("d.txt", "d"))};
  rows[1].upstatus = kSaved;        // written by an earlier OK
  QFile::remove(rows[2].filepath);  // the source has gone since it was picked
  rows[3].upstatus = kSaveFailed;
  int steps = 0;
  EXPECT_TRUE(SaveAttachments(rows, kBill, false, [&steps] { ++steps; }));
  // The callback runs once per row, four times here, also for the rows that are skipped or
  // refused, so a progress display can count on the full list.
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(rows[0].upstatus, kSaved);
  EXPECT_EQ(rows[2].upstatus, kSaveFailed);
  EXPECT_EQ(rows[2].refusal, kRefusalMissingFile);
  EXPECT_EQ(rows[3].upstatus, kSaved);
  // b.txt is missing because its kSaved mark was believed without looking into the table.
  EXPECT_EQ(Rows("select username from aa_picfile order by picfileid"),
            (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
}

// The third argument of SaveAttachments selects an update of existing rows instead of an insert.
TEST_F(AttachStore, ModifyWritesTheFourEditableColumnsOnly) {
  AttachmentRow row = StoreFor(kBill, WritePicture("p.png", 20, 20));
  // Four columns joined into one string, a snapshot that must be the same after the update.
  const QString before =
      Scalar(QStringLiteral("select filename||filepath||filesize||opdate from aa_picfile"));
  AttachmentRows rows = {row};
  rows[0].username = QStringLiteral("改名 'x'");
  rows[0].remark = QStringLiteral("新备注");
  rows[0].defaultflag = false;
  rows[0].bm = true;
  rows[0].filename = QStringLiteral("other.png");  // not written
  // Marks the row as still to be written, as an edit would.
  rows[0].upstatus = kNotSaved;
  EXPECT_TRUE(SaveAttachments(rows, kBill, true));
  // The flags are swapped against their stored values, so the result 0|-1 shows that both were
  // written.
  EXPECT_EQ(Rows("select username,remark,defaultflag,bm from aa_picfile"),
            QStringList{QStringLiteral("改名 'x'|新备注|0|-1")});
  EXPECT_EQ(Scalar(QStringLiteral("select filename||filepath||filesize||opdate from aa_picfile")), before);

  // A row deleted meanwhile is refused and marked failed.
  Exec({QStringLiteral("delete from aa_picfile")});
  rows[0].upstatus = kNotSaved;
  // An update that finds no row counts as a failure, not as a success with nothing changed.
  EXPECT_FALSE(SaveAttachments(rows, kBill, true));
  EXPECT_EQ(rows[0].upstatus, kSaveFailed);
}

TEST_F(AttachStore, DeletionRemovesRowsFilesAndPictureCopies) {
  const AttachmentRow picture = StoreFor(kBill, WritePicture("p.jpg", 900, 900));
  const AttachmentRow document = StoreFor(kBill, WriteSource("d.docx", "doc"));
  const AttachmentRow missing = StoreFor(kBill, WriteSource("m.txt", "m"));
  // The row stays while its file is gone; the deletion must still go through.
  QFile::remove(StoredPath(missing.filename));
  QVector<int> deleted;
  const QString failures = DeleteAttachments({{picture.picfileid, picture.filename},
                                              {document.picfileid, document.filename},
                                              {missing.picfileid, missing.filename},
                                              {999, QStringLiteral("gone.txt")}},
                                             &deleted);
  EXPECT_EQ(failures, QString());
  // All four ids are reported, also 999, which has no row: what counts is that the attachment is
  // gone afterwards.
  EXPECT_EQ(deleted.size(), 4);
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 0);
  // The 900x900 picture also had its prefixed copies here; an empty folder shows that they went
  // with it.
  EXPECT_TRUE(QDir(attachments::AttachmentFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
      << QDir(attachments::AttachmentFolder()).entryList(QDir::Files).join(',').toStdString();
}

TEST_F(AttachStore, ARefusedDeletionKeepsRowAndFilesAndReportsEachFailure) {
  const AttachmentRow first = StoreFor(kBill, WriteSource("1.txt", "1"));
  const AttachmentRow second = StoreFor(kBill, WriteSource("2.txt", "2"));
  const AttachmentRow third = StoreFor(kBill, WriteSource("3.txt", "3"));
  // Deleting is refused for all rows but the second, so a success lies between two failures and
  // the batch has to go on after the first one.
  Exec({QStringLiteral("create trigger keep_pic before delete on aa_picfile when old.picfileid<>%1 begin "
                       "select raise(abort, 'kept'); end")
            .arg(second.picfileid)});
  QVector<int> deleted;
  const QString failures = DeleteAttachments({{first.picfileid, first.filename},
                                              {second.picfileid, second.filename},
                                              {third.picfileid, third.filename}},
                                             &deleted);
  // One message per failure, joined by a line break, with none at the end.
  EXPECT_EQ(failures, QStringLiteral("删除失败！\r\n删除失败！"));
  EXPECT_EQ(deleted, QVector<int>{second.picfileid});
  // The row could not be deleted, so its file must stay too; otherwise the row would point to
  // nothing.
  EXPECT_TRUE(Stored(first.filename));
  EXPECT_FALSE(Stored(second.filename));
  EXPECT_TRUE(Stored(third.filename));
  int codes = 0;
  for (const QString& line : LogEntries()) codes += line.contains(QStringLiteral("[A_10003]")) ? 1 : 0;
  EXPECT_EQ(codes, 2);
}

TEST_F(AttachStore, HostileStoredNamesTouchNothingOutsideTheFolder) {
  const QString outside = WriteSource("victim.txt", "keep me");
  // The first step up leaves the attachment folder for the program folder; the rest leads from
  // there to the victim file, so the name really resolves to it.
  const QString relative = QStringLiteral("../") + QDir(m_app->Path()).relativeFilePath(outside);
  // A stored name that climbs out of the folder is never written, exported or deleted.
  AttachmentRow row = Staged(WriteSource("x.txt", "x"));
  row.filename = QStringLiteral("../escape.txt");
  EXPECT_EQ(InsertAttachment(row, kBill), QStringLiteral("保存失败！"));
  // This is where the name would lead, one level above the attachment folder.
  EXPECT_FALSE(QFile::exists(m_app->FilePath("escape.txt")));
  // Written straight into the table, because InsertAttachment does not accept such a name.
  Exec({QStringLiteral("insert into aa_picfile(picfileid,referbilltype,refermasterid,referdetailid,filename) "
                       "values(50,1,25,25,'%1')")
            .arg(relative)});
  // The deletion reports no failure, yet the file that the name points to must be left alone.
  EXPECT_EQ(DeleteAttachment(50, relative), QString());
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_FALSE(ExportStoredFile(relative, m_scratch->filePath("out.txt")));
}

// Every file a user can pick is stored under a name the windows can show and
// delete again: line breaks and backslashes in its extension replaced, a long
// extension shortened to fit the file system.
TEST_F(AttachStore, FilesWithAwkwardNamesAreStoredAndDeletedAgain) {
  // The last name has only 80 characters after the dot, but each takes three bytes in UTF-8, 240
  // in all. A limit counted in characters would miss it.
  const QString sources[] = {QStringLiteral("scan.jp\ng"), QStringLiteral("a.b\\c"),
                             QStringLiteral("doc.") + QString(240, QLatin1Char('x')),
                             QStringLiteral("图.") + QString(80, QChar(u'汉'))};
  QVector<DeleteTarget> stored;
  for (const QString& name : sources) {
    SCOPED_TRACE(name.toStdString());
    const AttachmentRow row = StoreFor(kBill, WriteSource(name, "data"));
    EXPECT_TRUE(IsSafeStoredName(row.filename));
    EXPECT_LE(row.filename.toUtf8().size(), 253);
    EXPECT_TRUE(Stored(row.filename));
    // Only the stored name is altered; the name shown to the user keeps its line break, backslash
    // or full length.
    EXPECT_EQ(row.username, name);
    stored.push_back({row.picfileid, row.filename});
  }
  // The list of deleted ids is optional, so a caller that does not need it passes nullptr.
  EXPECT_EQ(DeleteAttachments(stored, nullptr), QString());
  EXPECT_EQ(Count("select count(*) from aa_picfile"), 0);
  EXPECT_TRUE(QDir(attachments::AttachmentFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(AttachStore, ExportCopiesTheStoredFileOverAnExistingTarget) {
  const AttachmentRow row = StoreFor(kBill, WriteSource("report.pdf", "%PDF-1.4 content"));
  // The target holds other content beforehand; QFile::copy alone would refuse to overwrite it.
  const QString target = WriteSource("target.pdf", "old target");
  EXPECT_TRUE(ExportStoredFile(row.filename, target));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4 content"));
  EXPECT_FALSE(ExportStoredFile(QStringLiteral("never-stored.pdf"), target));
}

TEST_F(AttachStore, TheListOrderPutsDefaultsFirst) {
  const AttachmentRow a = StoreFor(kBill, WriteSource("a.txt", "a"));
  const AttachmentRow b = StoreFor(kBill, WritePicture("b.png", 5, 5));
  const AttachmentRow c = StoreFor(kBill, WriteSource("c.txt", "c"));
  // Same master and detail ids but another bill type: the list must tell the two owners apart by
  // all three values.
  StoreFor({2, 25, 25}, WriteSource("invoice.txt", "i"));
  const std::optional<AttachmentRows> rows = LoadOwnerAttachments(kBill);
  ASSERT_TRUE(rows.has_value());
  QStringList names;
  for (const AttachmentRow& row : *rows) names << row.username;
  // b.png was stored second but comes first; a.txt and c.txt keep the order in which they were
  // stored.
  EXPECT_EQ(names, (QStringList{QStringLiteral("b.png"), QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
  EXPECT_EQ(Count("select count(*) from aa_picfile where referdetailid<>refermasterid"), 0);
}

}  // namespace
}  // namespace attachtest
