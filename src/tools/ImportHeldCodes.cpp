/*
 * Finds the bill rows of a sheet whose code the book already holds or an earlier row already uses,
 * and words the reason for leaving each out. The sheet is read first and its codes grouped without
 * regard to letter case; the book is then asked for the distinct codes in batches, and the groups
 * are turned into a map from record to reason. Nothing is written to the book here.
 */
#include "tools/ImportHeldCodes.h"

#include <QSet>

#include "core/QueryToMemTable.h"
#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/SqlText.h"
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
  // A failed read must raise: an empty set would pass held codes off as free.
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
    // Compares with the key exactly as ImportFieldLines spells it, without a star. An unmapped
    // line gives the empty text, the same as a kind without bill codes.
    if (line.key == QStringLiteral("单据编号")) return line.value;
  }
  return QString();
}

std::optional<QHash<int, QString>> HeldCodeRows(const ImportContext& context,
                                                const plat::sheet::SheetSource& sheet,
                                                const std::function<bool()>& stopRequested) {
  QHash<int, QString> rows;
  const QString column = MappedCodeColumn(context);
  // No code column means nothing to leave out, which is an empty map; nullopt is kept for a
  // stopped run.
  if (column.isEmpty() || sheet.ColumnIndex(column) < 0) return rows;
  // Each distinct code once, with the records that carry it in sheet order.
  QHash<QString, QList<QPair<int, QString>>> recordsOfCode;
  QStringList order;
  for (const int record : sheet.FilledRecords()) {
    const QString code = ImportCellText(sheet.CellText(record, column));
    if (code.isEmpty()) continue;
    // "Ab1" in record 4 and "AB1" in record 9 share one entry. Each record keeps its own spelling
    // for its text, and the first spelling is the one asked of the book.
    auto it = recordsOfCode.find(CodeKey(code));
    if (it == recordsOfCode.end()) {
      recordsOfCode.insert(CodeKey(code), {{record, code}});
      order << code;
    } else {
      it->append({record, code});
    }
  }
  QSet<QString> held;
  for (qsizetype at = 0; at < order.size(); at += kCodesPerRead) {
    // Asked before each batch, so a stop takes effect between reads and discards what was found so
    // far. With 900 codes the batches start at 0, 400 and 800, the last holding 100.
    if (stopRequested && stopRequested()) return std::nullopt;
    held.unite(HeldCodes(order.mid(at, kCodesPerRead)));
  }
  for (auto it = recordsOfCode.cbegin(); it != recordsOfCode.cend(); ++it) {
    const bool inBook = held.contains(it.key());
    // A code in the book leaves out every record that carries it; otherwise the first is kept. For
    // records 4, 9 and 12 that is all three, or just 9 and 12.
    for (qsizetype i = inBook ? 0 : 1; i < it->size(); ++i) {
      const auto& [record, code] = it->at(i);
      rows.insert(record, inBook ? HeldCodeSkippedText(code) : RepeatedCodeSkippedText(code));
    }
  }
  return rows;
}

int CountHeldCodeRows(const ImportContext& context, const plat::sheet::SheetSource& sheet,
                      const std::function<bool()>& stopRequested) {
  // A stopped search counts as 0, the same as a sheet without such rows; HeldCodeRows tells the
  // two apart.
  return int(HeldCodeRows(context, sheet, stopRequested).value_or(QHash<int, QString>()).size());
}

QString RenewedCodeText(const QString& given, const QString& stored) {
  return QStringLiteral("单据编号【") + given + QStringLiteral("】已存在，以新编号【") + stored +
         QStringLiteral("】导入！");
}

QString HeldCodeSkippedText(const QString& code) {
  return QStringLiteral("单据编号【") + code + QStringLiteral("】已存在，按您的选择未导入！");
}

QString RepeatedCodeSkippedText(const QString& code) {
  return QStringLiteral("单据编号【") + code +
         QStringLiteral("】与工作表中前面的单据重复，按您的选择未导入！");
}

}  // namespace tools
