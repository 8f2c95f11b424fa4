/*
 * Turns filter text into a predicate over rows in three stages. Parser splits the text into tokens
 * and builds a tree of Node by recursive descent, with one function per level of precedence.
 * BindNode mirrors that tree for a given FieldList, resolving names to positions and literals to
 * values once. The bound tree then judges each row without looking names up again. Bad syntax
 * throws from the constructor, an unknown field from Bind.
 */
#include "platform/dataset/FilterText.h"

#include <vector>

#include "platform/base/AppException.h"
#include "platform/dataset/FieldConvert.h"
#include "platform/rtl/Delphi.h"

namespace plat::db {

enum class CompareOp { Eq, Ne, Lt, Gt, Le, Ge };

// And, Or and Not use only children; Compare and IsNull are leaves and use the other members.
// Finished nodes are held as pointers to const, so several bound predicates can share one tree.
struct FilterText::Node {
  enum class Type { And, Or, Not, Compare, IsNull } type = Type::Compare;
  std::vector<std::shared_ptr<const Node>> children;
  // Compare / IsNull
  QString field;
  int caseFold = 0;  // 0 none, 1 upper, -1 lower
  CompareOp op = CompareOp::Eq;
  bool numberLiteral = false;
  QString literal;      // the literal's text (number as written)
  bool negate = false;  // IS NOT NULL
};

namespace {

using Node = FilterText::Node;
using NodePtr = std::shared_ptr<const Node>;

struct Token {
  enum class Kind { End, Ident, Number, Text, Op, Open, Close } kind = Kind::End;
  QString text;
  // 0-based offset of the token's first character; Fail reports it 1-based.
  qsizetype pos = 0;
};

// The grammar functions advance m_next and either return a complete node or throw through Fail.
// m_tokens does not change after the constructor, which is what lets ParseCondition keep
// references into it.
class Parser {
 public:
  explicit Parser(const QString& text) : m_text(text) { Tokenize(); }

  NodePtr Parse() {
    NodePtr root = ParseOr();
    // A complete expression must use up the text: in "a = 1 2" the second number is reported at
    // position 7.
    if (Peek().kind != Token::Kind::End) Fail(Peek());
    return root;
  }

 private:
  [[noreturn]] void Fail(const Token& at) const {
    throw DbError(
        QStringLiteral("Invalid filter expression '%1' at position %2").arg(m_text).arg(at.pos + 1));
  }

  void Tokenize() {
    const QString& s = m_text;
    qsizetype i = 0;
    while (i < s.size()) {
      const QChar c = s[i];
      if (c.isSpace()) {
        ++i;
        continue;
      }
      Token t;
      t.pos = i;
      if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
        t.kind = c == QLatin1Char('(') ? Token::Kind::Open : Token::Kind::Close;
        ++i;
      } else if (c == QLatin1Char('\'')) {
        t.kind = Token::Kind::Text;
        for (++i;; ++i) {
          // t.pos is still the opening quote, so an unclosed text is reported where it starts.
          if (i >= s.size()) Fail(t);
          if (s[i] == QLatin1Char('\'')) {
            // A doubled quote adds one quote and the text goes on: 'it''s' gives it's. A single
            // quote ends it.
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
              t.text += s[++i];
              continue;
            }
            ++i;
            break;
          }
          t.text += s[i];
        }
      } else if (QStringLiteral("=<>!").contains(c)) {
        t.kind = Token::Kind::Op;
        // Two characters are tried before one, otherwise <= would be split into < and =.
        const QString two = s.mid(i, 2);
        t.text = (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                  two == QLatin1String("!="))
                     ? two
                     : QString(c);
        if (t.text == QLatin1String("!")) Fail(t);
        i += t.text.size();
      } else if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')) {
        t.kind = Token::Kind::Number;
        qsizetype j = i + 1;
        // A sign continues the number only straight after e or E: 1e-5 is one token, while 1-5
        // becomes 1 and -5. The loop just collects characters; TryStrToFloat decides whether they
        // form a number.
        while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('e') ||
                                s[j] == QLatin1Char('E') ||
                                ((s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')) &&
                                 (s[j - 1] == QLatin1Char('e') || s[j - 1] == QLatin1Char('E')))))
          ++j;
        t.text = s.mid(i, j - i);
        double unused = 0;
        if (!rtl::TryStrToFloat(t.text, unused)) Fail(t);
        i = j;
      } else if (c.isLetter() || c == QLatin1Char('_')) {
        t.kind = Token::Kind::Ident;
        qsizetype j = i + 1;
        while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_'))) ++j;
        t.text = s.mid(i, j - i);
        i = j;
      } else {
        Fail(t);
      }
      m_tokens.push_back(t);
    }
    // The End token lets Peek read after the last real token. Its position is the text's length,
    // so a filter that stops too early is reported just behind its last character.
    m_tokens.push_back(Token{Token::Kind::End, {}, s.size()});
  }

  const Token& Peek() const { return m_tokens[m_next]; }
  // Stays on End once it is reached, so m_next remains a valid index however often this is called.
  const Token& Take() { return m_tokens[m_next < m_tokens.size() - 1 ? m_next++ : m_next]; }
  bool IsWord(const Token& t, const char* word) const {
    return t.kind == Token::Kind::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool TakeWord(const char* word) {
    if (!IsWord(Peek(), word)) return false;
    Take();
    return true;
  }
  void Expect(Token::Kind kind) {
    if (Peek().kind != kind) Fail(Peek());
    Take();
  }

  // Parses a chain of operands joined by one keyword into a single node. A lone operand is
  // returned as it is, so And and Or nodes have at least two children.
  NodePtr Join(Node::Type type, const char* word, NodePtr (Parser::*operand)()) {
    NodePtr first = (this->*operand)();
    if (!IsWord(Peek(), word)) return first;
    auto node = std::make_shared<Node>();
    node->type = type;
    node->children.push_back(first);
    while (TakeWord(word)) node->children.push_back((this->*operand)());
    return node;
  }
  // Or binds loosest: "a = 1 or b = 2 and c = 3" becomes Or(a = 1, And(b = 2, c = 3)).
  NodePtr ParseOr() { return Join(Node::Type::Or, "or", &Parser::ParseAnd); }
  NodePtr ParseAnd() { return Join(Node::Type::And, "and", &Parser::ParseUnary); }

  NodePtr ParseUnary() {
    // Not covers just the next condition or parenthesis: "not a = 1 and b = 2" is And(Not(a = 1),
    // b = 2). The recursion allows it to be repeated.
    if (TakeWord("not")) {
      auto node = std::make_shared<Node>();
      node->type = Node::Type::Not;
      node->children.push_back(ParseUnary());
      return node;
    }
    if (Peek().kind == Token::Kind::Open) {
      Take();
      NodePtr inner = ParseOr();
      Expect(Token::Kind::Close);
      return inner;
    }
    return ParseCondition();
  }

  NodePtr ParseCondition() {
    auto node = std::make_shared<Node>();
    const Token& name = Take();
    if (name.kind != Token::Kind::Ident) Fail(name);
    // Without a following parenthesis, upper and lower are ordinary field names.
    if ((IsWord(name, "upper") || IsWord(name, "lower")) && Peek().kind == Token::Kind::Open) {
      node->caseFold = IsWord(name, "upper") ? 1 : -1;
      Take();
      const Token& inner = Take();
      if (inner.kind != Token::Kind::Ident) Fail(inner);
      node->field = inner.text;
      Expect(Token::Kind::Close);
    } else {
      node->field = name.text;
    }
    if (TakeWord("is")) {
      node->type = Node::Type::IsNull;
      node->negate = TakeWord("not");
      if (!TakeWord("null")) Fail(Peek());
      return node;
    }
    const Token& op = Take();
    if (op.kind != Token::Kind::Op) Fail(op);
    static const QHash<QString, CompareOp> ops{
        {"=", CompareOp::Eq}, {"<>", CompareOp::Ne}, {"!=", CompareOp::Ne}, {"<", CompareOp::Lt},
        {">", CompareOp::Gt}, {"<=", CompareOp::Le}, {">=", CompareOp::Ge}};
    // The tokenizer produces just the seven operators listed in ops, so the lookup does not fall
    // back to a default.
    node->op = ops.value(op.text);
    const Token& lit = Take();
    if (lit.kind != Token::Kind::Number && lit.kind != Token::Kind::Text) Fail(lit);
    node->numberLiteral = lit.kind == Token::Kind::Number;
    node->literal = lit.text;
    return node;
  }

  QString m_text;
  std::vector<Token> m_tokens;
  size_t m_next = 0;
};

// c is the order of the field value against the literal: below, equal to or above zero.
bool Holds(CompareOp op, int c) {
  switch (op) {
    case CompareOp::Eq:
      return c == 0;
    case CompareOp::Ne:
      return c != 0;
    case CompareOp::Lt:
      return c < 0;
    case CompareOp::Gt:
      return c > 0;
    case CompareOp::Le:
      return c <= 0;
    case CompareOp::Ge:
      return c >= 0;
  }
  return false;
}

bool IsNumericKind(FieldKind k) {
  return k == FieldKind::Integer || k == FieldKind::Int64 || k == FieldKind::Float || k == FieldKind::Boolean;
}
bool IsTemporalKind(FieldKind k) {
  return k == FieldKind::Date || k == FieldKind::DateTime || k == FieldKind::Time;
}
int Order(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }

// One comparison with its field and literal resolved.
struct BoundCompare {
  const Node* node;
  int index;
  FieldKind kind;
  bool hasNumber = false;
  double number = 0;
  QVariant typed;  // the literal as a value of a date field

  // The first rule that fits decides: NULL, number, date, and text last. UPPER and LOWER ask for
  // text, so they skip the number and date rules.
  bool Eval(const RowView& row) const {
    const QVariant v = row.Value(index);
    // The inequality flips the null test when negate is set, giving IS NOT NULL.
    if (node->type == Node::Type::IsNull) return ValueIsNull(kind, v) != node->negate;
    // NULL fails even <>. There is no third result, so a Not above this comparison turns it into
    // true.
    if (ValueIsNull(kind, v)) return false;
    if (node->caseFold == 0 && hasNumber && IsNumericKind(kind))
      return Holds(node->op, Order(ValueAsFloat(kind, v), number));
    if (node->caseFold == 0 && typed.isValid()) return Holds(node->op, CompareValues(kind, v, typed));
    QString text = ValueAsString(kind, v);
    // Text that reads as a number is compared by value when the literal does too: a text field
    // holding 10 satisfies "> 9", although as text 10 sorts before 9.
    if (node->caseFold == 0 && hasNumber) {
      double d = 0;
      if (rtl::TryStrToFloat(text, d)) return Holds(node->op, Order(d, number));
    }
    if (node->caseFold > 0) text = text.toUpper();
    if (node->caseFold < 0) text = text.toLower();
    // Only the field's text was folded, not the literal: upper(name) = 'Abc' matches nothing,
    // 'ABC' does.
    return Holds(node->op, QString::compare(text, node->literal, Qt::CaseSensitive));
  }
};

struct BoundNode {
  Node::Type type;
  std::vector<BoundNode> children;
  BoundCompare compare{};

  // And stops at its first false child, Or at its first true one.
  bool Eval(const RowView& row) const {
    switch (type) {
      case Node::Type::And:
        for (const BoundNode& c : children)
          if (!c.Eval(row)) return false;
        return true;
      case Node::Type::Or:
        for (const BoundNode& c : children)
          if (c.Eval(row)) return true;
        return false;
      case Node::Type::Not:
        return !children.front().Eval(row);
      default:
        return compare.Eval(row);
    }
  }
};

// Copies the shape of the tree and resolves its leaves. The result keeps pointers to the nodes
// passed in, so they must outlive it.
BoundNode BindNode(const Node& node, const FieldList& fields) {
  BoundNode bound{node.type, {}, {}};
  for (const NodePtr& child : node.children) bound.children.push_back(BindNode(*child, fields));
  if (node.type != Node::Type::Compare && node.type != Node::Type::IsNull) return bound;
  BoundCompare& c = bound.compare;
  c.node = &node;
  c.index = fields.Require(node.field);
  c.kind = fields.At(c.index).kind;
  // Quotes make no difference here: both 5 and '5' count as a number.
  c.hasNumber = rtl::TryStrToFloat(node.literal, c.number);
  if (IsTemporalKind(c.kind) && !node.numberLiteral) {
    try {
      // Converted once here instead of for each row. An unquoted number is not read as a date and
      // is compared with the field's text form instead.
      c.typed = ValueFromString(c.kind, node.literal);
    } catch (const ConvertError&) {
      c.typed = QVariant();  // compared as text
    }
  }
  return bound;
}

}  // namespace

// The nodes own their strings, so the tree remains valid after the temporary Parser is gone.
FilterText::FilterText(const QString& text) : m_text(text), m_root(Parser(text).Parse()) {}

// The predicate holds field positions, so it fits only rows laid out like the given fields and
// must be bound again when they change.
std::function<bool(const RowView&)> FilterText::Bind(const FieldList& fields) const {
  auto bound = std::make_shared<const BoundNode>(BindNode(*m_root, fields));
  // The bound tree points into the parsed one: keep both alive.
  return [bound, root = m_root](const RowView& row) { return bound->Eval(row); };
}

}  // namespace plat::db
