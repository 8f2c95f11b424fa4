/*
 * Assembles the JSON request that the save engine reads. A factory method fixes the kind of
 * record, the table and the numbering rule; Insert or Update then describes the master row, and
 * detail tables and attachments are added in the order in which they are to be numbered. Build
 * comes last, because only then are the counts of tables and attachment slots known. Field lists,
 * value lists and conditions are passed on as SQL text, so callers must hand them over already
 * quoted.
 */
#include "records/SaveRequestBuilder.h"

#include <QJsonArray>

#include "core/Globals.h"
#include "platform/base/Clock.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"
#include "records/BillCode.h"
#include "records/SaveRequest.h"
#include "records/SqlLiteral.h"

namespace records {
namespace {

// The order must stay the same as that of the values in AddAttachment, since the two lists are
// paired by position only.
const QString kAttachmentColumns = QStringLiteral(
    "opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,dfileuid,"
    "upstatus,"
    "showflag");

QString YesNo(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

}  // namespace

SaveRequestBuilder::SaveRequestBuilder(int modalflag, int billflag, const QString& table,
                                       const QString& keyColumn, int ruleId, int referBillType)
    : m_referBillType(referBillType) {
  // Each required key except d_tbcnt, which Build adds, is stored from the start, if only as empty
  // text, because ReadSaveRequestHead refuses a request in which one is missing. Without a later
  // Insert or Update the master row is left alone.
  m_request.insert(QStringLiteral("modalflag"), QString::number(modalflag));
  m_request.insert(QStringLiteral("billflag"), QString::number(billflag));
  m_request.insert(QStringLiteral("updateflag"), QString::number(kUpdateNone));
  m_request.insert(QStringLiteral("m_tbname"), table);
  m_request.insert(QStringLiteral("m_fldname"), QString());
  m_request.insert(QStringLiteral("m_content"), QString());
  m_request.insert(QStringLiteral("m_pkname"), keyColumn);
  m_request.insert(QStringLiteral("m_pkid"), QStringLiteral("0"));
  m_request.insert(QStringLiteral("m_billcodde"), QString());
  m_request.insert(QStringLiteral("m_billid"), ruleId);
  m_request.insert(QStringLiteral("m_checkfld"), QString());
}

SaveRequestBuilder SaveRequestBuilder::Bill(int billType) {
  // The numbering rule is found by offset: type 0 uses kBillConfigIncome itself, type 1 the id
  // after it. Invoice does the same from its own base.
  return SaveRequestBuilder(kModalLogged, kBillFlagBill, QStringLiteral("ss_sale"), QStringLiteral("saleid"),
                            kBillConfigIncome + billType, kReferBill);
}

SaveRequestBuilder SaveRequestBuilder::Invoice(int mode) {
  return SaveRequestBuilder(kModalLogged, kBillFlagInvoice, QStringLiteral("ss_invoicebill"),
                            QStringLiteral("invoicebillid"), kBillConfigIssuedInvoice + mode, kReferInvoice);
}

// Differs from Bill only in the refer type 0, which makes Build leave out picfilecnt; the engine
// reads that as 0.
SaveRequestBuilder SaveRequestBuilder::ImportedBill(int billType) {
  return SaveRequestBuilder(kModalLogged, kBillFlagBill, QStringLiteral("ss_sale"), QStringLiteral("saleid"),
                            kBillConfigIncome + billType, 0);
}

SaveRequestBuilder SaveRequestBuilder::Staff() {
  return SaveRequestBuilder(kModalMasterData, kBillFlagStaff, QStringLiteral("aa_staff"),
                            QStringLiteral("staffid"), kBillConfigStaff, 0);
}

// There is no master table, so the update flag has to stay at none and the changes travel as
// detail tables. Insert, or Update with a set list, would lead to a statement without a table
// name.
SaveRequestBuilder SaveRequestBuilder::Settings() {
  return SaveRequestBuilder(kModalLogged, kBillFlagSettings, QString(), QString(), 0, 0);
}

// The code is passed apart from the two lists because the engine may replace it and appends its
// column itself, together with the key.
SaveRequestBuilder& SaveRequestBuilder::Insert(const QString& fieldList, const QString& valueList,
                                               const QString& code) {
  m_request.insert(QStringLiteral("updateflag"), QString::number(kUpdateInsert));
  m_request.insert(QStringLiteral("m_fldname"), fieldList);
  m_request.insert(QStringLiteral("m_content"), valueList);
  m_request.insert(QStringLiteral("m_pkid"), 0);
  m_request.insert(QStringLiteral("m_billcodde"), code);
  return *this;
}

SaveRequestBuilder& SaveRequestBuilder::Update(int id, const QString& setList, const QString& code) {
  // An empty set list would make an invalid update statement, so the flag says none; detail
  // changes are still saved under the given id. The code is not added to an update by the engine,
  // so a changed one must also stand in setList.
  m_request.insert(QStringLiteral("updateflag"),
                   QString::number(setList.isEmpty() ? kUpdateNone : kUpdateEdit));
  m_request.insert(QStringLiteral("m_fldname"), QString());
  m_request.insert(QStringLiteral("m_content"), setList);
  m_request.insert(QStringLiteral("m_pkid"), id);
  m_request.insert(QStringLiteral("m_billcodde"), code);
  return *this;
}

SaveRequestBuilder& SaveRequestBuilder::CodeDay(const QDate& day) {
  // An invalid day leaves the request as it is, and without the key the code is made for the day
  // of the save.
  if (day.isValid()) m_request.insert(QStringLiteral("m_codeday"), day.toString(Qt::ISODate));
  return *this;
}

SaveRequestBuilder& SaveRequestBuilder::CheckCondition(const QString& condition) {
  m_request.insert(QStringLiteral("m_checkfld"), condition);
  return *this;
}

SaveRequestBuilder& SaveRequestBuilder::AddDetailTable(plat::db::MemTable* table, const QString& tableName,
                                                       const QString& keyColumn) {
  // The first table gets index 0 and the next 1; Build then sends d_tbcnt 2, and the engine loops
  // over just these indexes.
  m_staging.BuildDetailChangeJson(m_request, table, m_tableCount++, tableName, keyColumn);
  return *this;
}

SaveRequestBuilder& SaveRequestBuilder::AddAttachment(const SaveAttachment& a) {
  const QStringList values{
      QString::number(core::CurrentStaffId.load()),
      SqlLiteral(plat::Clock::Now()),
      QString::number(m_referBillType),
      YesNo(a.defaultFlag),
      YesNo(a.bm),
      SqlLiteral(a.userName),
      SqlLiteral(a.fileName),
      SqlLiteral(a.remark),
      SqlLiteral(a.fileType),
      SqlLiteral(a.fileSize),
      SqlLiteral(a.filePath),
      SqlLiteral(a.dfileUid),
      QStringLiteral("0"),
      a.picture ? QStringLiteral("1") : QStringLiteral("0"),
  };
  // Columns and values travel side by side as finished SQL text, and the source path goes last,
  // outside the stored values.
  QJsonArray slot{0,           a.picture ? 1 : 0,  QString(),
                  a.fileName,  kAttachmentColumns, values.join(QLatin1Char(',')),
                  a.sourcePath};
  m_request.insert(QStringLiteral("picfiledata%1").arg(m_slots++), slot);
  return *this;
}

SaveRequestBuilder& SaveRequestBuilder::AddAttachmentSlot() {
  // Takes up a number without adding a picfiledata key. Attachment, slot, attachment gives
  // picfiledata0 and picfiledata2 with a picfilecnt of 3.
  ++m_slots;
  return *this;
}

QJsonObject SaveRequestBuilder::Build() {
  // The counts go into a copy, so the builder's own request stays without them. Call this after
  // the last AddDetailTable, as it also clears the staging.
  QJsonObject request = m_request;
  request.insert(QStringLiteral("d_tbcnt"), QString::number(m_tableCount));
  if (m_referBillType != 0) {
    if (m_slots == 0) {
      request.insert(QStringLiteral("picfilecnt"), QStringLiteral("0"));
    } else {
      request.insert(QStringLiteral("picfilecnt"), m_slots);
    }
  }
  m_staging.ClearSaveStaging();
  return request;
}

// Quoted here because CheckDuplicate puts the condition into its SQL as plain text. Used alone for
// an edit it would also match the edited record itself.
QString SaveRequestBuilder::CodeCondition(const QString& codeColumn, const QString& code) {
  return codeColumn + QStringLiteral("='") + plat::db::QuoteSqlText(code) + QLatin1Char('\'');
}

}  // namespace records
