// The one-pass check of a book at rest passes a file only where the engine's
// own check (PRAGMA quick_check and the comparison of every index with its
// table) finds it sound: sound books of every form the program writes pass;
// every lost write the engine tells, every damage inside a page that keeps a
// valid checksum, every page of junk and every index that breaks its
// declared order or uniqueness is refused. Each run on a damaged file is a
// child process of its own, so a crash or a hang is a finding of its case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <bit>
#include <limits>
#include <random>

#include "DbFixture.h"
#include "OnePassBooks.h"
#include "OnePassRuns.h"
#include "platform/base/AppException.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/DatabaseCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/KeyedHandle.h"
#include "platform/db/OnePassCheck.h"
#include "platform/db/RawHandle.h"
#include "support/BookPageMap.h"
#include "support/CipherPages.h"
#include "support/PageDamage.h"
#include "support/TempAppDir.h"

namespace dbtest {
namespace {

using testsupport::BookPageMap;
using testsupport::CipherPages;
using testsupport::MappedPage;
using testsupport::PageChange;
using testsupport::PageKind;

class OnePassCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString Path(const QString& name) const { return m_dir.filePath(name); }

  QTemporaryDir m_dir;
};

// Sound books pass, as the engine finds them sound, at both page sizes
// and on one thread or three.
class SoundBookTest : public OnePassCheckTest, public ::testing::WithParamInterface<int> {};

TEST_P(SoundBookTest, PassesWhereTheEngineFindsTheBookSound) {
  const int pageSize = GetParam();
  const QString book = Path(QStringLiteral("book.db"));
  MakeBook(book, pageSize, Shape::Deep);
  {
    const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(book, kPassword, plat::db::OpenMode::ReadOnly));
    ASSERT_EQ(plat::db::CipherPageSize(db.get()), pageSize);
    EXPECT_GT(RawRows(db.get(), QStringLiteral("PRAGMA freelist_count")).value(0).toInt(), 2);
  }
  const CipherPages pages(book, kPassword);
  const BookPageMap map(pages, testsupport::BookRoots(book, kPassword));
  EXPECT_GE(map.Depth(QStringLiteral("line")), 3);
  EXPECT_GE(map.Depth(QStringLiteral("sqlite_autoindex_keyed_1")), 3);
  EXPECT_GT(map.Count(PageKind::Overflow), 6);
  EXPECT_GT(map.Count(PageKind::FreeTrunk), 0);
  EXPECT_GT(map.Count(PageKind::FreeLeaf), 0);

  const EngineVerdict engine = EngineCheck(book);
  ASSERT_TRUE(engine.sound) << engine.lines.toStdString();
  for (const int workers : {1, 3}) {
    const OnePass run = RunOnePass(book, workers);
    EXPECT_EQ(run.answer, Answer::Passed) << "workers " << workers << ": " << Describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, SoundBookTest,
                         ::testing::Values(plat::db::kNewFilePageSize, plat::db::kLegacyPageSize));

// The factory books a fresh installation starts from pass as they are.
TEST_F(OnePassCheckTest, TheFactoryBooksPass) {
  const testsupport::TempAppDir folder;
  const QByteArray password = testsupport::FactoryPassword();
  for (const QString& book : {folder.DataFile(), folder.GridFile(), folder.UpdateFile()}) {
    const EngineVerdict engine = EngineCheck(book, password);
    ASSERT_TRUE(engine.sound) << book.toStdString() << ": " << engine.lines.toStdString();
    for (const int workers : {1, 3}) {
      const OnePass run = RunOnePass(book, workers, password, password);
      EXPECT_EQ(run.answer, Answer::Passed)
          << book.toStdString() << ", workers " << workers << ": " << Describe(run);
    }
  }
}

// A census of lost writes: every page the later saves changed, put back
// as the older copy holds it (its checksum holds: it covers the page's
// number and content, not its age), one page at a time. Where the engine
// tells the lost write, the one-pass check must too.
struct CensusCase {
  const char* what;
  int pageSize;
  Shape shape;
  bool otherForms = false;  // the book of forms the check need not read (MakeOtherFormsBook)
};

void PrintTo(const CensusCase& c, std::ostream* os) { *os << c.what; }

class LostWriteCensusTest : public OnePassCheckTest, public ::testing::WithParamInterface<CensusCase> {};

TEST_P(LostWriteCensusTest, EveryLostWriteTheEngineTellsIsRefused) {
  const CensusCase& c = GetParam();
  const int pageSize = c.pageSize;
  const QString newer = Path(QStringLiteral("newer.db"));
  const QString older = Path(QStringLiteral("older.db"));
  const bool deep = c.shape != Shape::Small;
  if (c.otherForms) {
    MakeOtherFormsBook(newer, pageSize);
  } else {
    MakeBook(newer, pageSize, c.shape);
  }
  CopyBook(newer, older);
  CreateKeyedFile(newer, kPassword, c.otherForms ? kOtherFormsSaves : kLaterSaves);
  {
    // The book after the saves is sound, and of the program's forms it passes.
    const EngineVerdict engine = EngineCheck(newer);
    ASSERT_TRUE(engine.sound) << engine.lines.toStdString();
    const OnePass run = RunOnePass(newer, 2);
    if (c.otherForms) {
      EXPECT_TRUE(run.answer == Answer::Passed || run.answer == Answer::Refused) << Describe(run);
    } else {
      EXPECT_EQ(run.answer, Answer::Passed) << Describe(run);
    }
  }
  const CipherPages olderPages(older, kPassword);
  const CipherPages newerPages(newer, kPassword);
  const qint64 common = std::min(olderPages.PageCount(), newerPages.PageCount());
  const BookPageMap map(olderPages, testsupport::BookRoots(older, kPassword));
  if (deep && !c.otherForms) {
    // Lost writes of interior pages too, of a table and of an index.
    ASSERT_GE(map.Depth(QStringLiteral("line")), 3);
    ASSERT_GE(map.Depth(QStringLiteral("sqlite_autoindex_keyed_1")), 3);
  }
  QHash<qint64, QString> kindOf;
  for (const MappedPage& p : map.Pages()) {
    kindOf.insert(p.number, PageName(p));
  }

  Tally tally;
  const QString stale = Path(QStringLiteral("stale.db"));
  for (qint64 page = 1; page <= common; ++page) {
    if (olderPages.Read(page) == newerPages.Read(page)) continue;
    CopyBook(newer, stale);
    CipherPages(stale, kPassword).Store(page, olderPages.Stored(page));
    TryRule(stale, tally.tried % 2 == 0 ? 1 : 3,
            QStringLiteral("page %1 of %2 (%3) put back as the older copy holds it")
                .arg(page)
                .arg(common)
                .arg(kindOf.value(page, QStringLiteral("no tree's"))),
            tally);
    RemoveBook(stale);
  }
  Report(std::string("lost writes, ") + c.what, tally);
  // The saves reach pages of every table and index: a census that tried few
  // pages, or found no lost write the engine tells, proves nothing.
  EXPECT_GT(tally.tried, 30) << tally.Text();
  EXPECT_GT(tally.refusedByEngine, tally.tried / 3) << tally.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Books, LostWriteCensusTest,
    ::testing::Values(CensusCase{"trees of three levels at 1 KiB", plat::db::kLegacyPageSize, Shape::Census},
                      CensusCase{"a small book at 4 KiB", plat::db::kNewFilePageSize, Shape::Small},
                      CensusCase{"other forms at 1 KiB", plat::db::kLegacyPageSize, Shape::Small, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Damage inside a page that keeps a valid checksum: decrypted, one field
// changed, encrypted again. The changes are drawn from a fixed seed, so a
// case is named by the seed, its number, the page and the change.
struct DamageDraw {
  PageKind kind;  // of the page changed; the header's fields are page 1's
  PageChange change;
  const char* owner = nullptr;  // only pages of this table or index
};

const DamageDraw kDamage[] = {
    {PageKind::TableLeaf, PageChange::CellByte},
    {PageKind::TableLeaf, PageChange::CellPointer},
    {PageKind::TableLeaf, PageChange::CellOrder},
    {PageKind::TableLeaf, PageChange::CellCount},
    {PageKind::TableLeaf, PageChange::FreeblockPointer},
    {PageKind::TableLeaf, PageChange::FreeblockGap},
    {PageKind::TableLeaf, PageChange::FragmentCount},
    {PageKind::TableLeaf, PageChange::ContentStart},
    {PageKind::TableLeaf, PageChange::PageType},
    {PageKind::TableLeaf, PageChange::OverflowPointer},
    {PageKind::TableInterior, PageChange::CellByte},
    {PageKind::TableInterior, PageChange::CellPointer},
    {PageKind::TableInterior, PageChange::CellOrder},
    {PageKind::TableInterior, PageChange::CellCount},
    {PageKind::TableInterior, PageChange::ChildPointer},
    {PageKind::TableInterior, PageChange::FreeblockGap},
    {PageKind::TableInterior, PageChange::FragmentCount},
    {PageKind::TableInterior, PageChange::PageType},
    {PageKind::IndexLeaf, PageChange::CellByte},
    {PageKind::IndexLeaf, PageChange::CellPointer},
    {PageKind::IndexLeaf, PageChange::CellOrder},
    {PageKind::IndexLeaf, PageChange::CellCount},
    {PageKind::IndexLeaf, PageChange::FreeblockPointer},
    {PageKind::IndexLeaf, PageChange::FreeblockGap},
    {PageKind::IndexLeaf, PageChange::FragmentCount},
    {PageKind::IndexLeaf, PageChange::ContentStart},
    {PageKind::IndexLeaf, PageChange::PageType},
    {PageKind::IndexLeaf, PageChange::OverflowPointer, "ix_memo_body"},
    {PageKind::IndexInterior, PageChange::CellByte},
    {PageKind::IndexInterior, PageChange::CellPointer},
    {PageKind::IndexInterior, PageChange::CellOrder},
    {PageKind::IndexInterior, PageChange::CellCount},
    {PageKind::IndexInterior, PageChange::ChildPointer},
    {PageKind::IndexInterior, PageChange::PageType},
    {PageKind::Overflow, PageChange::OverflowPointer},
    {PageKind::Overflow, PageChange::OverflowByte},
    // The part of an index's key beyond its page: a check that compares
    // only what the page holds finds the index agreeing with its table.
    {PageKind::Overflow, PageChange::OverflowPointer, "ix_memo_body"},
    {PageKind::Overflow, PageChange::OverflowByte, "ix_memo_body"},
    {PageKind::FreeTrunk, PageChange::TrunkNext},
    {PageKind::FreeTrunk, PageChange::TrunkCount},
    {PageKind::FreeTrunk, PageChange::TrunkLeaf},
    {PageKind::TableLeaf, PageChange::FreeListFirst},
    {PageKind::TableLeaf, PageChange::FreeListCount},
    {PageKind::TableLeaf, PageChange::PageCount},
    {PageKind::TableLeaf, PageChange::HeaderField},
};

// The seed of the table; ONE_PASS_DAMAGE_SEED draws another table (to look
// for faults further, or to make a reported case again).
std::uint32_t DamageSeed() {
  bool given = false;
  const uint seed = qEnvironmentVariable("ONE_PASS_DAMAGE_SEED").toUInt(&given);
  return given ? seed : 20261219u;
}

constexpr int kDrawsEach = 5;

TEST_F(OnePassCheckTest, DamageInsideAPageWithAValidChecksumIsRefusedWhereTheEngineRefusesIt) {
  const QString book = Path(QStringLiteral("book.db"));
  MakeBook(book, plat::db::kLegacyPageSize, Shape::Census);
  const CipherPages pages(book, kPassword);
  const BookPageMap map(pages, testsupport::BookRoots(book, kPassword));
  const QString damaged = Path(QStringLiteral("damaged.db"));
  {
    // Every page decrypted and encrypted again as it was: the refusals below
    // are the changes', not the encryption's.
    CopyBook(book, damaged);
    CipherPages again(damaged, kPassword);
    for (qint64 page = 1; page <= again.PageCount(); ++page) again.Write(page, again.Read(page));
    ASSERT_NE(FileBytes(damaged), FileBytes(book)) << "no page was written";
    const EngineVerdict engine = EngineCheck(damaged);
    ASSERT_TRUE(engine.sound) << engine.lines.toStdString();
    const OnePass run = RunOnePass(damaged, 2);
    EXPECT_EQ(run.answer, Answer::Passed) << Describe(run);
  }
  const std::uint32_t seed = DamageSeed();
  std::mt19937 random(seed);
  Tally tally;
  int drawn = 0;
  for (const DamageDraw& draw : kDamage) {
    QVector<const MappedPage*> candidates;
    for (const MappedPage& page : map.Pages()) {
      // The header's fields are page 1's, whatever its kind.
      const bool header = draw.change == PageChange::FreeListFirst ||
                          draw.change == PageChange::FreeListCount || draw.change == PageChange::PageCount ||
                          draw.change == PageChange::HeaderField;
      if ((header || page.kind == draw.kind) && (!draw.owner || page.owner == QLatin1String(draw.owner)) &&
          testsupport::ChangeApplies(draw.change, page)) {
        candidates.append(&page);
      }
    }
    ASSERT_FALSE(candidates.isEmpty()) << PageKindName(draw.kind) << ": " << PageChangeName(draw.change);
    for (int i = 0; i < kDrawsEach; ++i, ++drawn) {
      const MappedPage& page =
          *candidates[std::uniform_int_distribution<int>(0, int(candidates.size()) - 1)(random)];
      CopyBook(book, damaged);
      CipherPages target(damaged, kPassword);
      QByteArray plain = target.Read(page.number);
      const QString what =
          testsupport::ApplyChange(draw.change, page, pages.UsableSize(), pages.PageCount(), plain, random);
      target.Write(page.number, plain);
      TryRule(damaged, drawn % 2 == 0 ? 1 : 3,
              QStringLiteral("seed %1 case %2: page %3 (%4), %5")
                  .arg(seed)
                  .arg(drawn)
                  .arg(page.number)
                  .arg(PageName(page), what),
              tally);
      RemoveBook(damaged);
    }
  }
  Report("damage inside pages", tally);
  EXPECT_GT(tally.refusedByEngine, tally.tried / 2) << tally.Text();
}

// A stored value the engine reads otherwise than its bytes say: a real whose
// bytes are a NaN, which the engine reads as NULL. Put in a row, its index
// entry or both (each page's checksum holds), it leaves the engine a row
// and an entry that differ, or an entry NULL out of its order.
struct StoredValueCase {
  const char* what;
  const char* owner;  // the pages changed: the table's, the index's, or both ("")
};

void PrintTo(const StoredValueCase& c, std::ostream* os) { *os << c.what; }

class StoredValueTest : public OnePassCheckTest, public ::testing::WithParamInterface<StoredValueCase> {};

// The eight bytes the engine stores for a real, most significant first.
QByteArray RealBytes(double value) {
  const auto bits = std::bit_cast<quint64>(value);
  QByteArray bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = char((bits >> (56 - 8 * i)) & 0xff);
  return bytes;
}

TEST_P(StoredValueTest, IsReadAsTheEngineReadsIt) {
  const StoredValueCase& c = GetParam();
  const QString book = Path(QStringLiteral("book.db"));
  CreateKeyedFile(
      book, kPassword,
      QStringLiteral("CREATE TABLE m(id INTEGER PRIMARY KEY, r REAL, tag TEXT);"
                     "CREATE INDEX ix_m_r ON m(r);"
                     "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<40) "
                     "INSERT INTO m SELECT x, CASE x WHEN 20 THEN 1234.5678 ELSE x * 1.5 END, 't' || x "
                     "FROM i;"));
  CipherPages pages(book, kPassword);
  const BookPageMap map(pages, testsupport::BookRoots(book, kPassword));
  const QByteArray stored = RealBytes(1234.5678);
  const QByteArray nan = RealBytes(std::numeric_limits<double>::quiet_NaN());
  int changed = 0;
  for (const MappedPage& page : map.Pages()) {
    if (page.owner != QLatin1String("m") && page.owner != QLatin1String("ix_m_r")) continue;
    if (*c.owner && page.owner != QLatin1String(c.owner)) continue;
    QByteArray plain = pages.Read(page.number);
    const qsizetype at = plain.indexOf(stored);
    if (at < 0) continue;
    plain.replace(at, stored.size(), nan);
    pages.Write(page.number, plain);
    ++changed;
  }
  ASSERT_EQ(changed, *c.owner ? 1 : 2);
  const EngineVerdict engine = EngineCheck(book);
  ASSERT_FALSE(engine.sound);
  for (const int workers : {1, 3}) {
    const OnePass run = RunOnePass(book, workers);
    EXPECT_EQ(run.answer, Answer::Refused)
        << "workers " << workers << ": " << Describe(run) << "\nthe engine: " << engine.lines.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(NaN, StoredValueTest,
                         ::testing::Values(StoredValueCase{"in the row and its entry", ""},
                                           StoredValueCase{"in the row alone", "m"},
                                           StoredValueCase{"in the entry alone", "ix_m_r"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Plain damage: what fails its checksum or its key. The file cut by a
// page is refused by the length check before; here the one-pass check only
// answers.
enum class Plain { JunkPage, ZeroPage, SwappedPages, CutByAPage, WrongPassword };

struct PlainCase {
  const char* what;
  Plain damage;
  PageKind kind;              // the page damaged
  bool engineRefuses = true;  // the engine's check reads the page
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.what; }

class PlainDamageTest : public OnePassCheckTest, public ::testing::WithParamInterface<PlainCase> {
 protected:
  // One book for every case, each damaging a copy of it.
  static void SetUpTestSuite() {
    s_books = new QTemporaryDir;
    MakeBook(s_books->filePath(QStringLiteral("book.db")), plat::db::kNewFilePageSize, Shape::Small);
  }
  static void TearDownTestSuite() {
    delete s_books;
    s_books = nullptr;
  }
  static QTemporaryDir* s_books;
};

QTemporaryDir* PlainDamageTest::s_books = nullptr;

TEST_P(PlainDamageTest, IsRefusedOrAtLeastAnswered) {
  const PlainCase& c = GetParam();
  const QString book = Path(QStringLiteral("book.db"));
  CopyBook(s_books->filePath(QStringLiteral("book.db")), book);
  CipherPages pages(book, kPassword);
  const BookPageMap map(pages, testsupport::BookRoots(book, kPassword));
  QVector<qint64> ofKind;
  for (const MappedPage& page : map.Pages()) {
    if (page.kind == c.kind && page.number != 1) ofKind.append(page.number);
  }
  ASSERT_GE(ofKind.size(), 2) << PageKindName(c.kind);
  const qint64 target = ofKind[ofKind.size() / 2];
  std::mt19937 random(DamageSeed());
  switch (c.damage) {
    case Plain::JunkPage: {
      QByteArray junk(pages.PageSize(), '\0');
      for (char& b : junk) b = char(random());
      pages.Store(target, junk);
      break;
    }
    case Plain::ZeroPage:
      pages.Store(target, QByteArray(pages.PageSize(), '\0'));
      break;
    case Plain::SwappedPages: {
      const QByteArray first = pages.Stored(ofKind[0]);
      pages.Store(ofKind[0], pages.Stored(target));
      pages.Store(target, first);
      break;
    }
    case Plain::CutByAPage: {
      // No handle opens on a file shorter than its header counts: the file
      // is cut under a handle opened before.
      const QString cut = Path(QStringLiteral("cut.db"));
      for (const int workers : {1, 3}) {
        CopyBook(book, cut);
        const OnePass run = RunOnePass(cut, workers, kPassword, kPassword, [&] {
          QFile file(cut);
          if (!file.resize(file.size() - pages.PageSize())) ::_exit(14);
        });
        EXPECT_TRUE(run.answer == Answer::Passed || run.answer == Answer::Refused)
            << "workers " << workers << ": " << Describe(run);
      }
      return;
    }
    case Plain::WrongPassword: {
      const OnePass run = RunOnePass(book, 2, QByteArrayLiteral("Test-Pw:73kq!y"));
      EXPECT_EQ(run.answer, Answer::Refused) << Describe(run);
      return;
    }
  }
  const EngineVerdict engine = EngineCheck(book);
  EXPECT_EQ(engine.sound, !c.engineRefuses) << engine.lines.toStdString();
  for (const int workers : {1, 3}) {
    const OnePass run = RunOnePass(book, workers);
    EXPECT_TRUE(run.answer == Answer::Passed || run.answer == Answer::Refused)
        << "workers " << workers << ": " << Describe(run);
    if (!engine.sound) {
      EXPECT_EQ(run.answer, Answer::Refused)
          << "workers " << workers << ": " << Describe(run) << "\nthe engine: " << engine.lines.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PlainDamageTest,
    ::testing::Values(PlainCase{"a table leaf of junk", Plain::JunkPage, PageKind::TableLeaf},
                      PlainCase{"an index leaf of junk", Plain::JunkPage, PageKind::IndexLeaf},
                      PlainCase{"an overflow page of junk", Plain::JunkPage, PageKind::Overflow},
                      // The engine reads no page of the free list but its trunks.
                      PlainCase{"a free-list leaf of junk", Plain::JunkPage, PageKind::FreeLeaf, false},
                      PlainCase{"a table leaf of zeros", Plain::ZeroPage, PageKind::TableLeaf},
                      PlainCase{"an index leaf of zeros", Plain::ZeroPage, PageKind::IndexLeaf},
                      PlainCase{"two table leaves swapped", Plain::SwappedPages, PageKind::TableLeaf},
                      PlainCase{"two overflow pages swapped", Plain::SwappedPages, PageKind::Overflow},
                      PlainCase{"the file cut by a page", Plain::CutByAPage, PageKind::TableLeaf},
                      PlainCase{"a wrong password", Plain::WrongPassword, PageKind::TableLeaf}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Indexes whose entries break what their definition declares: a
// definition other than the one the entries were built by (the engine reads
// the definition, the entries stay as they were). And a table whose
// definition no longer gives the rows stored before it gained a column the
// value its index holds of them.
struct CraftedCase {
  const char* what;
  const char* statements;
};

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.what; }

class CraftedBookTest : public OnePassCheckTest, public ::testing::WithParamInterface<CraftedCase> {};

#define WRITTEN_OVER(name, sql)                              \
  "PRAGMA writable_schema=ON;"                               \
  "UPDATE sqlite_master SET sql='" sql "' WHERE name='" name \
  "';"                                                       \
  "PRAGMA writable_schema=OFF;"

#define BILLS                                                                    \
  "CREATE TABLE bill(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, code TEXT);" \
  "CREATE INDEX ix_bill_kind_code ON bill(kind, code);"                          \
  "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<300) "   \
  "INSERT INTO bill SELECT x, x % 4, 'SR-' || (x % 40) FROM i;"

// Names whose order differs with case: "B" before "a" in BINARY, after it in NOCASE.
#define TAGS                                                                   \
  "CREATE TABLE tag(id INTEGER PRIMARY KEY, name TEXT);"                       \
  "CREATE INDEX ix_tag_name ON tag(name);"                                     \
  "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<300) " \
  "INSERT INTO tag SELECT x, char(CASE x % 2 WHEN 0 THEN 65 ELSE 97 END + x % 26) || x FROM i;"

// Rows stored before the column c was added, the index holding c of them.
#define GROWN(added)                                                           \
  "CREATE TABLE grown(id INTEGER PRIMARY KEY, a);"                             \
  "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<300) " \
  "INSERT INTO grown SELECT x, x FROM i;"                                      \
  "ALTER TABLE grown ADD COLUMN " added                                        \
  ";"                                                                          \
  "CREATE INDEX ix_grown_c ON grown(c);"

// Rows stored before the NOT NULL column c was added, no index over it.
#define AGED(added)                                                            \
  "CREATE TABLE aged(id INTEGER PRIMARY KEY, a);"                              \
  "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<300) " \
  "INSERT INTO aged SELECT x, x FROM i;"                                       \
  "ALTER TABLE aged ADD COLUMN " added ";"

// The same, the default then given in a form the engine refuses to add a
// column with, which it reads in those rows all the same.
#define AGED_READING(dflt)            \
  AGED("c TEXT NOT NULL DEFAULT 'x'") \
  WRITTEN_OVER("aged", "CREATE TABLE aged(id INTEGER PRIMARY KEY, a, c TEXT NOT NULL DEFAULT " dflt ")")

TEST_P(CraftedBookTest, IsRefusedAsTheEngineRefusesIt) {
  const QString book = Path(QStringLiteral("book.db"));
  CreateKeyedFile(book, kPassword, QString::fromUtf8(GetParam().statements));
  const EngineVerdict engine = EngineCheck(book);
  ASSERT_FALSE(engine.sound);
  for (const int workers : {1, 3}) {
    const OnePass run = RunOnePass(book, workers);
    EXPECT_EQ(run.answer, Answer::Refused)
        << "workers " << workers << ": " << Describe(run) << "\nthe engine: " << engine.lines.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Books, CraftedBookTest,
    ::testing::Values(
        CraftedCase{"declared descending over ascending entries",
                    BILLS WRITTEN_OVER("ix_bill_kind_code",
                                       "CREATE INDEX ix_bill_kind_code ON bill(kind DESC, code)")},
        CraftedCase{"declared unique over equal keys",
                    BILLS WRITTEN_OVER("ix_bill_kind_code",
                                       "CREATE UNIQUE INDEX ix_bill_kind_code ON bill(kind, code)")},
        CraftedCase{
            "a NOCASE column over entries in BINARY order",
            TAGS WRITTEN_OVER("tag", "CREATE TABLE tag(id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE)")},
        CraftedCase{"a default given to a column its old rows lack, the index holding NULL",
                    GROWN("c")
                        WRITTEN_OVER("grown", "CREATE TABLE grown(id INTEGER PRIMARY KEY, a, c DEFAULT 7)")},
        CraftedCase{"a default taken from a column its old rows lack, the index holding it",
                    GROWN("c DEFAULT 7")
                        WRITTEN_OVER("grown", "CREATE TABLE grown(id INTEGER PRIMARY KEY, a, c)")},
        // A NOT NULL column whose default reads NULL in the rows stored before
        // it: the engine adds the first two itself.
        CraftedCase{"a NOT NULL column added with the default CAST(NULL AS TEXT)",
                    AGED("c TEXT NOT NULL DEFAULT (CAST(NULL AS TEXT))")},
        CraftedCase{"a NOT NULL column added with the default -NULL", AGED("c TEXT NOT NULL DEFAULT -NULL")},
        CraftedCase{"a NOT NULL column whose default is nullif(1,1)", AGED_READING("(nullif(1,1))")},
        CraftedCase{"a NOT NULL column whose default is 1/0", AGED_READING("(1/0)")},
        CraftedCase{"a NOT NULL column whose default is CURRENT_TIMESTAMP",
                    AGED_READING("CURRENT_TIMESTAMP")}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Rows stored before a NOT NULL column was added read its default, which the
// pass tells from the definition where it is a literal: such a book passes
// as the engine finds it sound.
TEST_F(OnePassCheckTest, RowsOlderThanANotNullColumnPassWhereItsDefaultIsALiteral) {
  const QString book = Path(QStringLiteral("book.db"));
  QString statements = QStringLiteral(AGED("c INTEGER NOT NULL DEFAULT 0"));
  int column = 0;
  for (const char* literal : {"-1", "+7", "2.5e3", ".5", "''", "'a''b'", "x'00ff'", "'NULL'"}) {
    statements += QStringLiteral("ALTER TABLE aged ADD COLUMN d%1 NOT NULL DEFAULT %2;")
                      .arg(++column)
                      .arg(QLatin1String(literal));
  }
  CreateKeyedFile(book, kPassword, statements);
  const EngineVerdict engine = EngineCheck(book);
  ASSERT_TRUE(engine.sound) << engine.lines.toStdString();
  for (const int workers : {1, 3}) {
    const OnePass run = RunOnePass(book, workers);
    EXPECT_EQ(run.answer, Answer::Passed) << "workers " << workers << ": " << Describe(run);
  }
}

// A table without rowid is the tree of its primary key, which the pass does
// not read as a table: it hands the book to the engine's check, however the
// definition spells the two words. Before, a comment or a line end between
// them made the check of the backup read the table by rowid and refuse a
// sound book ("no such column: rowid").
TEST_F(OnePassCheckTest, ATableWithoutRowidIsLeftToTheEngineHoweverItsDefinitionSpellsIt) {
  for (const char* spelled :
       {"WITHOUT/**/ROWID", "without\n  rowid", "Without -- no rowid kept\nRowId", "WITHOUT\tROWID"}) {
    SCOPED_TRACE(spelled);
    const QString book = Path(QStringLiteral("book.db"));
    RemoveBook(book);
    CreateKeyedFile(
        book, kPassword,
        QStringLiteral("CREATE TABLE w(k TEXT PRIMARY KEY, v INTEGER NOT NULL) %1;"
                       "CREATE INDEX ix_w_v ON w(v);"
                       "WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM i WHERE x<200) "
                       "INSERT INTO w SELECT 'k' || x, x % 17 FROM i;")
                .arg(QLatin1String(spelled)) +
            QStringLiteral(BILLS));
    const EngineVerdict engine = EngineCheck(book);
    ASSERT_TRUE(engine.sound) << engine.lines.toStdString();
    const OnePass run = RunOnePass(book, 2);
    EXPECT_EQ(run.answer, Answer::Refused) << Describe(run);
    EXPECT_FALSE(run.damaged);
    try {
      plat::db::CheckDatabaseFile(book, kPassword, {QStringLiteral("w")}, plat::db::CheckDepth::Integrity);
    } catch (const plat::DbError& e) {
      ADD_FAILURE() << "a sound book refused: " << e.Message().toStdString();
    }
  }
}

// The same definition saved into the log of a book another handle still
// holds open, the frames not yet copied into the file: the file alone is
// sound, the book the engine reads is not. The check of a file at rest
// leaves such a book to the engine, which refuses it.
TEST_F(OnePassCheckTest, TheCheckOfAFileLeavesABookWhoseLogHoldsFramesToTheEngine) {
  const QString book = Path(QStringLiteral("book.db"));
  CreateKeyedFile(book, kPassword, QStringLiteral(BILLS));
  const plat::db::UniqueHandle writer(
      plat::db::OpenKeyedHandle(book, kPassword, plat::db::OpenMode::ReadWrite));
  plat::db::ExecDirect(writer.get(), "PRAGMA wal_autocheckpoint=0");
  plat::db::ExecDirect(writer.get(), WRITTEN_OVER("ix_bill_kind_code",
                                                  "CREATE INDEX ix_bill_kind_code ON bill(kind DESC, code)"));
  ASSERT_GT(QFileInfo(book + QStringLiteral("-wal")).size(), 32);
  const EngineVerdict engine = EngineCheck(book);
  ASSERT_FALSE(engine.sound);
  try {
    plat::db::CheckDatabaseFile(book, kPassword, {QStringLiteral("bill")}, plat::db::CheckDepth::Integrity);
    ADD_FAILURE() << "passed; the engine: " << engine.lines.toStdString();
  } catch (const plat::DbError& e) {
    EXPECT_TRUE(plat::db::IsDamagedFileError(e)) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("entries out of order in index ix_bill_kind_code")))
        << e.Message().toStdString();
  }
}

// A check asked to stop ends as stopped, sound book or not; one not asked
// tells a sound book from a damaged one.
TEST_F(OnePassCheckTest, AStopRequestEndsTheCheckAsStopped) {
  const QString book = Path(QStringLiteral("book.db"));
  MakeBook(book, plat::db::kLegacyPageSize, Shape::Census);
  const plat::db::UniqueHandle db(plat::db::OpenKeyedHandle(book, kPassword, plat::db::OpenMode::ReadOnly));
  int polls = 0;
  EXPECT_EQ(plat::db::OnePassCheck(db.get(), book, kPassword, 2, [&] { return ++polls > 3; }),
            plat::db::OnePass::Stopped);
  EXPECT_GT(polls, 3);
  EXPECT_EQ(plat::db::OnePassCheck(db.get(), book, kPassword, 2, [] { return false; }),
            plat::db::OnePass::Sound);
  EXPECT_EQ(
      plat::db::OnePassCheck(db.get(), book, QByteArrayLiteral("Test-Pw:73kq!y"), 2, [] { return false; }),
      plat::db::OnePass::NotShown);
}

}  // namespace
}  // namespace dbtest
