#pragma once
// One status command over the rows selected in a bill or invoice list: every
// document is changed in a transaction of its own, so the rows already done
// stay done when a later one is refused or fails. Library code for the lists'
// worker threads.
#include <QList>
#include <QString>
#include <functional>

namespace bills {

struct SelectedDocument {
  int position = 0;  // the row's place in the list when the command was given, 0 = first
  int id = 0;        // saleid or invoicebillid
};

// Called for each document whose change was committed, right after it, so the
// list can re-read the row (void, unvoid) or remove it (delete). A failure
// raised here ends the run.
using DocumentChanged = std::function<void(const SelectedDocument&)>;

// Works the documents from the last selected to the first (removing a row then
// never moves one still to be worked) and returns the report of the refused
// and failed ones, one line each: "序号" + (position + 1) + "：" + reason +
// "\r\n"; empty when all were changed. A failure outside the status change
// itself (from `changed`) ends the run with the line "操作失败：" + message +
// "！\r\n"; rows not reached are left as they are.
QString ApplyBillOperation(int kind, int operation, const QList<SelectedDocument>& selected,
                           const DocumentChanged& changed = {});

}  // namespace bills
