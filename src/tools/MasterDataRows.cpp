/*
 * Turns one sheet row into an insert for a counterparty or a product. The map is walked once,
 * adding to two parallel lists of columns and values, and InsertRowIfAbsent receives them joined
 * by commas. A refused name or price returns its message, and a failed category look-up raises,
 * both before that call, so the row is still unwritten. The look-up reuses the context's
 * FDM_Master1 table and replaces its contents.
 */
#include "tools/MasterDataRows.h"

#include "core/PinyinInitials.h"
#include "core/QueryToMemTable.h"
#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Delphi.h"
#include "records/BillCode.h"
#include "tools/ImportCells.h"
#include "tools/InsertRowIfAbsent.h"
#include "ui/common/RequiredFields.h"

namespace tools {
namespace {

// What differs between the two kinds, gathered here so that the import itself is written once.
struct KindTable {
  QString table, keyColumn, caption, categoryTable, categoryKey;
  int codeRule;
  bool upperCase;
};

KindTable TableOf(const ImportContext& context) {
  if (context.kind == kImportProducts) {
    return {QStringLiteral("aa_goods"),
            QStringLiteral("goodsid"),
            QStringLiteral("产品编号"),
            QStringLiteral("aa_goodstype"),
            QStringLiteral("goodstypeid"),
            1,
            false};
  }
  // Every kind other than kImportProducts is treated as a counterparty.
  return {QStringLiteral("aa_company"),    QStringLiteral("companyid"),
          QStringLiteral("单位编号"),      QStringLiteral("aa_companytype"),
          QStringLiteral("companytypeid"), records::kBillConfigCompany,
          context.upperCaseNames};
}

int CategoryId(ImportContext& context, const KindTable& kind, const QString& name) {
  core::OpenQueryToMemTable(&context.FDM_Master1, kind.categoryTable, kind.categoryKey,
                            QStringLiteral("name asc"), kind.categoryKey,
                            QStringLiteral("name=") + plat::db::SqlTextLiteral(name));
  // A look-up that failed leaves the table inactive; raising here keeps that apart from a category
  // that was not found.
  if (!context.FDM_Master1.Active()) throw plat::DbError(QStringLiteral("类别查询失败！"));
  // An unknown category does not refuse the row: it is stored with category id 0.
  if (context.FDM_Master1.IsEmpty()) return 0;
  context.FDM_Master1.First();
  return context.FDM_Master1.FieldByName(kind.categoryKey).AsInteger();
}

}  // namespace

QString ImportMasterDataRow(ImportContext& context, const ImportCellReader& cell) {
  const KindTable kind = TableOf(context);
  QStringList columns;
  QStringList values;
  QString code;
  bool codeMissing = false;
  for (const ImportMapLine& line : context.map) {
    // A map line with no sheet column assigned is skipped, so its table column is left out of the
    // insert.
    if (line.value.isEmpty()) continue;
    QString text = ImportCellText(cell(line.value));
    if (line.column == QLatin1String("tablecode")) {
      if (text.isEmpty()) {
        codeMissing = true;
      } else {
        // Every branch must add as many values as columns, because the two lists are matched by
        // position alone.
        columns << line.column;
        values << plat::db::SqlTextLiteral(text);
        code = text;
      }
    } else if (line.column == QLatin1String("name")) {
      // A counterparty needs its name, as its editor requires one.
      if (context.kind == kImportCompanies) {
        if (const auto refusal = ui::RequiredTextRefusal(QStringLiteral("单位名称"), text, true))
          return *refusal;
      }
      // Converted before both uses, so the stored name and its namecode come from the same text.
      if (kind.upperCase) text = plat::rtl::UpperAscii(text);
      columns << QStringLiteral("name") << QStringLiteral("namecode");
      values << plat::db::SqlTextLiteral(text) << plat::db::SqlTextLiteral(core::GetPinyinInitials(text));
    } else if (line.column == kind.categoryKey) {
      columns << line.column;
      // The cell holds the category's name, while the row stores its id, written as a number
      // without quotes.
      values << QString::number(CategoryId(context, kind, text));
    } else if (line.column == QLatin1String("pprice") || line.column == QLatin1String("sprice")) {
      // Prices are stored as numbers: an empty cell keeps the column's default
      // of 0, a cell that is no plain number refuses the row.
      if (text.isEmpty()) continue;
      double price = 0;
      if (!ParseImportAmount(text, price)) return kPriceFormatError;
      columns << line.column;
      // The parsed number is written, not the cell's text, so the statement holds an unquoted
      // number.
      values << plat::rtl::FloatToStr(price);
    } else {
      columns << line.column;
      values << plat::db::SqlTextLiteral(text);
    }
  }
  // Read once, so startdate and updatetime cannot fall on different days around midnight.
  const QDateTime now = plat::Clock::Now();
  columns << QStringLiteral("startdate") << QStringLiteral("updatetime") << QStringLiteral("updateop");
  values << plat::db::SqlTextLiteral(plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), now))
         << plat::db::SqlTextLiteral(plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), now))
         << plat::db::SqlTextLiteral(context.operatorName);
  // tablecode has to be the last column: InsertRowIfAbsent appends the generated code behind the
  // existing values, here after updateop. The list is one value short until then.
  if (codeMissing) columns << QStringLiteral("tablecode");

  InsertRowRequest request;
  request.table = kind.table;
  request.columns = columns.join(QLatin1Char(','));
  request.values = values.join(QLatin1Char(','));
  // An empty code cell asks for a generated code, as an empty code box does:
  // it is never a duplicate, also when some row already holds an empty code.
  request.condition = codeMissing ? kind.keyColumn + QStringLiteral("<0")
                                  : QStringLiteral("tablecode=") + plat::db::SqlTextLiteral(code);
  // For a product in use this yields "产品编号重复！".
  request.caption = kind.caption;
  request.keyColumn = kind.keyColumn;
  request.generateCode = codeMissing;
  request.codeRule = kind.codeRule;
  request.rereadTable = kind.table;
  return InsertRowIfAbsent(request);
}

}  // namespace tools
