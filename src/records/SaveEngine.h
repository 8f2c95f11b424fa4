#pragma once
// The record save engine: every bill, invoice, staff record, the system
// settings and every imported bill are written through ExecuteSaveRequest.
// One call is one BEGIN IMMEDIATE transaction on a pooled connection of its
// own (DbPoolName): the master row, the detail rows, the attachments, the
// operation-log row and the invoice recompute are stored together or not at
// all. Runs on the caller's thread (a worker of the saving window); calls on
// different threads share nothing.
#include <QJsonObject>

#include "records/SaveReply.h"
#include "records/SaveRequest.h"
#include "records/SaveServices.h"

namespace records {

// The reply (SaveReply's three keys) as a new object. A failure inside the
// transaction is rolled back, files written for it are removed again, one
// "B_10013" error-log line is written (none for a refused duplicate) and the
// reply carries "保存失败！" or the duplicate message with m_pkid 0.
// Raises SaveRequestError, before anything is written, for a request whose
// master keys cannot be read. An error that is not of the program's exception
// family is rolled back likewise and passed on without a reply.
QJsonObject ExecuteSaveRequest(const QJsonObject& request);
QJsonObject ExecuteSaveRequest(const QJsonObject& request, const SaveServices& services);

// The same, read into a SaveReply.
SaveReply ExecuteSave(const QJsonObject& request);

// The error-log code of a failed save.
inline const QString kSaveErrorCode = QStringLiteral("B_10013");

}  // namespace records
