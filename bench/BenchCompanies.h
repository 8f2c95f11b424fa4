#pragma once
// The counterparties the search benchmarks look through.
#include <QString>
#include <stdexcept>

#include "BenchDataFile.h"
#include "platform/db/Sqlite.h"

// The search texts run over those counterparties: one that many names contain
// (the first page fills early) and one that none contains; and the rows each
// puts on a page of 30.
inline const char* const kCompanySearches[] = {"华联", "无此单位"};
inline constexpr int kCompanySearchRows[] = {30, 0};

// `count` counterparties in one transaction: every tenth is a "华联" one and
// 1 in 50 is no longer in use. With `typed`, ten categories come first and
// each counterparty is in one of them.
inline void FillSearchCompanies(sqlite3* db, int count, bool typed) {
  BenchExec(db, QStringLiteral("BEGIN IMMEDIATE"));
  if (typed) {
    for (int t = 1; t <= 10; ++t) {
      BenchExec(db,
                QStringLiteral("insert into aa_companytype(companytypeid,name,parentid,tablecode,levelcode) "
                               "values(%1,'类别%1',-1,'%2','%2')")
                    .arg(t)
                    .arg(t, 2, 10, QLatin1Char('0')));
    }
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(
      db,
      typed ? "insert into aa_company(companyid,tablecode,name,namecode,companytypeid,useflag,remark)"
              " values(?1,'DW' || substr('000000' || ?1, -6),?2,?3,?4,?5,'')"
            : "insert into aa_company(companyid,tablecode,name,namecode,useflag,remark)"
              " values(?1,'DW' || substr('000000' || ?1, -6),?2,?3,?4,'')",
      -1, &stmt, nullptr);
  for (int i = 1; i <= count; ++i) {
    const QByteArray name =
        (i % 10 == 0 ? QStringLiteral("北京华联商厦%1分店") : QStringLiteral("往来单位%1有限公司"))
            .arg(i)
            .toUtf8();
    const QByteArray code =
        (i % 10 == 0 ? QStringLiteral("BJHLSS%1") : QStringLiteral("WLDW%1")).arg(i).toUtf8();
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, code.constData(), -1, SQLITE_TRANSIENT);
    int next = 4;
    if (typed) sqlite3_bind_int(stmt, next++, i % 10 + 1);
    sqlite3_bind_int(stmt, next, i % 50 == 0 ? 1 : 0);
    if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  BenchExec(db, QStringLiteral("COMMIT"));
}
