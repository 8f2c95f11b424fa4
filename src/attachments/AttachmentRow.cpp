/*
 * Creates attachment rows, judges their source files and converts them to and from the save
 * engine's form. New and copied rows get a freshly generated stored name, while upstatus tells
 * whether a row still has to be written. A non-empty refusal marks a row whose source cannot be
 * used and keeps it out of ToSaveAttachments.
 */
#include "attachments/AttachmentRow.h"

#include <QFileInfo>
#include <algorithm>

#include "attachments/AttachmentNames.h"
#include "platform/fs/Files.h"

namespace attachments {

QString AttachmentOwner::Filter() const {
  return QStringLiteral("referbilltype=%1 and refermasterid=%2 and referdetailid=%3")
      .arg(kind)
      .arg(masterId)
      .arg(detailId);
}

QString AttachmentRefusal(const QString& path) {
  // Existence is asked first, so a missing file gets its own reason and not the one for an empty
  // file.
  if (!plat::fs::FileExists(path)) return kRefusalMissingFile;
  return plat::fs::FileSize(path) == 0 ? kRefusalEmptyFile : QString();
}

AttachmentRow NewAttachmentRow(const QString& path, int ownerKind, const QString& detailFileUid) {
  AttachmentRow row;
  const QString name = plat::fs::ExtractFileName(path);
  row.upstatus = kNotSaved;
  row.referbilltype = ownerKind;
  row.username = name;
  // The stored name is generated, so two picked files of the same name do not collide; the picked
  // name stays in username.
  row.filename = StoredFileName(MakeAttachmentFileName(), name);
  const QString extension = LowerExtension(row.filename);
  row.filetype = extension;
  const bool picture = IsImageFileName(extension);
  row.showflag = picture ? 1 : 0;
  row.defaultflag = picture;
  const qint64 size = plat::fs::FileSize(path);
  row.filesize = FormatFileSizeText(size);
  row.filepath = path;
  row.dfileuid = detailFileUid;
  // Refuses a size of exactly 0. A file that is missing is caught later, when SaveAttachments asks
  // AttachmentRefusal before an insert.
  if (size == 0) {
    row.refusal = kRefusalEmptyFile;
    row.upstatus = kSaveFailed;
  }
  return row;
}

// Rows at kSaveFailed count as well as those at kNotSaved.
int NotAttachedCount(const AttachmentRows& rows) {
  return int(
      std::count_if(rows.begin(), rows.end(), [](const AttachmentRow& r) { return r.upstatus != kSaved; }));
}

AttachmentRow CopyOfRow(const AttachmentRow& row) {
  AttachmentRow copy = row;
  // The copy is a record of its own: without key and operator stamp, not the default, and waiting
  // to be written. It keeps filepath, so it is read from the same source under a new stored name.
  copy.picfileid = 0;
  copy.opid = 0;
  copy.opdate.clear();
  copy.defaultflag = false;
  copy.upstatus = kNotSaved;
  copy.filename = StoredFileName(MakeAttachmentFileName(), row.filename);
  return copy;
}

QList<records::SaveAttachment> ToSaveAttachments(const AttachmentRows& rows) {
  QList<records::SaveAttachment> staged;
  for (const AttachmentRow& row : rows) {
    // Refused rows are left out, so the result can be shorter than rows and its indexes need not
    // match.
    if (!row.refusal.isEmpty()) continue;
    records::SaveAttachment a(row.filename, row.filepath, row.showflag == 1);
    a.defaultFlag = row.defaultflag;
    a.bm = row.bm;
    a.userName = row.username;
    a.remark = row.remark;
    a.fileType = row.filetype;
    a.fileSize = row.filesize;
    a.filePath = row.filepath;
    a.dfileUid = row.dfileuid;
    staged.push_back(a);
  }
  return staged;
}

AttachmentRows FromSaveAttachments(const QList<records::SaveAttachment>& staged, int ownerKind) {
  AttachmentRows rows;
  for (const records::SaveAttachment& a : staged) {
    // Status and refusal are not part of the staged form, so they keep the defaults of a new
    // AttachmentRow.
    AttachmentRow row;
    row.referbilltype = ownerKind;
    row.filename = a.fileName;
    // Falls back to the source path for entries staged without filePath; ToSaveAttachments fills
    // both from the same value, so its rows come back with their path unchanged.
    row.filepath = a.filePath.isEmpty() ? a.sourcePath : a.filePath;
    row.showflag = a.picture ? 1 : 0;
    row.defaultflag = a.defaultFlag;
    row.bm = a.bm;
    row.username = a.userName;
    row.remark = a.remark;
    row.filetype = a.fileType;
    row.filesize = a.fileSize;
    row.dfileuid = a.dfileUid;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace attachments
