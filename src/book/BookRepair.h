#pragma once
// The repair of a damaged book, as far as it can go: damage that lies only in
// indexes (or in pages no table row needs) is mended by writing the book anew
// from its tables' rows, every index rebuilt; damage in a table's own rows
// (unreadable, or lost while its indexes still list them) cannot be mended
// here, and the operator is told what and how many rows, and to restore a
// backup. Worker threads only.
#include <QString>
#include <QVector>
#include <functional>

#include "book/DataCompaction.h"

namespace data {

// The error-log code of the repair's lines.
inline const QString kRepairLogCode = QStringLiteral("Repair_10000");

// A table whose rows cannot all be read from the table itself.
struct UnreadableTable {
  QString name;
  qint64 rowsRead = 0;    // rows read before the table could not be read on
  qint64 rowsTotal = -1;  // rows an intact index of the table counts; -1: no index could say
  qint64 rowsLost = -1;   // of those, rows that cannot be read; -1: unknown
};

// Reads every row of every table of the book at `path`, every column in
// full, from the table alone (no index). The tables that could not be read
// to their end; raises DbError when the book does not open at all.
QVector<UnreadableTable> UnreadableTables(const QString& path, const QByteArray& password);

// The book is checked (every page, every index compared with its table). A
// sound book sets `damaged` false and answers "": the ordinary repair is the
// caller's. A damaged one sets `damaged` and answers the text for the
// operator: "修复成功！…" once the book was written anew and passes the check
// (a new file, so the write barrier is lifted), else "修复失败！…" with what
// was found and the way out; the data file is then as it was. A book whose
// indexes list rows its tables no longer reach (a lost write of a table's
// page) is never written anew: the rows would be gone; nor is one whose table
// is the stale side of a disagreement with its indexes (more than one index
// differs from it at a row): indexes rebuilt from it would bring back what
// the saves since changed or deleted. The operator reads what was lost or
// which rows differ ("收入单少了 16 条记录", "收入单有 2 条记录与账上所列不符
// （单号 …）") and is sent to 【恢复数据】. Where a table and one of its
// indexes differ and nothing shows which side the book last saved (a table
// with one index, a column one index alone covers), the book is written anew
// only when `consent`, asked on the worker with what will stand afterwards
// (the table's side), answers true; else it is left as it was. The engine's
// text, table and index names go to the error log.
using RepairConsent = std::function<bool(const QString& question)>;
QString RepairDamagedBook(bool& damaged, const CompactionOptions& options = {},
                          const RepairConsent& consent = {});

}  // namespace data
