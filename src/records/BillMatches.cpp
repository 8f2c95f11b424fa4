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

// Text as the book's NOCASE columns compare it: A to Z folded, nothing else.
QString NoCaseKey(const QString& text) {
  QString key = text;
  for (QChar& c : key) {
    if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  }
  return key;
}

qint64 Cents(double amount) { return std::llround(amount * 100.0); }

// What a bill of the book is found by before its counterparty is read.
QString MatchKey(int billType, const QString& date, qint64 cents, const QString& category,
                 const QString& account) {
  return QString::number(billType) + QLatin1Char('\x1f') + date + QLatin1Char('\x1f') +
         QString::number(cents) + QLatin1Char('\x1f') + NoCaseKey(category) + QLatin1Char('\x1f') +
         NoCaseKey(account);
}

void BindText(sqlite3_stmt* stmt, int index, const QByteArray& text) {
  sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::vector<bool> BillsHeldByBook(const std::vector<BillMatchKey>& keys,
                                  const std::function<bool()>& stopRequested) {
  std::vector<bool> held(keys.size(), false);
  // The keys by everything but the counterparty, which only the few bills
  // that match so far are read for.
  QHash<QString, std::vector<int>> byKey;
  QDate first;
  QDate last;
  for (int i = 0; i < int(keys.size()); ++i) {
    const BillMatchKey& key = keys[size_t(i)];
    if (!key.billDate.isValid()) continue;
    byKey[MatchKey(key.billType, key.billDate.toString(Qt::ISODate), Cents(key.amount), key.categoryName,
                   key.accountName)]
        .push_back(i);
    if (!first.isValid() || key.billDate < first) first = key.billDate;
    if (!last.isValid() || key.billDate > last) last = key.billDate;
  }
  if (byKey.isEmpty()) return held;

  plat::db::Connection connection(core::DbPoolName);
  sqlite3* db = connection.Handle();
  // The columns all come from the index of normal bills by date.
  const QString scanSql = QStringLiteral(
      "select saleid,billdate,billtype,t_amt,jsfs_name,jszh_name from ss_sale "
      "where billstate=0 and billdate>=?1 and billdate<=?2");
  const QString companySql = QStringLiteral(
      "select ifnull(nullif(s.company_name,''),(select c.name from aa_company c "
      "where c.companyid=s.companyid)) from ss_sale s where s.saleid=?1");
  plat::db::UniqueStatement scan = plat::db::PrepareStatement(db, scanSql);
  plat::db::UniqueStatement company = plat::db::PrepareStatement(db, companySql);
  BindText(scan.get(), 1, first.toString(Qt::ISODate).toUtf8());
  BindText(scan.get(), 2, last.toString(Qt::ISODate).toUtf8());
  int rc;
  int read = 0;
  while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
    if (++read % kBillsPerStopCheck == 0 && stopRequested && stopRequested()) return held;
    const auto found = byKey.constFind(
        MatchKey(sqlite3_column_int(scan.get(), 2), plat::db::ColumnText(scan.get(), 1).left(10),
                 Cents(sqlite3_column_double(scan.get(), 3)), plat::db::ColumnText(scan.get(), 4),
                 plat::db::ColumnText(scan.get(), 5)));
    if (found == byKey.constEnd()) continue;
    bool open = false;
    for (const int i : *found) open = open || !held[size_t(i)];
    if (!open) continue;
    sqlite3_reset(company.get());
    sqlite3_bind_int64(company.get(), 1, sqlite3_column_int64(scan.get(), 0));
    const int companyRc = sqlite3_step(company.get());
    if (companyRc != SQLITE_ROW && companyRc != SQLITE_DONE)
      plat::db::ThrowEngineError(db, companyRc, companySql);
    const QString name =
        companyRc == SQLITE_ROW ? NoCaseKey(plat::db::ColumnText(company.get(), 0)) : QString();
    for (const int i : *found) {
      if (NoCaseKey(keys[size_t(i)].companyName) == name) held[size_t(i)] = true;
    }
  }
  if (rc != SQLITE_DONE) plat::db::ThrowEngineError(db, rc, scanSql);
  return held;
}

}  // namespace records
