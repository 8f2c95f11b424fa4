/*
 * Recognises a workbook by its leading bytes, hands the path to the matching reader, and then
 * serves the chosen sheet's cells by column name. SelectSheet must succeed before the cell lookups
 * have data: it fills the grid, the column names and the name-to-position index they share. Grid
 * row 0 is the header, so data row n is grid row n + 1.
 */
#include "platform/sheet/SheetSource.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/base/AppException.h"
#include "platform/sheet/XlsSheetSource.h"
#include "platform/sheet/XlsxSheetSource.h"

namespace plat::sheet {
namespace {

const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kOleMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// An OLE2 container that holds an encrypted Office package names its stream
// "EncryptedPackage" in its directory (UTF-16LE).
bool HoldsEncryptedPackage(QFile& file, const StopCheck& stop) {
  // The length is given because the name contains NUL bytes, at which a plain C string would end:
  // 16 characters of two bytes make 32.
  const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  file.seek(0);
  QByteArray tail;
  while (!file.atEnd()) {
    if (stop && stop()) throw AbortMarker();
    const QByteArray block = tail + file.read(1 << 20);
    if (block.contains(name)) return true;
    // Carrying over the last 32 bytes lets a name split across two blocks be found in the next
    // pass.
    tail = block.right(name.size());
  }
  return false;
}

}  // namespace

std::unique_ptr<SheetSource> SheetSource::Open(const QString& path, const StopCheck& stop) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("无法打开文件：") + path);
  }
  // A file shorter than 8 bytes gives a shorter head, which cannot equal the OLE signature.
  const QByteArray head = file.read(8);
  if (head.startsWith(kZipMagic)) {
    file.close();
    return std::make_unique<XlsxSheetSource>(path, stop);
  }
  if (head == kOleMagic) {
    if (HoldsEncryptedPackage(file, stop)) {
      throw FileError(QStringLiteral("工作簿已加密，请先在Excel中取消密码后再导入！"));
    }
    file.close();
    return std::make_unique<XlsSheetSource>(path, stop);
  }
  throw FileError(QStringLiteral("文件【") + QFileInfo(path).fileName() +
                  QStringLiteral("】不是Excel工作簿（.xls或.xlsx）！"));
}

void SheetSource::SelectSheet(const QString& name, const StopCheck& stop) {
  const int index = m_sheetNames.indexOf(name);
  if (index < 0) throw FileError(QStringLiteral("工作表不存在：") + name);
  m_stop = stop;
  SheetGrid grid;
  try {
    grid = ReadSheet(index);
  } catch (...) {
    // The check belongs to this call only, so it is dropped on failure too. The selection, columns
    // and grid are assigned only after the read succeeds, so the former sheet stays usable.
    m_stop = nullptr;
    throw;
  }
  m_stop = nullptr;
  m_selected = name;
  m_columns = grid.RowCount() == 0 ? QStringList() : MakeColumnNames(grid.RowTexts(0));
  m_index.clear();
  for (int i = 0; i < m_columns.size(); ++i) m_index.insert(m_columns[i], i);
  m_grid = std::move(grid);
}

void SheetSource::CheckStop() const {
  if (m_stop && m_stop()) throw AbortMarker();
}

void SheetSource::PollStop() {
  // Asks at counts 0, 256, 512 and so on; the count runs on from one read to the next.
  if ((m_polls++ & 0xFF) == 0) CheckStop();
}

QString SheetSource::CellText(int row, const QString& column) const {
  const int index = ColumnIndex(column);
  if (index < 0) throw FileError(QStringLiteral("工作表中没有列：") + column);
  if (row < 0 || row >= RecordCount()) return QString();
  return m_grid.Cell(row + 1, index);
}

bool SheetSource::WithoutValue(int row, const QString& column) const {
  const int index = ColumnIndex(column);
  return index >= 0 && row >= 0 && row < RecordCount() && m_grid.WithoutValue(row + 1, index);
}

QString SheetSource::CellPlace(int row, const QString& column) const {
  // Data row 0 stands in sheet row 2, so row 3 of the fourth column gives "D5".
  return SheetGrid::ColumnLetters(std::max(0, ColumnIndex(column))) + QString::number(row + 2);
}

std::vector<int> SheetSource::FilledRecords() const {
  std::vector<int> records;
  for (const int row : m_grid.FilledRows()) {
    if (row > 0) records.push_back(row - 1);
  }
  return records;
}

QStringList MakeColumnNames(const QStringList& header) {
  QStringList names;
  names.reserve(header.size());
  QSet<QString> used;
  // The next number to try after each name met again: a header of one text
  // over every column numbers each copy once instead of counting up from 1
  // every time. A number below it is taken for good, since names are never
  // given back.
  QHash<QString, int> next;
  for (int i = 0; i < header.size(); ++i) {
    QString name = header[i].trimmed();
    if (name.isEmpty()) name = QStringLiteral("F") + QString::number(i + 1);
    if (used.contains(name)) {
      int& n = next[name];
      // A new entry starts at 0, which means no number tried yet. Headers "A", "A", "A1", "A"
      // become "A", "A1", "A11", "A2".
      if (n == 0) n = 1;
      while (used.contains(name + QString::number(n))) ++n;
      name += QString::number(n++);
    }
    used.insert(name);
    names << name;
  }
  return names;
}

}  // namespace plat::sheet
