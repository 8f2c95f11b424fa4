#pragma once
// Bringing the data file up to the data version this program needs
// (core::RequiredDbVersion) with the statements of table detaildb in the
// upgrade file. Runs once per start, during the start-up login, on the
// login's worker thread.
#include <QString>
#include <functional>

namespace data {

enum class UpgradeResult {
  NoVersionRow,  // the data file holds no dbver row: nothing is read or written
  UpToDate,      // dbver is not below the required version
  Upgraded,      // every pending script ran and dbver holds the required version
  Failed,        // nothing of the upgrade stayed; logged and told
};

// Tells the operator about a failed upgrade; called on the calling thread.
using UpgradeNotifier = std::function<void(const QString& text)>;
// Tells `text` through the notifier, or in an information box when it is empty.
void TellOperator(const UpgradeNotifier& tellOperator, const QString& text);

// For every version above the stored dbver up to the required one: first the
// scripts with flag set, then those without, each pass version by version
// and by recid within a version; then dbver becomes the required version. All
// of it is one transaction: a failing statement leaves the data file exactly
// as it was, so the next start tries again from the same dbver. A failure
// writes one error-log line ("U_10000" first pass, "U_10001" second pass or
// its commit, with the recid of the last script read; "U_10002" before the
// passes) and tells the operator "数据库升级失败！" with the data file left as
// it was (the statement's message stays in the log); the login goes on. An
// upgrade that ran writes one operation-log row ("【升级】数据库 <from> → <to>")
// in its transaction. An empty notifier shows the text in an information box.
UpgradeResult UpgradeDatabase(const UpgradeNotifier& tellOperator = {});

// Whether UpgradeDatabase has scripts to run: the data file holds a dbver
// row below the required version. Reads only; errors pass on.
bool UpgradeDatabaseDue();

}  // namespace data
