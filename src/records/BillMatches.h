#pragma once
// Whether the book already holds the bills an import is about to store: a
// workbook without bill codes imported a second time would otherwise store
// every bill again. A bill matches a normal (not voided) bill of the book of
// the same type, bill date, amount to the cent, counterparty name, category
// and account; names compare as the book compares them, letter case aside.
#include <QDate>
#include <QString>
#include <functional>
#include <optional>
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
// without a key, or whose key names no counterparty of the book, by the name
// stored with it. Only the days the keys name are read, a day and a type at
// a time from the book's index of normal bills by date, and only the
// counterparties of the bills found there; all in one read transaction on a
// private connection. `stopRequested`, asked every few thousand bills, ends
// the search: then nothing is answered (nullopt). Raises DbError when a read
// fails.
std::optional<std::vector<bool>> BillsHeldByBook(const std::vector<BillMatchKey>& keys,
                                                 const std::function<bool()>& stopRequested = {});

}  // namespace records
