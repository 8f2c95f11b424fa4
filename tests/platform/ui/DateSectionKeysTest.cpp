// A date typed into a date box part by part, with Tab or "-" between the
// parts or with digits alone, gives the date typed and leaves the box only
// when the date is whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/ui/DateSectionKeys.h"

namespace {

struct Typed {
  const char* keys;  // '\t' is Tab, '<' Shift+Tab
  const char* date;
  const char* after;  // what reached the field after the box
};

class DateSectionKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ui::DateSectionKeys::Install(*qApp);
    auto* layout = new QVBoxLayout(&m_window);
    m_box = new QDateEdit(&m_window);
    m_box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_next = new QLineEdit(&m_window);
    layout->addWidget(m_box);
    layout->addWidget(m_next);
    m_window.show();
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
  }
  void Type(const char* keys) {
    m_box->setDate(QDate(2026, 1, 19));
    m_next->clear();
    m_box->setFocus();
    m_box->setSelectedSection(QDateTimeEdit::YearSection);
    TypeKeys(keys);
  }
  static void TypeKeys(const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) {
      QWidget* focus = QApplication::focusWidget();
      if (*k == '\t') {
        QTest::keyClick(focus, Qt::Key_Tab);
      } else if (*k == '<') {
        QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
      } else {
        QTest::keyClicks(focus, QString(QChar::fromLatin1(*k)));
      }
    }
  }

  QWidget m_window;
  QDateEdit* m_box = nullptr;
  QLineEdit* m_next = nullptr;
};

TEST_F(DateSectionKeysTest, TheDateTypedIsTheDateKept) {
  const Typed cases[] = {
      {"2026-11-18", "2026-11-18", ""},        // the separators typed after each jump
      {"20261118", "2026-11-18", ""},          // digits alone
      {"202611\t18", "2026-11-18", ""},        // Tab after a month typed whole
      {"2026\t11\t18", "2026-11-18", ""},      // Tab after every part
      {"2026\t11\t18\tx", "2026-11-18", "x"},  // the Tab after the day leaves the box
      {"2026-1-18", "2026-01-18", ""},         // a month of one digit: "-" moves on
      {"2026\t1\t18\tx", "2026-01-18", "x"},   // a month of one digit: Tab moves on
      {"202611\t\tx", "2026-11-19", "x"},      // the day left as it was
      {"2025\t<\t12", "2025-12-19", ""},       // Shift+Tab goes back as before
  };
  for (const Typed& typed : cases) {
    SCOPED_TRACE(typed.keys);
    Type(typed.keys);
    EXPECT_EQ(m_box->date().toString(Qt::ISODate), QString::fromLatin1(typed.date));
    EXPECT_EQ(m_next->text(), QString::fromLatin1(typed.after));
  }
}

// Ctrl+A (or any selection over more than one part) and a date typed whole:
// the date typed, every part of it, in a date box and a time box alike.
TEST_F(DateSectionKeysTest, ADateTypedOverTheWholeBoxIsTheDateTyped) {
  const Typed cases[] = {
      {"2025-10-14", "2025-10-14", ""},
      {"20251014", "2025-10-14", ""},
      {"2025\t10\t14\tx", "2025-10-14", "x"},
      {"2025-1-4", "2025-01-04", ""},
  };
  for (const Typed& typed : cases) {
    SCOPED_TRACE(typed.keys);
    m_box->setDate(QDate(2024, 3, 5));
    m_next->clear();
    m_box->setFocus();
    QTest::keyClick(m_box, Qt::Key_A, Qt::ControlModifier);
    TypeKeys(typed.keys);
    EXPECT_EQ(m_box->date().toString(Qt::ISODate), QString::fromLatin1(typed.date));
    EXPECT_EQ(m_next->text(), QString::fromLatin1(typed.after));
  }
  // From the month to the end (Shift+End in the month): the year stays.
  m_box->setDate(QDate(2024, 3, 5));
  m_box->setFocus();
  m_box->setSelectedSection(QDateTimeEdit::MonthSection);
  QTest::keyClick(m_box, Qt::Key_End, Qt::ShiftModifier);
  TypeKeys("11-18");
  EXPECT_EQ(m_box->date(), QDate(2024, 11, 18));

  QTimeEdit time(&m_window);
  time.setDisplayFormat(QStringLiteral("HH:mm:ss"));
  time.setTime(QTime(23, 59, 0));
  time.show();
  time.setFocus();
  QTest::keyClick(&time, Qt::Key_A, Qt::ControlModifier);
  TypeKeys("08:30:15");
  EXPECT_EQ(time.time(), QTime(8, 30, 15));
}

TEST_F(DateSectionKeysTest, AClickBetweenTheDigitsAndTheTabLetsTheTabMoveOn) {
  Type("2026");
  QTest::mouseClick(m_box, Qt::LeftButton);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
  EXPECT_EQ(m_next->text(), QStringLiteral("x"));
}

}  // namespace
