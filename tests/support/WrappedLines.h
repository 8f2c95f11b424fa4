#pragma once
// Where a text wraps when laid out in lines of `width` pixels in `font`, as a
// word-wrapping label lays it out: the start and length of each line.
#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextLayout>

namespace testsupport {

inline QList<QPair<int, int>> WrappedLines(const QString& text, const QFont& font, int width) {
  QList<QPair<int, int>> lines;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.append({line.textStart(), line.textLength()});
  }
  layout.endLayout();
  return lines;
}

}  // namespace testsupport
