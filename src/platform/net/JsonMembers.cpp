/*
 * Parses one JSON object in a single forward pass and returns its top-level members as text,
 * without building a tree. The parsing steps share one cursor, m_pos: Members reads each name with
 * String and each value with Value, which picks a reader by the first byte. Nested objects and
 * arrays are checked by Container, which calls back into Value, but only their source span is
 * kept. The first failure ends the whole parse, and the cursor is not rewound, so a Reader serves
 * one call of Members.
 */
#include "platform/net/JsonMembers.h"

namespace plat::net {
namespace {

// A strict recursive reader over the UTF-8 bytes; every method returns false on
// malformed input and leaves m_pos past what it read.
class Reader {
 public:
  explicit Reader(const QByteArray& text) : m_text(text) {}

  std::optional<QMap<QString, JsonRawValue>> Members() {
    QMap<QString, JsonRawValue> members;
    SkipBlanks();
    if (!Take('{')) return std::nullopt;
    SkipBlanks();
    if (!Take('}')) {
      do {
        SkipBlanks();
        QString name;
        JsonRawValue value;
        if (!String(name)) return std::nullopt;
        SkipBlanks();
        if (!Take(':') || !Value(value)) return std::nullopt;
        // A repeated name is still parsed in full, so a malformed duplicate fails the text even
        // though its value is dropped.
        if (!members.contains(name)) members.insert(name, value);
        SkipBlanks();
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    }
    SkipBlanks();
    // Anything but blanks after the closing brace, such as a second object, makes the text
    // invalid.
    if (m_pos != m_text.size()) return std::nullopt;
    return members;
  }

 private:
  char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
  bool Take(char c) {
    // Peek returns '\0' at the end as well as for a real zero byte, so the position is tested too.
    if (Peek() != c || m_pos >= m_text.size()) return false;
    ++m_pos;
    return true;
  }
  void SkipBlanks() {
    while (m_pos < m_text.size() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      ++m_pos;
  }

  bool Value(JsonRawValue& out) {
    SkipBlanks();
    const qsizetype start = m_pos;
    const char c = Peek();
    bool ok = false;
    if (c == '"') {
      out.isString = true;
      // The text is stored decoded and without its quotes; only isString then tells "true" in
      // quotes from the bare word.
      return String(out.text);
    }
    if (c == '{' || c == '[') {
      ok = Container();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      ok = Number();
    } else {
      ok = Word("true") || Word("false") || Word("null");
    }
    // The slice starts after the leading blanks but keeps inner ones: from {"a": [1, 2] } the text
    // is "[1, 2]".
    if (ok) out.text = QString::fromUtf8(m_text.mid(start, m_pos - start));
    return ok;
  }

  // A mismatch leaves m_pos alone, so the next word can be tried. What follows is not checked
  // here: "truex" passes, then fails in the caller, which finds neither a comma nor a closing
  // bracket.
  bool Word(const char* word) {
    const QByteArray w(word);
    if (m_text.mid(m_pos, w.size()) != w) return false;
    m_pos += w.size();
    return true;
  }

  bool Digits() {
    const qsizetype start = m_pos;
    while (Peek() >= '0' && Peek() <= '9' && m_pos < m_text.size()) ++m_pos;
    return m_pos > start;
  }

  bool Number() {
    Take('-');
    if (Take('0')) {
      if (Peek() >= '0' && Peek() <= '9') return false;  // no leading zeros
    } else if (!Digits()) {
      return false;
    }
    if (Take('.') && !Digits()) return false;
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_pos;
      // At most one sign is taken, so "1e+-2" fails at Digits.
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }

  bool Container() {
    // Value and Container call each other, so this bounds the stack use. The outermost object is
    // read by Members and does not count.
    if (++m_depth > 512) return false;
    const char close = Peek() == '{' ? '}' : ']';
    const bool object = close == '}';
    ++m_pos;
    SkipBlanks();
    if (!Take(close)) {
      do {
        JsonRawValue ignored;
        if (object) {
          SkipBlanks();
          QString name;
          if (!String(name)) return false;
          SkipBlanks();
          if (!Take(':')) return false;
        }
        // After a comma a value must follow: in "[1,]" Value meets the bracket and fails.
        if (!Value(ignored)) return false;
        SkipBlanks();
      } while (Take(','));
      if (!Take(close)) return false;
    }
    --m_depth;
    return true;
  }

  bool Hex4(char16_t& unit) {
    if (m_pos + 4 > m_text.size()) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = m_text[m_pos++];
      const int digit = (h >= '0' && h <= '9')   ? h - '0'
                        : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                        : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                 : -1;
      if (digit < 0) return false;
      // For "4e2d" the unit grows 4, 78, 1250, 20013, which is 0x4E2D.
      unit = char16_t(unit * 16 + digit);
    }
    return true;
  }

  bool String(QString& out) {
    if (!Take('"')) return false;
    // Bytes are gathered before decoding because a multi-byte character converted byte by byte
    // would be garbled.
    QByteArray plain;  // raw UTF-8 run since the last escape
    out.clear();
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == '"') {
        out += QString::fromUtf8(plain);
        return true;
      }
      // Where char is signed, bytes from 0x80 up are negative; without the cast they would be
      // rejected as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        plain += c;
        continue;
      }
      out += QString::fromUtf8(plain);
      plain.clear();
      const char e = Peek();
      ++m_pos;
      switch (e) {
        case '"':
          out += QLatin1Char('"');
          break;
        case '\\':
          out += QLatin1Char('\\');
          break;
        case '/':
          out += QLatin1Char('/');
          break;
        case 'b':
          out += QLatin1Char('\b');
          break;
        case 'f':
          out += QLatin1Char('\f');
          break;
        case 'n':
          out += QLatin1Char('\n');
          break;
        case 'r':
          out += QLatin1Char('\r');
          break;
        case 't':
          out += QLatin1Char('\t');
          break;
        case 'u': {
          char16_t unit = 0;
          if (!Hex4(unit)) return false;
          // One escape is one UTF-16 unit; a character beyond U+FFFF comes as two escapes whose
          // units end up side by side.
          out += QChar(unit);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // Only a reference, so the bytes must outlive the Reader.
  const QByteArray& m_text;
  qsizetype m_pos = 0;
  int m_depth = 0;
};

}  // namespace

std::optional<QMap<QString, JsonRawValue>> ReadJsonMembers(const QByteArray& json) {
  return Reader(json).Members();
}

}  // namespace plat::net
