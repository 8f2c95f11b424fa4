#pragma once
// One attachment of a bill or an invoice: a row of aa_picfile, or a row staged
// in the attachment editor before it is written. The stored file lies in the
// attachment folder under `filename`; a picture has its reduced copies beside it.
#include <QString>
#include <QVector>

#include "records/SaveRequestBuilder.h"

namespace attachments {

// Staging states of a row in the editor; aa_picfile itself always holds 0.
inline constexpr int kNotSaved = 0;
inline constexpr int kSaved = 1;
inline constexpr int kSaveFailed = 2;

struct AttachmentRow {
  int picfileid = 0;  // 0: not stored yet
  int opid = 0;
  QString opdate;
  int referbilltype = 0;
  int refermasterid = 0;
  int referdetailid = 0;
  bool defaultflag = false;
  bool bm = false;
  QString username;
  QString filename;
  QString remark;
  QString filetype;
  QString filesize;
  QString filepath;
  QString dfileuid;
  int upstatus = kNotSaved;
  int showflag = 0;
  // Why the file cannot be attached (a file of no bytes, one that has gone),
  // shown on its line; such a row is never written. Empty: nothing against it.
  QString refusal;

  bool IsPicture() const { return showflag == 1; }
};

using AttachmentRows = QVector<AttachmentRow>;

// The owner of a list of attachments: ReferBillType (1 bill, 2 invoice) and its key.
struct AttachmentOwner {
  int kind = 0;
  int masterId = 0;
  int detailId = 0;
  // "referbilltype=1 and refermasterid=25 and referdetailid=25"
  QString Filter() const;
};

// The operator's words for a file that cannot be attached.
inline const QString kRefusalEmptyFile = QStringLiteral("空文件（0 字节），不能作为图文！");
inline const QString kRefusalMissingFile = QStringLiteral("文件已不存在，不能作为图文！");

// Why the file at `path` cannot be attached, "" when it can.
QString AttachmentRefusal(const QString& path);

// The staging row of a file the operator picked: name and extension from the
// path, a new stored name, the size text, the picture mark (a picture is the
// default when added). A path that names no file still gives a row (size -1);
// a file of no bytes gives a row refused at once (kSaveFailed with its refusal).
AttachmentRow NewAttachmentRow(const QString& path, int ownerKind, const QString& detailFileUid = QString());

// A copy of a staged row with a stored name of its own (two rows never share a
// stored file: deleting one would delete the other's).
AttachmentRow CopyOfRow(const AttachmentRow& row);

// The rows that were not attached: refused or not (yet) written.
int NotAttachedCount(const AttachmentRows& rows);

// The staged rows as the bill and invoice saves carry them (refused rows
// stay behind), and back.
QList<records::SaveAttachment> ToSaveAttachments(const AttachmentRows& rows);
AttachmentRows FromSaveAttachments(const QList<records::SaveAttachment>& staged, int ownerKind);

}  // namespace attachments
