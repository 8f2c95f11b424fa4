#pragma once
// Whether the book already holds the bills an import is about to store: a
// workbook without bill codes imported a second time would otherwise store
// every bill again. A bill matches a normal (not voided) bill of the book of
// the same type, bill date, amount to the cent, counterparty name, category
// and account; names compare as the book compares them, letter case aside.
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace records {

struct BillMatchKey {
  int billType = 0;
  QDate billDate;
  double amount = 0;
  QString companyName;  // "" for a bill without counterparty
  QString categoryName;
  QString accountName;
};

// For each key, whether the book holds a matching bill. A bill's
// counterparty is the one of its counterparty key, by its name now; a bill
// without a key by the name stored with it. One pass over the book's index of
// normal bills by date, between the earliest and the latest date of the keys; `stopRequested`, asked every
// few thousand bills, ends the pass early with what was found so far. Reads on a private connection; raises
// DbError when a read fails.
std::vector<bool> BillsHeldByBook(const std::vector<BillMatchKey>& keys,
                                  const std::function<bool()>& stopRequested = {});

}  // namespace records
