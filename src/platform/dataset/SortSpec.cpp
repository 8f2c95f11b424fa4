/*
 * Turns a sort text into keys and computes the row order those keys give. The constructor parses
 * the text, Bind looks up each key's position and kind, and Order reads both, so Bind has to run
 * before Order. Order builds one KeyColumn per key, which copies that key's values into a typed
 * array, and then sorts row numbers, not rows. The rows themselves are never moved.
 */
#include "platform/dataset/SortSpec.h"

#include <algorithm>

#include "platform/base/AppException.h"
#include "platform/dataset/FieldConvert.h"

namespace plat::db {

SortSpec::SortSpec(const QString& text) {
  for (const QString& part : text.split(QLatin1Char(';'))) {
    // Blank parts are dropped, so "f1;;f2;" gives two keys, while ":D" has options but no name and
    // throws below.
    if (part.trimmed().isEmpty()) continue;
    const qsizetype colon = part.indexOf(QLatin1Char(':'));
    Key key;
    // Without a colon the position is -1, and left(-1) returns the whole part.
    key.field = part.left(colon).trimmed();
    if (key.field.isEmpty()) throw DbError(QStringLiteral("Invalid index field list '%1'").arg(text));
    const QString options = colon < 0 ? QString() : part.mid(colon + 1).trimmed();
    // Letters apply from left to right, so the last direction wins: "AD" sorts descending. A blank
    // between letters is an unknown option and throws.
    for (QChar c : options) {
      switch (c.toUpper().unicode()) {
        case 'A':
          key.descending = false;
          break;
        case 'D':
          key.descending = true;
          break;
        case 'N':
          key.caseInsensitive = true;
          break;
        default:
          throw DbError(QStringLiteral("Invalid index field list '%1'").arg(text));
      }
    }
    m_keys.append(key);
  }
}

void SortSpec::Bind(const FieldList& fields) {
  for (Key& key : m_keys) {
    key.index = fields.Require(key.field);
    key.kind = fields.At(key.index).kind;
  }
}

namespace {

// One sort key's values of all rows, in a form that compares without QVariant.
class KeyColumn {
 public:
  KeyColumn(const SortSpec::Key& key, std::size_t n, const std::function<QVariant(std::size_t, int)>& value)
      : m_key(key) {
    m_present.resize(n);
    m_mode = ModeOf(key.kind);
    // Every value is taken out once; a stray text in a non-text column makes
    // the key compare as values.
    std::vector<QVariant> values(n);
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = value(i, key.index);
      if (key.kind != FieldKind::String && values[i].typeId() == QMetaType::QString) m_mode = Mode::Variant;
    }
    // Storage is chosen only after the loop above has seen all rows, because a text in the last
    // one still switches the whole key to Variant.
    switch (m_mode) {
      case Mode::Int:
        m_ints.resize(n);
        break;
      case Mode::Float:
        m_floats.resize(n);
        break;
      case Mode::Text:
        m_texts.resize(n);
        break;
      case Mode::Variant:
        m_variants.resize(n);
        break;
    }
    for (size_t i = 0; i < n; ++i) {
      const QVariant& v = values[i];
      m_present[i] = !ValueIsNull(key.kind, v);
      // A NULL row keeps a default slot in the typed array. Ascending tests m_present first, so
      // that slot is never compared.
      if (!m_present[i]) continue;
      switch (m_mode) {
        case Mode::Int:
          m_ints[i] = IntKey(key.kind, v);
          break;
        case Mode::Float:
          m_floats[i] = v.toDouble();
          break;
        case Mode::Text:
          m_texts[i] = v.toString();
          break;
        case Mode::Variant:
          // v refers to this same element, so the move must come after the NULL test has read it.
          m_variants[i] = std::move(values[i]);
          break;
      }
    }
  }

  // <0, 0, >0 for rows a and b, the key's direction applied.
  int Compare(int a, int b) const {
    const int c = Ascending(a, b);
    // The negation covers the NULL rule too: NULLs come first ascending and last descending.
    return m_key.descending ? -c : c;
  }

 private:
  enum class Mode { Int, Float, Text, Variant };

  static Mode ModeOf(FieldKind kind) {
    switch (kind) {
      case FieldKind::Float:
        return Mode::Float;
      case FieldKind::String:
        return Mode::Text;
      case FieldKind::Blob:
        return Mode::Variant;
      default:
        return Mode::Int;
    }
  }

  // Maps a value to an integer that sorts the same way: days for dates, milliseconds for times,
  // and 0 before 1 for booleans.
  static qint64 IntKey(FieldKind kind, const QVariant& v) {
    switch (kind) {
      case FieldKind::Date:
        return v.toDate().toJulianDay();
      case FieldKind::DateTime:
        return v.toDateTime().toMSecsSinceEpoch();
      case FieldKind::Time:
        return v.toTime().msecsSinceStartOfDay();
      case FieldKind::Boolean:
        return v.toBool() ? 1 : 0;
      default:
        return v.toLongLong();
    }
  }

  int Ascending(int a, int b) const {
    if (m_present[a] != m_present[b]) return m_present[a] ? 1 : -1;  // NULL first
    if (!m_present[a]) return 0;
    // Compares with < alone, since the difference of two qint64 values could overflow.
    auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (m_mode) {
      case Mode::Int:
        return order(m_ints[a], m_ints[b]);
      case Mode::Float:
        return order(m_floats[a], m_floats[b]);
      case Mode::Text: {
        const int c = QString::compare(m_texts[a], m_texts[b],
                                       m_key.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      case Mode::Variant:
        return CompareValues(m_key.kind, m_variants[a], m_variants[b], m_key.caseInsensitive);
    }
    return 0;
  }

  const SortSpec::Key& m_key;
  Mode m_mode;
  std::vector<bool> m_present;
  std::vector<qint64> m_ints;
  std::vector<double> m_floats;
  std::vector<QString> m_texts;
  std::vector<QVariant> m_variants;
};

}  // namespace

std::vector<int> SortSpec::Order(const std::vector<const QVector<QVariant>*>& rows) const {
  return Order(rows.size(), [&rows](std::size_t row, int field) { return rows[row]->at(field); });
}

std::vector<int> SortSpec::Order(std::size_t count,
                                 const std::function<QVariant(std::size_t, int)>& value) const {
  std::vector<KeyColumn> columns;
  // Reserving up front keeps the filled columns from being moved as more are added.
  columns.reserve(m_keys.size());
  for (const Key& key : m_keys) columns.emplace_back(key, count, value);
  std::vector<int> order(count);
  // Starts from the rows' given order, which the stable sort keeps for ties. With no keys the
  // result is simply 0, 1, 2 and so on.
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::stable_sort(order.begin(), order.end(), [&columns](int a, int b) {
    for (const KeyColumn& column : columns) {
      // The first key that differs decides. For "f1;f2:D", rows (1,5) and (1,7) tie on f1, and f2
      // then puts the 7 first.
      if (const int c = column.Compare(a, b)) return c < 0;
    }
    return false;
  });
  return order;
}

}  // namespace plat::db
