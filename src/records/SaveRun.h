#pragma once
// The working state of one save: the request and its master keys, the save's
// own connection with its two queries (the lookup query runs every select, the
// statement query every write), and the values the steps hand on to each
// other. Created by ExecuteSaveRequest for one call; shared with no thread.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "records/AttachmentFiles.h"
#include "records/SaveRequest.h"
#include "records/SaveServices.h"

namespace records {

struct SaveRun {
  SaveRun(const QJsonObject& request, const SaveServices& services)
      : request(request), services(services), head(ReadSaveRequestHead(request)), code(head.m_billcodde) {}

  const QJsonObject& request;
  const SaveServices& services;
  const SaveRequestHead head;

  plat::db::Connection connection;
  plat::db::Query lookup{connection};
  plat::db::Query statement{connection};
  AttachmentFiles files;

  // "billcode" for logged records, "tablecode" for master data.
  QString CodeColumn() const {
    return head.modalflag != kModalMasterData ? QStringLiteral("billcode") : QStringLiteral("tablecode");
  }
  bool Logged() const { return head.modalflag == kModalLogged; }

  QString code;                // the code stored with the master row
  QString message;             // set by the duplicate check only
  bool masterUpdated = false;  // a logged record's master row was updated
  int masterId = 0;            // the new key after an insert, else m_pkid
  int detailDeleteTotal = 0;
  int detailInsertTotal = 0;
  int detailEditTotal = 0;
  // The system settings' values a save changed, as the log row names them.
  QStringList settingChanges;
};

}  // namespace records
