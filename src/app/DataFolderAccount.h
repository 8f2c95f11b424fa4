#pragma once
// One data folder serves one account. The book, config.ini with its protected
// passwords, the logs and the backups are written with the account's own
// rights and protected with its own key, and the lock that keeps a second
// program off the book lives in the account's runtime folder: a folder that
// two accounts share would let both write one book at once and would leave
// each account's files unwritable for the other. A start on a folder or a
// book file of another account is refused, naming it and its permission; so
// is a folder other accounts may write (they could put a book or an upgrader
// of their own in it).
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

// "" when `folder` belongs to `account`, no other account may write it, and
// each of `files` (names in the folder; one not there yet passes) belongs to
// `account` and takes its writes; else what the operator reads: the folder
// or file, its owner and permission, and what to do (one command for the
// whole folder).
QString DataFolderAccountRefusal(const QString& folder, const QStringList& files,
                                 const AccountIds& account = AccountIds::Current());

// Gives each of `files` (names in `folder`) that `account` owns and others
// may read or write its owner's permission alone (0600 for a book): the
// engine gives the log it makes beside a book the book's permission. "" when
// every such file is so now; else what the operator reads for the first one
// others may still write (a file system that keeps no permission).
QString KeepFilesPrivate(const QString& folder, const QStringList& files,
                         const AccountIds& account = AccountIds::Current());

// "" when `account` may read every one of `entries` (files or folder trees,
// relative to `installDir`; one that is not there counts as readable); else
// what the operator reads: the first file or folder it may not read, its
// owner and permission, and what the administrator runs: a command for the
// entries it may not read alone, which leaves the folder's install.ini the
// installation group's; a folder on the way to `installDir` it may not pass
// is named with the command that lets every account through it. A first
// start that could copy only part of the factory files would lay out a data
// folder that is never filled again.
QString FactoryFilesRefusal(const QString& installDir, const QStringList& entries,
                            const AccountIds& account = AccountIds::Current());

}  // namespace app
