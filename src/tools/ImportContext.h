#pragma once
// What the rows of one import run share: the kind, the field map, the
// operator and the settings read when the run started, and the memory tables
// the look-ups fill (each look-up replaces a table's content). One run, one
// context; it is used by the run's worker only.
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
  QString operatorName;              // updateop of new rows, default 开单人 and 经办人 of bills
  bool upperCaseNames = false;       // counterparty names with a to z in upper case
  bool allowNegativeAmount = false;  // bills without the refund flag may carry a negative amount
  // A bill row whose 单据编号 the book holds: left out when set, else stored
  // under a newly made code (the save's rule), as the operator chose.
  bool skipHeldCodes = false;
  plat::db::MemTable FDM_Master1;  // category look-ups
  plat::db::MemTable FDM_Edit1;    // a counterparty created for a bill row
  plat::db::MemTable FDM_Query;    // counterparty and invoice look-ups
};

// A context for `kind` and `map` with the logged-in operator and the settings in force.
void PrepareImportContext(ImportContext& context, int kind, const ImportMap& map);

}  // namespace tools
