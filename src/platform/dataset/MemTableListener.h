#pragma once

namespace plat::db {

// Told about changes of a MemTable's view (filtered, sorted rows). Row
// numbers are 0-based view positions. Nothing is sent while controls are
// disabled; EnableControls then sends one TableReset.
class MemTableListener {
 public:
  virtual ~MemTableListener() = default;
  virtual void TableReset() = 0;              // structure, rows or order changed
  virtual void RowChanged(int viewRow) = 0;   // values of one row changed
  virtual void CursorMoved(int viewRow) = 0;  // -1 when there is no current row
  virtual void TableDestroyed() = 0;          // the listener must forget the table
};

}  // namespace plat::db
