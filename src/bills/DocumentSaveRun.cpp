/*
 * Builds one document's save request and runs it. Run first settles what needs no request, an edit
 * without changes or a row that may no longer change, then sends Request's result and gives the
 * reply to onReply before answering its message. An edit calls setList twice, once for the check
 * and once for the request, so it must give the same list both times.
 */
#include "bills/DocumentSaveRun.h"

#include <QFileInfo>

#include "bills/BillSaveRequest.h"
#include "core/Globals.h"
#include "core/SaveFailure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "records/SaveEngine.h"
#include "records/SaveReply.h"

namespace bills {

void AddStagedAttachments(records::SaveRequestBuilder& builder,
                          const QList<records::SaveAttachment>& staged) {
  int gone = 0;
  for (const records::SaveAttachment& attachment : staged) {
    if (QFileInfo::exists(attachment.sourcePath)) {
      builder.AddAttachment(attachment);
    } else {
      ++gone;
    }
  }
  // The slots follow all entries, so the files still present stay numbered without gaps: of three
  // staged with the second gone, two are added, then one slot.
  for (int i = 0; i < gone; ++i) builder.AddAttachmentSlot();
}

bool StoredRowEditable(const QString& sql, int id,
                       const std::function<bool(plat::db::Query& row)>& editable) {
  plat::db::Connection connection(core::DbPoolName);
  connection.Open();
  plat::db::Query query(connection);
  query.SetSQL(sql);
  query.Bind(1, id);
  query.Open();
  // The count is tested first, so `editable` is never called without a row.
  return query.RecordCount() > 0 && editable(query);
}

QJsonObject DocumentSaveRun::Request() const {
  // Works on a copy, so a second call does not add the attachments twice.
  records::SaveRequestBuilder request = builder;
  if (editMode == 0) {
    const InsertLists lists = insertLists();
    request.Insert(lists.fields, lists.values, billCode);
    AddStagedAttachments(request, attachments);
  } else {
    const QString set = setList();
    if (set.isEmpty()) return {};
    request.Update(id, set, billCode);
  }
  return request.Build();
}

QString DocumentSaveRun::Run(const std::function<bool()>& stillEditable,
                             const std::function<void(const records::SaveReply&)>& onReply) const {
  try {
    if (editMode != 0) {
      if (setList().isEmpty()) return kNothingChanged;
      if (!stillEditable()) return kBillStateChangedText;
    }
    const records::SaveReply reply = records::ExecuteSave(Request());
    onReply(reply);
    return reply.msg;
  } catch (...) {
    return core::CaughtSaveFailure(records::kSaveErrorCode);
  }
}

}  // namespace bills
