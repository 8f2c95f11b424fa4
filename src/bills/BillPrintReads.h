#pragma once
// What the bill windows read before they print or reopen a bill. Worker
// thread: each read opens its own connection; a failed read is logged by the
// select helper and answers as if nothing was found.
#include <QList>
#include <QPair>
#include <QString>

namespace bills {

// A print style of a bill kind: its id and its name.
using PrintStyleEntry = QPair<int, QString>;

// The print styles of bill kind `kind` (0 income, 1 expense), default style
// first, then in their own order.
QList<PrintStyleEntry> ReadPrintStyles(int kind);
// How often bill `saleId` was printed; 0 for a bill that is not found.
int ReadPrintCount(int saleId);

}  // namespace bills
