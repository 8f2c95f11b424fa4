#include "records/BillMatches.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/RawHandle.h"

namespace records {
namespace {

// Bills read between two questions to the stop hook.
constexpr int kBillsPerStopCheck = 4096;
// Up to this many bills alike but for the counterparty, each is read on its
// own; above it, one pass over the index by counterparty costs less.
constexpr int kBillsReadOneByOne = 2000;
// The widest span of bill keys a pass over the index by counterparty marks
// in a bitmap (4 MiB); in a wider one they are searched for.
constexpr qint64 kBitmapSpan = qint64(1) << 25;

// Text as the book's NOCASE columns compare it: A to Z folded, nothing else.
QString NoCaseKey(const QString& text) {
  QString key = text;
  for (QChar& c : key) {
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  }
  return key;
}

qint64 Cents(double amount) { return std::llround(amount * 100.0); }

int DateNumber(const QDate& date) { return date.year() * 10000 + date.month() * 100 + date.day(); }

struct PreparedKey {
  int dateNumber = 0;
  int billType = 0;
  qint64 cents = 0;
  QString company;
  QString category;
  QString account;
  int index = 0;  // in the caller's keys
};

bool NumbersBefore(const PreparedKey& a, const PreparedKey& b) {
  return std::tie(a.dateNumber, a.billType, a.cents) < std::tie(b.dateNumber, b.billType, b.cents);
}

// A bill of the book alike to a key in everything but the counterparty.
struct Candidate {
  Candidate(qint64 bill, int key) : saleId(bill), keyAt(key) {}
  qint64 saleId = 0;
  int keyAt = 0;          // in the prepared keys
  qint64 companyId = -1;  // -1 until read
  QString storedName;     // the name stored with the bill, when read
  bool storedRead = false;
};

void BindText(sqlite3_stmt* stmt, int index, const QByteArray& text) {
  sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Whether a bill is among the candidates (sorted by bill key): a bitmap over
// the span of their bill keys or, when that is too wide, a binary search.
class CandidateSet {
 public:
  explicit CandidateSet(const std::vector<Candidate>& candidates) : m_candidates(candidates) {
    const qint64 low = candidates.front().saleId;
    const qint64 high = candidates.back().saleId;
    if (high - low >= kBitmapSpan) return;
    m_low = low;
    m_bits.assign(size_t(high - low + 1), false);
    for (const Candidate& c : candidates) m_bits[size_t(c.saleId - low)] = true;
  }
  bool Contains(qint64 saleId) const {
    if (m_bits.empty()) {
      return std::binary_search(m_candidates.begin(), m_candidates.end(), saleId, SaleIdBefore());
    }
    const qint64 at = saleId - m_low;
    return at >= 0 && at < qint64(m_bits.size()) && m_bits[size_t(at)];
  }

  struct SaleIdBefore {
    bool operator()(const Candidate& c, qint64 id) const { return c.saleId < id; }
    bool operator()(qint64 id, const Candidate& c) const { return id < c.saleId; }
    bool operator()(const Candidate& a, const Candidate& b) const { return a.saleId < b.saleId; }
  };

 private:
  const std::vector<Candidate>& m_candidates;
  qint64 m_low = 0;
  std::vector<bool> m_bits;
};

}  // namespace

std::optional<std::vector<bool>> BillsHeldByBook(const std::vector<BillMatchKey>& keys,
                                                 const std::function<bool()>& stopRequested) {
  const auto stopped = [&stopRequested] { return stopRequested && stopRequested(); };
  std::vector<bool> held(keys.size(), false);
  // The keys in the order of the book's index of normal bills by date: by
  // day, type and amount, so the keys of one day and type lie together.
  std::vector<PreparedKey> prepared;
  prepared.reserve(keys.size());
  for (int i = 0; i < int(keys.size()); ++i) {
    const BillMatchKey& key = keys[size_t(i)];
    if (!key.billDate.isValid()) continue;
    prepared.push_back({DateNumber(key.billDate), key.billType, Cents(key.amount), NoCaseKey(key.companyName),
                        NoCaseKey(key.categoryName), NoCaseKey(key.accountName), i});
  }
  if (prepared.empty()) return held;
  std::sort(prepared.begin(), prepared.end(), NumbersBefore);

  plat::db::Connection connection(core::DbPoolName);
  sqlite3* db = connection.Handle();
  // One read transaction: both passes see the same book. Rolled back when
  // the connection goes back to the pool.
  plat::db::ExecDirect(db, "BEGIN");

  // 1. The bills alike in everything but the counterparty, a day and a type
  //    at a time: the columns all come from the index of normal bills by
  //    date, and only the days the workbook names are read.
  const QString daySql = QStringLiteral(
      "select saleid,t_amt,jsfs_name,jszh_name from ss_sale where billstate=0 and billdate=?1 and "
      "billtype=?2");
  plat::db::UniqueStatement day = plat::db::PrepareStatement(db, daySql);
  std::vector<Candidate> candidates;
  int read = 0;
  for (auto first = prepared.begin(); first != prepared.end();) {
    if (stopped()) return std::nullopt;
    const int dateNumber = first->dateNumber;
    const int billType = first->billType;
    const auto last = std::find_if(first, prepared.end(), [&](const PreparedKey& p) {
      return p.dateNumber != dateNumber || p.billType != billType;
    });
    sqlite3_reset(day.get());
    BindText(day.get(), 1, keys[size_t(first->index)].billDate.toString(Qt::ISODate).toUtf8());
    sqlite3_bind_int(day.get(), 2, billType);
    int rc;
    while ((rc = sqlite3_step(day.get())) == SQLITE_ROW) {
      if (++read % kBillsPerStopCheck == 0 && stopped()) return std::nullopt;
      PreparedKey probe;
      probe.dateNumber = dateNumber;
      probe.billType = billType;
      probe.cents = Cents(sqlite3_column_double(day.get(), 1));
      const auto [from, to] = std::equal_range(first, last, probe, NumbersBefore);
      if (from == to) continue;
      const QString category = NoCaseKey(plat::db::ColumnText(day.get(), 2));
      const QString account = NoCaseKey(plat::db::ColumnText(day.get(), 3));
      for (auto p = from; p != to; ++p) {
        if (p->category == category && p->account == account)
          candidates.emplace_back(sqlite3_column_int64(day.get(), 0), int(p - prepared.begin()));
      }
    }
    if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, daySql);
    first = last;
  }
  if (candidates.empty()) return held;
  std::sort(candidates.begin(), candidates.end(), CandidateSet::SaleIdBefore());
  qsizetype bills = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (i == 0 || candidates[i].saleId != candidates[i - 1].saleId) ++bills;
  }
  // The candidates of one bill.
  const auto ofBill = [&candidates](qint64 saleId) {
    return std::equal_range(candidates.begin(), candidates.end(), saleId, CandidateSet::SaleIdBefore());
  };

  // 2. Their counterparty keys. Many bills are read from the narrow index by
  //    counterparty in one pass, a few one by one; a bill without a key (or
  //    whose key names no counterparty of the book) counts by the name stored
  //    with it, read on its own.
  if (bills > kBillsReadOneByOne) {
    const CandidateSet wanted(candidates);
    const QString allSql = QStringLiteral("select saleid,companyid from ss_sale");
    plat::db::UniqueStatement all = plat::db::PrepareStatement(db, allSql);
    int rc;
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      if (++read % kBillsPerStopCheck == 0 && stopped()) return std::nullopt;
      const qint64 saleId = sqlite3_column_int64(all.get(), 0);
      if (!wanted.Contains(saleId)) continue;
      const auto [from, to] = ofBill(saleId);
      for (auto c = from; c != to; ++c) c->companyId = sqlite3_column_int64(all.get(), 1);
    }
    if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, allSql);
  } else {
    const QString oneSql = QStringLiteral("select companyid,company_name from ss_sale where saleid=?1");
    plat::db::UniqueStatement one = plat::db::PrepareStatement(db, oneSql);
    for (auto first = candidates.begin(); first != candidates.end();) {
      const auto [from, to] = ofBill(first->saleId);
      sqlite3_reset(one.get());
      sqlite3_bind_int64(one.get(), 1, first->saleId);
      const int rc = sqlite3_step(one.get());
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, oneSql);
      if (rc == SQLITE_ROW) {
        for (auto c = from; c != to; ++c) {
          c->companyId = sqlite3_column_int64(one.get(), 0);
          c->storedName = NoCaseKey(plat::db::ColumnText(one.get(), 1));
          c->storedRead = true;
        }
      }
      first = to;
    }
  }

  // 3. The names now of the counterparties those bills name, each read once
  //    by its key; none for a key the book does not hold.
  QHash<qint64, QString> companyNames;
  {
    std::vector<qint64> ids;
    for (const Candidate& c : candidates) {
      if (c.companyId > 0) ids.push_back(c.companyId);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const QString nameSql = QStringLiteral("select name from aa_company where companyid=?1");
    plat::db::UniqueStatement name = plat::db::PrepareStatement(db, nameSql);
    for (const qint64 id : ids) {
      if (stopped()) return std::nullopt;
      sqlite3_reset(name.get());
      sqlite3_bind_int64(name.get(), 1, id);
      const int rc = sqlite3_step(name.get());
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, nameSql);
      if (rc == SQLITE_ROW) companyNames.insert(id, NoCaseKey(plat::db::ColumnText(name.get(), 0)));
    }
  }

  const QString storedSql = QStringLiteral("select company_name from ss_sale where saleid=?1");
  plat::db::UniqueStatement stored = plat::db::PrepareStatement(db, storedSql);
  QString name;  // the one the bill of the candidate counts by
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (i == 0 || c.saleId != candidates[i - 1].saleId) {
      const auto known = companyNames.constFind(c.companyId);
      if (known != companyNames.cend()) {
        name = *known;
      } else if (c.storedRead) {
        name = c.storedName;
      } else {
        if (++read % kBillsPerStopCheck == 0 && stopped()) return std::nullopt;
        sqlite3_reset(stored.get());
        sqlite3_bind_int64(stored.get(), 1, c.saleId);
        const int rc = sqlite3_step(stored.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, storedSql);
        name = rc == SQLITE_ROW ? NoCaseKey(plat::db::ColumnText(stored.get(), 0)) : QString();
      }
    }
    const PreparedKey& p = prepared[size_t(c.keyAt)];
    if (p.company == name) held[size_t(p.index)] = true;
  }
  return held;
}

}  // namespace records
