// A census of damaged books held against PRAGMA integrity_check and the
// engine's check the one-pass check stands in for (PRAGMA quick_check, the
// comparison of every index with its table and the rows holding NULL in a
// NOT NULL column): every page keeps a valid checksum (decrypted, changed,
// encrypted again) unless the damage is to the ciphertext itself. The
// one-pass check may call a file sound only where both find it sound; the
// whole check (the pass, else the engine's check, what the pass found the
// engine never writes refused either way) refuses what integrity_check
// refuses. The damage is drawn from a fixed seed over every kind of page and
// over the values of records; CHECK_CENSUS_FILES sets the files drawn per
// book (bench/check_census.sh runs thousands), CHECK_CENSUS_SEED another
// seed. Each run of the pass is a child process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "DbFixture.h"
#include "OnePassBooks.h"
#include "OnePassRuns.h"
#include "platform/base/AppException.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/RawHandle.h"
#include "platform/db/Sqlite.h"
#include "support/BookPageMap.h"
#include "support/CipherPages.h"
#include "support/PageDamage.h"

namespace dbtest {
namespace {

using testsupport::BookPageMap;
using testsupport::CipherPages;
using testsupport::MappedPage;
using testsupport::PageCell;
using testsupport::PageKind;

// Tables beside the bills of MakeBook: one without an index in trees of
// three levels at 1 KiB, one whose NOT NULL columns no index covers, empty
// ones with and without an index, and the planner's statistics.
const QString kCensusTables = QStringLiteral(
    "CREATE TABLE plainlog(id INTEGER PRIMARY KEY, body TEXT);"
    "CREATE TABLE fee(id INTEGER PRIMARY KEY, amt REAL NOT NULL, note TEXT NOT NULL, k INTEGER NOT NULL,"
    " flag INTEGER NOT NULL, extra);"
    "CREATE TABLE nothing(id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE NOT NULL);"
    "CREATE INDEX ix_nothing_name ON nothing(name);"
    "CREATE INDEX ix_nothing_name_id ON nothing(name COLLATE NOCASE, id);"
    "CREATE TABLE gauge(id INTEGER PRIMARY KEY, reading REAL);"
    "CREATE INDEX ix_gauge_reading ON gauge(reading);"
    "CREATE TABLE bare(id INTEGER PRIMARY KEY, v);"
    "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<1500) "
    "INSERT INTO plainlog SELECT x, 'log ' || x || ' ' || substr(replace(hex(zeroblob(60)), '0', char(65 + x "
    "% 26)),"
    " 1, 90) FROM i;"
    "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<150) "
    "INSERT INTO fee SELECT x, x * 0.75, 'fee ' || x, x * 3, x % 2, CASE WHEN x % 2 = 0 THEN x END FROM i;"
    "INSERT INTO gauge VALUES(1, 2.25), (2, NULL), (3, 4.5);"
    // The planner's statistics, a table of the engine's own, as the program keeps them.
    "ANALYZE;");

// Saves after the older copy is taken: the pages they change, put back, are
// the lost writes.
const QString kCensusSaves = QStringLiteral(
    "UPDATE fee SET amt = amt + 1 WHERE id % 3 = 0;"
    "DELETE FROM plainlog WHERE id % 7 = 0;"
    "UPDATE plainlog SET body = lower(body) WHERE id % 11 = 0;");

// The engine's variable-length integer at `at` (moved past it), and its bytes.
quint64 Varint(const QByteArray& page, int& at) {
  quint64 value = 0;
  for (int i = 0; i < 9; ++i) {
    const auto byte = static_cast<unsigned char>(page.at(at++));
    if (i == 8) return (value << 8) | byte;
    value = (value << 7) | (byte & 0x7f);
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

// `value` written as a varint of exactly `bytes` bytes (1 to 9) at `at`;
// false when it does not fit in them.
bool PutVarint(QByteArray& page, int at, int bytes, quint64 value) {
  if (bytes == 9) {
    page[at + 8] = char(value & 0xff);
    value >>= 8;
    for (int i = 7; i >= 0; --i, value >>= 7) page[at + i] = char((value & 0x7f) | 0x80);
    return value == 0;
  }
  if (bytes < 9 && value >> (7 * bytes) != 0) return false;
  for (int i = bytes - 1; i >= 0; --i, value >>= 7)
    page[at + i] = char((value & 0x7f) | (i == bytes - 1 ? 0 : 0x80));
  return true;
}

// One field of a record on its page.
struct Field {
  int typeAt = 0;  // its serial type's varint
  int typeBytes = 0;
  quint64 type = 0;
  int valueAt = 0;
  qint64 valueBytes = 0;
};

qint64 ValueBytes(quint64 type) {
  static constexpr int kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
  return type < 12 ? kSizes[type] : qint64((type - 12) / 2);
}

// A cell's record as far as its page holds it.
struct Record {
  int payloadAt = 0;  // the cell's payload size
  int payloadBytes = 0;
  qint64 payload = 0;
  int rowidAt = -1;  // a table leaf's
  int rowidBytes = 0;
  int start = 0;  // the record
  int local = 0;  // of it on the page
  QVector<Field> fields;
};

bool ReadRecord(const QByteArray& plain, const MappedPage& page, const PageCell& cell, Record& record) {
  if (page.kind == PageKind::TableInterior) return false;
  int at = cell.offset + (page.kind == PageKind::IndexInterior ? 4 : 0);
  record.payloadAt = at;
  record.payload = qint64(Varint(plain, at));
  record.payloadBytes = at - record.payloadAt;
  if (page.kind == PageKind::TableLeaf) {
    record.rowidAt = at;
    Varint(plain, at);
    record.rowidBytes = at - record.rowidAt;
  }
  record.start = at;
  record.local = cell.overflowAt >= 0 ? cell.overflowAt - at : int(record.payload);
  const int end = at + record.local;
  int header = at;
  const qint64 headerBytes = qint64(Varint(plain, header));
  if (headerBytes > record.local) return false;
  qint64 value = at + headerBytes;
  while (header < at + headerBytes) {
    Field field;
    field.typeAt = header;
    field.type = Varint(plain, header);
    field.typeBytes = header - field.typeAt;
    field.valueAt = int(value);
    field.valueBytes = ValueBytes(field.type);
    value += field.valueBytes;
    if (value > end) break;  // the rest lies on overflow pages
    record.fields << field;
  }
  return true;
}

QByteArray BigEndian(quint64 value, int bytes) {
  QByteArray out(bytes, '\0');
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[i] = char(value & 0xff);
  return out;
}

// A value of a record changed in place, the record's length kept (or its
// payload size changed): what was done, or an empty text when the record
// holds no field to change.
QString ChangeValue(QByteArray& plain, const Record& record, std::mt19937& random) {
  const auto draw = [&random](int below) {
    return int(std::uniform_int_distribution<int>(0, below - 1)(random));
  };
  if (draw(8) == 0) {
    // The payload size, by one or two.
    if (record.payloadBytes != 1) return {};
    const int delta = QVector<int>{-2, -1, 1, 2}[draw(4)];
    const qint64 size = record.payload + delta;
    if (size < 1 || size > 127) return {};
    plain[record.payloadAt] = char(size);
    return QStringLiteral("payload size %1 -> %2").arg(record.payload).arg(size);
  }
  if (record.fields.isEmpty()) return {};
  const Field& field = record.fields[draw(int(record.fields.size()))];
  const QString where = QStringLiteral("field at %1 (type %2)").arg(field.valueAt).arg(field.type);
  const auto setType = [&](quint64 type) {
    if (!PutVarint(plain, field.typeAt, field.typeBytes, type)) return QString();
    return where + QStringLiteral(": serial type -> %1").arg(type);
  };
  const auto setValue = [&](const QByteArray& bytes, const char* what) {
    plain.replace(field.valueAt, bytes.size(), bytes);
    return where + QStringLiteral(": value -> ") + QLatin1String(what);
  };
  switch (draw(6)) {
    case 0:  // NULL for the value, or a type of another length
      return setType(QVector<quint64>{0, 0, 1, 6, 8, 9, 13, 127}[draw(8)]);
    case 1:  // the same bytes read as another type
      if (field.type == 6) return setType(7);
      if (field.type == 7) return setType(6);
      if (field.type >= 12) return setType(field.type ^ 1);  // text for blob, blob for text
      if (field.type == 8 || field.type == 9) return setType(field.type == 8 ? 9 : 8);
      return setType(0);
    default:
      break;
  }
  if (field.type == 7) {
    static const double kReals[] = {std::numeric_limits<double>::quiet_NaN(),
                                    -std::numeric_limits<double>::quiet_NaN(),
                                    -0.0,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::denorm_min()};
    const int pick = draw(int(std::size(kReals)));
    return setValue(BigEndian(std::bit_cast<quint64>(kReals[pick]), 8),
                    QVector<const char*>{"NaN", "-NaN", "-0.0", "inf", "-inf", "max", "denorm"}[pick]);
  }
  if (field.type >= 1 && field.type <= 6) {
    const int bytes = int(field.valueBytes);
    const quint64 top = bytes == 8 ? ~0ULL : (1ULL << (8 * bytes)) - 1;
    switch (draw(3)) {
      case 0:
        return setValue(BigEndian(top >> 1, bytes), "largest");
      case 1:
        return setValue(BigEndian((top >> 1) + 1, bytes), "smallest");
      default:
        return setValue(BigEndian(0, bytes), "zero");
    }
  }
  if (field.type >= 12 && field.valueBytes > 0) {
    QByteArray bytes(1, char(QVector<int>{' ', '\t', 'A', 'a', 0, 0xe6, 0xff}[draw(7)]));
    plain[field.valueAt + draw(int(field.valueBytes))] = bytes[0];
    return where + QStringLiteral(": a byte of the text -> 0x%1").arg(quint8(bytes[0]), 0, 16);
  }
  return setType(QVector<quint64>{0, 1, 7, 127}[draw(4)]);
}

// A byte of a CREATE text of the schema changed to another of the kind
// the text holds, or a collation's name, or a root page's number.
QString ChangeSchema(QByteArray& plain, const Record& record, std::mt19937& random) {
  const auto draw = [&random](int below) {
    return int(std::uniform_int_distribution<int>(0, below - 1)(random));
  };
  if (record.fields.size() < 5) return {};
  const Field& sql = record.fields[4];
  const Field& root = record.fields[3];
  if (sql.type < 13 || sql.valueBytes == 0) return {};
  const QByteArray text = plain.mid(sql.valueAt, int(sql.valueBytes));
  if (draw(4) == 0 && root.type >= 1 && root.type <= 2) {
    const int at = root.valueAt + int(root.valueBytes) - 1;
    plain[at] = char(quint8(plain[at]) + QVector<int>{-1, 1, 2}[draw(3)]);
    return QStringLiteral("the root page of %1 moved").arg(QString::fromUtf8(text.left(40)));
  }
  for (const char* word : {"NOCASE", "NOT NULL", "INTEGER PRIMARY KEY", "UNIQUE", "DESC"}) {
    const qsizetype found = text.indexOf(word);
    if (found >= 0 && draw(2) == 0) {
      const int at = sql.valueAt + int(found) + int(std::strlen(word)) - 1;
      plain[at] = char(QVector<int>{'X', ' ', 'Y'}[draw(3)]);
      return QStringLiteral("\"%1\" changed in %2")
          .arg(QLatin1String(word), QString::fromUtf8(text.left(40)));
    }
  }
  const int at = draw(int(text.size()));
  plain[sql.valueAt + at] = char(QVector<int>{'a', 'Z', ' ', '(', ',', '1', '_'}[draw(7)]);
  return QStringLiteral("byte %1 of %2 changed").arg(at).arg(QString::fromUtf8(text.left(40)));
}

// What the engine says of a file, and what the one-pass check answers.
struct Verdicts {
  bool integrity = false;   // PRAGMA integrity_check finds it sound
  bool enginePath = false;  // the engine's check the pass stands in for finds it sound
  QString lines;
  OnePass pass;
};

bool IntegrityCheckSound(const QString& path, QString& lines) {
  try {
    const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(path, kPassword, plat::db::OpenMode::ReadOnly));
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &raw, nullptr) != SQLITE_OK) {
      lines = QString::fromUtf8(sqlite3_errmsg(db.get()));
      return false;
    }
    const plat::db::UniqueStatement stmt(raw);
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
      rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    if (rc != SQLITE_DONE) rows << QString::fromUtf8(sqlite3_errmsg(db.get()));
    lines = rows.mid(0, 3).join(QStringLiteral("; "));
    return rc == SQLITE_DONE && rows == QStringList{QStringLiteral("ok")};
  } catch (const std::exception& e) {
    lines = QString::fromUtf8(e.what());
    return false;
  }
}

Verdicts Judge(const QString& path, int workers) {
  Verdicts v;
  QString integrityLines;
  v.integrity = IntegrityCheckSound(path, integrityLines);
  const EngineVerdict engine = EngineCheck(path);
  v.enginePath = engine.sound;
  v.lines = QStringLiteral("integrity_check: %1; the engine's check: %2")
                .arg(integrityLines, engine.lines.left(300).replace(QLatin1Char('\n'), QStringLiteral("; ")));
  v.pass = engine.opened ? RunOnePass(path, workers) : OnePass{Answer::NoHandle, {}};
  return v;
}

// The census's figures.
struct Census {
  int files = 0;
  int integrityRefused = 0;
  int enginePathRefused = 0;
  int passSound = 0;
  int passDamaged = 0;
  int damagedSound = 0;  // the pass found damage in a file both checks find sound
  int engineLaxer = 0;   // the engine's check finds sound what integrity_check refuses
  QStringList faults;    // the pass sound where either refuses, no answer, or the whole check laxer
  QStringList laxer;

  void Take(const Verdicts& v, const QString& what) {
    ++files;
    if (!v.integrity) ++integrityRefused;
    if (!v.enginePath) ++enginePathRefused;
    const bool sound = v.pass.answer == Answer::Passed;
    if (sound) ++passSound;
    if (v.pass.damaged) ++passDamaged;
    if (v.pass.damaged && v.integrity && v.enginePath) ++damagedSound;
    const bool answered = sound || v.pass.answer == Answer::Refused || v.pass.answer == Answer::NoHandle;
    if (!answered || (sound && !(v.integrity && v.enginePath))) {
      faults << what + QStringLiteral(": the pass ") + QString::fromStdString(Describe(v.pass)) +
                    QStringLiteral("; ") + v.lines;
    }
    if (v.enginePath && !v.integrity) {
      ++engineLaxer;
      // The whole check: sound by the pass, else by the engine's check where
      // the pass found nothing the engine never writes.
      if (!v.pass.damaged) laxer << what + QStringLiteral(": ") + v.lines;
    }
  }

  std::string Text() const {
    return QStringLiteral(
               "%1 files: integrity_check refused %2, the engine's check %3; the pass called %4 "
               "sound and %5 damaged (%9 of them sound to both); the engine's check alone passed %6 that "
               "integrity_check "
               "refused, the whole check %7; %8 faults of the pass")
        .arg(files)
        .arg(integrityRefused)
        .arg(enginePathRefused)
        .arg(passSound)
        .arg(passDamaged)
        .arg(engineLaxer)
        .arg(laxer.size())
        .arg(faults.size())
        .arg(damagedSound)
        .toStdString();
  }
};

int FilesPerBook() {
  bool given = false;
  const int files = qEnvironmentVariableIntValue("CHECK_CENSUS_FILES", &given);
  return given && files > 0 ? files : 140;
}

std::uint32_t CensusSeed() {
  bool given = false;
  const uint seed = qEnvironmentVariable("CHECK_CENSUS_SEED").toUInt(&given);
  return given ? seed : 20261228u;
}

struct CensusBook {
  const char* what;
  int pageSize;
  Shape shape;
};

void PrintTo(const CensusBook& c, std::ostream* os) { *os << c.what; }

class CheckCensusTest : public ::testing::TestWithParam<CensusBook> {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString Path(const QString& name) const { return m_dir.filePath(name); }
  QTemporaryDir m_dir;
};

TEST_P(CheckCensusTest, ThePassCallsSoundOnlyWhatIntegrityCheckAndTheEngineCheckFindSound) {
  const CensusBook& c = GetParam();
  const QString book = Path(QStringLiteral("book.db"));
  const QString older = Path(QStringLiteral("older.db"));
  MakeBook(book, c.pageSize, c.shape);
  CreateKeyedFile(book, kPassword, kCensusTables);
  CopyBook(book, older);
  CreateKeyedFile(book, kPassword, kLaterSaves + kCensusSaves);
  QString lines;
  ASSERT_TRUE(IntegrityCheckSound(book, lines)) << lines.toStdString();
  ASSERT_EQ(RunOnePass(book, 2).answer, Answer::Passed);

  const CipherPages pages(book, kPassword);
  const CipherPages olderPages(older, kPassword);
  const BookPageMap map(pages, testsupport::BookRoots(book, kPassword));
  if (c.shape == Shape::Census) {
    ASSERT_GE(map.Depth(QStringLiteral("plainlog")), 3);
    ASSERT_GE(map.Depth(QStringLiteral("line")), 3);
  }
  ASSERT_GT(map.Count(PageKind::Overflow), 4);
  ASSERT_GT(map.Count(PageKind::FreeLeaf) + map.Count(PageKind::FreeTrunk), 1);
  QVector<qint64> stale;
  for (qint64 page = 1; page <= std::min(pages.PageCount(), olderPages.PageCount()); ++page) {
    if (pages.Read(page) != olderPages.Read(page)) stale << page;
  }
  ASSERT_FALSE(stale.isEmpty());

  const std::uint32_t seed = CensusSeed() + std::uint32_t(c.pageSize);
  std::mt19937 random(seed);
  const auto draw = [&random](int below) {
    return int(std::uniform_int_distribution<int>(0, below - 1)(random));
  };
  const QVector<MappedPage>& all = map.Pages();
  QVector<const MappedPage*> trees, records, schema, roots;
  for (const MappedPage& page : all) {
    if (page.kind != PageKind::Overflow && page.kind != PageKind::FreeTrunk &&
        page.kind != PageKind::FreeLeaf)
      trees << &page;
    if ((page.kind == PageKind::TableLeaf || page.kind == PageKind::IndexLeaf ||
         page.kind == PageKind::IndexInterior) &&
        !page.cells.isEmpty()) {
      (page.owner == QLatin1String("sqlite_master") ? schema : records) << &page;
    }
    if (page.level == 0 && page.number != 1 && page.kind != PageKind::Overflow &&
        page.kind != PageKind::FreeTrunk && page.kind != PageKind::FreeLeaf)
      roots << &page;
  }
  ASSERT_FALSE(schema.isEmpty());

  Census census;
  const QString damaged = Path(QStringLiteral("damaged.db"));
  const int files = FilesPerBook();
  for (int n = 0; n < files; ++n) {
    CopyBook(book, damaged);
    CipherPages target(damaged, kPassword);
    QString what;
    const int kind = draw(100);
    if (kind < 30) {
      // The layout of a page: a field of its header, a cell, a pointer.
      const MappedPage& page = all[draw(int(all.size()))];
      QVector<testsupport::PageChange> changes;
      for (int change = 0; change <= int(testsupport::PageChange::HeaderField); ++change) {
        if (testsupport::ChangeApplies(testsupport::PageChange(change), page))
          changes << testsupport::PageChange(change);
      }
      if (changes.isEmpty()) continue;
      const testsupport::PageChange change = changes[draw(int(changes.size()))];
      QByteArray plain = target.Read(page.number);
      what = testsupport::ApplyChange(change, page, pages.UsableSize(), pages.PageCount(), plain, random);
      target.Write(page.number, plain);
      what = QStringLiteral("page %1 (%2): %3").arg(page.number).arg(PageName(page), what);
    } else if (kind < 70 || kind >= 96) {
      // A value of a record, or a byte of the schema's text.
      const bool ofSchema = kind >= 96;
      const MappedPage& page =
          *(ofSchema ? schema : records)[draw(int((ofSchema ? schema : records).size()))];
      QByteArray plain = target.Read(page.number);
      Record record;
      if (!ReadRecord(plain, page, page.cells[draw(int(page.cells.size()))], record)) continue;
      what = ofSchema ? ChangeSchema(plain, record, random) : ChangeValue(plain, record, random);
      if (what.isEmpty()) continue;
      target.Write(page.number, plain);
      what = QStringLiteral("page %1 (%2): %3").arg(page.number).arg(PageName(page), what);
    } else if (kind < 76) {
      // A root's kind of page.
      const MappedPage& page = *roots[draw(int(roots.size()))];
      QByteArray plain = target.Read(page.number);
      const int old = quint8(plain[page.header]);
      QVector<int> kinds{2, 5, 10, 13};
      kinds.removeAll(old);
      plain[page.header] = char(kinds[draw(3)]);
      target.Write(page.number, plain);
      what = QStringLiteral("root page %1 (%2): kind %3 -> %4")
                 .arg(page.number)
                 .arg(PageName(page))
                 .arg(old)
                 .arg(quint8(plain[page.header]));
    } else if (kind < 92) {
      // A lost write: a page as the older copy holds it.
      const qint64 page = stale[draw(int(stale.size()))];
      target.Store(page, olderPages.Stored(page));
      what = QStringLiteral("page %1 put back as the older copy holds it").arg(page);
    } else {
      // A byte of the ciphertext, its checksum left as it was.
      const qint64 page = 1 + draw(int(pages.PageCount()));
      QByteArray stored = target.Stored(page);
      const int at = (page == 1 ? 16 : 0) + draw(pages.PageSize() - (page == 1 ? 16 : 0));
      stored[at] = char(stored[at] ^ (1 + draw(255)));
      target.Store(page, stored);
      what = QStringLiteral("page %1: stored byte %2 flipped").arg(page).arg(at);
    }
    census.Take(Judge(damaged, n % 2 == 0 ? 1 : 3),
                QStringLiteral("seed %1 file %2: %3").arg(seed).arg(n).arg(what));
    RemoveBook(damaged);
  }
  ::testing::Test::RecordProperty(c.what, census.Text());
  std::printf("[ census ] %s: %s\n", c.what, census.Text().c_str());
  EXPECT_TRUE(census.faults.isEmpty()) << census.faults.join(QStringLiteral("\n  ")).toStdString();
  EXPECT_TRUE(census.laxer.isEmpty()) << census.laxer.join(QStringLiteral("\n  ")).toStdString();
  EXPECT_GT(census.integrityRefused, census.files / 3) << census.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Books, CheckCensusTest,
    ::testing::Values(CensusBook{"trees of three levels at 1 KiB", plat::db::kLegacyPageSize, Shape::Census},
                      CensusBook{"a small book at 4 KiB", plat::db::kNewFilePageSize, Shape::Small}),
    [](const auto& info) { return "Book" + std::to_string(info.index); });

// Damage the census may draw only rarely, each made by hand on the book of
// the census at 1 KiB: what the engine refuses, the pass never calls sound,
// and the whole check (CheckDatabaseFile) refuses.
struct NamedCase {
  const char* what;
  bool engineRefuses;  // the engine's checks refuse it too (else the pass alone tells it)
  // Changes the book's file; false when the book holds no place for it.
  bool (*damage)(const QString& path, const BookPageMap& map, int usable);
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.what; }

const MappedPage* FindPage(const BookPageMap& map, const char* owner, PageKind kind, int level = -1) {
  for (const MappedPage& page : map.Pages()) {
    if (page.owner == QLatin1String(owner) && page.kind == kind && (level < 0 || page.level == level) &&
        !page.cells.isEmpty())
      return &page;
  }
  return nullptr;
}

qint64 CellRowid(const QByteArray& plain, const MappedPage& page, const PageCell& cell, int* at = nullptr,
                 int* bytes = nullptr) {
  int p = cell.offset + (page.kind == PageKind::TableInterior ? 4 : 0);
  if (page.kind == PageKind::TableLeaf) Varint(plain, p);
  const int start = p;
  const qint64 rowid = qint64(Varint(plain, p));
  if (at) *at = start;
  if (bytes) *bytes = p - start;
  return rowid;
}

// Replaces the bytes `from` where a page of `owner` holds them.
bool ReplaceBytes(const QString& path, const BookPageMap& map, const char* owner, const QByteArray& from,
                  const QByteArray& to) {
  CipherPages pages(path, kPassword);
  for (const MappedPage& page : map.Pages()) {
    if (page.owner != QLatin1String(owner)) continue;
    QByteArray plain = pages.Read(page.number);
    const qsizetype at = plain.indexOf(from);
    if (at < 0) continue;
    plain.replace(at, to.size(), to);
    pages.Write(page.number, plain);
    return true;
  }
  return false;
}

// A field of the first row of `table` (on its first leaf) whose serial type
// is `type`, changed to `into`.
bool ChangeFieldType(const QString& path, const BookPageMap& map, const char* table, int field, quint64 type,
                     quint64 into) {
  CipherPages pages(path, kPassword);
  const MappedPage* page = FindPage(map, table, PageKind::TableLeaf);
  if (!page) return false;
  QByteArray plain = pages.Read(page->number);
  for (const PageCell& cell : page->cells) {
    Record record;
    if (!ReadRecord(plain, *page, cell, record) || record.fields.size() <= field) continue;
    if (record.fields[field].type != type) continue;
    PutVarint(plain, record.fields[field].typeAt, record.fields[field].typeBytes, into);
    pages.Write(page->number, plain);
    return true;
  }
  return false;
}

// plainlog given the NOT NULL column c after its rows were stored, its
// default `written` as the definition holds it: the engine adds the column
// with a default that evaluates (`added`, which may be that default), then
// reads `written` in every older row.
bool AddNotNullColumn(const QString& path, const char* added, const char* written) {
  CreateKeyedFile(
      path, kPassword,
      QStringLiteral("ALTER TABLE plainlog ADD COLUMN c TEXT NOT NULL DEFAULT %1;"
                     "PRAGMA writable_schema=ON;"
                     "UPDATE sqlite_master SET sql='CREATE TABLE plainlog(id INTEGER PRIMARY KEY, "
                     "body TEXT, c TEXT NOT NULL DEFAULT %2)' WHERE name='plainlog';"
                     "PRAGMA writable_schema=OFF;")
          .arg(QLatin1String(added), QLatin1String(written)));
  return true;
}

const NamedCase kNamedCases[] = {
    {"an empty table's root turned from a leaf into an interior page (its right child reads 0)", true,
     [](const QString& path, const BookPageMap& map, int) {
       CipherPages pages(path, kPassword);
       for (const MappedPage& page : map.Pages()) {
         if (page.owner != QLatin1String("nothing")) continue;
         QByteArray plain = pages.Read(page.number);
         plain[page.header] = char(5);
         pages.Write(page.number, plain);
         return true;
       }
       return false;
     }},
    {"a collation the engine does not define named in a table's definition", true,
     [](const QString& path, const BookPageMap& map, int) {
       return ReplaceBytes(path, map, "sqlite_master", "name TEXT COLLATE NOCASE NOT NULL",
                           "name TEXT COLLATE NOCASX NOT NULL");
     }},
    {"a collation the engine does not define named in an index's own definition", true,
     [](const QString& path, const BookPageMap& map, int) {
       return ReplaceBytes(path, map, "sqlite_master", "ON nothing(name COLLATE NOCASE, id)",
                           "ON nothing(name COLLATE NOCASX, id)");
     }},
    // The engine reads a stored NaN as NULL, which a nullable column may hold:
    // the pass refuses what the engine never writes.
    {"a real that is not a number in a nullable column one index covers", false,
     [](const QString& path, const BookPageMap& map, int) {
       return ReplaceBytes(path, map, "gauge", BigEndian(std::bit_cast<quint64>(2.25), 8),
                           BigEndian(std::bit_cast<quint64>(std::numeric_limits<double>::quiet_NaN()), 8));
     }},
    // The engine reads the entry without a complaint; the record no longer
    // ends where its fields do, which it never writes.
    {"an overflowing index entry's payload size changed by two", false,
     [](const QString& path, const BookPageMap& map, int) {
       CipherPages pages(path, kPassword);
       const MappedPage* page = FindPage(map, "ix_memo_body", PageKind::IndexLeaf);
       if (!page) return false;
       QByteArray plain = pages.Read(page->number);
       for (const PageCell& cell : page->cells) {
         if (cell.overflowAt < 0) continue;
         Record record;
         ReadRecord(plain, *page, cell, record);
         PutVarint(plain, record.payloadAt, record.payloadBytes, quint64(record.payload + 2));
         pages.Write(page->number, plain);
         return true;
       }
       return false;
     }},
    {"NULL for a value in a NOT NULL column no index covers (serial type 8 -> 0)", true,
     [](const QString& path, const BookPageMap& map, int) {
       return ChangeFieldType(path, map, "fee", 4, 8, 0);
     }},
    {"a real that is not a number in a NOT NULL column no index covers", true,
     [](const QString& path, const BookPageMap& map, int) {
       return ReplaceBytes(path, map, "fee", BigEndian(std::bit_cast<quint64>(7.5), 8),
                           BigEndian(std::bit_cast<quint64>(std::numeric_limits<double>::quiet_NaN()), 8));
     }},
    // A table without an index: only the count of the pages reached tells
    // the rows of the lost child.
    {"an interior page of a table without an index that lost a child pointer", true,
     [](const QString& path, const BookPageMap& map, int) {
       CipherPages pages(path, kPassword);
       const MappedPage* page = FindPage(map, "plainlog", PageKind::TableInterior, 1);
       if (!page || page->cells.size() < 2) return false;
       QByteArray plain = pages.Read(page->number);
       const PageCell& last = page->cells.last();
       testsupport::PagePut2(plain, page->header + 3, int(page->cells.size()) - 1);
       // The lost cell's bytes counted as fragments, so that the page's
       // layout still adds up.
       plain[page->header + 7] = char(quint8(plain[page->header + 7]) + last.size);
       pages.Write(page->number, plain);
       return true;
     }},
    {"a ciphertext byte of a row flipped, the page not encrypted again", true,
     [](const QString& path, const BookPageMap& map, int) {
       CipherPages pages(path, kPassword);
       const MappedPage* page = FindPage(map, "plainlog", PageKind::TableLeaf);
       if (!page) return false;
       const PageCell& cell = page->cells.first();
       const int at = (cell.offset + 40) / 16 * 16;
       if (at + 32 > cell.offset + cell.size) return false;
       QByteArray stored = pages.Stored(page->number);
       stored[at] = char(stored[at] ^ 0x20);
       pages.Store(page->number, stored);
       return true;
     }},
    {"a serial type claiming more than the record holds (a text of 2^40 bytes)", true,
     [](const QString& path, const BookPageMap& map, int) {
       CipherPages pages(path, kPassword);
       const MappedPage* page = FindPage(map, "ix_memo_body", PageKind::IndexLeaf);
       if (!page) return false;
       QByteArray plain = pages.Read(page->number);
       Record record;
       ReadRecord(plain, *page, page->cells.first(), record);
       if (record.local < 11) return false;
       // A header of 11 bytes: the text's type in nine, then the rowid's.
       plain[record.start] = char(11);
       PutVarint(plain, record.start + 1, 9, 13 + 2 * (Q_UINT64_C(1) << 40));
       plain[record.start + 10] = char(1);
       pages.Write(page->number, plain);
       return true;
     }},
    // The engine's check of this release passes it (a look-up by the rowid
    // finds one of the two rows); the pass refuses what the engine never
    // writes.
    {"two rows of a leaf with equal rowids", false,
     [](const QString& path, const BookPageMap& map, int) {
       CipherPages pages(path, kPassword);
       for (const MappedPage& page : map.Pages()) {
         if (page.owner != QLatin1String("plainlog") || page.kind != PageKind::TableLeaf ||
             page.cells.size() < 2)
           continue;
         QByteArray plain = pages.Read(page.number);
         int at = 0, bytes = 0, before = 0;
         const qint64 previous = CellRowid(plain, page, page.cells[0], nullptr, &before);
         CellRowid(plain, page, page.cells[1], &at, &bytes);
         if (bytes != before || previous < 128) continue;
         PutVarint(plain, at, bytes, quint64(previous));
         pages.Write(page.number, plain);
         return true;
       }
       return false;
     }},
    // A NOT NULL column whose default reads NULL in the rows stored before
    // it: the engine adds the first two itself.
    {"a NOT NULL column added with the default CAST(NULL AS TEXT)", true,
     [](const QString& path, const BookPageMap&, int) {
       return AddNotNullColumn(path, "(CAST(NULL AS TEXT))", "(CAST(NULL AS TEXT))");
     }},
    {"a NOT NULL column added with the default -NULL", true,
     [](const QString& path, const BookPageMap&, int) { return AddNotNullColumn(path, "-NULL", "-NULL"); }},
    {"a NOT NULL column whose default is nullif(1,1)", true,
     [](const QString& path, const BookPageMap&, int) {
       return AddNotNullColumn(path, "'x'", "(nullif(1,1))");
     }},
    {"a NOT NULL column whose default is 1/0", true,
     [](const QString& path, const BookPageMap&, int) { return AddNotNullColumn(path, "'x'", "(1/0)"); }},
    {"a NOT NULL column whose default is CURRENT_TIMESTAMP", true,
     [](const QString& path, const BookPageMap&, int) {
       return AddNotNullColumn(path, "'x'", "CURRENT_TIMESTAMP");
     }},
    // The interior key raised past its parent's bound; the child right of
    // it emptied, so that no row lies outside the bounds the keys set.
    {"an interior key outside its parent's bounds", true,
     [](const QString& path, const BookPageMap& map, int usable) {
       CipherPages pages(path, kPassword);
       const MappedPage* root = FindPage(map, "plainlog", PageKind::TableInterior, 0);
       if (!root) return false;
       const QByteArray rootPlain = pages.Read(root->number);
       const PageCell& parent = root->cells.first();
       const quint32 child = testsupport::PageGet4(rootPlain, parent.offset);
       const qint64 bound = CellRowid(rootPlain, *root, parent);
       for (const MappedPage& page : map.Pages()) {
         if (page.number != child) continue;
         QByteArray plain = pages.Read(page.number);
         int at = 0, bytes = 0;
         CellRowid(plain, page, page.cells.last(), &at, &bytes);
         if (!PutVarint(plain, at, bytes, quint64(bound + 1))) return false;
         const quint32 right = testsupport::PageGet4(plain, page.header + 8);
         pages.Write(page.number, plain);
         QByteArray leaf = pages.Read(right);
         testsupport::PagePut2(leaf, 1, 0);
         testsupport::PagePut2(leaf, 3, 0);
         testsupport::PagePut2(leaf, 5, usable);
         leaf[7] = 0;
         pages.Write(right, leaf);
         return true;
       }
       return false;
     }},
};

class NamedDamageTest : public ::testing::TestWithParam<NamedCase> {
 protected:
  static void SetUpTestSuite() {
    s_books = new QTemporaryDir;
    const QString book = s_books->filePath(QStringLiteral("book.db"));
    MakeBook(book, plat::db::kLegacyPageSize, Shape::Census);
    CreateKeyedFile(book, kPassword, kCensusTables);
  }
  static void TearDownTestSuite() {
    delete s_books;
    s_books = nullptr;
  }
  static QTemporaryDir* s_books;
};

QTemporaryDir* NamedDamageTest::s_books = nullptr;

// What a named case finds wrong with the verdicts on its damaged book; empty
// when the pass, the engine and the whole check refuse it as they should.
QString NamedCaseFaults(const NamedCase& c, const QString& damaged) {
  QStringList faults;
  const Verdicts v = Judge(damaged, 2);
  if (c.engineRefuses && v.integrity && v.enginePath)
    faults << QStringLiteral("the engine's checks call it sound: ") + v.lines;
  for (const int workers : {1, 3}) {
    const OnePass run = RunOnePass(damaged, workers);
    if (run.answer != Answer::Refused)
      faults << QStringLiteral("workers %1: %2; %3")
                    .arg(workers)
                    .arg(QString::fromStdString(Describe(run)), v.lines);
  }
  try {
    plat::db::CheckDatabaseFile(damaged, kPassword, {QStringLiteral("bill")},
                                plat::db::CheckDepth::Integrity);
    faults << QStringLiteral("CheckDatabaseFile passes it");
  } catch (const plat::DbError&) {
  }
  return faults.join(QStringLiteral("\n"));
}

// Each case is judged in a child process of its own: a case that crashes the
// check fails alone, and the cases after it still run.
TEST_P(NamedDamageTest, IsNeverCalledSound) {
  const QString book = s_books->filePath(QStringLiteral("book.db"));
  const QString damaged = s_books->filePath(QStringLiteral("damaged.db"));
  CopyBook(book, damaged);
  const CipherPages pages(book, kPassword);
  const BookPageMap map(pages, testsupport::BookRoots(book, kPassword));
  ASSERT_GE(map.Depth(QStringLiteral("plainlog")), 3);
  ASSERT_TRUE(GetParam().damage(damaged, map, pages.UsableSize())) << "the book holds no place for it";
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe[0]);
    const QByteArray faults = NamedCaseFaults(GetParam(), damaged).toUtf8();
    for (qsizetype at = 0; at < faults.size();) {
      const ssize_t n = ::write(pipe[1], faults.constData() + at, size_t(faults.size() - at));
      if (n <= 0) break;
      at += n;
    }
    ::_exit(0);
  }
  ::close(pipe[1]);
  QByteArray faults;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) faults.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the check crashed on it (signal " << WTERMSIG(status) << ": "
                  << ::strsignal(WTERMSIG(status)) << ")";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
  }
  RemoveBook(damaged);
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedDamageTest, ::testing::ValuesIn(kNamedCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// An index in RTRIM order: the engine this program links orders "x " after
// "x" followed by a tab (blanks count only where both texts end in blanks
// alone), where trimmed texts would sort the other way. A sound book of it passes the check; the same
// book with two entries in the other order is refused.
TEST(TrimmedOrderTest, IsJudgedAsTheEngineOrdersIt) {
  QTemporaryDir dir;
  const QString book = dir.filePath(QStringLiteral("book.db"));
  CreateKeyedFile(
      book, kPassword,
      QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, s TEXT COLLATE RTRIM);"
                     "CREATE INDEX ix_t_s ON t(s);"
                     "INSERT INTO t VALUES (1, 'x '), (2, 'x' || char(9)), (3, 'a  '), (4, 'a b'),"
                     " (5, 'b'), (6, 'a');"));
  EXPECT_NO_THROW(
      plat::db::CheckDatabaseFile(book, kPassword, {QStringLiteral("t")}, plat::db::CheckDepth::Integrity));
  const EngineVerdict sound = EngineCheck(book);
  EXPECT_TRUE(sound.sound) << sound.lines.toStdString();

  // The entries of 'x' + tab and 'x ' swapped in the index's one page.
  CipherPages pages(book, kPassword);
  const BookPageMap map(pages, testsupport::BookRoots(book, kPassword));
  const MappedPage* leaf = FindPage(map, "ix_t_s", PageKind::IndexLeaf);
  ASSERT_NE(leaf, nullptr);
  QByteArray plain = pages.Read(leaf->number);
  int tab = -1, blank = -1;
  for (int i = 0; i < leaf->cells.size(); ++i) {
    const QByteArray cell = plain.mid(leaf->cells[i].offset, leaf->cells[i].size);
    if (cell.contains(QByteArray("x\t"))) tab = i;
    // The header of 'x ' at rowid 1: a text of two bytes, the integer 1.
    if (cell.contains(QByteArray("\x11\x09x "))) blank = i;
  }
  ASSERT_GE(tab, 0);
  ASSERT_GE(blank, 0);
  const int pointers = leaf->header + 8;
  const int first = testsupport::PageGet2(plain, pointers + 2 * tab);
  testsupport::PagePut2(plain, pointers + 2 * tab, testsupport::PageGet2(plain, pointers + 2 * blank));
  testsupport::PagePut2(plain, pointers + 2 * blank, first);
  pages.Write(leaf->number, plain);
  const EngineVerdict swapped = EngineCheck(book);
  EXPECT_FALSE(swapped.sound);
  EXPECT_THROW(
      plat::db::CheckDatabaseFile(book, kPassword, {QStringLiteral("t")}, plat::db::CheckDepth::Integrity),
      plat::DbError);
}

}  // namespace
}  // namespace dbtest
