#pragma once
// HTML output of the displayed rows: one UTF-8 page with a table; band rows and
// captions in the table head, then data, group and footer rows. Every text is
// escaped, so the page is also well-formed XML.
#include "platform/export/DisplayedRows.h"

namespace plat::exporter {

class TempTarget;

class HtmlGridWriter {
 public:
  static void Write(const DisplayedRows& rows, TempTarget& target);
};

}  // namespace plat::exporter
