#include "platform/sheet/XlsxSheetSource.h"

#include <zip.h>

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <climits>

#include "platform/base/AppException.h"
#include "platform/rtl/Delphi.h"
#include "platform/sheet/CellNumberFormat.h"
#include "platform/sheet/WorksheetScanner.h"
#include "platform/sheet/WorksheetXmlReader.h"

namespace plat::sheet {
namespace {

const QString kOfficeDocument = QStringLiteral("/officeDocument");

// The most a part held whole may unpack to: the parts the XML reader reads.
// The worksheets and the shared strings are scanned as they are unpacked,
// whatever their size (the grid takes Excel's rows and columns and no more);
// only one the scanner leaves to the XML reader is held whole.
constexpr zip_uint64_t kMaxPartBytes = zip_uint64_t(128) << 20;

QString PartTooLargeText(const QString& name) {
  return QStringLiteral("工作簿中的") + name + QStringLiteral("超过128MB，无法导入！");
}

QString SheetTooLargeText(const QString& sheet) {
  return QStringLiteral("工作表【") + sheet +
         QStringLiteral("】超过128MB，且含有须整体读取的内容，无法导入，") +
         QStringLiteral("请在Excel中将它拆分为几个较小的工作表后再导入！");
}

// The fewest bytes of a cell that names a shared string: <c t="s"><v>0</v></c>.
constexpr zip_uint64_t kSharedCellBytes = 21;
// Shared strings kept however small the sheets are, and their characters.
constexpr qsizetype kMinSharedStrings = qsizetype(1) << 16;
constexpr qsizetype kMinSharedText = qsizetype(64) * SheetGrid::kMaxCellText;

QString SharedTextTooLargeText(const QString& part) {
  return QStringLiteral("工作簿中的") + part +
         QStringLiteral("所含的文字多于其工作表所能引用的，无法导入，请在Excel中另存该工作簿后再导入！");
}

// The folder part of a part path, with a trailing "/" ("" at the root).
QString PartFolder(const QString& part) {
  const int slash = part.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target resolved against the folder of its source part.
QString ResolveTarget(const QString& sourceFolder, const QString& target) {
  QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : sourceFolder + target;
  path = QDir::cleanPath(path);
  while (path.startsWith(QLatin1String("../"))) path = path.mid(3);
  return path;
}

// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
QString RelsPartOf(const QString& part) {
  const QString folder = PartFolder(part);
  return folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
}

struct Relationship {
  QString id, type, target;
};

QList<Relationship> ReadRelationships(const QByteArray& bytes) {
  QList<Relationship> list;
  QXmlStreamReader xml(bytes);
  GuardXmlReader(xml);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
      const auto a = xml.attributes();
      list.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                   a.value(QLatin1String("Target")).toString()});
    }
  }
  return list;
}

// The value of a namespaced "id" attribute (r:id), whatever its prefix.
QString RelationshipId(const QXmlStreamAttributes& attributes) {
  for (const QXmlStreamAttribute& a : attributes) {
    if (a.name() == QLatin1String("id") && !a.prefix().isEmpty()) return a.value().toString();
  }
  return QString();
}

bool IsTrue(QStringView value) { return value == QLatin1String("1") || value == QLatin1String("true"); }

}  // namespace

XlsxSheetSource::XlsxSheetSource(const QString& path, const StopCheck& stop) : m_path(path) {
  m_stop = stop;
  int error = 0;
  m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
  if (m_zip == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
    zip_error_fini(&ze);
    // The library's reason is for the error log; the operator reads ours.
    throw FileError(QStringLiteral("无法读取工作簿：") + reason,
                    QStringLiteral("工作簿已损坏或不是Excel工作簿，无法读取！"));
  }
  try {
    QString workbook = QStringLiteral("xl/workbook.xml");
    bool found = false;
    const QByteArray packageRels = ReadPart(QStringLiteral("_rels/.rels"), &found);
    if (found) {
      for (const Relationship& r : ReadRelationships(packageRels)) {
        if (r.type.endsWith(kOfficeDocument)) workbook = ResolveTarget(QString(), r.target);
      }
    }
    if (workbook.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive) ||
        zip_name_locate(m_zip, "xl/workbook.bin", ZIP_FL_NOCASE) >= 0) {
      throw FileError(
          QStringLiteral("不支持二进制格式的工作簿（.xlsb），请在Excel中另存为.xlsx或.xls后再导入！"));
    }
    ReadWorkbook(workbook);
  } catch (...) {
    zip_discard(m_zip);
    m_zip = nullptr;
    throw;
  }
  m_stop = nullptr;
}

XlsxSheetSource::~XlsxSheetSource() {
  if (m_zip != nullptr) zip_discard(m_zip);
}

zip_file_t* XlsxSheetSource::OpenPart(const QString& name, zip_uint64_t* size) const {
  const QByteArray utf8 = name.toUtf8();
  const zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
  if (index < 0) return nullptr;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    throw FileError(QStringLiteral("无法读取工作簿中的") + name);
  }
  zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
  if (file == nullptr) throw FileError(QStringLiteral("无法读取工作簿中的") + name);
  *size = st.size;
  return file;
}

bool XlsxSheetSource::UnpackPart(const QString& name, const std::function<void(std::uint64_t size)>& opened,
                                 const PartBlock& block) const {
  zip_uint64_t size = 0;
  zip_file_t* file = OpenPart(name, &size);
  if (file == nullptr) return false;
  opened(size);
  // Unpacked a block at a time, so that a read asked to stop ends soon, into
  // one buffer used again and again: a part of 100 MB never stands whole in
  // memory (fresh memory costs more to take than the unpacking itself).
  constexpr zip_uint64_t kBlock = zip_uint64_t(1) << 20;
  QByteArray buffer(qsizetype(std::min(kBlock, std::max<zip_uint64_t>(size, 1))), Qt::Uninitialized);
  zip_uint64_t done = 0;
  bool wanted = true;
  try {
    while (done < size && wanted) {
      CheckStop();
      const zip_int64_t read =
          zip_fread(file, buffer.data(), std::min(zip_uint64_t(buffer.size()), size - done));
      if (read <= 0) break;
      done += zip_uint64_t(read);
      wanted = block(buffer.constData(), qsizetype(read));
    }
  } catch (...) {
    zip_fclose(file);
    throw;
  }
  zip_fclose(file);
  if (wanted && done != size) throw FileError(QStringLiteral("无法读取工作簿中的") + name);
  return true;
}

QByteArray XlsxSheetSource::ReadPart(const QString& name, bool* found, const QString& tooLarge) const {
  if (found != nullptr) *found = false;
  QByteArray bytes;
  const bool held = UnpackPart(
      name,
      [&](std::uint64_t size) {
        if (size > kMaxPartBytes) throw FileError(tooLarge.isEmpty() ? PartTooLargeText(name) : tooLarge);
        bytes.reserve(qsizetype(size));
      },
      [&bytes](const char* data, qsizetype size) {
        bytes.append(data, size);
        return true;
      });
  if (found != nullptr) *found = held;
  return bytes;
}

void XlsxSheetSource::ReadWorkbook(const QString& workbookPath) {
  bool found = false;
  const QByteArray bytes = ReadPart(workbookPath, &found);
  if (!found) throw FileError(QStringLiteral("工作簿中缺少") + workbookPath);

  QHash<QString, QString> targets;
  QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
  QString stylesPart = QStringLiteral("xl/styles.xml");
  const QString folder = PartFolder(workbookPath);
  for (const Relationship& r : ReadRelationships(ReadPart(RelsPartOf(workbookPath)))) {
    const QString target = ResolveTarget(folder, r.target);
    targets.insert(r.id, target);
    if (r.type.endsWith(QLatin1String("/sharedStrings"))) sharedPart = target;
    if (r.type.endsWith(QLatin1String("/styles"))) stylesPart = target;
  }

  QXmlStreamReader xml(bytes);
  GuardXmlReader(xml);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("workbookPr")) {
      m_date1904 = IsTrue(xml.attributes().value(QLatin1String("date1904")));
    } else if (xml.name() == QLatin1String("calcPr")) {
      m_formulasStale = IsTrue(xml.attributes().value(QLatin1String("fullCalcOnLoad")));
    } else if (xml.name() == QLatin1String("sheet")) {
      const QString target = targets.value(RelationshipId(xml.attributes()));
      // Chart sheets and dialog sheets hold no cells.
      if (target.isEmpty() || !target.contains(QLatin1String("worksheets/"), Qt::CaseInsensitive)) continue;
      m_sheetNames << xml.attributes().value(QLatin1String("name")).toString();
      m_sheetParts << target;
    }
  }
  ThrowIfXmlFailed(xml, workbookPath);
  ReadSharedStrings(sharedPart);
  ReadStyles(stylesPart);
}

bool XlsxSheetSource::ScanPart(const QString& part, WorksheetScanner& scanner, SheetGrid* grid,
                               bool* found) const {
  // A refusal raised while scanning (a cell beyond the sheet, a text too
  // long, a shared string the list lacks) is the one the XML reader gives at
  // the same cell: what came before it was read alike by both.
  const auto opened = [&](std::uint64_t size) { scanner.Start(grid, qsizetype(size)); };
  *found =
      UnpackPart(part, opened, [&](const char* data, qsizetype size) { return scanner.Feed(data, size); });
  return *found && scanner.Finish();
}

qsizetype XlsxSheetSource::SharedCellsTheSheetsCanHold() const {
  zip_uint64_t bytes = 0;
  for (const QString& part : m_sheetParts) {
    const zip_int64_t index = zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index >= 0 && zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      bytes += st.size;
    }
  }
  return qsizetype(std::min<zip_uint64_t>(bytes / kSharedCellBytes, INT_MAX));
}

void XlsxSheetSource::ReadSharedStrings(const QString& partPath) {
  const std::function<void()> poll = [this] { PollStop(); };
  // The list holds each string once, in the order the cells first name it:
  // the sheets name at most as many strings as they hold cells, and those
  // beyond are neither kept nor read (a part of empty items is no burden).
  // Nor can the cells show more text than a cell holds each: a list whose
  // text passes that is refused as soon as it does (a few strings of a
  // cell's length each would otherwise fill the memory from a small file).
  const qsizetype cells = SharedCellsTheSheetsCanHold();
  const qsizetype limit = std::max(kMinSharedStrings, cells);
  const qsizetype characters = std::max(kMinSharedText, cells * SheetGrid::kMaxCellText);
  QStringList strings;
  WorksheetScanner scanner(strings, poll);
  scanner.SetStringLimit(limit);
  scanner.SetTextLimit(characters, SharedTextTooLargeText(partPath));
  bool found = false;
  if (ScanPart(partPath, scanner, nullptr, &found)) {
    m_shared = std::move(strings);
    return;
  }
  strings.clear();
  const QByteArray bytes = ReadPart(partPath, &found);
  if (found) {
    m_shared =
        ReadSharedStringsXml(bytes, partPath, poll, limit, characters, SharedTextTooLargeText(partPath));
  }
}

void XlsxSheetSource::ReadStyles(const QString& partPath) {
  bool found = false;
  const QByteArray bytes = ReadPart(partPath, &found);
  if (!found) return;
  QHash<int, QString> codes;
  QXmlStreamReader xml(bytes);
  GuardXmlReader(xml);
  bool inCellXfs = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto a = xml.attributes();
      if (xml.name() == QLatin1String("numFmt")) {
        codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                     a.value(QLatin1String("formatCode")).toString());
      } else if (xml.name() == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
        const int id = a.value(QLatin1String("numFmtId")).toInt();
        m_dateStyles.append(IsDateFormat(id, codes.value(id)));
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    }
  }
  ThrowIfXmlFailed(xml, partPath);
}

SheetGrid XlsxSheetSource::ReadSheet(int index) {
  const QString part = m_sheetParts.value(index);
  const CellValues values(m_shared, m_dateStyles, m_date1904, m_formulasStale);
  const std::function<void()> poll = [this] { PollStop(); };
  SheetGrid grid = values.NewGrid();
  WorksheetScanner scanner(values, poll);
  bool found = false;
  if (ScanPart(part, scanner, &grid, &found)) return grid;
  grid = SheetGrid();
  const QByteArray bytes = ReadPart(part, &found, SheetTooLargeText(m_sheetNames.value(index)));
  if (!found) throw FileError(QStringLiteral("工作簿中缺少") + part);
  return ReadWorksheetXml(bytes, part, values, poll);
}

}  // namespace plat::sheet
