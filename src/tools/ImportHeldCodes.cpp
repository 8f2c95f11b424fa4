#include "tools/ImportHeldCodes.h"

#include <QSet>

#include "core/QueryToMemTable.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Prompts.h"
#include "tools/ImportCells.h"

namespace tools {
namespace {

// Codes asked of the book in one statement.
constexpr int kCodesPerRead = 400;

// Codes compare as the book compares them: letter case aside.
QString CodeKey(const QString& code) { return code.toLower(); }

// The held codes among `codes`, as CodeKey gives them.
QSet<QString> HeldCodes(const QStringList& codes) {
  QSet<QString> held;
  if (codes.isEmpty()) return held;
  QStringList literals;
  for (const QString& code : codes) literals << plat::db::SqlTextLiteral(code);
  plat::db::MemTable rows;
  const core::QueryCounts counts = core::OpenQueryToMemTable(
      &rows, QStringLiteral("ss_sale"), QStringLiteral("billcode"), QStringLiteral("billcode asc"),
      QStringLiteral("saleid"),
      QStringLiteral("billcode in (") + literals.join(QLatin1Char(',')) + QLatin1Char(')'));
  if (!counts.loaded || !rows.Active())
    throw plat::AppException(QStringLiteral("bill codes could not be read"));
  for (rows.First(); !rows.Eof(); rows.Next())
    held.insert(CodeKey(rows.FieldByName(QStringLiteral("billcode")).AsString()));
  return held;
}

}  // namespace

QString MappedCodeColumn(const ImportContext& context) {
  if (context.kind != kImportIncomeBills && context.kind != kImportExpenseBills) return QString();
  for (const ImportMapLine& line : context.map) {
    if (line.key == QStringLiteral("单据编号")) return line.value;
  }
  return QString();
}

bool BillCodeHeld(const QString& code) {
  return !code.isEmpty() && HeldCodes({code}).contains(CodeKey(code));
}

int CountHeldCodeRows(const ImportContext& context, const plat::sheet::SheetSource& sheet,
                      const std::function<bool()>& stopRequested) {
  const QString column = MappedCodeColumn(context);
  if (column.isEmpty() || sheet.ColumnIndex(column) < 0) return 0;
  // Each distinct code once, with the rows that carry it.
  QHash<QString, int> rowsOfCode;
  QStringList order;
  for (const int row : sheet.FilledRecords()) {
    const QString code = ImportCellText(sheet.CellText(row, column));
    if (code.isEmpty()) continue;
    auto it = rowsOfCode.find(CodeKey(code));
    if (it == rowsOfCode.end()) {
      rowsOfCode.insert(CodeKey(code), 1);
      order << code;
    } else {
      ++*it;
    }
  }
  int rows = 0;
  for (qsizetype at = 0; at < order.size(); at += kCodesPerRead) {
    if (stopRequested && stopRequested()) break;
    for (const QString& code : HeldCodes(order.mid(at, kCodesPerRead))) rows += rowsOfCode.value(code);
  }
  return rows;
}

bool ChooseForHeldCodes(ImportContext& context, const plat::sheet::SheetSource& sheet,
                        const std::function<bool()>& stopRequested) {
  context.skipHeldCodes = false;
  const int rows = CountHeldCodeRows(context, sheet, stopRequested);
  if (rows == 0) return true;
  const plat::ui::Answer answer = plat::ui::Prompt::QuestionCancel(HeldCodesQuestion(context.kind, rows));
  if (answer != plat::ui::Answer::Yes && answer != plat::ui::Answer::No) return false;
  context.skipHeldCodes = answer == plat::ui::Answer::No;
  return true;
}

QString HeldCodesQuestion(int kind, int rows) {
  const QString bill = kind == kImportIncomeBills ? QStringLiteral("收入单") : QStringLiteral("支出单");
  return QStringLiteral(
             "工作表中有%1笔%2的单据编号在系统中已存在，这些单据可能已导入过！\r\n"
             "选择【是】以新生成的单据编号导入这些单据；\r\n"
             "选择【否】只导入其余的单据；\r\n"
             "选择【取消】不导入。")
      .arg(rows)
      .arg(bill);
}

QString RenewedCodeText(const QString& given, const QString& stored) {
  return QStringLiteral("单据编号【") + given + QStringLiteral("】已存在，以新编号【") + stored +
         QStringLiteral("】导入！");
}

QString HeldCodeSkippedText(const QString& code) {
  return QStringLiteral("单据编号【") + code + QStringLiteral("】已存在，按您的选择未导入！");
}

}  // namespace tools
