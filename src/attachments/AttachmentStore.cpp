/*
 * Keeps the aa_picfile rows and the files in the attachment folder in step. Loading turns a query
 * result into AttachmentRow values; inserting puts the file in place first and the row second,
 * while deleting takes the row first and the files second, so neither order leaves a row pointing
 * at a file that was not there or is already gone. Routines that write rows answer with an empty
 * text on success and a message otherwise. Stored names pass IsSafeStoredName before they are
 * joined to the folder path.
 */
#include "attachments/AttachmentStore.h"

#include "attachments/AttachmentNames.h"
#include "core/DeleteWithReferenceCheck.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InsertWithDuplicateCheck.h"
#include "core/QueryToMemTable.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/fs/Files.h"
#include "platform/rtl/Delphi.h"
#include "records/AttachmentFiles.h"
#include "records/ImageVariants.h"

namespace attachments {
namespace {

const QString kTable = QStringLiteral("aa_picfile");

// Makes an SQL text literal: QuoteSqlText treats the content, and the enclosing quotes are added
// here, so callers must not add their own.
QString Literal(const QString& text) {
  return QStringLiteral("'") + core::QuoteSqlText(text) + QStringLiteral("'");
}
// True is stored as -1, not 1; the sort order in LoadOwnerAttachments depends on it.
QString Flag(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

// A column that is absent from the result and one that is null both read as empty text, so ReadRow
// needs no checks of its own.
QString Text(plat::db::MemTable& table, const char* name) {
  plat::db::Field* field = table.FindField(QLatin1String(name));
  return field == nullptr || field->IsNull() ? QString() : field->AsString();
}
int Integer(plat::db::MemTable& table, const char* name) {
  plat::db::Field* field = table.FindField(QLatin1String(name));
  return field == nullptr || field->IsNull() ? 0 : field->AsInteger();
}

// Reads the record the table's cursor stands on and does not move it; the caller does the
// stepping. Flags count as set for any value but 0, which covers the stored -1.
AttachmentRow ReadRow(plat::db::MemTable& table) {
  AttachmentRow row;
  row.picfileid = Integer(table, "picfileid");
  row.opid = Integer(table, "opid");
  row.opdate = Text(table, "opdate");
  row.referbilltype = Integer(table, "referbilltype");
  row.refermasterid = Integer(table, "refermasterid");
  row.referdetailid = Integer(table, "referdetailid");
  row.defaultflag = Integer(table, "defaultflag") != 0;
  row.bm = Integer(table, "bm") != 0;
  row.username = Text(table, "username");
  row.filename = Text(table, "filename");
  row.remark = Text(table, "remark");
  row.filetype = Text(table, "filetype");
  row.filesize = Text(table, "filesize");
  row.filepath = Text(table, "filepath");
  row.dfileuid = Text(table, "dfileuid");
  row.upstatus = Integer(table, "upstatus");
  row.showflag = Integer(table, "showflag");
  return row;
}

}  // namespace

std::optional<AttachmentRows> LoadAttachmentRows(const QString& filter, const QString& order) {
  plat::db::MemTable table;
  const core::QueryCounts counts =
      core::OpenQueryToMemTable(&table, QStringLiteral("aa_picfile a"), QStringLiteral("*"), order,
                                QStringLiteral("picfileid"), filter);
  // Nothing is returned for a failed query, whereas a query that matches no row gives an empty
  // list; callers can tell the two apart.
  if (!counts.loaded) return std::nullopt;
  AttachmentRows rows;
  rows.reserve(table.RecordCount());
  for (table.First(); !table.Eof(); table.Next()) rows.push_back(ReadRow(table));
  return rows;
}

std::optional<AttachmentRows> LoadOwnerAttachments(const AttachmentOwner& owner) {
  // Ascending order puts defaults first because a set flag is -1 and a clear one 0. Rows with
  // equal flags follow in key order.
  return LoadAttachmentRows(owner.Filter(), QStringLiteral("defaultflag asc,picfileid asc"));
}

// Works in three steps: read and check the source, put the copy into the folder through files,
// insert the row. Until Commit, a failure calls Rollback to undo the file step. On success only
// picfileid changes in the row; its upstatus is left to the caller.
QString InsertAttachment(AttachmentRow& row, const AttachmentOwner& owner) {
  const QString failed = QStringLiteral("保存失败！");
  const QString folder = AttachmentFolder();
  records::AttachmentFiles files;
  QByteArray data;
  try {
    if (!IsSafeStoredName(row.filename)) {
      throw plat::FileError(QStringLiteral("附件文件名无效：") + row.filename);
    }
    // The whole source is held in memory before the folder is touched, so an unreadable source
    // fails while there is still nothing to undo.
    data = plat::fs::ReadWholeFile(row.filepath);
    // A file of no bytes is nothing to attach: no row, no stored file.
    if (data.isEmpty()) return kRefusalEmptyFile;
    // A false result is turned into an exception so that it takes the same path as a read or write
    // error: rollback, log line, general failure text.
    if (!plat::fs::ForceDirectories(folder)) {
      throw plat::FileError(QStringLiteral("Cannot create folder \"") + folder + QStringLiteral("\"."));
    }
    // Must come before the write, since it clears the name in the folder and lets Rollback bring
    // back what stood there.
    if (!files.Prepare(folder, row.filename)) {
      throw plat::FileError(QStringLiteral("无法替换附件文件：") + folder + row.filename);
    }
    plat::fs::WriteWholeFile(folder + row.filename, data);
  } catch (const std::exception& e) {
    files.Rollback();
    core::WriteErrorLog(kErrorCodeAttachmentFile, core::ExceptionText(e));
    return failed;
  }

  const QString columns = QStringLiteral(
      "opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,"
      "filetype,filesize,filepath,upstatus,showflag");
  // The values stand in the order of the column list above, 15 of each; a column added to one must
  // be added at the same place in the other. Staff and time are taken at the moment of writing,
  // not from the row, and the owner's keys replace any the row carries.
  const QStringList values = {
      QString::number(core::CurrentStaffId.load()),
      Literal(plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), plat::Clock::Now())),
      QString::number(owner.kind),
      QString::number(owner.masterId),
      QString::number(owner.detailId),
      Flag(row.defaultflag),
      Flag(row.bm),
      Literal(row.username),
      Literal(row.filename),
      Literal(row.remark),
      Literal(row.filetype),
      Literal(row.filesize),
      Literal(row.filepath),
      QStringLiteral("0"),
      QString::number(row.showflag)};
  int key = 0;
  // An empty answer means the row was inserted, with its new key in the last argument. Any other
  // answer is passed on to the caller unchanged.
  const QString answer = core::InsertWithDuplicateCheck(kTable, columns, values.join(QLatin1Char(',')),
                                                        QStringLiteral("picfileid=0"), QStringLiteral("图文"),
                                                        QStringLiteral("picfileid"), &key);
  if (!answer.isEmpty()) {
    files.Rollback();
    return answer;
  }
  // Only now is the file step final; committing before the insert had succeeded would leave
  // nothing to roll back to.
  files.Commit();
  row.picfileid = key;
  // The reduced copies come last because they are made from the stored file, and they are made for
  // pictures only.
  if (row.showflag == 1) records::MakeImageVariants(row.filename, folder);
  return QString();
}

// Builds a single assignment list for the row with this picfileid. The key serves twice in the
// call. The stored file and its name are not touched.
QString UpdateAttachment(const AttachmentRow& row) {
  const QString key = QStringLiteral("picfileid=") + QString::number(row.picfileid);
  const QString assignments = QStringLiteral("defaultflag=") + Flag(row.defaultflag) +
                              QStringLiteral(",bm=") + Flag(row.bm) + QStringLiteral(",username=") +
                              Literal(row.username) + QStringLiteral(",remark=") + Literal(row.remark);
  return core::UpdateWithDuplicateCheck(kTable, assignments, key, QStringLiteral("picfileid=0"), key,
                                        QString(), QStringLiteral("picfileid"), QString());
}

QString DeleteAttachment(int picfileid, const QString& fileName) {
  const QString answer =
      core::DeleteWithReferenceCheck(kTable, QStringLiteral("picfileid=") + QString::number(picfileid));
  // A refused or failed row deletion returns here, before any file is removed.
  if (!answer.isEmpty()) return answer;
  // A name that would leave the folder is never used for a file operation.
  if (IsSafeStoredName(fileName)) {
    const QString folder = AttachmentFolder();
    // StoredNames gives the names kept for one attachment. Not each of them need exist, so each is
    // looked for before it is deleted.
    for (const QString& name : records::AttachmentFiles::StoredNames(fileName)) {
      if (plat::fs::FileExists(folder + name)) plat::fs::DeleteFile(folder + name);
    }
  }
  return QString();
}

// The name is checked and the source looked for before copying, so in both those cases the target
// is left as it was.
bool ExportStoredFile(const QString& fileName, const QString& target) {
  if (!IsSafeStoredName(fileName)) return false;
  const QString source = AttachmentFolder() + fileName;
  if (!plat::fs::FileExists(source)) return false;
  return plat::fs::CopyFileReplace(source, target);
}

}  // namespace attachments
