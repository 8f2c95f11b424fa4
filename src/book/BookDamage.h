#pragma once
// What the engine says of a damaged book, told in a few short lines the
// operator can read: what is damaged, and whether it lies in the indexes
// alone (which 修复数据 rebuilds from the tables). The engine's own text, with
// the paths in it, belongs in the error log; the operator never reads it.
#include <QString>

namespace plat::db {
struct IndexAgreement;
}

namespace data {

struct BookDamage {
  // One short Chinese line naming what is damaged, without a closing mark.
  QString what;
  // Every problem named lies in an index: rebuilding the indexes from the
  // tables mends the book.
  bool indexesOnly = false;
  // A table's rows are not what the book last saved (a page of the table as
  // it was some saves earlier): its indexes list rows it no longer reaches,
  // or it holds rows otherwise than they list them (`rowsChanged`). Writing
  // the book anew from its tables would drop the rows or bring back what the
  // saves since changed or deleted; only a backup brings them back.
  bool rowsLost = false;
  // Of those: the table holds rows otherwise than the book listed them.
  bool rowsChanged = false;
  // A table and one of its indexes differ and nothing shows which side the
  // book last saved (a stale page of either leaves the same picture): `what`
  // names the rows and what each side holds. Rebuilt from the tables, the
  // book keeps the table's side (`stands`), which only the operator can
  // know to be right; else a backup.
  bool inDoubt = false;
  QString stands;
};

// `engineText` is the answer of a page check (quick_check or
// integrity_check, one problem a line) or the text of an engine failure
// (cut short, not a database, a table missing, malformed).
BookDamage DescribeBookDamage(const QString& engineText);
// The same where the indexes were compared with their tables: the rows lost
// or changed are told by what they are ("收入单少了 16 条记录", "收入单有 2 条
// 记录与账上所列不符（单号 …）"), and so are rows in doubt ("部门【销售部】：账上
// 有，索引中没有"), their keys named from the book at `bookPath` when given
// (the counterparty a bill holds, by its name).
BookDamage DescribeBookDamage(const QString& engineText, const plat::db::IndexAgreement& agreement,
                              const QString& bookPath = QString());

// The same, with the engine's whole text written to the error log under `code` first.
BookDamage LogBookDamage(const QString& code, const QString& engineText);
// The same where the indexes were compared with their tables.
BookDamage LogBookDamage(const QString& code, const QString& engineText,
                         const plat::db::IndexAgreement& agreement, const QString& bookPath = QString());

// The ways out after the login, named as the ribbon names them: the repair
// (which rebuilds what it can and otherwise says what it cannot read) first,
// the restore of a backup when the repair cannot help; the restore alone
// when rows were lost; for rows in doubt the restore, or the repair once the
// operator knows the table's side to be right.
QString DamageWayOutAfterLogin(const BookDamage& damage);

}  // namespace data
