#include "records/BillMatches.h"

#include <QHash>
#include <cmath>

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

// Text as the book's NOCASE columns compare it: A to Z folded, nothing else.
QString NoCaseKey(const QString& text) {
  QString key = text;
  for (QChar& c : key) {
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  }
  return key;
}

qint64 Cents(double amount) { return std::llround(amount * 100.0); }

// "yyyy-mm-dd" as the number yyyymmdd; 0 for anything else.
int DateNumber(const unsigned char* text) {
  if (text == nullptr) return 0;
  int number = 0;
  for (int i = 0; i < 10; ++i) {
    const unsigned char c = text[i];
    if (i == 4 || i == 7) {
      if (c != '-') return 0;
      continue;
    }
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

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

}  // namespace

std::vector<bool> BillsHeldByBook(const std::vector<BillMatchKey>& keys,
                                  const std::function<bool()>& stopRequested) {
  std::vector<bool> held(keys.size(), false);
  std::vector<PreparedKey> prepared(keys.size());
  QHash<quint64, std::vector<int>> byNumbers;
  QDate first;
  QDate last;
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
    if (!first.isValid() || key.billDate < first) first = key.billDate;
    if (!last.isValid() || key.billDate > last) last = key.billDate;
  }
  if (byNumbers.isEmpty()) return held;

  plat::db::Connection connection(core::DbPoolName);
  sqlite3* db = connection.Handle();
  // 1. The bills alike in everything but the counterparty; the columns all
  //    come from the index of normal bills by date.
  const QString scanSql = QStringLiteral(
      "select saleid,billdate,billtype,t_amt,jsfs_name,jszh_name from ss_sale "
      "where billstate=0 and billdate>=?1 and billdate<=?2");
  plat::db::UniqueStatement scan = plat::db::PrepareStatement(db, scanSql);
  BindText(scan.get(), 1, first.toString(Qt::ISODate).toUtf8());
  BindText(scan.get(), 2, last.toString(Qt::ISODate).toUtf8());
  QHash<qint64, std::vector<int>> candidates;  // saleid -> the keys it may match
  int rc;
  int read = 0;
  while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
    if (++read % kBillsPerStopCheck == 0 && stopRequested && stopRequested()) return held;
    const int billType = sqlite3_column_int(scan.get(), 2);
    const int dateNumber = DateNumber(sqlite3_column_text(scan.get(), 1));
    const qint64 cents = Cents(sqlite3_column_double(scan.get(), 3));
    const auto found = byNumbers.constFind(NumberKey(billType, dateNumber, cents));
    if (found == byNumbers.constEnd()) continue;
    const QString category = NoCaseKey(plat::db::ColumnText(scan.get(), 4));
    const QString account = NoCaseKey(plat::db::ColumnText(scan.get(), 5));
    std::vector<int> alike;
    for (const int i : *found) {
      const PreparedKey& p = prepared[size_t(i)];
      if (p.billType == billType && p.dateNumber == dateNumber && p.cents == cents &&
          p.category == category && p.account == account)
        alike.push_back(i);
    }
    if (!alike.empty()) candidates.insert(sqlite3_column_int64(scan.get(), 0), std::move(alike));
  }
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, scanSql);
  if (candidates.isEmpty()) return held;

  // 2. Their counterparties: the name of the counterparty key, or the name
  //    stored with a bill that has no key. Many bills are read from the
  //    narrow index by counterparty in one pass, a few one by one.
  QHash<qint64, QString> companyNames;
  {
    plat::db::UniqueStatement names =
        plat::db::PrepareStatement(db, QStringLiteral("select companyid,name from aa_company"));
    while ((rc = sqlite3_step(names.get())) == SQLITE_ROW)
      companyNames.insert(sqlite3_column_int64(names.get(), 0),
                          NoCaseKey(plat::db::ColumnText(names.get(), 1)));
    if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, QStringLiteral("aa_company names"));
  }
  QHash<qint64, qint64> companyOfBill;
  if (candidates.size() > kBillsReadOneByOne) {
    const QString allSql = QStringLiteral("select saleid,companyid from ss_sale");
    plat::db::UniqueStatement all = plat::db::PrepareStatement(db, allSql);
    while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
      const qint64 saleId = sqlite3_column_int64(all.get(), 0);
      if (candidates.contains(saleId)) companyOfBill.insert(saleId, sqlite3_column_int64(all.get(), 1));
    }
    if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, allSql);
  }
  const QString oneSql = QStringLiteral("select companyid,company_name from ss_sale where saleid=?1");
  plat::db::UniqueStatement one = plat::db::PrepareStatement(db, oneSql);
  for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
    const auto known = companyOfBill.constFind(it.key());
    qint64 companyId = known == companyOfBill.cend() ? -1 : *known;
    QString name;
    if (companyId <= 0) {
      sqlite3_reset(one.get());
      sqlite3_bind_int64(one.get(), 1, it.key());
      const int oneRc = sqlite3_step(one.get());
      if (oneRc != SQLITE_ROW && oneRc != SQLITE_DONE) plat::db::ThrowEngineError(db, oneRc, oneSql);
      if (oneRc == SQLITE_ROW) {
        companyId = sqlite3_column_int64(one.get(), 0);
        name = NoCaseKey(plat::db::ColumnText(one.get(), 1));
      }
    }
    if (companyId > 0) name = companyNames.value(companyId, name);
    for (const int i : *it) {
      if (prepared[size_t(i)].company == name) held[size_t(i)] = true;
    }
  }
  return held;
}

}  // namespace records
