#pragma once
// One data folder serves one account. The book, config.ini with its protected
// passwords, the logs and the backups are written with the account's own
// rights and protected with its own key, and the lock that keeps a second
// program off the book lives in the account's runtime folder: a folder that
// two accounts share would let both write one book at once and would leave
// each account's files unwritable for the other. A start on a folder or a
// book file of another account is refused, naming it and its permission.
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <vector>

namespace app {

// An account as far as file permissions go.
struct AccountIds {
  uid_t uid = 0;
  std::vector<gid_t> groups;  // primary group first
  // The account this process runs as.
  static AccountIds Current();
};

// "" when `folder` belongs to `account` and it may write each of `files`
// (names in the folder; a file not there yet counts as writable); else what
// the operator reads: the folder or file, its owner and permission, and what
// to do.
QString DataFolderAccountRefusal(const QString& folder, const QStringList& files,
                                 const AccountIds& account = AccountIds::Current());

}  // namespace app
