/*
 * Turns a memo's lines into text and back, and copies the container's font once, so later changes
 * there do not follow.
 */
#include "platform/report/TfrxMemoView.h"

namespace plat::report {

TfrxMemoView::TfrxMemoView(TfrxComponent* owner) {
  if (owner && owner->ContainerFont()) Font = *owner->ContainerFont();
}

QString TfrxMemoView::MemoText() const {
  QString text;
  for (const QString& line : Lines) text += line + QStringLiteral("\r\n");
  return text;
}

void TfrxMemoView::SetMemoText(const QString& text) {
  Lines.clear();
  int start = 0;
  const int n = int(text.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    Lines << text.mid(start, i - start);
    // Steps over the second half of a pair: "a\r\nb" gives "a" and "b" with no empty line between.
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) Lines << text.mid(start);
}

}  // namespace plat::report
