#pragma once
// The save request: one JSON object by which a window asks the save engine to
// write one record in one transaction (master row, detail rows, attachments).
// Integer keys may be sent as JSON numbers or as strings of digits; the engine
// reads every value as its text first.
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "platform/base/AppException.h"

namespace records {

// A request that cannot be read before anything is written: a master key
// missing, or an integer key whose text is not a whole number. The caller gets
// this error instead of a reply.
class SaveRequestError : public plat::AppException {
 public:
  using AppException::AppException;
};

// modalflag: a logged record (bill, invoice, settings) or master data (staff).
inline constexpr int kModalMasterData = 0;
inline constexpr int kModalLogged = 1;
// updateflag: what happens to the master row.
inline constexpr int kUpdateNone = 0;
inline constexpr int kUpdateInsert = 1;
inline constexpr int kUpdateEdit = 2;
// billflag values the engine knows (the log flag of the record kind).
inline constexpr int kBillFlagBill = 0;
inline constexpr int kBillFlagInvoice = 1;
inline constexpr int kBillFlagSettings = 100;
inline constexpr int kBillFlagProduct = 200;
inline constexpr int kBillFlagStaff = 201;
inline constexpr int kBillFlagRoom = 202;
inline constexpr int kBillFlagDoor = 203;
inline constexpr int kBillFlagCustomer = 204;
// Inserted detail rows get no master key column.
inline constexpr int kBillFlagNoMasterKey = 205;

// The master keys, read before the engine opens its connection.
struct SaveRequestHead {
  int modalflag = 0;
  int billflag = 0;
  int updateflag = 0;
  QString m_tbname;
  QString m_fldname;
  QString m_content;
  QString m_pkname;
  int m_pkid = 0;
  QString m_billcodde;
  int m_billid = 0;
  int d_tbcnt = 0;
  QString m_checkfld;
  int picfilecnt = 0;  // optional: absent or not a whole number counts as 0
  QDate m_codeday;     // optional: the day a made code is of; absent or invalid: the day of the save
};

// Reads the master keys in the engine's order. SaveRequestError when one of
// the twelve required keys is missing or an integer key does not convert.
SaveRequestHead ReadSaveRequestHead(const QJsonObject& request);

// The text of a value: a string's characters, a whole number's decimal digits
// (a number with a fraction keeps it, so it fails an integer conversion).
// False for a missing value, null, a boolean, an array or an object.
bool RequestValueText(const QJsonValue& value, QString& text);

// Keys read inside the transaction (detail tables): plat::AppException when
// missing, plat::ConvertError when an integer key does not convert.
QString RequiredText(const QJsonObject& request, const QString& key);
int RequiredInt(const QJsonObject& request, const QString& key);

// Element i of a row array as text; plat::AppException when the array is shorter.
QString ArrayElementText(const QJsonArray& array, int index, const QString& key);

}  // namespace records
