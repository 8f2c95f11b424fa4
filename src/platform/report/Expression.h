#pragma once
// Expressions of memo texts, parsed by this small language only: literals
// ('text', 12.5, True), dataset fields (<frxDBDataset1."单据编号">,
// frxDBDataset1."总金额"), variables (Page#, TotalPages#, Line#, Date, Time,
// Now), function calls, + - * / div mod, comparisons and and/or/not. There is
// no assignment, no file and no program access: a template edited by hand can
// only compute values.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace plat::report {

// What an expression reads from the report while it is evaluated.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  virtual QVariant FieldValue(const QString& dataset, const QString& field) = 0;
  // Page#, TotalPages#, Line#; an invalid QVariant for an unknown name.
  virtual QVariant Variable(const QString& name) = 0;
  // A registered function; throws ReportError for an unknown one.
  virtual QVariant CallFunction(const QString& name, const QVariantList& args) = 0;
};

class Expression {
 public:
  struct Node;

  // Throws ReportError with the reason for a text that is not an expression.
  static Expression Parse(const QString& text);

  QVariant Evaluate(EvalContext& context) const;

  // Names the expression refers to, for checks before a run.
  struct FieldRef {
    QString dataset, field;
  };
  std::vector<FieldRef> Fields() const;
  QStringList FunctionNames() const;  // calls that are no built-in
  bool UsesTotalPages() const;

  // Built-in functions and variables, upper case.
  static bool IsBuiltIn(const QString& name);

 private:
  std::shared_ptr<const Node> m_root;
};

// Text as a memo prints it: "" for null, FloatToStr for numbers, "True"/"False".
QString ValueToText(const QVariant& value);
// Number from a value: numbers as they are, text converted ("'x' is not a valid
// floating point value" otherwise), null 0.
double ValueToNumber(const QVariant& value);

}  // namespace plat::report
