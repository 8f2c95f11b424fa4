#pragma once
// Values written as SQL literals for the fragments of a save request: text in
// single quotes with every quote inside doubled, dates 'yyyy-mm-dd', date and
// time 'yyyy-mm-dd hh:mm:ss', yes/no 1 or 0, numbers in plain decimal with
// "." whatever the locale, no value null.
#include <QString>
#include <QVariant>

#include "platform/dataset/FieldKind.h"

namespace records {

// The literal of a value of the given kind; an invalid QVariant is "null".
// A blob is always "null" (attachments travel as files, never in a row).
QString SqlLiteral(plat::db::FieldKind kind, const QVariant& value);

// The literal of a plain C++ value: QString text, bool, int, qint64, double,
// QDate, QDateTime; anything else as quoted text.
QString SqlLiteral(const QVariant& value);

}  // namespace records
