/*
 * Makes one store call per pending row or delete target and carries on after a failed one, leaving
 * the outcome on the row or in the returned text.
 */
#include "attachments/AttachmentBatch.h"

#include "attachments/AttachmentStore.h"

namespace attachments {

bool SaveAttachments(AttachmentRows& rows, const AttachmentOwner& owner, bool modifyMode,
                     const std::function<void()>& afterRow) {
  bool written = false;
  for (AttachmentRow& row : rows) {
    const bool pending = row.upstatus == kNotSaved || row.upstatus == kSaveFailed;
    // A file that is nothing, or no more, is refused on its line, as it was found now.
    if (pending && !modifyMode) row.refusal = AttachmentRefusal(row.filepath);
    // An insert run has just renewed the refusal, so a row refused earlier goes through once its
    // file is usable again; an update run goes by the refusal already on the row.
    if (pending && !row.refusal.isEmpty()) {
      row.upstatus = kSaveFailed;
    } else if (pending) {
      const QString answer = modifyMode ? UpdateAttachment(row) : InsertAttachment(row, owner);
      if (answer.isEmpty()) {
        row.upstatus = kSaved;
        // The row takes over its owner's keys after the insert succeeded, so a failed row does not
        // look attached.
        if (!modifyMode) {
          row.referbilltype = owner.kind;
          row.refermasterid = owner.masterId;
          row.referdetailid = owner.detailId;
        }
        written = true;
      } else {
        row.upstatus = kSaveFailed;
        if (answer == kRefusalEmptyFile) row.refusal = answer;  // emptied since it was checked
      }
    }
    if (afterRow) afterRow();
  }
  return written;
}

QString DeleteAttachments(const QVector<DeleteTarget>& targets, QVector<int>* deleted) {
  QStringList failures;
  for (const DeleteTarget& target : targets) {
    const QString answer = DeleteAttachment(target.picfileid, target.fileName);
    if (answer.isEmpty()) {
      if (deleted != nullptr) deleted->push_back(target.picfileid);
    } else {
      failures << QStringLiteral("删除失败！");
    }
  }
  // Two failures among five targets give the text twice with one line break between; none gives an
  // empty string.
  return failures.join(QStringLiteral("\r\n"));
}

}  // namespace attachments
