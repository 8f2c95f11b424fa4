#pragma once
// Office Open XML workbooks (.xlsx, .xlsm): the ZIP package through libzip and
// its parts through QXmlStreamReader, the worksheets through WorksheetScanner
// (QXmlStreamReader for a sheet the scanner leaves to it). Sheet order and paths from the workbook
// part and its relationships; shared strings (rich-text runs joined, phonetic
// runs left out), inline strings, booleans (TRUE/FALSE), error values as
// shown (#N/A...); number formats of the cell styles decide which numbers are
// dates, in the 1900 or the 1904 date system.
#include <QByteArray>
#include <QHash>
#include <QVector>
#include <cstdint>
#include <functional>

#include "platform/sheet/SheetSource.h"

struct zip;
namespace plat::sheet {
class WorksheetScanner;
}
struct zip_file;

namespace plat::sheet {

class XlsxSheetSource : public SheetSource {
 public:
  // FileError when the package cannot be read or holds a binary workbook.
  // `stop` is asked while the workbook's parts are read (see SheetSource).
  XlsxSheetSource(const QString& path, const StopCheck& stop = {});
  ~XlsxSheetSource() override;

 protected:
  SheetGrid ReadSheet(int index) override;

 private:
  using PartBlock = std::function<bool(const char* data, qsizetype size)>;
  // The part opened for reading with its size; nullptr when the package lacks it.
  zip_file* OpenPart(const QString& name, std::uint64_t* size) const;
  // Hands the part to `block` as it is unpacked, a block at a time, until
  // `block` answers false (`opened` first learns its size); false when the
  // package lacks the part.
  bool UnpackPart(const QString& name, const std::function<void(std::uint64_t size)>& opened,
                  const PartBlock& block) const;
  // Reads the part with `scanner` (into `grid` for a worksheet) as it is
  // unpacked, whatever its size. False when the scanner leaves it to the XML
  // reader; *found false when the package lacks it. FileError for a cell the
  // grid refuses.
  bool ScanPart(const QString& part, WorksheetScanner& scanner, SheetGrid* grid, bool* found) const;
  // The part's bytes; empty with *found false when the package lacks it.
  // FileError (`tooLarge`, or one naming the part) for a part beyond 128 MB.
  QByteArray ReadPart(const QString& name, bool* found = nullptr, const QString& tooLarge = QString()) const;
  // How many cells that name a shared string the worksheets can hold at the most.
  qsizetype SharedCellsTheSheetsCanHold() const;
  void ReadWorkbook(const QString& workbookPath);
  void ReadSharedStrings(const QString& partPath);
  void ReadStyles(const QString& partPath);

  QString m_path;
  ::zip* m_zip = nullptr;
  QStringList m_sheetParts;    // part path of each sheet, in SheetNames order
  QStringList m_shared;        // the shared strings
  QVector<bool> m_dateStyles;  // per cell style: its number format shows a date
  bool m_date1904 = false;
  // The workbook asks for its formulas to be computed when it is opened
  // (calcPr fullCalcOnLoad): the results it holds were never computed.
  bool m_formulasStale = false;
};

}  // namespace plat::sheet
