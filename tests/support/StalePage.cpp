#include "support/StalePage.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

#include "platform/db/CipherPageSize.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Sqlite.h"

namespace testsupport {

void PutBackRootPage(const QString& path, const QString& older, const QByteArray& password,
                     const QString& name) {
  if (QFileInfo(path + QStringLiteral("-wal")).size() > 0 ||
      QFileInfo(older + QStringLiteral("-wal")).size() > 0) {
    throw std::runtime_error("a log lies beside the book: its pages are not all in the file");
  }
  qint64 root = 0;
  int pageSize = 0;
  {
    std::unique_ptr<sqlite3, void (*)(sqlite3*)> db(
        plat::db::OpenKeyedHandle(older, password, plat::db::OpenMode::ReadOnly),
        [](sqlite3* h) { plat::db::CloseHandle(h); });
    pageSize = plat::db::CipherPageSize(db.get());
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.get(), "SELECT rootpage FROM sqlite_master WHERE name=?", -1, &stmt, nullptr);
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) root = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  if (root <= 1 || pageSize <= 0) throw std::runtime_error("no such table or index in the older copy");
  QFile from(older);
  QFile to(path);
  if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadWrite))
    throw std::runtime_error("cannot open");
  const qint64 offset = (root - 1) * pageSize;
  if (!from.seek(offset)) throw std::runtime_error("cannot seek");
  const QByteArray page = from.read(pageSize);
  if (page.size() != pageSize || !to.seek(offset) || to.write(page) != pageSize) {
    throw std::runtime_error("cannot put the page back");
  }
}

}  // namespace testsupport
