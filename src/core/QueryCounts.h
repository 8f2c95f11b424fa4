#pragma once
#include <QString>

namespace core {

// What one select helper call found, returned to its own caller.
struct QueryCounts {
  int rowCount = 0;     // rows found (all rows) or counted (one page)
  int pageCount = 0;    // pages of the paged form; 1 when an unpaged load found rows
  bool loaded = false;  // false: the load failed and the target is closed
  QString error;        // the failure's message when not loaded

  bool operator==(const QueryCounts&) const = default;
};

}  // namespace core
