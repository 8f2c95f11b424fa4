#pragma once
// Excel 97-2003 (.xls) output of the displayed rows through the BIFF8 writer.
// Rows beyond the format's 65,536 continue on further sheets, each with the
// header rows repeated.
#include "platform/export/DisplayedRows.h"

namespace plat::exporter {

class TempTarget;

class XlsGridWriter {
 public:
  static void Write(const DisplayedRows& rows, TempTarget& target);
};

}  // namespace plat::exporter
