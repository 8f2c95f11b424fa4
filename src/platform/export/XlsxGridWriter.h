#pragma once
// Excel 2007 (.xlsx) output of the displayed rows through libxlsxwriter: typed
// numbers and dates with formats from the grid's masks, shared strings, merged
// band cells. Rows beyond 1,048,576 continue on further sheets.
#include "platform/export/DisplayedRows.h"

namespace plat::exporter {

class TempTarget;

class XlsxGridWriter {
 public:
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  static void Write(const DisplayedRows& rows, TempTarget& target);
};

}  // namespace plat::exporter
