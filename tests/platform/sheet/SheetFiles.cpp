/*
 * Builds the workbooks that the reader tests open. OneSheetPackage returns the parts of an .xlsx
 * package as a map, which a test can add to or replace before WritePackage zips it. For .xls
 * files, OneSheetNamedOften has Biff8Workbook write the record stream, patches it and wraps it
 * with CompoundFile; WriteBytes puts finished bytes like these on disk. A failed write throws
 * std::runtime_error, so the test stops there.
 */
#include "SheetFiles.h"

#include <zip.h>

#include <QFile>
#include <QtEndian>
#include <stdexcept>

#include "platform/export/Biff8Workbook.h"
#include "platform/export/CompoundFile.h"

namespace sheettest {

void WritePackage(const QString& path, const QMap<QString, QByteArray>& parts) {
  int error = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees it
    // and reads it during zip_close, so the arrays in parts must stay alive until then.
    zip_source_t* src = zip_source_buffer(z, it.value().constData(), zip_uint64_t(it.value().size()), 0);
    if (zip_file_add(z, it.key().toUtf8().constData(), src, ZIP_FL_OVERWRITE) < 0) {
      // The archive owns a source once zip_file_add succeeds; after a failure it still belongs to
      // the caller.
      zip_source_free(src);
      throw std::runtime_error("zip_file_add failed");
    }
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

QMap<QString, QByteArray> OneSheetPackage(const QByteArray& sheetXml, const QByteArray& sharedStrings,
                                          const QByteArray& styles, bool date1904) {
  QMap<QString, QByteArray> parts;
  parts.insert(
      QStringLiteral("_rels/.rels"),
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
      "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  parts.insert(
      QStringLiteral("xl/workbook.xml"),
      QByteArray("<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
                 "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                 "relationships\"><workbookPr") +
          (date1904 ? " date1904=\"1\"" : "") +
          "/><sheets><sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  // Shared strings and styles are declared here even when their parts are left out below, so a
  // relationship may name a part that is not in the package.
  parts.insert(
      QStringLiteral("xl/_rels/workbook.xml.rels"),
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
      "2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
      "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>");
  // The row XML goes in unescaped and unchecked, which lets a test pass malformed rows on purpose.
  parts.insert(
      QStringLiteral("xl/worksheets/sheet1.xml"),
      "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
      "main\"><sheetData>" +
          sheetXml + "</sheetData></worksheet>");
  if (!sharedStrings.isEmpty()) {
    parts.insert(
        QStringLiteral("xl/sharedStrings.xml"),
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
            sharedStrings + "</sst>");
  }
  if (!styles.isEmpty()) {
    parts.insert(
        QStringLiteral("xl/styles.xml"),
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main\">" +
            styles + "</styleSheet>");
  }
  return parts;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write test file");
  }
}

QByteArray OneSheetNamedOften(int names, int rows) {
  plat::exporter::Biff8Workbook book;
  const int plain = book.AddStyle({});
  const int sheet = book.AddSheet(QStringLiteral("数据"));
  book.WriteText(sheet, 0, 0, QStringLiteral("编号"), plain);
  book.WriteText(sheet, 0, 1, QStringLiteral("金额"), plain);
  for (int r = 1; r <= rows; ++r) {
    book.WriteNumber(sheet, r, 0, r, plain);
    book.WriteNumber(sheet, r, 1, r * 2, plain);
  }
  QByteArray stream = book.WorkbookStream();
  qsizetype at = 0;
  quint16 length = 0;
  // Each record is a two-byte type, a two-byte length and its data. The walk has no end check: it
  // relies on AddSheet having produced a BOUNDSHEET record (0x0085). At the break, at and length
  // describe that record.
  for (;; at += 4 + length) {
    length = qFromLittleEndian<quint16>(stream.constData() + at + 2);
    if (qFromLittleEndian<quint16>(stream.constData() + at) == 0x0085) break;
  }
  QByteArray entry = stream.mid(at, 4 + length);
  const qsizetype added = qsizetype(names - 1) * entry.size();
  // Bytes 4 to 7 of the entry hold the sheet's offset in the stream. The extra entries go in ahead
  // of the sheet and push it back, so the offset grows by their size before the entry is repeated:
  // with a 16-byte entry and names = 3, by 32.
  qToLittleEndian<quint32>(qFromLittleEndian<quint32>(entry.constData() + 4) + quint32(added),
                           entry.data() + 4);
  stream.replace(at, entry.size(), entry.repeated(names));
  return plat::exporter::CompoundFile::Build(QStringLiteral("Workbook"), stream);
}

}  // namespace sheettest
