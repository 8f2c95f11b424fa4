// Keys pressed while a popup of a bill window is open (the typed-name list,
// a date picker's calendar, a drop-down list, a lookup panel) belong to that
// popup: Esc closes the popup only, Enter and the arrows work in it, and the
// window keeps the bill typed so far. Without a popup, Esc closes the window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "BillFixture.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_AA_ModalEdit1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/PopupKeys.h"
#include "settings/SettingsValues.h"
#include "support/TypeText.h"

namespace billtest {
namespace {

// A key as the keyboard delivers it: to the open popup, which holds the
// keyboard, else to the widget with the focus.
void PressKey(Qt::Key key) {
  QWidget* target = QApplication::activePopupWidget();
  if (target == nullptr) target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key);
}

class PopupKeysTest : public BillTest {
 protected:
  void SetUp() override {
    BillTest::SetUp();
    plat::ui::PopupKeys::Install(*QCoreApplication::instance());
    Exec(
        {"insert into aa_company(companyid,name,namecode,tablecode,useflag) "
         "values(8,'北京恒信科技有限公司','BJHXKJYXGS','DW0008',0),"
         "(9,'北京华联商厦','BJHLSS','DW0009',0)"});
    settings::InputCompanyName = true;
  }
  void TearDown() override {
    settings::InputCompanyName = false;
    BillTest::TearDown();
  }
};

struct Popup {
  const char* name;
  // Opens the popup in the frame (the window is active).
  std::function<void(bills::TFrm_SS_SaleInfo1*)> open;
};

const Popup kPopups[] = {
    {"typed-name list",
     [](bills::TFrm_SS_SaleInfo1* f) {
       QLineEdit* edit = f->Box_Company->Edit();
       edit->setFocus();
       edit->clear();
       testsupport::TypeText(edit, QStringLiteral("北京"));
     }},
    {"date picker",
     [](bills::TFrm_SS_SaleInfo1* f) {
       QDateEdit* picker = f->DateTimePicker2;
       picker->setFocus();
       QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
     }},
    {"remark list",
     [](bills::TFrm_SS_SaleInfo1* f) {
       f->Edit2->addItem(QStringLiteral("常用备注"));
       f->Edit2->setFocus();
       f->Edit2->showPopup();
     }},
    {"lookup panel", [](bills::TFrm_SS_SaleInfo1* f) { f->Box_JSZH->DropDown(); }},
};

TEST_F(PopupKeysTest, KeysOnAnOpenPopupStayWithThePopupAndTheBillStays) {
  auto window = OpenAdd(0);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  bills::TFrm_SS_SaleInfo1* frame = window->BillFrame;
  ASSERT_TRUE(WaitFor([&] { return frame->Box_Company->Edit()->completer() != nullptr; }));
  frame->Edit3->setText(QStringLiteral("别丢了"));
  for (const Popup& popup : kPopups) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}) {
      SCOPED_TRACE(std::string(popup.name) + " key " + std::to_string(key));
      popup.open(frame);
      ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
      PressKey(key);
      QTest::qWait(20);
      if (key == Qt::Key_Escape) {
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      }
      // A popup still open after an arrow is closed by Esc, which closes nothing else.
      if (QApplication::activePopupWidget() != nullptr) PressKey(Qt::Key_Escape);
      QTest::qWait(20);
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(frame->Edit3->text(), QStringLiteral("别丢了"));
      frame->Box_Company->Edit()->clear();
    }
  }
  // Esc without a popup still closes the window.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  frame->Edit3->setFocus();
  QTest::keyClick(frame->Edit3, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
}

// The edit window is a dialog: Esc on its typed-name list closes the list, not the dialog.
TEST_F(PopupKeysTest, EscOnTheNameListOfTheEditWindowKeepsTheDialogOpen) {
  auto edit = std::make_unique<bills::TFrm_AA_ModalEdit1>();
  edit->SaleId = 1;
  edit->SaleType = 0;
  edit->FormShow();
  ASSERT_TRUE(WaitFor([&] { return edit->ActiveWorkers() == 0; }));
  edit->show();
  edit->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(edit.get()));
  bills::TFrm_SS_SaleInfo1* frame = edit->BillFrame;
  ASSERT_TRUE(WaitFor([&] { return frame->Box_Company->Edit()->completer() != nullptr; }));
  kPopups[0].open(frame);
  ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
  PressKey(Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(edit->isVisible());
}

}  // namespace
}  // namespace billtest
