/*
 * Finds web addresses line by line with one pattern and uses the result twice: LinkMarks colours
 * them through the document's highlighter, and LinkHints looks up the one under the mouse. Nothing
 * is cached between the two, so both follow the current text and agree on where a link starts and
 * ends.
 */
#include "platform/ui/TextLinks.h"

#include <QEvent>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>

namespace plat::ui {
namespace {

class LinkMarks : public QSyntaxHighlighter {
 public:
  explicit LinkMarks(QTextDocument* document) : QSyntaxHighlighter(document) {
    m_format.setForeground(QColor(0, 102, 204));
    m_format.setFontUnderline(true);
  }

 protected:
  void highlightBlock(const QString& text) override {
    // A highlighter's formats lie over the text without editing it, and Qt calls this again for a
    // block that changes.
    for (const TextLink& link : FindTextLinks(text)) setFormat(link.start, link.length, m_format);
  }

 private:
  QTextCharFormat m_format;
};

// Shows the address under the mouse as the viewport's hint.
class LinkHints : public QObject {
 public:
  LinkHints(QTextEdit* edit) : QObject(edit), m_edit(edit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    // The event's position is relative to the viewport, as cursorForPosition expects, because the
    // filter sits on the viewport and not on the edit.
    const QTextCursor cursor = m_edit->cursorForPosition(help->pos());
    const int column = cursor.positionInBlock();
    for (const TextLink& link : FindTextLinks(cursor.block().text())) {
      // The end is exclusive: a link at 4 with length 9 answers for columns 4 to 12.
      if (column >= link.start && column < link.start + link.length) {
        QToolTip::showText(help->globalPos(), link.address, m_edit->viewport());
        return true;
      }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }

 private:
  QTextEdit* m_edit;
};

}  // namespace

QList<TextLink> FindTextLinks(const QString& line) {
  // An address ends at a blank, a quote or angle bracket, or full-width text.
  static const QRegularExpression address(
      QStringLiteral(
          R"((?:https?://|ftp://|www\.)[^\s<>"'\x{3000}-\x{303F}\x{FF00}-\x{FFEF}\x{4E00}-\x{9FFF}]+)"),
      QRegularExpression::CaseInsensitiveOption);
  QList<TextLink> links;
  auto matches = address.globalMatch(line);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    QString text = match.captured();
    // Sentence punctuation after an address is not part of it.
    while (!text.isEmpty() && QStringLiteral(".,;:!?)").contains(text.back())) text.chop(1);
    const int prefix = static_cast<int>(text.indexOf(QStringLiteral("://")));
    if (text.size() <= (prefix < 0 ? 4 : prefix + 3)) continue;  // a prefix alone
    links.append({static_cast<int>(match.capturedStart()), static_cast<int>(text.size()), text});
  }
  return links;
}

void ShowTextLinks(QTextEdit* edit) {
  // Neither object is stored: the document owns the marks and the edit owns the hints.
  new LinkMarks(edit->document());
  edit->viewport()->installEventFilter(new LinkHints(edit));
}

}  // namespace plat::ui
