#pragma once
// One sheet row imported as a counterparty (aa_company) or a product
// (aa_goods): the mapped cells become the insert, the category is looked up
// by name, and the row goes in through InsertRowIfAbsent with a duplicate test
// on the code. No operation-log row is written for base data.
#include <QString>

#include "tools/ImportContext.h"

namespace tools {

inline const QString kPriceFormatError = QStringLiteral("价格格式错误！");

// The row's message: "" imported, kPriceFormatError for a price cell that
// is no plain number, "单位编号重复！" / "产品编号重复！" for a code in
// use (an empty code cell gets a generated code and is never a duplicate),
// "保存失败！" for a database failure. Raises when a mapped column is
// missing from the sheet or a category look-up cannot run (nothing of the row
// is written then).
QString ImportMasterDataRow(ImportContext& context, const ImportCellReader& cell);

}  // namespace tools
