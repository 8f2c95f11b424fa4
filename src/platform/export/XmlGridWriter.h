#pragma once
// XML output of the displayed rows (UTF-8):
//   <Grid title="…"><Row><Cell name="caption">text</Cell>…</Row>…</Grid>
// Data rows carry no kind; group and footer rows have kind="group",
// "groupfooter" or "footer" (and level="n" for group rows).
#include "platform/export/DisplayedRows.h"

namespace plat::exporter {

class TempTarget;

class XmlGridWriter {
 public:
  static void Write(const DisplayedRows& rows, TempTarget& target);
};

}  // namespace plat::exporter
