/*
 * Turns Chinese text into pinyin initials. GetPinyinInitials scans the text up to its first NUL
 * for phrases with listed initials and hands the stretches between them to CharacterInitials. That
 * goes through code page 936 bytes, where a character's code gives its letter by range or by
 * table. Phrases are looked up first, so their initials replace the letters their characters would
 * get one by one.
 */
#include "platform/cn/PinyinInitials.h"

#include <QHash>
#include <QVector>
#include <algorithm>
#include <iterator>

#include "platform/cn/Cp936.h"

namespace plat {

namespace {

// GB2312 level 1 (B0A1 to D7F9) is sorted by pinyin: each letter starts at the listed character.
struct Level1Start {
  int code;
  char letter;
};
// Must stay in ascending code order for the binary search in Level1Initial. I, U and V are absent
// because no pinyin syllable starts with them.
constexpr Level1Start kLevel1Starts[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr int kLevel1Last = 0xD7F9;
constexpr int kLevel2First = 0xD8A1;
constexpr int kCellsPerRow = 94;

char Level1Initial(int code) {
  // Finds the first start above the code and steps back one: 0xB0C4 gives A, 0xB0C5 gives B. A
  // code below 0xB0A1 would step before the array, so the caller checks the range.
  const auto next = std::upper_bound(std::begin(kLevel1Starts), std::end(kLevel1Starts), code,
                                     [](int c, const Level1Start& start) { return c < start.code; });
  return std::prev(next)->letter;
}

// Lead bytes and trail bytes of GB2312 characters are both above 0xA0.
bool IsHighByte(int byte) { return byte > 0xA0; }

QByteArray InitialsOfBytes(const QByteArray& bytes) {
  QByteArray result;
  result.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    const int hi = static_cast<unsigned char>(bytes[i]);
    const int lo = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (!IsHighByte(hi) || !IsHighByte(lo)) {
      result += static_cast<char>(hi);
      ++i;
      continue;
    }
    i += 2;
    const int code = hi << 8 | lo;
    // Position in level 2: 0xD9A1 gives 1 * 94 + 0 = 94. Codes just after level 1 come out
    // negative, 0xD7FA as -94 + 89 = -5, and keep their bytes.
    const int level2Index = (hi - (kLevel2First >> 8)) * kCellsPerRow + lo - (kLevel2First & 0xFF);
    if (code >= kLevel1Starts[0].code && code <= kLevel1Last) {
      result += Level1Initial(code);
    } else if (level2Index >= 0 && level2Index < kLevel2InitialCount) {
      result += kLevel2Initials[level2Index];
    } else {
      result += static_cast<char>(hi);
      result += static_cast<char>(lo);
    }
  }
  return result;
}

// The initials of a text without phrases and without NUL, character by character.
QString CharacterInitials(const QString& text) {
  QString result;
  for (const Cp936Run& run : SplitToCp936(text)) {
    result += run.unmapped.isEmpty() ? FromCp936(InitialsOfBytes(run.bytes)) : run.unmapped;
  }
  return result;
}

// The phrase table by first character, the longest phrase first.
class PhraseIndex {
 public:
  PhraseIndex() {
    for (int i = 0; i < kPinyinPhraseCount; ++i) {
      const QString text = QString::fromUtf16(kPinyinPhrases[i].text);
      m_byFirst[text.front()].append({text, QString::fromLatin1(kPinyinPhrases[i].initials)});
    }
    for (QVector<Entry>& list : m_byFirst) {
      // InitialsAt returns the first match, so a phrase must come before a shorter one that begins
      // it.
      std::sort(list.begin(), list.end(),
                [](const Entry& a, const Entry& b) { return a.text.size() > b.text.size(); });
    }
  }

  // The phrase starting at `at`, or nullptr.
  const QString* InitialsAt(const QString& text, qsizetype at, qsizetype& length) const {
    const auto it = m_byFirst.constFind(text.at(at));
    if (it == m_byFirst.constEnd()) return nullptr;
    for (const Entry& entry : *it) {
      if (QStringView(text).mid(at, entry.text.size()) == entry.text) {
        length = entry.text.size();
        return &entry.initials;
      }
    }
    return nullptr;
  }

 private:
  struct Entry {
    QString text;
    QString initials;
  };
  QHash<QChar, QVector<Entry>> m_byFirst;
};

const PhraseIndex& Phrases() {
  // Built on the first call and kept until the program ends, so the pointers from InitialsAt stay
  // valid.
  static const PhraseIndex index;
  return index;
}

}  // namespace

QString GetPinyinInitials(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  const QString whole = nul < 0 ? text : text.left(nul);
  const PhraseIndex& phrases = Phrases();
  QString result;
  // Start of the characters not converted yet. When a two-character phrase is found at 3,
  // characters 0 to 2 are converted, its initials follow, and i and plainFrom become 5.
  qsizetype plainFrom = 0;
  for (qsizetype i = 0; i < whole.size();) {
    qsizetype length = 0;
    const QString* initials = phrases.InitialsAt(whole, i, length);
    if (initials == nullptr) {
      ++i;
      continue;
    }
    result += CharacterInitials(whole.mid(plainFrom, i - plainFrom));
    result += *initials;
    i += length;
    plainFrom = i;
  }
  result += CharacterInitials(whole.mid(plainFrom));
  return result;
}

}  // namespace plat
