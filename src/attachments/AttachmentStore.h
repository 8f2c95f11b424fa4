#pragma once
// The database and file side of attachments, without widgets. Every routine
// opens its own connection of the data database (DbPoolName), so the windows
// call them on their workers.
//
// A new attachment is written file first: the source is copied into the
// attachment folder (an existing file of that name moved aside), then the row
// is inserted in its own transaction; when the insert fails the copy is
// removed and the old file put back. So a row never exists without its file,
// even when the program is killed half-way; at worst a file without a row is
// left, which nothing shows.
#include <QString>
#include <optional>

#include "attachments/AttachmentRow.h"

namespace attachments {

// Error-log code of a file that could not be put into the attachment folder.
inline const QString kErrorCodeAttachmentFile = QStringLiteral("A_10001");

// The rows matching `filter` (every row when empty), ordered by `order`. A
// failing query writes its "A_10000" line and gives nothing.
std::optional<AttachmentRows> LoadAttachmentRows(const QString& filter, const QString& order);
// The attachments of an owner: defaults first, then by key.
std::optional<AttachmentRows> LoadOwnerAttachments(const AttachmentOwner& owner);

// Stores a staged row for `owner`. "" when written (the row's picfileid then
// holds the new key), else the failure text; the reason is in the error log.
// A source of 0 bytes is refused (kRefusalEmptyFile): no row, no file.
QString InsertAttachment(AttachmentRow& row, const AttachmentOwner& owner);

// Writes the four columns an operator may change of a stored row.
QString UpdateAttachment(const AttachmentRow& row);

// Deletes a stored row, then its file and the file's picture copies. ""
// when the row is gone, else "删除失败！" with files untouched.
QString DeleteAttachment(int picfileid, const QString& fileName);

// Copies the stored file to `target`, replacing it. False when the stored
// file is missing or the copy failed.
bool ExportStoredFile(const QString& fileName, const QString& target);

}  // namespace attachments
