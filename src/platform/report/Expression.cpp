/*
 * Parses report expressions into a tree and evaluates it, with Delphi-like conversions between
 * text, numbers and dates. Tokenize splits the text, Parser builds the nodes by recursive descent,
 * and Eval walks them, asking the EvalContext for fields, variables and functions that are not
 * built in. Evaluation does not change the tree, so one parsed Expression can be evaluated again
 * and again. Syntax errors, wrong argument counts, unknown variables and division by zero end in a
 * ReportError thrown by Fail.
 */
#include "platform/report/Expression.h"

#include <QDateTime>
#include <cmath>

#include "platform/base/AppException.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"

namespace plat::report {

struct Expression::Node {
  enum class Kind { Literal, Field, Variable, Call, Unary, Binary };
  Kind kind = Kind::Literal;
  QVariant value;  // Literal
  QString a, b;    // Field: dataset, field; Variable/Call: name (upper case in b); Unary/Binary: operator
  std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodePtr = std::shared_ptr<const Expression::Node>;
using Kind = Expression::Node::Kind;

// String is single-quoted text, a literal; Quoted is double-quoted text, which the parser takes
// only as a field name after a dot.
enum class Tok { End, Number, String, Quoted, Ident, Op };

struct Token {
  Tok type = Tok::End;
  QString text;
  double number = 0;
  int pos = 0;
};

// The noreturn lets a function such as ParsePrimary end in Fail without a return value.
[[noreturn]] void Fail(const QString& why) { throw ReportError(why); }

// The list ends with an End token, so the parser can look ahead without a bounds check. That holds
// as long as taking End leads to Fail, because a Peek after it would read past the list.
std::vector<Token> Tokenize(const QString& s) {
  std::vector<Token> out;
  int i = 0;
  const int n = int(s.size());
  while (i < n) {
    const QChar c = s.at(i);
    if (c.isSpace()) {
      ++i;
      continue;
    }
    Token t;
    t.pos = i;
    if (c.isDigit()) {
      int j = i;
      while (j < n && s.at(j).isDigit()) ++j;
      // The dot belongs to the number only if a digit follows it.
      if (j + 1 < n && s.at(j) == u'.' && s.at(j + 1).isDigit()) {
        ++j;
        while (j < n && s.at(j).isDigit()) ++j;
      }
      // The exponent is read ahead with k and accepted only once a digit is found: 2e5 is one
      // number, while 2e gives the number 2 and the name e.
      if (j < n && (s.at(j) == u'e' || s.at(j) == u'E')) {
        int k = j + 1;
        if (k < n && (s.at(k) == u'+' || s.at(k) == u'-')) ++k;
        if (k < n && s.at(k).isDigit()) {
          while (k < n && s.at(k).isDigit()) ++k;
          j = k;
        }
      }
      t.type = Tok::Number;
      t.text = s.mid(i, j - i);
      t.number = t.text.toDouble();
      i = j;
    } else if (c == u'\'' || c == u'"') {
      const QChar q = c;
      QString text;
      int j = i + 1;
      for (;; ++j) {
        if (j >= n) Fail(QStringLiteral("字符串没有结束"));
        if (s.at(j) == q) {
          // A doubled quote stands for one quote character: 'it''s' gives it's.
          if (j + 1 < n && s.at(j + 1) == q) {
            text += q;
            ++j;
            continue;
          }
          break;
        }
        text += s.at(j);
      }
      t.type = q == u'\'' ? Tok::String : Tok::Quoted;
      t.text = text;
      i = j + 1;
    } else if (c.isLetter() || c == u'_') {
      int j = i;
      while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_')) ++j;
      // One trailing # is part of the name; ParseReference tells variables from functions by it.
      if (j < n && s.at(j) == u'#') ++j;
      t.type = Tok::Ident;
      t.text = s.mid(i, j - i);
      i = j;
    } else {
      static const QStringList twoChar{"<>", "<=", ">="};
      const QString two = s.mid(i, 2);
      t.type = Tok::Op;
      // Tried before the single characters, or <= would fall apart into < and =.
      if (twoChar.contains(two)) {
        t.text = two;
        i += 2;
      } else if (QStringLiteral("+-*/(),.=<>").contains(c)) {
        t.text = c;
        ++i;
      } else {
        Fail(QStringLiteral("无法识别的字符“%1”").arg(c));
      }
    }
    out.push_back(t);
  }
  Token end;
  end.pos = n;
  out.push_back(end);
  return out;
}

// One method per precedence level, each calling the next tighter one: or, and, not, comparison, +
// and -, then * / div mod, sign, primary. So 1+2*3 groups as 1+(2*3).
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

  NodePtr ParseAll() {
    NodePtr root = ParseOr();
    // Anything left over is an error: in "1 2" the tree is complete after 1, and the 2 is
    // reported.
    if (Peek().type != Tok::End) Fail(QStringLiteral("多余的内容“%1”").arg(Peek().text));
    return root;
  }

 private:
  const Token& Peek() const { return m_t[m_i]; }
  Token Take() { return m_t[m_i++]; }
  bool IsOp(const char* op) const { return Peek().type == Tok::Op && Peek().text == QLatin1String(op); }
  bool IsWord(const char* word) const {
    return Peek().type == Tok::Ident && Peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  void Expect(const char* op) {
    if (!IsOp(op)) Fail(QStringLiteral("缺少“%1”").arg(QLatin1String(op)));
    ++m_i;
  }

  static NodePtr Binary(const QString& op, NodePtr l, NodePtr r) {
    auto node = std::make_shared<Expression::Node>();
    node->kind = Kind::Binary;
    node->a = op;
    node->args = {std::move(l), std::move(r)};
    return node;
  }

  NodePtr ParseOr() {
    NodePtr left = ParseAnd();
    while (IsWord("or")) {
      ++m_i;
      left = Binary("OR", left, ParseAnd());
    }
    return left;
  }
  NodePtr ParseAnd() {
    NodePtr left = ParseNot();
    while (IsWord("and")) {
      ++m_i;
      left = Binary("AND", left, ParseNot());
    }
    return left;
  }
  // Binds looser than a comparison, so "not a = b" negates the whole comparison.
  NodePtr ParseNot() {
    if (IsWord("not")) {
      ++m_i;
      auto node = std::make_shared<Expression::Node>();
      node->kind = Kind::Unary;
      node->a = "NOT";
      node->args = {ParseNot()};
      return node;
    }
    return ParseCompare();
  }
  NodePtr ParseCompare() {
    NodePtr left = ParseAdd();
    for (const char* op : {"=", "<>", "<=", ">=", "<", ">"}) {
      if (IsOp(op)) {
        ++m_i;
        // Returns after one operator, so comparisons do not chain: in a<b<c the second < is left
        // over and ParseAll rejects it.
        return Binary(QLatin1String(op), left, ParseAdd());
      }
    }
    return left;
  }
  NodePtr ParseAdd() {
    NodePtr left = ParseMul();
    // The loop groups from the left: 10-4-3 is (10-4)-3, which is 3.
    while (IsOp("+") || IsOp("-")) {
      const QString op = Take().text;
      left = Binary(op, left, ParseMul());
    }
    return left;
  }
  NodePtr ParseMul() {
    NodePtr left = ParseUnary();
    while (IsOp("*") || IsOp("/") || IsWord("div") || IsWord("mod")) {
      // Upper case because Eval matches DIV and MOD in that form.
      const QString op = Take().text.toUpper();
      left = Binary(op, left, ParseUnary());
    }
    return left;
  }
  // A sign binds tighter than * and may repeat. ParseMul calls this for its right side too, so
  // 2*-3 needs no brackets.
  NodePtr ParseUnary() {
    if (IsOp("-") || IsOp("+")) {
      const QString op = Take().text;
      auto node = std::make_shared<Expression::Node>();
      node->kind = Kind::Unary;
      node->a = op;
      node->args = {ParseUnary()};
      return node;
    }
    return ParsePrimary();
  }

  // A dataset field, a variable or a call after its first name.
  NodePtr ParseReference(const QString& name) {
    auto node = std::make_shared<Expression::Node>();
    if (IsOp(".")) {
      ++m_i;
      const Token f = Take();
      if (f.type != Tok::Quoted && f.type != Tok::Ident) Fail(QStringLiteral("“%1.”后缺少字段名").arg(name));
      node->kind = Kind::Field;
      node->a = name;
      node->b = f.text;
      return node;
    }
    if (IsOp("(")) {
      ++m_i;
      node->kind = Kind::Call;
      node->a = name;
      // The name is kept twice: as written for messages and CallFunction, in upper case for
      // matching built-ins.
      node->b = name.toUpper();
      if (!IsOp(")")) {
        node->args.push_back(ParseOr());
        while (IsOp(",")) {
          ++m_i;
          node->args.push_back(ParseOr());
        }
      }
      Expect(")");
      return node;
    }
    const QString upper = name.toUpper();
    // Tested after the dot and the bracket, so a dataset or function of that name is still
    // reachable.
    if (upper == u"TRUE" || upper == u"FALSE") {
      node->kind = Kind::Literal;
      node->value = upper == u"TRUE";
      return node;
    }
    // A bare name: a variable, or a function called without arguments.
    node->kind = upper.endsWith(u'#') ? Kind::Variable : Kind::Call;
    node->a = name;
    node->b = upper;
    return node;
  }

  NodePtr ParsePrimary() {
    const Token t = Take();
    if (t.type == Tok::Number || t.type == Tok::String) {
      auto node = std::make_shared<Expression::Node>();
      node->value = t.type == Tok::Number ? QVariant(t.number) : QVariant(t.text);
      return node;
    }
    if (t.type == Tok::Ident) return ParseReference(t.text);
    if (t.type == Tok::Op && t.text == u"(") {
      NodePtr inner = ParseOr();
      Expect(")");
      return inner;
    }
    if (t.type == Tok::Op && t.text == u"<") {  // <dataset."field"> or <Variable>
      const Token name = Take();
      if (name.type != Tok::Ident) Fail(QStringLiteral("“<”后缺少名称"));
      // Reads just a reference, not a whole expression, so that the closing > is not taken for a
      // comparison.
      NodePtr ref = ParseReference(name.text);
      if (IsOp(">=")) {  // "<a>=1": the ">" closes the reference
        // Rewritten but not consumed: ParseCompare finds = as its next token and goes on to the 1.
        m_t[m_i].text = QStringLiteral("=");
      } else {
        Expect(">");
      }
      return ref;
    }
    if (t.type == Tok::End) Fail(QStringLiteral("表达式不完整"));
    Fail(QStringLiteral("无法识别的“%1”").arg(t.text));
  }

  std::vector<Token> m_t;
  std::size_t m_i = 0;
};

// Bool is left out on purpose of the callers: ToBool and ValueToNumber treat it themselves, and
// Compare takes it as the text True or False.
bool IsNumeric(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

bool IsText(const QVariant& v) { return v.typeId() == QMetaType::QString; }
bool IsDate(const QVariant& v) {
  return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// A number is read as a day serial and a missing value as serial 0; text is parsed last, once the
// other types are ruled out.
QDateTime ToDateTime(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
  if (IsNumeric(v)) return rtl::SerialToDateTime(v.toDouble());
  if (!v.isValid() || v.isNull()) return rtl::SerialToDateTime(0);
  return rtl::StrToDateTime(v.toString());
}

// Text is true only if it reads "true" in any case, so '1' is false. Dates and missing values are
// false as well.
bool ToBool(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (IsNumeric(v)) return v.toDouble() != 0;
  if (IsText(v)) return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  return false;
}

// A missing value counts as 0 against a number, and two missing values are equal as empty texts.
// Two dates compare by time. Mixed types compare as case-sensitive text, so the number 10 comes
// before the text '9'.
int Compare(const QVariant& l, const QVariant& r) {
  if ((IsNumeric(l) || !l.isValid()) && (IsNumeric(r) || !r.isValid()) && (l.isValid() || r.isValid())) {
    const double a = ValueToNumber(l), b = ValueToNumber(r);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  if (IsDate(l) && IsDate(r)) {
    const QDateTime a = ToDateTime(l), b = ToDateTime(r);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  return ValueToText(l).compare(ValueToText(r));
}

// Gives whole results as integers: 6/2 becomes the integer 3, 7/2 stays 3.5. The bound 9e15 lies
// below 2^53, up to which a double holds whole numbers exactly.
QVariant Number(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9e15) return QVariant(qint64(v));
  return QVariant(v);
}

void Arity(const Expression::Node& n, int count) {
  if (int(n.args.size()) != count) Fail(QStringLiteral("函数 %1 需要 %2 个参数").arg(n.a).arg(count));
}

// Declared ahead because BuiltIn and Eval call each other.
QVariant Eval(const Expression::Node& n, EvalContext& ctx);

// Sets handled to false for a name it does not know, so Eval can tell that from a built-in whose
// result is an invalid value.
QVariant BuiltIn(const Expression::Node& n, EvalContext& ctx, bool& handled) {
  handled = true;
  const QString& f = n.b;
  // Evaluates an argument at the moment it is asked for. The index is not checked, so Arity must
  // run first.
  auto arg = [&](int i) { return Eval(*n.args[i], ctx); };
  if (f == u"IIF") {
    Arity(n, 3);
    // Only the chosen branch is evaluated: IIF(<Qty> = 0, 0, 1 / <Qty>) does not divide when Qty
    // is 0.
    return ToBool(arg(0)) ? arg(1) : arg(2);
  }
  if (f == u"FORMATFLOAT") {
    Arity(n, 2);
    return rtl::FormatFloat(ValueToText(arg(0)), ValueToNumber(arg(1)));
  }
  if (f == u"FORMATDATETIME") {
    Arity(n, 2);
    return rtl::FormatDateTime(ValueToText(arg(0)), ToDateTime(arg(1)));
  }
  if (f == u"COPY") {
    Arity(n, 3);
    const QString s = ValueToText(arg(0));
    const qint64 from = qint64(ValueToNumber(arg(1)));
    const qint64 count = qint64(ValueToNumber(arg(2)));
    const qint64 start = qMax<qint64>(1, from);
    // Positions count from 1: COPY('abcdef', 2, 3) takes mid(1, 3), which is 'bcd'. A start past
    // the end or a count of 0 gives empty text.
    if (count <= 0 || start > s.size()) return QString();
    return s.mid(start - 1, count - qMax<qint64>(0, start - from));
  }
  if (f == u"LENGTH") {
    Arity(n, 1);
    return qint64(ValueToText(arg(0)).size());
  }
  if (f == u"TRIM") {
    Arity(n, 1);
    return rtl::Trim(ValueToText(arg(0)));
  }
  if (f == u"UPPERCASE") {
    Arity(n, 1);
    return ValueToText(arg(0)).toUpper();
  }
  if (f == u"LOWERCASE") {
    Arity(n, 1);
    return ValueToText(arg(0)).toLower();
  }
  if (f == u"INTTOSTR") {
    Arity(n, 1);
    return rtl::IntToStr(qint64(ValueToNumber(arg(0))));
  }
  if (f == u"FLOATTOSTR") {
    Arity(n, 1);
    return rtl::FloatToStr(ValueToNumber(arg(0)));
  }
  if (f == u"DATE") {
    Arity(n, 0);
    return Clock::Now().date();
  }
  if (f == u"TIME") {
    Arity(n, 0);
    // Gives text, unlike DATE and NOW, so comparisons with it are text comparisons; the fixed
    // two-digit fields keep those in time order.
    return rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), Clock::Now());
  }
  if (f == u"NOW") {
    Arity(n, 0);
    return Clock::Now();
  }
  handled = false;
  return {};
}

QVariant Eval(const Expression::Node& n, EvalContext& ctx) {
  switch (n.kind) {
    case Kind::Literal:
      return n.value;
    case Kind::Field:
      return ctx.FieldValue(n.a, n.b);
    case Kind::Variable: {
      QVariant v = ctx.Variable(n.b);
      // An invalid value is the context's way to say it does not know the name, so a known
      // variable must come back valid.
      if (!v.isValid()) Fail(QStringLiteral("未知的变量 %1").arg(n.a));
      return v;
    }
    case Kind::Call: {
      bool handled = false;
      // Built-ins go first, so a context function of the same name is not reached.
      QVariant v = BuiltIn(n, ctx, handled);
      if (handled) return v;
      QVariantList args;
      // Unlike in IIF, all arguments are evaluated, from left to right, before the call.
      for (const auto& a : n.args) args << Eval(*a, ctx);
      return ctx.CallFunction(n.a, args);
    }
    case Kind::Unary: {
      const QVariant v = Eval(*n.args[0], ctx);
      if (n.a == u"NOT") return !ToBool(v);
      return Number(n.a == u"-" ? -ValueToNumber(v) : ValueToNumber(v));
    }
    case Kind::Binary: {
      const QString& op = n.a;
      // The right side is not evaluated once the left one decides, so a test such as <n> <> 0 can
      // protect a division after "and".
      if (op == u"AND") return ToBool(Eval(*n.args[0], ctx)) && ToBool(Eval(*n.args[1], ctx));
      if (op == u"OR") return ToBool(Eval(*n.args[0], ctx)) || ToBool(Eval(*n.args[1], ctx));
      const QVariant l = Eval(*n.args[0], ctx);
      const QVariant r = Eval(*n.args[1], ctx);
      if (op == u"+") {
        // One text operand makes + join: 1 + '2' gives 12 as text. Without text it adds numbers,
        // so a date plus 1 gives a day serial, not a date.
        if (IsText(l) || IsText(r)) return ValueToText(l) + ValueToText(r);
        return Number(ValueToNumber(l) + ValueToNumber(r));
      }
      if (op == u"-") return Number(ValueToNumber(l) - ValueToNumber(r));
      if (op == u"*") return Number(ValueToNumber(l) * ValueToNumber(r));
      if (op == u"/" || op == u"DIV" || op == u"MOD") {
        const double a = ValueToNumber(l), b = ValueToNumber(r);
        if (b == 0) Fail(QStringLiteral("除数为零"));
        if (op == u"/") return Number(a / b);
        // Both sides are cut to whole numbers first: 7 div 2.9 is 7 div 2, which is 3. The
        // remainder takes the left side's sign, so -7 mod 2 is -1.
        const qint64 ia = qint64(a), ib = qint64(b);
        // Needed besides the test above: 0.5 is not zero, but it is cut to 0.
        if (ib == 0) Fail(QStringLiteral("除数为零"));
        return QVariant(op == u"DIV" ? ia / ib : ia % ib);
      }
      // Only comparisons get this far, and the last return stands for >=; a new operator must be
      // handled before this point.
      const int c = Compare(l, r);
      if (op == u"=") return c == 0;
      if (op == u"<>") return c != 0;
      if (op == u"<") return c < 0;
      if (op == u">") return c > 0;
      if (op == u"<=") return c <= 0;
      return c >= 0;
    }
  }
  return {};
}

// Visits a node before its arguments and those from left to right, so the lists built from it
// follow the written order of the operands.
template <class F>
void Walk(const Expression::Node& n, F&& visit) {
  visit(n);
  for (const auto& a : n.args) Walk(*a, visit);
}

}  // namespace

Expression Expression::Parse(const QString& text) {
  Expression e;
  // Empty text fails as well, because ParsePrimary meets End. The other methods use m_root without
  // a check and rely on Parse having set it.
  e.m_root = Parser(Tokenize(text)).ParseAll();
  return e;
}

QVariant Expression::Evaluate(EvalContext& context) const { return Eval(*m_root, context); }

std::vector<Expression::FieldRef> Expression::Fields() const {
  std::vector<FieldRef> out;
  Walk(*m_root, [&](const Node& n) {
    // A field used twice is listed twice.
    if (n.kind == Kind::Field) out.push_back({n.a, n.b});
  });
  return out;
}

// Lists, as written, the functions the context has to supply; repeated calls give repeated names.
QStringList Expression::FunctionNames() const {
  QStringList out;
  Walk(*m_root, [&](const Node& n) {
    if (n.kind == Kind::Call && !IsBuiltIn(n.b)) out << n.a;
  });
  return out;
}

bool Expression::UsesTotalPages() const {
  bool uses = false;
  // Compares the upper-case name, so the spelling in the expression does not matter.
  Walk(*m_root, [&](const Node& n) { uses = uses || (n.kind == Kind::Variable && n.b == u"TOTALPAGES#"); });
  return uses;
}

// The list must name the same functions as BuiltIn: one missing here would be reported by
// FunctionNames as a function to supply.
bool Expression::IsBuiltIn(const QString& name) {
  static const QStringList names{"IIF",       "FORMATFLOAT", "FORMATDATETIME", "COPY",       "LENGTH", "TRIM",
                                 "UPPERCASE", "LOWERCASE",   "INTTOSTR",       "FLOATTOSTR", "DATE",   "TIME",
                                 "NOW"};
  return names.contains(name.toUpper());
}

// Missing values become empty text, not 0, so joining an empty field to a text adds nothing.
QString ValueToText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return rtl::FloatToStr(value.toDouble());
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
      return rtl::DateTimeToStr(value.toDateTime());
    case QMetaType::QDate:
      return rtl::DateToStr(value.toDate());
    default:
      return value.toString();
  }
}

// Missing values and blank text count as 0, True as 1 and dates as their day serial; the blank
// test comes before StrToFloat, so an empty field can be summed.
double ValueToNumber(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return 0;
  if (IsNumeric(value)) return value.toDouble();
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
  if (IsDate(value)) return rtl::DateTimeToSerial(ToDateTime(value));
  const QString text = value.toString();
  if (rtl::Trim(text).isEmpty()) return 0;
  return rtl::StrToFloat(text);
}

}  // namespace plat::report
