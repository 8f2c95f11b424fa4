#pragma once
// Turning what the bill frame shows into one request of the save engine, and
// sending it. A new bill sends its insert lists; a saved bill sends only the
// columns that differ from the row loaded when its window opened, and nothing
// at all when none differs. Library code: runs on the frame's save worker
// with values read on the window thread beforehand.
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "bills/BillInput.h"
#include "bills/DocumentSaveRun.h"
#include "records/SaveRequestBuilder.h"

namespace bills {

// The answer of SaveSaleBill for an edit that changed nothing.
inline const QString kNothingChanged = QStringLiteral("no");
// A saved bill that was voided or deleted while its window was open.
inline const QString kBillStateChangedText = QStringLiteral("单据状态已改变或已删除！");

// The insert column list and values of a new bill (without billcode and saleid).
InsertLists BillInsertLists(const BillInput& bill, int saleType, const QString& operatorName);

// The SET list of a saved bill: one pair per column that differs from
// `loaded`, in the fixed column order; empty when nothing differs.
QString BillSetList(const BillInput& bill, const BillInput& loaded);

struct BillSave {
  int editMode = 0;  // 0 new bill, else saved bill `saleId`
  int saleType = 0;
  int saleId = 0;
  BillInput bill;
  BillInput loaded;  // the row as loaded (saved bills only)
  QString operatorName;
  int operatorId = 0;
  QList<records::SaveAttachment> attachments;  // staged for a new bill
  QDate codeDay;                               // the day a made code is of; invalid: the day of the save
};

// The request of a save, or an empty object for an edit with nothing to send.
QJsonObject BuildSaleBillRequest(const BillSave& save);

struct BillSaveResult {
  QString reply;     // "" saved, "no" nothing to save, else the message
  int saleId = 0;    // the new key after a new bill was saved
  QString billCode;  // the code a new bill was stored under
};

// Sends the request to the save engine. A saved bill that is no longer normal
// (voided or deleted meanwhile) answers kBillStateChangedText without a
// request; any failure answers the engine's message or "保存失败！".
BillSaveResult SaveSaleBill(const BillSave& save);

}  // namespace bills
