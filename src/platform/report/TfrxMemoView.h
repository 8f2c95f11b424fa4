#pragma once
// A text box. Its text is a list of lines; expressions in square brackets
// ("[<frxDBDataset1."单据编号">]", "[AmtToCN(<frxDBDataset1."总金额">)]") are
// evaluated when the report is prepared.
#include <QStringList>

#include "platform/report/TfrxComponent.h"

namespace plat::report {

class TfrxMemoView : public TfrxComponent {
 public:
  // A new memo takes its container's font (ParentFont on).
  explicit TfrxMemoView(TfrxComponent* owner = nullptr);
  QString ClassName() const override { return QStringLiteral("TfrxMemoView"); }

  QStringList Lines;
  // Every line followed by "\r\n"; empty when there is no line.
  QString MemoText() const;
  // Split at line breaks ("\r\n", "\n" or "\r"); a break at the very end
  // starts no further line, so "\r\n" is one empty line.
  void SetMemoText(const QString& text);

  report::Align Align = report::Align::None;
  report::HAlign HAlign = report::HAlign::Left;
  report::VAlign VAlign = report::VAlign::Top;
  bool AutoWidth = false;
  bool WordWrap = true;
  bool ParentFont = true;
  ReportFont Font;
  report::Frame Frame;
  QColor Color;  // fill; invalid = none
  report::DisplayFormat DisplayFormat;
};

}  // namespace plat::report
