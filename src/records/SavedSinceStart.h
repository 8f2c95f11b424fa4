#pragma once
// The bills and invoices this program saved since it started, in the order
// saved: what the operator must enter again when the book they went into
// turns out to be damaged and is restored from an older backup. The list
// keeps every one of them until the program ends, about 60 bytes a document
// (0.5 MB after 8,000 saves).
#include <QList>
#include <QString>

namespace records {

struct SavedDocument {
  bool invoice = false;  // ss_invoicebill, else a bill of ss_sale
  int id = 0;            // the master key
  QString code;          // billcode
  double amount = 0;     // t_amt as stored
  bool operator==(const SavedDocument&) const = default;
};

// Called by the save engine after a bill's or invoice's commit; a document
// saved again keeps its first place and takes its last code and amount. Any
// thread.
void NoteSavedDocument(const SavedDocument& document);

// Every document noted since the start (or since ClearSavedDocuments).
QList<SavedDocument> SavedDocuments();

// For the notice of a damaged book: "" when nothing was saved, else a heading
// and one line per document ("单据 SR2024030001，金额 100.00"), at most
// `shownLines` of them and then how many more (the full list goes to the
// error log, code `logCode`, when some are left out).
QString SavedDocumentsText(int shownLines, const QString& logCode);

// Forgets every noted document (tests; a new book after a restore restarts the program).
void ClearSavedDocuments();

}  // namespace records
