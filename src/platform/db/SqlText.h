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

}  // namespace plat::db
