#include "records/BillMatches.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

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
// in a bitmap (4 MiB); a wider one is looked up in a hash.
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

// The numbers a bill is looked up by; texts are compared only for the bills
// that match on these.
quint64 NumberKey(int billType, int dateNumber, qint64 cents) {
  return (quint64(cents) * 0x9E3779B97F4A7C15ULL) ^ (quint64(dateNumber) << 1 | quint64(billType & 1));
}

struct PreparedKey {
  int billType = 0;
  int dateNumber = 0;
  qint64 cents = 0;
  QString company;
  QString category;
  QString account;
};

void BindText(sqlite3_stmt* stmt, int index, const QByteArray& text) {
  sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The bills found alike but for the counterparty, by key: whether a bill key
// is among them, in a bitmap over their span or, when that is too wide, a hash.
class CandidateSet {
 public:
  explicit CandidateSet(const QHash<qint64, std::vector<int>>& candidates) : m_candidates(candidates) {
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
      low = std::min(low, it.key());
      high = std::max(high, it.key());
    }
    if (candidates.isEmpty() || high - low >= kBitmapSpan) return;
    m_low = low;
    m_bits.assign(size_t(high - low + 1), false);
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) m_bits[size_t(it.key() - low)] = true;
  }
  bool Contains(qint64 saleId) const {
    if (m_bits.empty()) return m_candidates.contains(saleId);
    const qint64 at = saleId - m_low;
    return at >= 0 && at < qint64(m_bits.size()) && m_bits[size_t(at)];
  }

 private:
  const QHash<qint64, std::vector<int>>& m_candidates;
  qint64 m_low = 0;
  std::vector<bool> m_bits;
};

}  // namespace

std::optional<std::vector<bool>> BillsHeldByBook(const std::vector<BillMatchKey>& keys,
                                                 const std::function<bool()>& stopRequested) {
  const auto stopped = [&stopRequested] { return stopRequested && stopRequested(); };
  std::vector<bool> held(keys.size(), false);
  std::vector<PreparedKey> prepared(keys.size());
  QHash<quint64, std::vector<int>> byNumbers;
  // The days the keys name, each with its bill types, in the index's order.
  std::map<std::pair<int, int>, QByteArray> days;  // (yyyymmdd, type) -> "yyyy-mm-dd"
  for (int i = 0; i < int(keys.size()); ++i) {
    const BillMatchKey& key = keys[size_t(i)];
    if (!key.billDate.isValid()) continue;
    PreparedKey& p = prepared[size_t(i)];
    p = {key.billType,
         DateNumber(key.billDate),
         Cents(key.amount),
         NoCaseKey(key.companyName),
         NoCaseKey(key.categoryName),
         NoCaseKey(key.accountName)};
    byNumbers[NumberKey(p.billType, p.dateNumber, p.cents)].push_back(i);
    auto& day = days[{p.dateNumber, p.billType}];
    if (day.isEmpty()) day = key.billDate.toString(Qt::ISODate).toUtf8();
  }
  if (byNumbers.isEmpty()) return held;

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
  QHash<qint64, std::vector<int>> candidates;  // saleid -> the keys it may match
  int read = 0;
  for (const auto& [numbers, text] : days) {
    if (stopped()) return std::nullopt;
    const auto [dateNumber, billType] = numbers;
    sqlite3_reset(day.get());
    BindText(day.get(), 1, text);
    sqlite3_bind_int(day.get(), 2, billType);
    int rc;
    while ((rc = sqlite3_step(day.get())) == SQLITE_ROW) {
      if (++read % kBillsPerStopCheck == 0 && stopped()) return std::nullopt;
      const qint64 cents = Cents(sqlite3_column_double(day.get(), 1));
      const auto found = byNumbers.constFind(NumberKey(billType, dateNumber, cents));
      if (found == byNumbers.constEnd()) continue;
      const QString category = NoCaseKey(plat::db::ColumnText(day.get(), 2));
      const QString account = NoCaseKey(plat::db::ColumnText(day.get(), 3));
      std::vector<int> alike;
      for (const int i : *found) {
        const PreparedKey& p = prepared[size_t(i)];
        if (p.billType == billType && p.dateNumber == dateNumber && p.cents == cents &&
            p.category == category && p.account == account)
          alike.push_back(i);
      }
      if (!alike.empty()) candidates.insert(sqlite3_column_int64(day.get(), 0), std::move(alike));
    }
    if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, daySql);
  }
  if (candidates.isEmpty()) return held;

  // 2. Their counterparty keys. Many bills are read from the narrow index by
  //    counterparty in one pass, a few one by one; a bill without a key (or
  //    whose key names no counterparty of the book) counts by the name stored
  //    with it, read on its own.
  QHash<qint64, qint64> companyOfBill;
  QHash<qint64, QString> storedNames;  // of the bills read one by one
  if (candidates.size() > kBillsReadOneByOne) {
    const CandidateSet wanted(candidates);
    const QString allSql = QStringLiteral("select saleid,companyid from ss_sale");
    plat::db::UniqueStatement all = plat::db::PrepareStatement(db, allSql);
    int rc;
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      if (++read % kBillsPerStopCheck == 0 && stopped()) return std::nullopt;
      const qint64 saleId = sqlite3_column_int64(all.get(), 0);
      if (wanted.Contains(saleId)) companyOfBill.insert(saleId, sqlite3_column_int64(all.get(), 1));
    }
    if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, allSql);
  } else {
    const QString oneSql = QStringLiteral("select companyid,company_name from ss_sale where saleid=?1");
    plat::db::UniqueStatement one = plat::db::PrepareStatement(db, oneSql);
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
      sqlite3_reset(one.get());
      sqlite3_bind_int64(one.get(), 1, it.key());
      const int rc = sqlite3_step(one.get());
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, oneSql);
      if (rc != SQLITE_ROW) continue;
      companyOfBill.insert(it.key(), sqlite3_column_int64(one.get(), 0));
      storedNames.insert(it.key(), NoCaseKey(plat::db::ColumnText(one.get(), 1)));
    }
  }

  // 3. The names now of the counterparties those bills name, each read once
  //    by its key; none for a key the book does not hold.
  std::map<qint64, QString> companyNames;
  for (auto it = companyOfBill.cbegin(); it != companyOfBill.cend(); ++it) {
    if (*it > 0) companyNames.emplace(*it, QString());
  }
  {
    const QString nameSql = QStringLiteral("select name from aa_company where companyid=?1");
    plat::db::UniqueStatement name = plat::db::PrepareStatement(db, nameSql);
    for (auto it = companyNames.begin(); it != companyNames.end();) {
      if (stopped()) return std::nullopt;
      sqlite3_reset(name.get());
      sqlite3_bind_int64(name.get(), 1, it->first);
      const int rc = sqlite3_step(name.get());
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, nameSql);
      if (rc == SQLITE_ROW) {
        it->second = NoCaseKey(plat::db::ColumnText(name.get(), 0));
        ++it;
      } else {
        it = companyNames.erase(it);
      }
    }
  }

  const QString storedSql = QStringLiteral("select company_name from ss_sale where saleid=?1");
  plat::db::UniqueStatement stored = plat::db::PrepareStatement(db, storedSql);
  for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
    const auto known = companyNames.find(companyOfBill.value(it.key(), 0));
    QString name;
    if (known != companyNames.end()) {
      name = known->second;
    } else if (const auto kept = storedNames.constFind(it.key()); kept != storedNames.cend()) {
      name = *kept;
    } else {
      if (++read % kBillsPerStopCheck == 0 && stopped()) return std::nullopt;
      sqlite3_reset(stored.get());
      sqlite3_bind_int64(stored.get(), 1, it.key());
      const int rc = sqlite3_step(stored.get());
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, storedSql);
      if (rc == SQLITE_ROW) name = NoCaseKey(plat::db::ColumnText(stored.get(), 0));
    }
    for (const int i : *it) {
      if (prepared[size_t(i)].company == name) held[size_t(i)] = true;
    }
  }
  return held;
}

}  // namespace records
