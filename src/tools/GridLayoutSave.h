#pragma once
// Storing one operator's column layout of one grid (aa_stafflvcfg): the rows
// of the grid are replaced as a whole, in one transaction, by the rows of the
// column dialog's table. The factory layout (xt_gridcfg) is never written.
#include <QString>

namespace plat::db {
class MemTable;
}

namespace tools {

// "自定义列名【<caption>】重复，请重新输入！" for the first caption (m_colcaption,
// blanks at the ends ignored) that two rows share; empty when every caption is
// used once. Empty captions are not compared. A closed table has no duplicates.
QString DuplicateCaptionText(const plat::db::MemTable& rows);

// Deletes the rows of (staffId, gridName) and inserts one row per row of
// `rows`, in their order, with every layout field of the table: the fields
// after the first one, without gridcfgid, stafflvcfgid, staffid and gridname.
// Values are bound as they stand (a null text is stored as empty text, a null
// flag as 0). Result: "" after the commit, else "保存失败！" and the cause the
// operator can act on (core::SaveFailedText: a full disk, a book that takes
// no more saves) with nothing changed, the failure written to the error log
// ("A_10002"); a closed table is refused with "保存失败！" without touching
// the database. Worker thread; the connection is the routine's own.
QString SaveGridLayout(const plat::db::MemTable& rows, const QString& gridName, int staffId);

}  // namespace tools
