/*
 * Orders the page sizes to try on an encrypted file and keeps, behind one mutex, the size noted
 * for each file. RememberPageSize fills that table and PageSizesToTry reads it, while
 * CipherPageSize asks the engine about a handle instead.
 */
#include "platform/db/CipherPageSize.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <mutex>

#include "platform/db/EngineError.h"

namespace plat::db {
namespace {

std::mutex g_pageSizeMutex;
QHash<QString, int> g_remembered;

QString Key(const QString& path) {
  // The canonical path is empty for a file that does not exist; otherwise it resolves links, so
  // two routes to one file share an entry.
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

std::vector<int> PageSizesToTry(const QString& path, qint64 fileSize) {
  int remembered = 0;
  {
    const std::lock_guard<std::mutex> lock(g_pageSizeMutex);
    remembered = g_remembered.value(Key(path), 0);
  }
  std::vector<int> sizes;
  if (remembered > 0 && fileSize % remembered == 0) sizes.push_back(remembered);
  // With nothing remembered, 8192 bytes give 4096, 1024, and 5120 bytes give 1024, 4096.
  for (const int size : {kNewFilePageSize, kLegacyPageSize}) {
    if (size != remembered && fileSize % size == 0) sizes.push_back(size);
  }
  // A length that no size divides is a damaged file: the size whose first
  // page still decrypts names the damage best.
  for (const int size : {kLegacyPageSize, kNewFilePageSize}) {
    if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
  }
  return sizes;
}

void RememberPageSize(const QString& path, int pageSize) {
  const QString key = Key(path);
  const std::lock_guard<std::mutex> lock(g_pageSizeMutex);
  g_remembered.insert(key, pageSize);
}

int CipherPageSize(sqlite3* db, const char* schema) {
  const QByteArray sql = QByteArray("PRAGMA ") + schema + ".cipher_page_size";
  // Text that is no number yields 0, which CheckFileLength takes as size unknown.
  return QueryScalarText(db, sql.constData()).toInt();
}

}  // namespace plat::db
