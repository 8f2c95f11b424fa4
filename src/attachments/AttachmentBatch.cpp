#include "attachments/AttachmentBatch.h"

#include "attachments/AttachmentStore.h"
#include "platform/fs/Files.h"

namespace attachments {

bool SaveAttachments(AttachmentRows& rows, const AttachmentOwner& owner, bool modifyMode,
                     const std::function<void()>& afterRow) {
  bool written = false;
  for (AttachmentRow& row : rows) {
    const bool pending = row.upstatus == kNotSaved || row.upstatus == kSaveFailed;
    if (pending && (modifyMode || plat::fs::FileExists(row.filepath))) {
      const QString answer = modifyMode ? UpdateAttachment(row) : InsertAttachment(row, owner);
      if (answer.isEmpty()) {
        row.upstatus = kSaved;
        if (!modifyMode) {
          row.referbilltype = owner.kind;
          row.refermasterid = owner.masterId;
          row.referdetailid = owner.detailId;
        }
        written = true;
      } else {
        row.upstatus = kSaveFailed;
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
  return failures.join(QStringLiteral("\r\n"));
}

}  // namespace attachments
