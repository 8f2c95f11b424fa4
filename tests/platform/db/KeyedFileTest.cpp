// The files are really encrypted, and every way a file can fail to open
// surfaces at first use as one DbError with the engine's message.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <vector>

#include "DbFixture.h"
#include "SyncCountingVfs.h"
#include "platform/base/AppException.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/DerivedKeys.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Sqlite.h"

namespace dbtest {
namespace {

using plat::DbError;
using plat::db::Connection;
using plat::db::ConnectionPool;
using plat::db::Query;

using KeyedFileTest = DbTest;

int PageCount(sqlite3* db) { return plat::db::QueryScalarText(db, "PRAGMA page_count").toInt(); }

// A new file of `pageSize` pages with rows in table r, grown until its length
// is a whole number of 4 KiB, so that nothing but the key tells its page
// size; answers the number of rows. With `rowsInLog`, 20 more rows stay in
// the write-ahead log and `copy` gets the file with its log, as a killed
// program leaves them; else `copy` is a byte copy of the closed file.
int WriteFileOfPageSize(const QString& path, int pageSize, bool rowsInLog, const QString& copy) {
  CreateKeyedFile(path, kPassword, QStringLiteral("CREATE TABLE r (id INTEGER PRIMARY KEY, text TEXT)"),
                  pageSize);
  sqlite3* db = plat::db::OpenKeyedHandle(path, kPassword, plat::db::OpenMode::ReadWrite);
  int rows = 0;
  const auto insert = [&] {
    ++rows;
    plat::db::ExecDirect(db, QStringLiteral("INSERT INTO r VALUES (%1, '%2')")
                                 .arg(rows)
                                 .arg(QString(300, QLatin1Char('a' + rows % 26)))
                                 .toUtf8());
  };
  do {
    insert();
  } while (PageCount(db) < 8 || PageCount(db) % 4 != 0);
  plat::db::ExecDirect(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (rowsInLog) {
    plat::db::ExecDirect(db, "PRAGMA wal_autocheckpoint = 0");
    for (int i = 0; i < 20; ++i) insert();
    EXPECT_TRUE(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
    EXPECT_TRUE(QFile::copy(path, copy));
  }
  plat::db::CloseHandle(db);
  if (!rowsInLog) {
    EXPECT_TRUE(QFile::copy(path, copy));
  }
  return rows;
}

TEST_F(KeyedFileTest, DataFileIsEncryptedAndOpensOnlyWithThePassword) {
  Exec(QStringLiteral("INSERT INTO t VALUES (1, 10, 'plain text marker')"));
  ASSERT_TRUE(ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));  // checkpoint into the file
  ConnectionPool::instance().SetActive(true);

  const QByteArray bytes = FileBytes(m_path);
  ASSERT_GE(bytes.size(), 16);
  EXPECT_NE(bytes.left(16), QByteArray("SQLite format 3\0", 16));
  EXPECT_FALSE(bytes.contains("plain text marker"));

  // Without a key the engine cannot read it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_NE(sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);

  EXPECT_EQ(Rows(QStringLiteral("SELECT id, name FROM t")), QStringList{"1,plain text marker"});
}

// Files of the earlier 1 KiB pages and of the new 4 KiB pages open alike, a
// log a killed program left is applied once the size is found, and the size
// that worked is what the next open of the path tries first.
TEST_F(KeyedFileTest, FilesOfEitherPageSizeOpenWithEveryRow) {
  struct Case {
    const char* what;
    int pageSize;
    bool rowsInLog;
  };
  const Case cases[] = {
      {"1 KiB pages", plat::db::kLegacyPageSize, false},
      {"1 KiB pages, rows in the log", plat::db::kLegacyPageSize, true},
      {"4 KiB pages, rows in the log", plat::db::kNewFilePageSize, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy lies at a path this process never opened: nothing is remembered for it.
    const QString copy = FilePath(QStringLiteral("copy%1.db").arg(++n));
    const int rows =
        WriteFileOfPageSize(FilePath(QStringLiteral("source%1.db").arg(n)), c.pageSize, c.rowsInLog, copy);
    const qint64 size = QFileInfo(copy).size();
    ASSERT_EQ(size % plat::db::kNewFilePageSize, 0);
    ASSERT_EQ(plat::db::PageSizesToTry(copy, size), (std::vector<int>{4096, 1024}));

    const QString def = Register(copy);
    for (int open = 0; open < 2; ++open) {
      // The second time, the log has been checkpointed into the file.
      Connection connection(def);
      EXPECT_EQ(RawRows(connection.Handle(), QStringLiteral("SELECT count(*), sum(length(text)) FROM r")),
                QStringList{QStringLiteral("%1,%2").arg(rows).arg(rows * 300)});
      EXPECT_EQ(RawRows(connection.Handle(), QStringLiteral("PRAGMA cipher_page_size")),
                QStringList{QString::number(c.pageSize)});
      EXPECT_EQ(RawRows(connection.Handle(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
      connection.Close();
      ASSERT_TRUE(ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
      ConnectionPool::instance().SetActive(true);
    }
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-wal")));
    EXPECT_EQ(plat::db::PageSizesToTry(copy, size).front(), c.pageSize) << "remembered for the next open";
  }
}

// Sizes that divide the file's length are tried first, the size a path
// opened with before them; the others only for a damaged file.
TEST_F(KeyedFileTest, PageSizesTriedFollowTheLengthAndWhatWorkedBefore) {
  using Sizes = std::vector<int>;
  struct Case {
    const char* what;
    qint64 length;
    int remembered;  // 0: the path never opened
    Sizes tried;
  };
  const Case cases[] = {
      {"fits both sizes", 8 * 1024, 0, Sizes{4096, 1024}},
      {"fits 1 KiB pages only", 3 * 1024, 0, Sizes{1024, 4096}},
      {"fits no size", 1500, 0, Sizes{1024, 4096}},
      {"opened with 1 KiB pages before", 8 * 1024, 1024, Sizes{1024, 4096}},
      {"opened with 4 KiB pages before", 8 * 1024, 4096, Sizes{4096, 1024}},
      {"opened with 4 KiB pages, now 1 KiB long", 5 * 1024, 4096, Sizes{1024, 4096}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = FilePath(QStringLiteral("sizes%1.db").arg(++n));
    if (c.remembered) plat::db::RememberPageSize(path, c.remembered);
    EXPECT_EQ(plat::db::PageSizesToTry(path, c.length), c.tried);
  }
}

TEST_F(KeyedFileTest, ANewFileGetsTheNewPageSize) {
  sqlite3* db =
      plat::db::OpenKeyedHandle(FilePath(QStringLiteral("new.db")), kPassword, plat::db::OpenMode::Create);
  EXPECT_EQ(plat::db::CipherPageSize(db), plat::db::kNewFilePageSize);
  EXPECT_EQ(plat::db::QueryScalarText(db, "PRAGMA page_size").toInt(), plat::db::kNewFilePageSize);
  plat::db::CloseHandle(db);
}

// The key derived here from the password and the file's salt is the one the
// engine derives: the engine opens the file with it, at either page size;
// a wrong password's key is refused as the wrong password is.
TEST_F(KeyedFileTest, TheKeyDerivedOnceOpensTheFileAsThePasswordDoes) {
  for (const int pageSize : {plat::db::kNewFilePageSize, plat::db::kLegacyPageSize}) {
    SCOPED_TRACE(pageSize);
    const QString path = FilePath(QStringLiteral("derived%1.db").arg(pageSize));
    const QString copy = FilePath(QStringLiteral("derived%1-copy.db").arg(pageSize));
    const int rows = WriteFileOfPageSize(path, pageSize, false, copy);
    struct Attempt {
      QByteArray password;
      int rc;
    };
    for (const Attempt& a : {Attempt{kPassword, SQLITE_OK}, Attempt{"wrong-" + kPassword, SQLITE_NOTADB}}) {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open_v2(copy.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
      plat::db::UniqueHandle db(raw);
      const QByteArray key = plat::db::RawKeyText(db.get(), a.password);
      ASSERT_TRUE(key.startsWith("x'") && key.size() == 2 + 2 * (32 + 16) + 1) << key.size();
      ASSERT_EQ(sqlite3_key_v2(db.get(), "main", key.constData(), int(key.size())), SQLITE_OK);
      if (plat::db::QueryScalarText(db.get(), "PRAGMA cipher_version").startsWith(QLatin1String("4."))) {
        plat::db::ExecDirect(db.get(), "PRAGMA cipher_compatibility = 3");
      }
      plat::db::ExecDirect(db.get(), "PRAGMA cipher_page_size = " + QByteArray::number(pageSize));
      EXPECT_EQ(sqlite3_exec(db.get(), "SELECT count(*) FROM r", nullptr, nullptr, nullptr), a.rc);
      if (a.rc == SQLITE_OK) {
        EXPECT_EQ(RawRows(db.get(), QStringLiteral("SELECT count(*) FROM r")).value(0).toInt(), rows);
      }
    }
  }
  EXPECT_FALSE(plat::db::RawKeysUnproven()) << "the program's own opens use the derived keys";
}

// Each failure: one DbError at first use, the engine's own message in it, the
// password nowhere in it, and no byte of any file written.
TEST_F(KeyedFileTest, OpenFailuresRaiseOneDbErrorAndWriteNothing) {
  QFile damaged(FilePath(QStringLiteral("damaged.db")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  QByteArray noise(8192, '\0');
  QRandomGenerator gen(4711);
  for (char& c : noise) c = char(gen.bounded(256));
  damaged.write(noise);
  damaged.close();
  Exec(QStringLiteral("INSERT INTO t VALUES (1, 10, 'x')"));
  // A file of zero bytes (a copy cut short, a full disk): the engine would take
  // it for a new database and write a header into it.
  const QString empty = FilePath(QStringLiteral("empty.db"));
  {
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // An old file whose length fits both page sizes: both are tried, and the
  // failure reads as it always did.
  const QString legacy = FilePath(QStringLiteral("legacy.db"));
  WriteFileOfPageSize(FilePath(QStringLiteral("legacy-source.db")), plat::db::kLegacyPageSize, false, legacy);
  // A file of 4 KiB pages cut inside its second page: its length fits the
  // old size only, yet its first page decrypts at the new one.
  const QString cut = FilePath(QStringLiteral("cut.db"));
  WriteFileOfPageSize(FilePath(QStringLiteral("cut-source.db")), plat::db::kNewFilePageSize, false, cut);
  ASSERT_TRUE(QFile::resize(cut, plat::db::kNewFilePageSize + 1024));

  struct Case {
    const char* what;
    QString path;
    QByteArray password;
    QString sql;  // empty: the failure is in opening
    const char* engineMessage;
  };
  const Case cases[] = {
      {"wrong password", m_path, "wrong-" + kPassword, {}, "file is encrypted or is not a database"},
      {"wrong password, 1 KiB pages",
       legacy,
       "wrong-" + kPassword,
       {},
       "file is encrypted or is not a database"},
      {"missing file", FilePath(QStringLiteral("missing.db")), kPassword, {}, "unable to open database file"},
      {"damaged file", damaged.fileName(), kPassword, {}, "file is encrypted or is not a database"},
      {"zero-byte file", empty, kPassword, {}, "file is empty, not a database"},
      {"file cut inside a page", cut, kPassword, {}, "database disk image is malformed"},
      {"invalid statement", m_path, kPassword, QStringLiteral("INSERT INTO nosuch VALUES (1)"),
       "no such table: nosuch"},
      {"statement on a wrong column", m_path, kPassword, QStringLiteral("UPDATE t SET nosuch = 1"),
       "no such column: nosuch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString def = Register(c.path, false, c.password);
    {
      Connection warm(m_def);
      warm.Open();
    }
    // The shared-memory index (-shm) is not data: readers put their marks there.
    const QDir dir(m_dir.path());
    const QStringList filesBefore =
        dir.entryList({QStringLiteral("*.db"), QStringLiteral("*.db-wal")}, QDir::Files);
    QByteArrayList bytesBefore;
    for (const QString& f : filesBefore) bytesBefore << FileBytes(dir.filePath(f));

    int errors = 0;
    QString message;
    Connection connection(def);
    try {
      Query q(connection);
      q.SetSQL(c.sql.isEmpty() ? QStringLiteral("SELECT count(*) FROM sqlite_master") : c.sql);
      if (c.sql.isEmpty()) {
        q.Open();
      } else {
        q.ExecSQL();
      }
    } catch (const DbError& e) {
      ++errors;
      message = e.Message();
    }
    connection.Close();
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(message.contains(QLatin1String(c.engineMessage))) << message.toStdString();
    EXPECT_FALSE(message.toUtf8().contains(kPassword)) << message.toStdString();
    if (!c.sql.isEmpty()) {
      EXPECT_TRUE(message.contains(c.sql)) << message.toStdString();
    }

    EXPECT_EQ(dir.entryList({QStringLiteral("*.db"), QStringLiteral("*.db-wal")}, QDir::Files), filesBefore);
    for (int i = 0; i < filesBefore.size(); ++i) {
      EXPECT_EQ(FileBytes(dir.filePath(filesBefore[i])), bytesBefore[i]) << filesBefore[i].toStdString();
    }
  }
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"1"});
}

// A restored or compacted copy (in the journal mode it was written in) is put
// in WAL mode unflushed, so that its one flush, the caller's, can run beside
// the check: a flush there waited for the whole copy to reach the disk first.
// The copy then opens in WAL mode with its rows, nothing left beside it.
TEST_F(KeyedFileTest, PuttingACopyInWalModeFlushesNothing) {
  const QString path = FilePath(QStringLiteral("copy.db"));
  CreateKeyedFile(path, kPassword, QStringLiteral("CREATE TABLE r (id INTEGER PRIMARY KEY, text TEXT)"));
  sqlite3* db = plat::db::OpenKeyedHandle(path, kPassword, plat::db::OpenMode::ReadWrite);
  for (int i = 1; i <= 200; ++i)
    plat::db::ExecDirect(
        db, QStringLiteral("INSERT INTO r VALUES (%1, '%2')").arg(i).arg(QString(200, 'x')).toUtf8());
  EXPECT_EQ(plat::db::QueryScalarText(db, "PRAGMA journal_mode=DELETE"), QStringLiteral("delete"));
  plat::db::CloseHandle(db);
  {
    SyncCountingVfs counted;
    plat::db::PutInWalMode(path, kPassword);
    EXPECT_EQ(counted.Syncs(path), 0);
  }
  EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
  EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
  db = plat::db::OpenKeyedHandle(path, kPassword, plat::db::OpenMode::ReadOnly);
  EXPECT_EQ(plat::db::QueryScalarText(db, "PRAGMA journal_mode"), QStringLiteral("wal"));
  EXPECT_EQ(plat::db::QueryScalarText(db, "SELECT count(*) FROM r"), QStringLiteral("200"));
  plat::db::CloseHandle(db);
}

}  // namespace
}  // namespace dbtest
