/*
 * Finds the bill rows that look already imported and lets the operator decide about them. The
 * search runs in two passes: rows with a held or repeated code come from HeldCodeRows, then the
 * rows without a code are turned into match keys and compared with the book in one call. Both
 * passes put their reasons into one map keyed by sheet record. When the answer is 否 that map moves
 * into the context's leftOutRows, which the row loop of the run consults.
 */
#include "tools/ImportRepeats.h"

#include <optional>
#include <vector>

#include "platform/ui/Prompts.h"
#include "records/BillMatches.h"
#include "tools/BillRows.h"
#include "tools/ImportCells.h"
#include "tools/ImportHeldCodes.h"

namespace tools {
namespace {

// Rows read between two questions to the stop hook.
constexpr int kRowsPerStopCheck = 4096;

}  // namespace

RepeatedBillRows FindRepeatedBillRows(const ImportContext& context, const plat::sheet::SheetSource& sheet,
                                      const std::function<bool()>& stopRequested) {
  RepeatedBillRows found;
  if (context.kind != kImportIncomeBills && context.kind != kImportExpenseBills) return found;
  // Throws away reasons already gathered, so a stopped search never hands on a partial result.
  const auto stop = [&found, &stopRequested] {
    found = RepeatedBillRows();
    found.stopped = true;
    return found;
  };
  std::optional<QHash<int, QString>> heldCodes = HeldCodeRows(context, sheet, stopRequested);
  if (!heldCodes) return stop();
  found.reasons = std::move(*heldCodes);
  // Counted before the second pass adds to the same map: with 3 held codes and 2 matching bills,
  // reasons ends with 5 entries while this stays 3.
  found.heldCodeRows = int(found.reasons.size());

  // The rows without code that the bill window would take, as they would be stored.
  std::vector<records::BillMatchKey> keys;
  // Runs parallel to keys, because skipped rows make positions differ from records: if records 0,
  // 1 and 3 are filled and 1 has a code, keyRecords is {0, 3} and the answer at position 1 belongs
  // to record 3.
  std::vector<int> keyRecords;
  int read = 0;
  for (const int record : sheet.FilledRecords()) {
    // Counts skipped rows too: 10000 filled rows ask at 4096 and 8192.
    if (++read % kRowsPerStopCheck == 0 && stopRequested && stopRequested()) return stop();
    const ImportCellReader cell = SheetCellReader(sheet, record);
    records::BillMatchKey key;
    QString code;
    try {
      if (!ImportBillMatchKey(context, cell, key, code) || !code.isEmpty()) continue;
    } catch (const std::exception&) {
      continue;  // a row that cannot be read fails in the run, on its own line
    }
    // Such a row is not compared and stays in the run.
    if (key.categoryName.isEmpty() || key.accountName.isEmpty()) continue;
    keys.push_back(key);
    keyRecords.push_back(record);
  }
  const std::optional<std::vector<bool>> held = records::BillsHeldByBook(keys, stopRequested);
  if (!held) return stop();
  for (size_t i = 0; i < held->size(); ++i) {
    if (!(*held)[i]) continue;
    found.reasons.insert(keyRecords[i], SameBillSkippedText());
    ++found.sameBillRows;
  }
  // A stop that came as the search ended stops it too: the run would import nothing.
  if (stopRequested && stopRequested()) return stop();
  return found;
}

RepeatedRowsChoice ChooseForRepeatedRows(ImportContext& context, const plat::sheet::SheetSource& sheet,
                                         const std::function<bool()>& stopRequested) {
  // Cleared before the search, so that a stop, a cancel or 是 leaves no rows from an earlier choice
  // to be skipped.
  context.leftOutRows.clear();
  RepeatedBillRows found = FindRepeatedBillRows(context, sheet, stopRequested);
  if (found.stopped) return RepeatedRowsChoice::Stopped;
  if (found.reasons.isEmpty()) return RepeatedRowsChoice::Run;
  const plat::ui::Answer answer = plat::ui::Prompt::QuestionCancel(
      RepeatedRowsQuestion(context.kind, found.heldCodeRows, found.sameBillRows));
  // Only an explicit 是 or 否 lets the run start; whatever else the prompt returns cancels it.
  if (answer != plat::ui::Answer::Yes && answer != plat::ui::Answer::No) return RepeatedRowsChoice::Cancelled;
  if (answer == plat::ui::Answer::No) context.leftOutRows = std::move(found.reasons);
  return RepeatedRowsChoice::Run;
}

QString RepeatedRowsQuestion(int kind, int heldCodeRows, int sameBillRows) {
  const QString bill = kind == kImportIncomeBills ? QStringLiteral("收入单") : QStringLiteral("支出单");
  QString text;
  if (heldCodeRows > 0) {
    text += QStringLiteral(
                "工作表中有%1笔%2的单据编号在系统中已存在或与前面的单据重复，这些单据可能已导入过！\r\n")
                .arg(heldCodeRows)
                .arg(bill);
  }
  if (sameBillRows > 0) {
    text += QStringLiteral(
                "工作表中有%1笔%2没有单据编号，系统中已有开单日期、金额、往来单位、类别和账户都相同的单据，"
                "这些单据可能已导入过！\r\n")
                .arg(sameBillRows)
                .arg(bill);
  }
  // New codes are mentioned only when some row has a held or repeated code; matching bills without
  // a code get the shorter sentence.
  text += heldCodeRows > 0
              ? QStringLiteral("选择【是】仍导入这些单据（单据编号重复的以新生成的单据编号导入）；\r\n")
              : QStringLiteral("选择【是】仍导入这些单据；\r\n");
  return text +
         QStringLiteral("选择【否】只导入其余的单据；\r\n选择【取消】不导入。\r\n是否仍导入这些单据？");
}

QString SameBillSkippedText() {
  return QStringLiteral(
      "系统中已有相同的单据（开单日期、金额、往来单位、类别和账户都相同），按您的选择未导入！");
}

}  // namespace tools
