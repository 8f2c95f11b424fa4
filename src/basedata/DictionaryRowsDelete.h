#pragma once
// Deleting the ticked entries of a dictionary list: each entry in its own
// transaction through DeleteWithReferenceCheck, the bottom-most first, and a
// numbered line for each entry that stays. Worker thread; reads no control.
#include <QList>
#include <QString>
#include <functional>

namespace basedata {

struct DictionaryDeleteTarget {
  int rowNumber = 0;  // the number the grid shows for the row (row index + 1)
  int id = 0;         // the key of the entry
};

struct DictionaryDeleteOutcome {
  QList<int> deletedIds;  // in the order they were deleted
  // "序号" + N + "：" + message + "\r\n" per entry that stays, highest N first;
  // a failure that stops the walk adds "操作失败：" + message + "！\r\n".
  QString report;
};

using DictionaryRowDeleter = std::function<QString(const QString& table, const QString& condition)>;

// `targets` in ascending row order. `deleter` defaults to DeleteWithReferenceCheck.
DictionaryDeleteOutcome DeleteDictionaryRows(const QString& table, const QString& keyField,
                                             const QList<DictionaryDeleteTarget>& targets,
                                             const DictionaryRowDeleter& deleter = {});

}  // namespace basedata
