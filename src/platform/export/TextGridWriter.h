#pragma once
// Plain-text output of the displayed rows: UTF-8 with a byte-order mark, one
// line per row ended by CR LF, the cells' display texts separated by "," with
// nothing added before or after a cell (no quotes, no escaping).
#include "platform/export/DisplayedRows.h"

namespace plat::exporter {

class TempTarget;

class TextGridWriter {
 public:
  static void Write(const DisplayedRows& rows, TempTarget& target);
};

}  // namespace plat::exporter
