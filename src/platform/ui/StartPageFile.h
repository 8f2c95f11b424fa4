#pragma once
// The generated start page: placeholders filled with escaped values, written
// as the browser reads it.
#include <QList>
#include <QPair>
#include <QString>

namespace plat::ui {

// Replaces every occurrence of each placeholder, in the order given, by its
// value with "&", "<", ">" and quotes escaped.
QString FillPagePlaceholders(QString page, const QList<QPair<QString, QString>>& values);
// Writes the page, replacing the file: CR LF line ends, UTF-8 without a byte-order
// mark, a declared gb2312 charset changed to utf-8. Throws plat::FileError.
void WriteStartPage(const QString& path, const QString& page);

}  // namespace plat::ui
