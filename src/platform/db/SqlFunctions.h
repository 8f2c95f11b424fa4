#pragma once
// The functions our statements use that the engine lacks or defines otherwise,
// registered on every handle:
//   iif(c, a, b)        a when c is non-NULL and non-zero, else b
//   format(v, pattern)  date text v formatted with FormatDateTime's letters; NULL -> NULL
//   datediff(iv, a, b)  boundaries crossed from a to b, times ignored: 'd' days,
//                       'ww' Sundays in (a, b], 'm' months, 'yyyy' years; negative
//                       when b < a; another interval is an SQL error
//   date()              local today from plat::Clock, 'yyyy-mm-dd' (the engine's own
//                       date('now') is UTC; date(x) with arguments stays the engine's)
//   right(s, n)         the last n characters of s
struct sqlite3;

namespace plat::db {

// DbError when the engine refuses a registration.
void RegisterSqlFunctions(sqlite3* db);

}  // namespace plat::db
