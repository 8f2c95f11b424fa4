#pragma once
// Web addresses in a plain-text box, shown as links: the addresses in the
// text (http://, https://, ftp:// or www. up to the next blank or full-width
// punctuation) are drawn blue and underlined, and resting the mouse on one
// shows the address as a hint. Only the look changes: the box's text, its
// undo history and its textChanged signal are untouched. GUI thread.
#include <QList>
#include <QString>

class QTextEdit;

namespace plat::ui {

struct TextLink {
  int start = 0;  // position in the line
  int length = 0;
  QString address;
};

// The addresses found in one line of text, in order.
QList<TextLink> FindTextLinks(const QString& line);

// Marks the addresses of `edit` from now on, as the text changes.
void ShowTextLinks(QTextEdit* edit);

}  // namespace plat::ui
