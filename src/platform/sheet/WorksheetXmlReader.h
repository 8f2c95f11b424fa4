#pragma once
// The parts of an .xlsx package read through QXmlStreamReader: the reader of
// every part but the worksheets' common shape (WorksheetScanner), and of a
// worksheet whenever the scanner meets what it does not read itself.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>
#include <limits>

#include "platform/sheet/CellValues.h"
#include "platform/sheet/SheetGrid.h"

namespace plat::sheet {

// Entities a document declares are never expanded: a workbook part has no use
// for them, and their expansion is how a small file asks for a huge amount
// of memory.
void GuardXmlReader(QXmlStreamReader& xml);
// FileError naming the part when the reader met a fault.
void ThrowIfXmlFailed(const QXmlStreamReader& xml, const QString& part);
// Text of the <t> elements inside the current element (an <si> or <is>),
// phonetic runs left out.
QString ReadStringItem(QXmlStreamReader& xml);
// The strings of a shared strings part, the first `limit` of them; `poll`
// is called for every string. FileError(`refusal`) once the strings read
// hold more than `characters` characters in all.
QStringList ReadSharedStringsXml(const QByteArray& bytes, const QString& part,
                                 const std::function<void()>& poll,
                                 qsizetype limit = std::numeric_limits<qsizetype>::max(),
                                 qsizetype characters = std::numeric_limits<qsizetype>::max(),
                                 const QString& refusal = QString());
// The cells of a worksheet part; `poll` is called for every element.
SheetGrid ReadWorksheetXml(const QByteArray& bytes, const QString& part, const CellValues& values,
                           const std::function<void()>& poll);

}  // namespace plat::sheet
