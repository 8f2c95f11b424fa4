#include "platform/sheet/WorksheetScanner.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/base/AppException.h"

namespace plat::sheet {
namespace {

// Thrown inside the scanner when the part is left to the XML reader.
struct WorksheetScanDeclined {};
// Thrown when a shared strings part has given all the strings the sheets can name.
struct WorksheetStringsComplete {};

[[noreturn]] void DeclineScan() { throw WorksheetScanDeclined(); }

// Each attribute list is compared pair by pair for names met twice; a list
// longer than any a sheet writes is left to the XML reader.
constexpr size_t kMaxScannedAttributes = 32;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsXmlNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// What each byte is, looked up once per byte in the loops over names and texts.
enum : unsigned char { kNameChar = 1, kPlainChar = 2 };
constexpr std::array<unsigned char, 256> kByteKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const bool name = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                      (c >= '0' && c <= '9') || c == '-' || c == '.';
    const bool plain = c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>';
    kinds[size_t(c)] = (name ? kNameChar : 0) | (plain ? kPlainChar : 0);
  }
  return kinds;
}();
bool IsXmlNameChar(char c) { return (kByteKinds[static_cast<unsigned char>(c)] & kNameChar) != 0; }
// Printable ASCII but for the three characters markup gives a meaning.
bool IsPlainChar(char c) { return (kByteKinds[static_cast<unsigned char>(c)] & kPlainChar) != 0; }

// A character XML allows in a document, the characters below U+0020 left
// aside (the callers decide on those).
bool IsDocumentChar(char32_t c) {
  return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendCodePoint(std::u16string* out, char32_t c) {
  if (out == nullptr) return;
  if (c < 0x10000) {
    out->push_back(char16_t(c));
  } else {
    c -= 0x10000;
    out->push_back(char16_t(0xD800 + (c >> 10)));
    out->push_back(char16_t(0xDC00 + (c & 0x3FF)));
  }
}

// One UTF-8 sequence from `at` (its first byte 0x80 or above); declines a
// byte sequence that is not UTF-8 (overlong, a surrogate, cut short...).
char32_t DecodeUtf8(const char*& at, const char* end) {
  const auto lead = static_cast<unsigned char>(*at);
  int length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    DeclineScan();
  }
  if (end - at < length) DeclineScan();
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(at[i]);
    if ((next & 0xC0) != 0x80) DeclineScan();
    c = (c << 6) | (next & 0x3F);
  }
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) DeclineScan();
  at += length;
  return c;
}

// The character an entity or character reference at `at` ("&...;") stands
// for; `at` moves past it. Entities a document declares are declined.
char32_t DecodeReference(const char*& at, const char* end) {
  const char* semicolon =
      static_cast<const char*>(std::memchr(at, ';', size_t(std::min<ptrdiff_t>(end - at, 12))));
  if (semicolon == nullptr) DeclineScan();
  const std::string_view name(at + 1, size_t(semicolon - at - 1));
  at = semicolon + 1;
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name.size() < 2 || name[0] != '#') DeclineScan();
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) DeclineScan();
  char32_t c = 0;
  for (const char d : digits) {
    int v = -1;
    if (d >= '0' && d <= '9') {
      v = d - '0';
    } else if (hex && d >= 'a' && d <= 'f') {
      v = d - 'a' + 10;
    } else if (hex && d >= 'A' && d <= 'F') {
      v = d - 'A' + 10;
    }
    if (v < 0) DeclineScan();
    c = c * (hex ? 16 : 10) + char32_t(v);
  }
  // A reference to a line break or tab is read as that character by one
  // reader and as a space by another in attribute values; left to the XML
  // reader wherever it stands, as are characters XML does not allow.
  if (!IsDocumentChar(c)) DeclineScan();
  return c;
}

// Checks the text [at, end) and appends it to `out` (when given) with its
// references resolved. In an attribute value (`attribute`) every white space
// but the plain space is declined (the XML reader turns it into spaces); in
// element text a carriage return is declined where the text is kept (the
// reader folds line ends). Stops where `out` has grown past `limit` and
// answers where it stopped (`end` when it read everything).
const char* ScanCharacters(const char* at, const char* end, std::u16string* out, bool attribute,
                           size_t limit = std::u16string::npos) {
  while (at < end) {
    if (out != nullptr && out->size() > limit) return at;
    const char c = *at;
    if (IsPlainChar(c)) {
      // A run of plain characters is taken at once, up to one past the limit.
      const char* run = at + 1;
      while (run < end && IsPlainChar(*run)) ++run;
      if (out != nullptr) {
        if (limit != std::u16string::npos) run = std::min(run, at + (limit + 1 - out->size()));
        const size_t kept = out->size();
        out->resize(kept + size_t(run - at));
        std::copy(at, run, out->begin() + ptrdiff_t(kept));
      }
      at = run;
    } else if (c == '&') {
      AppendCodePoint(out, DecodeReference(at, end));
    } else if (static_cast<unsigned char>(c) >= 0x7F) {
      if (c == 0x7F) {
        AppendCodePoint(out, 0x7F);
        ++at;
        continue;
      }
      const char32_t u = DecodeUtf8(at, end);
      if (!IsDocumentChar(u)) DeclineScan();
      AppendCodePoint(out, u);
    } else if (c == '>' && !attribute) {
      DeclineScan();  // allowed, but "]]>" is not: left to the XML reader
    } else if (c == '>') {
      if (out != nullptr) out->push_back(u'>');
      ++at;
    } else if (!attribute && (c == '\n' || c == '\t' || (c == '\r' && out == nullptr))) {
      if (out != nullptr) out->push_back(char16_t(c));
      ++at;
    } else {
      DeclineScan();  // '<' in a value, a control character, white space to fold
    }
  }
  return end;
}

// Cell types whose text the grid keeps as it stands (see CellValues::Store),
// so that a text past the longest a cell holds is refused whatever follows.
bool KeepsTextAsWritten(const std::u16string& type) {
  return type == u"inlineStr" || type == u"str" || type == u"e";
}

// Beyond this a text without markup is read before its element ends, so that
// a long text is never kept whole in the buffer.
constexpr size_t kLongTextBytes = size_t(1) << 20;

// Where a region of a long text may end: before a reference or a UTF-8
// sequence that the next block may complete (a reference is read within 12
// bytes, a sequence within 4; anything longer is a fault the scan declines).
size_t SafeTextEnd(const std::string& text, size_t from) {
  size_t end = text.size();
  for (size_t at = end; at > from && end - at < 12; --at) {
    if (text[at - 1] == ';') break;
    if (text[at - 1] == '&') {
      end = at - 1;
      break;
    }
  }
  for (int back = 0; back < 3 && end > from && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80;
       ++back) {
    --end;
  }
  if (end > from && static_cast<unsigned char>(text[end - 1]) >= 0xC0) --end;
  return end;
}

// One past the '>' that ends the tag at the start of `text`, quotes minded;
// 0 when the tag does not end in it.
size_t TagEnd(const std::string& text) {
  char quote = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

bool WorksheetScanner::Scan(const QByteArray& bytes, SheetGrid& grid, qsizetype block) {
  Start(&grid, bytes.size());
  return FeedWhole(bytes, block);
}

bool WorksheetScanner::ScanStrings(const QByteArray& bytes, qsizetype block) {
  Start(nullptr, bytes.size());
  return FeedWhole(bytes, block);
}

bool WorksheetScanner::FeedWhole(const QByteArray& bytes, qsizetype block) {
  if (block <= 0) block = std::max<qsizetype>(bytes.size(), 1);
  for (qsizetype at = 0; at < bytes.size(); at += block) {
    if (!Feed(bytes.constData() + at, std::min(block, bytes.size() - at))) break;
  }
  return Finish();
}

void WorksheetScanner::Start(SheetGrid* grid, qsizetype size) {
  m_grid = grid;
  // A cell takes 15 bytes of the part at the least ("<c><v>1</v></c>"), a
  // character of its text one; the room asked is only taken as it is used.
  if (grid != nullptr) grid->Reserve(size / 16, size / 4);
  // An item takes 16 bytes of the part or more ("<si><t>a</t></si>").
  if (m_strings != nullptr) m_strings->reserve(std::min(size / 16, m_stringLimit));
  m_buffer.clear();
  m_started = false;
  m_declined = false;
  m_rootSeen = false;
  m_openNames.clear();
  m_opened.clear();
  m_prefixes.clear();
  m_mode = Mode::Outside;
  m_row = -1;
  m_column = -1;
  m_complete = false;
  m_textFull = false;
  m_text = 0;
}

bool WorksheetScanner::Feed(const char* data, qsizetype size) {
  if (m_declined) return false;
  // A region read at once is whole elements and texts: it ends before a
  // '<'. What follows the last '<' of a block is kept for the next one.
  try {
    if (!m_buffer.empty() && m_started) {
      // What was kept starts at a '<' and ends before the first '<' of this block.
      const void* found = std::memchr(data, '<', size_t(size));
      if (found == nullptr) {
        m_buffer.append(data, size_t(size));
        if (m_buffer.size() >= kLongTextBytes) ScanLongText();
        return true;
      }
      const auto* first = static_cast<const char*>(found);
      m_buffer.append(data, size_t(first - data));
      ScanRegion(m_buffer.data(), m_buffer.data() + m_buffer.size());
      m_buffer.clear();
      size -= first - data;
      data = first;
    }
    if (!m_buffer.empty()) {
      // The beginning of the part, kept whole until a second '<' came; only
      // the new block is searched, so a long text costs no more than its length.
      const size_t kept = m_buffer.size();
      m_buffer.append(data, size_t(size));
      const size_t found = std::string_view(m_buffer).substr(kept).rfind('<');
      if (found == std::string_view::npos || kept + found == 0) return true;
      ScanRegion(m_buffer.data(), m_buffer.data() + kept + found);
      m_buffer.erase(0, kept + found);
      return true;
    }
    const size_t last = std::string_view(data, size_t(size)).rfind('<');
    if (last == std::string_view::npos || last == 0) {
      m_buffer.assign(data, size_t(size));
      return true;
    }
    ScanRegion(data, data + last);
    m_buffer.assign(data + last, size_t(size) - last);
  } catch (const WorksheetScanDeclined&) {
    // Not a fault: the caller reads this part with the XML reader instead.
    m_declined = true;
    return false;
  } catch (const WorksheetStringsComplete&) {
    // Not a fault: what follows cannot be named by any cell.
    m_complete = true;
    return false;
  }
  return true;
}

bool WorksheetScanner::Finish() {
  if (m_declined) return false;
  if (m_complete) return true;
  try {
    ScanRegion(m_buffer.data(), m_buffer.data() + m_buffer.size());
    if (!m_rootSeen || !m_opened.empty()) DeclineScan();
  } catch (const WorksheetScanDeclined&) {
    // As in Feed: the XML reader reads it.
    m_declined = true;
    return false;
  } catch (const WorksheetStringsComplete&) {
    // As in Feed.
    m_complete = true;
  }
  m_buffer.clear();
  return true;
}

void WorksheetScanner::ScanLongText() {
  // What is kept starts with a tag and its text, or inside a text.
  size_t from = 0;
  if (m_buffer[0] == '<') {
    from = TagEnd(m_buffer);
    if (from == 0) return;  // a tag this long is kept until it ends
  }
  const size_t end = SafeTextEnd(m_buffer, from);
  if (end <= from) return;
  ScanRegion(m_buffer.data(), m_buffer.data() + end);
  m_buffer.erase(0, end);
}

void WorksheetScanner::ScanRegion(const char* begin, const char* end) {
  m_at = begin;
  m_end = end;
  if (!m_started && m_at < m_end) {
    m_started = true;
    if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0) m_at += 3;
    if (m_end - m_at >= 6 && std::memcmp(m_at, "<?xml", 5) == 0 && IsXmlSpace(m_at[5])) ScanDeclaration();
  }
  while (m_at < m_end) {
    const char* tag = m_at;
    if (*tag != '<') {
      const void* found = std::memchr(m_at, '<', size_t(m_end - m_at));
      tag = found != nullptr ? static_cast<const char*>(found) : m_end;
      ScanTextUpTo(tag);
      if (tag == m_end) break;
    }
    if (m_end - m_at < 2) DeclineScan();
    const char next = m_at[1];
    if (next == '/') {
      ScanEndTag();
    } else if (next == '?' || next == '!') {
      DeclineScan();  // processing instructions, comments, CDATA, a DTD
    } else {
      ScanStartTag();
    }
  }
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two optional.
void WorksheetScanner::ScanDeclaration() {
  m_at += 5;
  int seen = 0;
  while (true) {
    const char* before = m_at;
    while (m_at < m_end && IsXmlSpace(*m_at)) ++m_at;
    if (m_end - m_at >= 2 && m_at[0] == '?' && m_at[1] == '>') break;
    if (m_at == before) DeclineScan();
    const std::string_view name = ScanName();
    if (m_at >= m_end || *m_at != '=') DeclineScan();
    ++m_at;
    if (m_at >= m_end || (*m_at != '"' && *m_at != '\'')) DeclineScan();
    const char* close = static_cast<const char*>(std::memchr(m_at + 1, *m_at, size_t(m_end - m_at - 1)));
    if (close == nullptr) DeclineScan();
    QString value = QString::fromLatin1(m_at + 1, close - m_at - 1);
    m_at = close + 1;
    if (seen == 0 && name == "version" && value == u"1.0") {
      seen = 1;
    } else if (seen == 1 && name == "encoding" && value.compare(u"UTF-8", Qt::CaseInsensitive) == 0) {
      seen = 2;
    } else if (seen >= 1 && seen <= 2 && name == "standalone" && (value == u"yes" || value == u"no")) {
      seen = 3;
    } else {
      DeclineScan();
    }
  }
  m_at += 2;
}

std::string_view WorksheetScanner::ScanName(size_t* colonAt) {
  const char* start = m_at;
  if (m_at >= m_end || !IsXmlNameStart(*m_at)) DeclineScan();
  ++m_at;
  bool colon = false;
  if (colonAt != nullptr) *colonAt = std::string_view::npos;
  while (m_at < m_end) {
    const char c = *m_at;
    if (IsXmlNameChar(c)) {
      ++m_at;
    } else if (c == ':' && !colon) {
      colon = true;
      if (colonAt != nullptr) *colonAt = size_t(m_at - start);
      ++m_at;
      if (m_at >= m_end || !IsXmlNameStart(*m_at)) DeclineScan();
    } else {
      break;
    }
  }
  return {start, size_t(m_at - start)};
}

void WorksheetScanner::ScanTextUpTo(const char* end) {
  if (m_opened.empty()) {
    // Outside the root element only white space may stand.
    for (const char* c = m_at; c < end; ++c) {
      if (!IsXmlSpace(*c)) DeclineScan();
    }
  } else {
    const bool kept = (m_mode == Mode::Value || m_mode == Mode::ItemText) && !m_textFull;
    // A text past the longest a cell holds: a cell that keeps it as written
    // is refused at once; a shared string keeps one character more than a
    // cell holds (a cell naming it is refused) and no more.
    const bool bounded = m_strings != nullptr || KeepsTextAsWritten(m_type);
    const char* stop = ScanCharacters(m_at, end, kept ? &m_value : nullptr, false,
                                      bounded ? size_t(SheetGrid::kMaxCellText) : std::u16string::npos);
    if (stop != end) {
      if (m_strings == nullptr) throw FileError(SheetGrid::CellTooLongText(m_row, m_column));
      m_textFull = true;
      ScanCharacters(stop, end, nullptr, false);
    }
  }
  m_at = end;
}

void WorksheetScanner::ScanStartTag() {
  ++m_at;
  size_t nameColon = 0;
  const std::string_view name = ScanName(&nameColon);
  m_attributes.clear();
  bool selfClosed = false;
  while (true) {
    const char* before = m_at;
    while (m_at < m_end && IsXmlSpace(*m_at)) ++m_at;
    if (m_at >= m_end) DeclineScan();
    if (*m_at == '>') {
      ++m_at;
      break;
    }
    if (*m_at == '/') {
      if (m_end - m_at < 2 || m_at[1] != '>') DeclineScan();
      m_at += 2;
      selfClosed = true;
      break;
    }
    if (m_at == before || m_attributes.size() == kMaxScannedAttributes) DeclineScan();
    size_t colon = 0;
    const std::string_view attribute = ScanName(&colon);
    while (m_at < m_end && IsXmlSpace(*m_at)) ++m_at;
    if (m_at >= m_end || *m_at != '=') DeclineScan();
    ++m_at;
    while (m_at < m_end && IsXmlSpace(*m_at)) ++m_at;
    if (m_at >= m_end || (*m_at != '"' && *m_at != '\'')) DeclineScan();
    const char* close = static_cast<const char*>(std::memchr(m_at + 1, *m_at, size_t(m_end - m_at - 1)));
    if (close == nullptr) DeclineScan();
    ScanCharacters(m_at + 1, close, nullptr, true);
    const bool prefixed = colon != std::string_view::npos;
    m_attributes.push_back({attribute, std::string_view(m_at + 1, size_t(close - m_at - 1)),
                            prefixed ? attribute.substr(0, colon) : std::string_view(),
                            prefixed ? attribute.substr(colon + 1) : attribute});
    m_at = close + 1;
  }
  if (m_opened.empty()) {
    if (m_rootSeen) DeclineScan();  // a second root element
    m_rootSeen = true;
  }
  PushElement(name);
  DeclarePrefixes(m_attributes);
  for (size_t i = 0; i < m_attributes.size(); ++i) {
    const Attribute& a = m_attributes[i];
    const bool named = !a.prefix.empty() && a.prefix != "xmlns";
    if (named && a.prefix != "xml" && !IsDeclared(a.prefix)) DeclineScan();
    for (size_t j = 0; j < i; ++j) {
      const Attribute& b = m_attributes[j];
      if (a.name == b.name) DeclineScan();
      // Two prefixes may name one namespace: the same local name twice is left to the XML reader.
      if (named && !b.prefix.empty() && b.prefix != "xmlns" && a.local == b.local) DeclineScan();
    }
  }
  const bool prefixed = nameColon != std::string_view::npos;
  if (prefixed && !IsDeclared(name.substr(0, nameColon))) DeclineScan();
  const std::string_view local = prefixed ? name.substr(nameColon + 1) : name;
  StartElement(local, m_attributes);
  if (selfClosed) {
    EndElement(local);
    PopElement();
  }
}

void WorksheetScanner::ScanEndTag() {
  m_at += 2;
  size_t colon = 0;
  const std::string_view name = ScanName(&colon);
  while (m_at < m_end && IsXmlSpace(*m_at)) ++m_at;
  if (m_at >= m_end || *m_at != '>') DeclineScan();
  ++m_at;
  if (m_opened.empty() || OpenName() != name) DeclineScan();
  EndElement(colon == std::string_view::npos ? name : name.substr(colon + 1));
  PopElement();
}

void WorksheetScanner::PushElement(std::string_view name) {
  m_opened.push_back(m_openNames.size());
  m_openNames.append(name);
}

std::string_view WorksheetScanner::OpenName() const {
  return std::string_view(m_openNames).substr(m_opened.back());
}

void WorksheetScanner::PopElement() {
  m_openNames.resize(m_opened.back());
  m_opened.pop_back();
  while (!m_prefixes.empty() && m_prefixes.back().second > m_opened.size()) m_prefixes.pop_back();
}

void WorksheetScanner::DeclarePrefixes(const std::vector<Attribute>& attributes) {
  for (const Attribute& a : attributes) {
    if (a.prefix != "xmlns") continue;
    const std::string_view prefix = a.local;
    if (prefix == "xml" || prefix == "xmlns" || a.value.empty()) DeclineScan();
    m_prefixes.emplace_back(std::string(prefix), m_opened.size());
  }
}

bool WorksheetScanner::IsDeclared(std::string_view prefix) const {
  for (auto at = m_prefixes.rbegin(); at != m_prefixes.rend(); ++at) {
    if (at->first == prefix) return true;
  }
  return false;
}

// The value of the attribute named so (qualified), its references resolved,
// in `out`; false (and `out` empty) when the element lacks it.
bool WorksheetScanner::AttributeValue(const std::vector<Attribute>& attributes, std::string_view name,
                                      std::u16string& out) {
  out.clear();
  for (const Attribute& a : attributes) {
    if (a.name != name) continue;
    ScanCharacters(a.value.data(), a.value.data() + a.value.size(), &out, true);
    return true;
  }
  return false;
}

// What the XML reader's loop does with each element (see ReadWorksheetXml):
// rows and cells wherever they stand, and in a cell its value, its inline
// string (phonetic runs left out) and its formula (skipped). In a shared
// strings part: each string item (<si>) wherever it stands.
void WorksheetScanner::StartElement(std::string_view local, const std::vector<Attribute>& attributes) {
  switch (m_mode) {
    case Mode::Outside:
      if (m_strings != nullptr) {
        if (local == "si") {
          m_poll();
          m_value.clear();
          m_textFull = false;
          m_phonetic = 0;
          m_mode = Mode::Item;
        }
        break;
      }
      m_poll();
      if (local == "row") {
        AttributeValue(attributes, "r", m_scratch);
        qint64 r = 0;
        bool ok = CellValues::PlainDigits(QStringView(m_scratch), r);
        if (!ok) r = QStringView(m_scratch).toLongLong(&ok);
        if (ok && r > SheetGrid::kMaxRows) throw FileError(SheetGrid::TooLargeText());
        m_row = ok && r >= 1 ? int(r - 1) : m_row + 1;
        m_column = -1;
      } else if (local == "c") {
        StartCell(attributes);
      }
      break;
    case Mode::Cell:
      if (local == "c") DeclineScan();  // a cell in a cell
      if (local == "v") {
        m_value.clear();
        m_valueWritten = true;
        m_mode = Mode::Value;
      } else if (local == "is") {
        m_value.clear();
        m_phonetic = 0;
        m_mode = Mode::Item;
      } else if (local == "f") {
        m_formula = true;
        m_skipDepth = m_opened.size();
        m_mode = Mode::Skip;
      }
      break;
    case Mode::Item:
      if (local == "rPh") {
        ++m_phonetic;
      } else if (local == "t" && m_phonetic == 0) {
        m_mode = Mode::ItemText;
      } else if (local == "is" || local == "si" || local == "c") {
        DeclineScan();  // an item in an item, a cell in a cell
      }
      break;
    case Mode::Value:
    case Mode::ItemText:
      DeclineScan();  // markup inside a value or a text
    case Mode::Skip:
      break;
  }
}

void WorksheetScanner::StartCell(const std::vector<Attribute>& attributes) {
  int r = m_row;
  int c = m_column + 1;
  AttributeValue(attributes, "r", m_scratch);
  if (!CellValues::ParseReference(QStringView(m_scratch), r, c)) {
    r = m_row;
    c = m_column + 1;
  }
  m_row = r;
  m_column = c;
  AttributeValue(attributes, "t", m_type);
  m_style = 0;
  if (AttributeValue(attributes, "s", m_scratch)) {
    qint64 style = 0;
    m_style =
        CellValues::PlainDigits(QStringView(m_scratch), style) && style <= std::numeric_limits<int>::max()
            ? int(style)
            : QStringView(m_scratch).toInt();
  }
  m_value.clear();
  m_formula = false;
  m_valueWritten = false;
  m_mode = Mode::Cell;
}

void WorksheetScanner::EndElement(std::string_view local) {
  switch (m_mode) {
    case Mode::Cell:
      if (local == "c") {
        if (m_formula) {
          m_values->StoreFormula(*m_grid, m_row, m_column, QStringView(m_type), QStringView(m_value), m_style,
                                 m_valueWritten);
        } else {
          m_values->Store(*m_grid, m_row, m_column, QStringView(m_type), QStringView(m_value), m_style);
        }
        m_mode = Mode::Outside;
      }
      break;
    case Mode::Value:
      m_mode = Mode::Cell;
      break;
    case Mode::Item:
      if (local == "rPh") {
        --m_phonetic;
      } else if (local == "is" || local == "si") {
        // The end of the item: items in items were left to the XML reader.
        if (m_strings == nullptr) {
          m_mode = Mode::Cell;
        } else {
          m_text += qsizetype(m_value.size());
          if (m_text > m_textLimit) throw FileError(m_textRefusal);
          m_strings->append(
              QString(reinterpret_cast<const QChar*>(m_value.data()), qsizetype(m_value.size())));
          m_mode = Mode::Outside;
          if (qsizetype(m_strings->size()) >= m_stringLimit) throw WorksheetStringsComplete();
        }
      }
      break;
    case Mode::ItemText:
      m_mode = Mode::Item;
      break;
    case Mode::Skip:
      if (m_opened.size() == m_skipDepth) m_mode = Mode::Cell;
      break;
    case Mode::Outside:
      break;
  }
}

}  // namespace plat::sheet
