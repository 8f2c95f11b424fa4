/*
 * Deletes dictionary entries one at a time and gathers the outcome. A refused entry adds a line to
 * the report and the walk goes on; an exception ends the walk, but the ids and lines collected
 * before it are still returned.
 */
#include "basedata/DictionaryRowsDelete.h"

#include "core/DeleteWithReferenceCheck.h"
#include "core/ErrorLog.h"

namespace basedata {

DictionaryDeleteOutcome DeleteDictionaryRows(const QString& table, const QString& keyField,
                                             const QList<DictionaryDeleteTarget>& targets,
                                             const DictionaryRowDeleter& deleter) {
  // An empty std::function tests as false, which selects the default.
  const DictionaryRowDeleter remove =
      deleter ? deleter : DictionaryRowDeleter(&core::DeleteWithReferenceCheck);
  DictionaryDeleteOutcome outcome;
  try {
    // The signed index can reach -1, so an empty list runs no round.
    for (qsizetype i = targets.size() - 1; i >= 0; --i) {
      const DictionaryDeleteTarget& target = targets.at(i);
      const QString message = remove(table, keyField + QLatin1Char('=') + QString::number(target.id));
      if (message.isEmpty()) {
        outcome.deletedIds << target.id;
      } else {
        outcome.report += QStringLiteral("序号") + QString::number(target.rowNumber) + QStringLiteral("：") +
                          message + QStringLiteral("\r\n");
      }
    }
  } catch (const std::exception& e) {
    outcome.report += QStringLiteral("操作失败：") + core::ExceptionText(e) + QStringLiteral("！\r\n");
  }
  return outcome;
}

}  // namespace basedata
