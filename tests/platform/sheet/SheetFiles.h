#pragma once
// Workbooks for the reader tests, written to a folder of the test: a package
// put together part by part (as LibreOffice and hand-edited files shape them),
// a libxlsxwriter workbook and BIFF8 workbooks of our own writer.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <ostream>

#include "support/QtPrinters.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace sheettest {

// A ZIP package whose entries are the given parts, stored as they are.
void WritePackage(const QString& path, const QMap<QString, QByteArray>& parts);

// The smallest package around one sheet part (and optional shared strings and styles).
QMap<QString, QByteArray> OneSheetPackage(const QByteArray& sheetXml, const QByteArray& sharedStrings = {},
                                          const QByteArray& styles = {}, bool date1904 = false);

void WriteBytes(const QString& path, const QByteArray& bytes);

// A BIFF8 workbook whose sheet list names its one sheet "数据" `names` times,
// every entry pointing at the same sheet: the header 编号 | 金额 and `rows`
// rows of numbers (r, 2r).
QByteArray OneSheetNamedOften(int names, int rows);

}  // namespace sheettest
