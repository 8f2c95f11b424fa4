#pragma once
// A reader of the worksheet parts (and the shared strings part) of .xlsx
// packages for the shape that
// spreadsheet programs write: plain elements and attributes (either quote),
// self-closed elements, the five predefined entities and character
// references, UTF-8, namespace prefixes the part declares. It reads the cells
// exactly as the QXmlStreamReader reader does (ReadWorksheetXml), straight
// from the part's bytes and without a string per cell, at several times its
// speed; the shared strings as ReadSharedStringsXml does.
//
// Whatever else a part may hold (a DTD, CDATA, comments, processing
// instructions, another encoding, an undeclared prefix, a text or name it is
// not sure of, a fault of the XML) makes it give the part up: the caller
// then reads it with ReadWorksheetXml (ReadSharedStringsXml), which reads it (or refuses it) as it
// always did. So no sheet reads differently for this scanner.
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sheet/CellValues.h"
#include "platform/sheet/SheetGrid.h"

namespace plat::sheet {

class WorksheetScanner {
 public:
  // `poll` is called for every row and cell (the caller's stop check).
  WorksheetScanner(const CellValues& values, std::function<void()> poll)
      : m_values(&values), m_poll(std::move(poll)) {}
  // A scanner of a shared strings part, whose strings it appends to
  // `strings`; `poll` is called for every string.
  WorksheetScanner(QStringList& strings, std::function<void()> poll)
      : m_strings(&strings), m_poll(std::move(poll)) {}

  // A scanner of shared strings stops once the list holds `count` strings:
  // the rest of the part is neither read nor checked.
  void SetStringLimit(qsizetype count) { m_stringLimit = count; }
  // And raises FileError(`refusal`) once the strings it keeps hold more than
  // `characters` characters in all.
  void SetTextLimit(qsizetype characters, QString refusal) {
    m_textLimit = characters;
    m_textRefusal = std::move(refusal);
  }

  // Reads the cells of a worksheet part into `grid` (from CellValues::NewGrid),
  // handed over `block` bytes at a time (0: at once). False when the part
  // holds what only the XML reader reads; `grid` is then half filled and to
  // be thrown away. FileError for a cell the grid refuses.
  bool Scan(const QByteArray& bytes, SheetGrid& grid, qsizetype block = 0);
  // The same for a scanner of shared strings.
  bool ScanStrings(const QByteArray& bytes, qsizetype block = 0);

  // The same for a part handed over as it is unpacked: Start, Feed with each
  // block in order, Finish after the last. Feed and Finish answer false when
  // the part is left to the XML reader, or when a scanner of shared strings
  // has all it keeps (nothing more need be fed); Finish then answers which.
  // A text is read as it comes, so that a long one is never kept whole: a
  // cell's text past 32,767 characters raises FileError at once.
  // `size`: the part's size, for the room the grid takes at once. A scanner
  // of shared strings starts without a grid (nullptr).
  void Start(SheetGrid* grid, qsizetype size);
  bool Feed(const char* data, qsizetype size);
  bool Finish();

 private:
  enum class Mode { Outside, Cell, Value, Item, ItemText, Skip };
  struct Attribute {
    std::string_view name;    // qualified
    std::string_view value;   // as written, entities not yet resolved
    std::string_view prefix;  // of the name, empty when it has none
    std::string_view local;   // of the name
  };

  // Reads [begin, end): whole elements and texts, as a region always ends
  // before a '<' or at the end of the part.
  bool FeedWhole(const QByteArray& bytes, qsizetype block);
  // Reads what is kept of a long text up to where the next block may go on.
  void ScanLongText();
  void ScanRegion(const char* begin, const char* end);
  void ScanDeclaration();
  void ScanStartTag();
  void ScanEndTag();
  void PushElement(std::string_view name);
  std::string_view OpenName() const;
  void PopElement();
  static bool AttributeValue(const std::vector<Attribute>& attributes, std::string_view name,
                             std::u16string& out);
  void ScanTextUpTo(const char* end);
  // A name at m_at (qualified: at most one colon), its colon's place in
  // `colonAt` when asked (npos when it has none).
  std::string_view ScanName(size_t* colonAt = nullptr);
  void DeclarePrefixes(const std::vector<Attribute>& attributes);
  bool IsDeclared(std::string_view prefix) const;
  void StartElement(std::string_view local, const std::vector<Attribute>& attributes);
  void EndElement(std::string_view local);
  void StartCell(const std::vector<Attribute>& attributes);

  const CellValues* m_values = nullptr;  // a worksheet's scanner
  QStringList* m_strings = nullptr;      // or a shared strings part's
  std::function<void()> m_poll;
  SheetGrid* m_grid = nullptr;
  const char* m_at = nullptr;
  const char* m_end = nullptr;
  std::string m_buffer;  // what is fed and not yet read: from a '<' on
  bool m_started = false;
  bool m_declined = false;
  bool m_complete = false;  // the shared strings the sheets can name are read
  bool m_textFull = false;  // the shared string has a character more than a cell holds
  qsizetype m_stringLimit = std::numeric_limits<qsizetype>::max();
  qsizetype m_textLimit = std::numeric_limits<qsizetype>::max();
  qsizetype m_text = 0;  // characters of the strings kept
  QString m_textRefusal;
  bool m_rootSeen = false;
  std::string m_openNames;       // the qualified names of the open elements, one after another
  std::vector<size_t> m_opened;  // where each begins in m_openNames
  std::vector<std::pair<std::string, size_t>> m_prefixes;  // prefix, depth of its element
  std::vector<Attribute> m_attributes;
  Mode m_mode = Mode::Outside;
  size_t m_skipDepth = 0;
  int m_phonetic = 0;
  int m_row = -1;
  int m_column = -1;
  int m_style = 0;
  bool m_formula = false;       // the cell holds a formula
  bool m_valueWritten = false;  // and a <v> element
  std::u16string m_type;
  std::u16string m_value;
  std::u16string m_scratch;
};

}  // namespace plat::sheet
