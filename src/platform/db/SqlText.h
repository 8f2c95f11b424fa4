#pragma once
// Building statement texts.
#include <QString>

namespace plat::db {

// A fields argument that starts with "top N " (any case, e.g. "top 1 *") loses
// that prefix; the return value is the clause to append to the statement
// (" LIMIT N"), or "" when there was no such prefix ("topic" stays as it is).
QString TopClause(QString& fields);

// Text for use inside a quoted SQL literal: every single quote doubled. The
// caller writes the surrounding quotes ("name='" + QuoteSqlText(name) + "'").
QString QuoteSqlText(const QString& text);

// The whole quoted literal: "'" + QuoteSqlText(text) + "'".
QString SqlTextLiteral(const QString& text);

// A statement as an error message quotes it: every quoted literal longer than
// kExcerptLength characters keeps its first kExcerptLength and says how long
// it was ("'abc…(共70000字符)'"), and the whole text stops after
// kStatementExcerptLength characters. A statement carrying a huge value never
// makes a huge message or error-log line.
inline constexpr int kExcerptLength = 200;
inline constexpr int kStatementExcerptLength = 8000;
QString StatementExcerpt(const QString& statement);

// A text cut to its first `length` characters with the length it had
// ("abc…(共70000字符)"); shorter texts unchanged.
QString TextExcerpt(const QString& text, int length = kExcerptLength);

}  // namespace plat::db
