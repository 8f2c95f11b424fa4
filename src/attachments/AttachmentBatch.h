#pragma once
// The two batch runs of the attachment windows, on their workers: writing the
// editor's staged rows and deleting the rows checked in the list.
#include <QString>
#include <QVector>
#include <functional>

#include "attachments/AttachmentRow.h"

namespace attachments {

// Writes the rows still at kNotSaved or kSaveFailed: modifyMode 0 inserts
// them, 1 updates the four editable columns. Each written row becomes kSaved,
// each refused or failed one kSaveFailed; a source that has gone or holds no
// bytes is refused with its reason in the row's `refusal`. Rows at kSaved are
// never written again. `afterRow` runs once per row, written or not. True when
// at least one row was written.
bool SaveAttachments(AttachmentRows& rows, const AttachmentOwner& owner, bool modifyMode,
                     const std::function<void()>& afterRow = {});

// One attachment chosen for deletion: its key and stored file name.
struct DeleteTarget {
  int picfileid = 0;
  QString fileName;
};

// Deletes each target in its own transaction, then its files. The result
// holds one "删除失败！" per target that could not be deleted, joined by
// "\r\n"; empty when all were. `deleted` receives the keys that went.
QString DeleteAttachments(const QVector<DeleteTarget>& targets, QVector<int>* deleted = nullptr);

}  // namespace attachments
