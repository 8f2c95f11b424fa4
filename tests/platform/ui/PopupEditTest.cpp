// The popup lookup edit: opening (by button and down arrow), the host's
// set-up before each opening, sizing and placement, picks, closing, plain input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/PopupEdit.h"
#include "platform/ui/RunModal.h"

namespace {

using namespace plat::ui;

// Exercises an edit that borrows a panel from its host window. The panel sits hidden on the
// window, moves into a popup frame while dropped down and returns to its parent on closing.
// InitPopup fires before an opening, which is the handler's chance to size the panel. The tests
// outside the fixture destroy the window or the edit while the panel is away, and check the
// placement arithmetic without any widget.
class PopupEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new QWidget;
    window->resize(500, 300);
    box = new PopupEdit(window);
    box->setObjectName("Box_YWXM");
    box->setGeometry(10, 10, 200, 24);
    panel = new QWidget(window);  // the host's panel, normally hidden on the host
    panel->setObjectName("PL_OneQuery");
    panel->hide();
    search = new QLineEdit(panel);
    search->setObjectName("Edit1");
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(search);
    box->SetPopupControl(panel);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  void TearDown() override {
    // Brings a borrowed panel back to the window before the window is deleted, for tests that end
    // with the popup open.
    box->ClosePopup();
    delete window;
  }

  QWidget* window = nullptr;
  PopupEdit* box = nullptr;
  QWidget* panel = nullptr;
  QLineEdit* search = nullptr;
};

TEST_F(PopupEditTest, DownArrowOpensAfterTheHostSetsThePanelUp) {
  int inits = 0;
  QObject::connect(box, &PopupEdit::InitPopup, [&] {
    ++inits;
    EXPECT_FALSE(box->DroppedDown());  // before the opening
    // The box is 200 wide, so qMax gives 400, and the framed popup measured below is 2 wider.
    panel->resize(qMax(400, box->width()), 250);
  });
  box->Edit()->setFocus();
  QTest::keyClick(box->Edit(), Qt::Key_Down);
  ASSERT_TRUE(box->DroppedDown());
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(panel->window()->width(), 402);  // panel plus the frame
  // Focus moves into the panel on opening, which is why Escape is sent to the search field and not
  // to the box.
  EXPECT_EQ(QApplication::focusWidget(), search);

  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(panel->parentWidget(), window);  // given back to its host

  QTest::mouseClick(box->Button(), Qt::LeftButton);
  EXPECT_TRUE(box->DroppedDown());
  EXPECT_EQ(inits, 2);  // set up again before every opening
}

TEST_F(PopupEditTest, UnsizedPanelGetsTheDesignedSizeAndPickClosesWithTheCaretAtTheEnd) {
  // A value different from the one picked, so the later check proves that Pick() replaces it.
  box->SetTag(3);
  box->DropDown();
  ASSERT_TRUE(box->DroppedDown());
  // No InitPopup handler is connected and nothing sized the panel, so this is the edit's own
  // fallback, frame included.
  EXPECT_EQ(panel->window()->size(), QSize(315, 252));
  box->Pick(QStringLiteral("办公用品采购"), 17);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->Text(), QStringLiteral("办公用品采购"));
  EXPECT_EQ(box->Tag(), 17);
  EXPECT_EQ(box->property("Tag").toInt(), 17);
  // The picked text has six characters, so position 6 is just behind the last one.
  EXPECT_EQ(box->Edit()->cursorPosition(), 6);
  EXPECT_TRUE(box->Edit()->isReadOnly());
}

TEST_F(PopupEditTest, ModalRunClosesAnOpenPopupFirst) {
  box->DropDown();
  ASSERT_TRUE(box->DroppedDown());
  // Starts as true so that the test also fails if the driver is never called.
  bool popupOpenAtExec = true;
  // The driver runs in place of the dialog's own modal loop and returns at once, so nothing waits
  // for a user.
  ModalDriver previous = SetModalDriver([&](QDialog*) {
    popupOpenAtExec = box->DroppedDown();
    return 0;
  });
  QDialog editor;
  RunModal(&editor);
  SetModalDriver(previous);
  EXPECT_FALSE(popupOpenAtExec);
}

TEST_F(PopupEditTest, PlainInputIsAnEditableBoxWithAHintAndNoDropDown) {
  int inits = 0;
  QObject::connect(box, &PopupEdit::InitPopup, [&] { ++inits; });
  box->SetPlainInput(true, QStringLiteral("往来单位"));
  EXPECT_FALSE(box->Edit()->isReadOnly());
  EXPECT_TRUE(box->Button()->isHidden());
  EXPECT_EQ(box->Edit()->placeholderText(), QStringLiteral("请输入往来单位"));
  // Tries both ways in, the call and the key. Neither may open the popup or even announce an
  // opening through InitPopup.
  box->DropDown();
  QTest::keyClick(box->Edit(), Qt::Key_Down);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(inits, 0);
}

// Closing the host window with its drop-down open must not hand the panel back
// to the window that is being destroyed.
TEST(PopupEditLifetime, HostClosedWithTheDropDownOpen) {
  auto* window = new QWidget;
  auto* box = new PopupEdit(window);
  auto* panel = new QWidget(window);
  panel->hide();
  box->SetPopupControl(panel);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  box->DropDown();
  ASSERT_TRUE(box->DroppedDown());
  // While dropped down the panel is not a child of the window, so deleting the window does not by
  // itself delete the panel. The QPointer shows whether it was destroyed too.
  QPointer<QWidget> watch(panel);
  delete window;
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(watch.isNull());
}

// An edit destroyed on its own gives the panel back to its home.
TEST(PopupEditLifetime, EditDestroyedAloneGivesThePanelBack) {
  QWidget window;
  auto* box = new PopupEdit(&window);
  auto* panel = new QWidget(&window);
  panel->hide();
  box->SetPopupControl(panel);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  box->DropDown();
  // Deletes the edit while the panel is still in its popup. Back under the window, the panel is
  // then destroyed with it at the end of the test.
  delete box;
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(panel->parentWidget(), &window);
}

TEST(PopupEditPlacement, BelowTheBoxAboveWhenNoRoomAndInsideTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  const QSize size(400, 250);
  struct Case {
    const char* name;
    QRect edit;
    QPoint topLeft;
  };
  // Below: 100 + 24 = 124. Above: 700 + 24 + 250 = 974 passes the screen's 800, so the top is 700
  // - 250 = 450. Pulled left: 1100 + 400 = 1500 passes 1280, so the left is 1280 - 400 = 880.
  const Case cases[] = {
      {"below", {100, 100, 200, 24}, {100, 124}},
      {"above near the bottom", {100, 700, 200, 24}, {100, 450}},
      {"pulled left at the right edge", {1100, 100, 200, 24}, {880, 124}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PopupEdit::PopupGeometry(c.edit, size, screen), QRect(c.topLeft, size)) << c.name;
  }
}

}  // namespace
