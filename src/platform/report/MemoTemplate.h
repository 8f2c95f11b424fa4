#pragma once
// A memo's text cut into literal pieces and bracketed expressions, parsed once
// per run: "单号：[<frxDBDataset1."单据编号">]" gives the literal "单号：" and one
// expression.
#include <QString>
#include <vector>

#include "platform/report/Expression.h"

namespace plat::report {

class MemoTemplate {
 public:
  struct Piece {
    QString literal;  // used when !isExpression
    QString source;   // the expression's text
    Expression expression;
    bool isExpression = false;
  };

  // Throws ReportError naming the failing expression text.
  static MemoTemplate Parse(const QString& text);

  const std::vector<Piece>& Pieces() const { return m_pieces; }
  bool IsPlain() const { return m_plain; }
  bool UsesTotalPages() const;

 private:
  std::vector<Piece> m_pieces;
  bool m_plain = true;
};

}  // namespace plat::report
