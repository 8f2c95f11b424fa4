#pragma once
// What the rows of one import run share: the kind, the field map, the
// operator and the settings read when the run started, and the memory tables
// the look-ups fill (each look-up replaces a table's content). One run, one
// context; it is used by the run's worker only.
#include <QHash>
#include <QString>
#include <functional>

#include "platform/dataset/MemTable.h"
#include "tools/ImportFields.h"

namespace tools {

// The raw text of the current row's cell in a sheet column; raises for a
// column the sheet does not have.
using ImportCellReader = std::function<QString(const QString& column)>;

struct ImportContext {
  int kind = kImportCompanies;
  ImportMap map;
  QString operatorName;  // updateop of new rows, default 开单人 of bills
  // What a new bill of the bill window starts with, for the cells left empty.
  QString defaultHandlerName;        // 经办人
  QString departmentName;            // 业务部门: the operator's
  QString defaultItemName;           // 业务项目
  bool upperCaseNames = false;       // counterparty names with a to z in upper case
  bool allowNegativeAmount = false;  // bills without the refund flag may carry a negative amount
  // The sheet records the operator chose to leave out (bills the book may
  // hold already), each with the reason its result line gives.
  QHash<int, QString> leftOutRows;
  plat::db::MemTable FDM_Master1;  // category look-ups
  plat::db::MemTable FDM_Edit1;    // a counterparty created for a bill row
  plat::db::MemTable FDM_Query;    // counterparty and invoice look-ups
};

// A context for `kind` and `map` with the logged-in operator and the settings in force.
void PrepareImportContext(ImportContext& context, int kind, const ImportMap& map);

}  // namespace tools
