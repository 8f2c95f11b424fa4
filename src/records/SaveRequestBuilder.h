#pragma once
// Builds the save request of one record, the same way for every window that
// saves through the engine: the bill frame, the invoice dialog, the staff
// editor, the system settings and the import. A preset fixes the record kind
// (modalflag, billflag, tables, numbering rule); then the master change, the
// duplicate condition, the detail tables and the attachments are added, and
// Build() gives the request. The builder owns the staging of its detail rows.
//
//   auto request = SaveRequestBuilder::Bill(0)
//                      .Insert(fields.FieldList(), fields.ValueList(), code)
//                      .AddAttachment(file)
//                      .Build();
#include <QDate>
#include <QJsonObject>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "records/SaveStaging.h"

namespace records {

// ReferBillType of an attachment's owner.
inline constexpr int kReferBill = 1;
inline constexpr int kReferInvoice = 2;

// One new attachment of a bill or an invoice.
struct SaveAttachment {
  SaveAttachment() = default;
  SaveAttachment(const QString& name, const QString& source, bool isPicture = false)
      : fileName(name), sourcePath(source), picture(isPicture) {}

  QString fileName;    // name of the stored copy in the attachment folder
  QString sourcePath;  // file to copy; empty stores the row without a file
  bool picture = false;
  bool defaultFlag = false;
  bool bm = false;
  QString userName;
  QString remark;
  QString fileType;
  QString fileSize;
  QString filePath;
  QString dfileUid;
};

class SaveRequestBuilder {
 public:
  // Income (billType 0) or expense (1) bill: ss_sale, numbering rule 4 or 5.
  static SaveRequestBuilder Bill(int billType);
  // Issued (mode 0) or received (1) invoice: ss_invoicebill, rule 6 or 7.
  static SaveRequestBuilder Invoice(int mode);
  // A bill of the data import: as Bill, without attachments.
  static SaveRequestBuilder ImportedBill(int billType);
  // A staff record with its rights (master data, no operation log): aa_staff, rule 3.
  static SaveRequestBuilder Staff();
  // The system settings: no master row, detail tables only.
  static SaveRequestBuilder Settings();

  // A new master row: columns and literals without the code and key columns.
  SaveRequestBuilder& Insert(const QString& fieldList, const QString& valueList, const QString& code);
  // An existing row: updated with setList, or left as it is when setList is empty.
  SaveRequestBuilder& Update(int id, const QString& setList, const QString& code);
  // Master data: the condition that must match no row for the save to go on.
  SaveRequestBuilder& CheckCondition(const QString& condition);
  // A new document whose code the save makes: the day its code is made for
  // (the date part of the numbering rule). Without it, or with an invalid
  // day, the code is of the day the save runs.
  SaveRequestBuilder& CodeDay(const QDate& day);

  // The next detail table; table may be null (no changes).
  SaveRequestBuilder& AddDetailTable(plat::db::MemTable* table, const QString& tableName,
                                     const QString& keyColumn);

  // A new attachment; AddAttachmentSlot() counts a slot without an entry (a
  // row whose file has gone), which the engine passes over.
  SaveRequestBuilder& AddAttachment(const SaveAttachment& attachment);
  SaveRequestBuilder& AddAttachmentSlot();

  // The request; the staging is cleared for the builder's next use.
  QJsonObject Build();

  SaveStaging& Staging() { return m_staging; }

  // The duplicate condition of a code: "<column>='<code>'" with quotes doubled.
  static QString CodeCondition(const QString& codeColumn, const QString& code);

 private:
  SaveRequestBuilder(int modalflag, int billflag, const QString& table, const QString& keyColumn, int ruleId,
                     int referBillType);

  QJsonObject m_request;
  SaveStaging m_staging;
  int m_tableCount = 0;
  int m_slots = 0;
  int m_referBillType = 0;  // 0: the record carries no attachments
};

}  // namespace records
