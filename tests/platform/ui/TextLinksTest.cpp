// Web addresses in a plain-text box: which runs of a line count as addresses,
// and that marking them changes the look only, with the address as the hint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolTip>

#include "platform/ui/TextLinks.h"

using plat::ui::FindTextLinks;

namespace {

// Tests address detection on single lines, then its effect in a live QTextEdit. FindTextLinks
// returns ranges with their address; ShowTextLinks underlines them in the editor and offers the
// address as a tooltip, leaving text and undo history alone.
TEST(TextLinksTest, AddressesAreFoundUpToABlankPunctuationOrChineseText) {
  struct Case {
    const char* line;
    QStringList addresses;
  };
  const Case cases[] = {
      {"网址 https://www.example.com/a?b=1 欢迎", {"https://www.example.com/a?b=1"}},
      {"见www.example.cn。电话 123", {"www.example.cn"}},
      {"http://a.cn/x, ftp://b.cn/y.", {"http://a.cn/x", "ftp://b.cn/y"}},
      {"HTTP://UPPER.CN（总部）", {"HTTP://UPPER.CN"}},
      {"<http://quoted.cn>", {"http://quoted.cn"}},
      {"只有前缀 http:// 与 www. 不算", {}},
      {"邮箱 a@b.cn 不是网址", {}},
  };
  for (const Case& c : cases) {
    const QString line = QString::fromUtf8(c.line);
    QStringList found;
    for (const plat::ui::TextLink& link : FindTextLinks(line)) {
      // Positions count QString characters, not UTF-8 bytes: in 见www.example.cn the link starts at
      // 1.
      EXPECT_EQ(line.mid(link.start, link.length), link.address) << c.line;
      found << link.address;
    }
    EXPECT_EQ(found, c.addresses) << c.line;
  }
}

TEST(TextLinksTest, MarkedAddressesChangeTheLookOnlyAndShowTheAddressAsHint) {
  QTextEdit edit;
  edit.setAcceptRichText(false);
  // Attached before the text is set, so the marking must follow later changes of content.
  plat::ui::ShowTextLinks(&edit);
  const QString text = QString::fromUtf8("公司主页：http://www.example.com 欢迎访问\n第二行");
  edit.setPlainText(text);
  edit.resize(500, 200);
  edit.show();
  QApplication::processEvents();
  // Created after the text is set and events have run, so it counts only changes made from here
  // on.
  QSignalSpy changed(&edit, &QTextEdit::textChanged);
  EXPECT_EQ(edit.toPlainText(), text);
  EXPECT_FALSE(edit.document()->isUndoAvailable()) << "marking is no edit";

  const QTextBlock first = edit.document()->firstBlock();
  const QList<QTextLayout::FormatRange> formats = first.layout()->formats();
  ASSERT_EQ(formats.size(), 1);
  // 公司主页： takes 5 characters and the address 22, so the range covers positions 5 to 26.
  EXPECT_EQ(formats[0].start, 5);
  EXPECT_EQ(formats[0].length, 22);
  EXPECT_TRUE(formats[0].format.fontUnderline());
  EXPECT_TRUE(first.next().layout()->formats().isEmpty());

  QTextCursor cursor(edit.document());
  // Position 10 lies inside that range, so the hint event lands on the link.
  cursor.setPosition(10);
  const QPoint onLink = edit.cursorRect(cursor).center();
  QHelpEvent hint(QEvent::ToolTip, onLink, edit.viewport()->mapToGlobal(onLink));
  QApplication::sendEvent(edit.viewport(), &hint);
  EXPECT_EQ(QToolTip::text(), "http://www.example.com");
  EXPECT_EQ(changed.count(), 0);
}

}  // namespace
