#pragma once
// What the engine says of a damaged book, told in a few short lines the
// operator can read: what is damaged, and whether it lies in the indexes
// alone (which 修复数据 rebuilds from the tables). The engine's own text, with
// the paths in it, belongs in the error log; the operator never reads it.
#include <QString>

namespace data {

struct BookDamage {
  // One short Chinese line naming what is damaged, without a closing mark.
  QString what;
  // Every problem named lies in an index: rebuilding the indexes from the
  // tables mends the book.
  bool indexesOnly = false;
};

// `engineText` is the answer of a page check (quick_check or
// integrity_check, one problem a line) or the text of an engine failure
// (cut short, not a database, a table missing, malformed).
BookDamage DescribeBookDamage(const QString& engineText);

// The same, with the engine's whole text written to the error log under `code` first.
BookDamage LogBookDamage(const QString& code, const QString& engineText);

// The ways out after the login, named as the ribbon names them: the repair
// (which rebuilds what it can and otherwise says which tables it cannot read)
// first, the restore of a backup when the repair cannot help.
QString DamageWayOutAfterLogin(const BookDamage& damage);

}  // namespace data
