#pragma once
// What saving a bill and saving an invoice have in common: the request of a
// new document (its insert lists and the files staged for it) or of a saved
// one (only the columns that changed), and the save routine around the
// engine. Library code: runs on a window's save worker with values read on
// the window thread beforehand.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "records/SaveRequestBuilder.h"

namespace plat::db {
class Query;
}
namespace records {
struct SaveReply;
}

namespace bills {

// The insert column list and values of a new document (without its code and key).
struct InsertLists {
  QString fields;
  QString values;
};

// Adds the files staged for a new document: those still present take the
// numbers from 0; one that has gone since is counted but sent without an entry.
void AddStagedAttachments(records::SaveRequestBuilder& builder, const QList<records::SaveAttachment>& staged);

// Whether a saved document may still change: `editable` of its stored row,
// read by `sql` with its one parameter `id`; false when the row is gone.
bool StoredRowEditable(const QString& sql, int id, const std::function<bool(plat::db::Query& row)>& editable);

// One document's save: `editMode` 0 inserts `insertLists()` with the staged
// attachments; otherwise updates row `id` by `setList()`, the changed columns.
struct DocumentSaveRun {
  records::SaveRequestBuilder builder;
  int editMode = 0;
  int id = 0;
  QString billCode;
  std::function<InsertLists()> insertLists;
  std::function<QString()> setList;
  QList<records::SaveAttachment> attachments;

  // The request, or an empty object for an edit with nothing to send.
  QJsonObject Request() const;

  // Sends the request and answers the reply text: kNothingChanged for an
  // edit with nothing to send; kBillStateChangedText, without a request, for
  // a saved document `stillEditable` refuses; else the engine's message (""
  // saved), after `onReply` has read the engine's reply. Any failure is
  // written to the error log and answers "保存失败！".
  QString Run(const std::function<bool()>& stillEditable,
              const std::function<void(const records::SaveReply&)>& onReply) const;
};

}  // namespace bills
