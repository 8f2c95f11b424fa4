// Every window the ribbon opens, in the real main window over a fresh program
// folder, as the administrator: each is opened, closed with its 退出 button
// where it has one, opened again and closed with Esc. After each close no
// empty sub-window or orphan tab is left, no dialog stays open, no prompt came
// that was not expected and nothing was written to the error log.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ShellFixture.h"
#include "attachments/Registration.h"
#include "backup/Registration.h"
#include "basedata/Registration.h"
#include "bills/Registration.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerRegistry.h"
#include "printing/Registration.h"
#include "reports/Registration.h"
#include "shell/RibbonCommands.h"
#include "shell/TFrm_Main.h"
#include "tools/Registration.h"

namespace shelltest {
namespace {

const QString kStartPage = QStringLiteral("导航窗口");

enum class CloseBy { ExitButton, Escape };

// The window's own 退出 button ("退出", "退出(&C)", "取消退出(&C)"), shown and enabled.
QAbstractButton* ExitButton(QWidget* window) {
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    QString text = button->text();
    text.remove(QStringLiteral("(&C)"));
    if ((text == QStringLiteral("退出") || text == QStringLiteral("取消退出")) &&
        button->isVisibleTo(window) && button->isEnabled()) {
      return button;
    }
  }
  return nullptr;
}

void Settle() {
  EXPECT_TRUE(QTest::qWaitFor([] { return plat::ui::WorkerRegistry::Running() == 0; }, 30000));
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Closes `window` the asked way; false when it has no 退出 button (Esc then closes it).
bool Close(QWidget* window, CloseBy how) {
  if (how == CloseBy::ExitButton) {
    if (QAbstractButton* exit = ExitButton(window)) {
      exit->click();
      return true;
    }
  }
  QWidget* focus = QApplication::focusWidget();
  QWidget* target = focus != nullptr && window->isAncestorOf(focus) ? focus : window;
  QTest::keyClick(target, Qt::Key_Escape);
  return how == CloseBy::Escape;
}

class WindowWalkTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    bills::RegisterWindows();
    basedata::RegisterWindows();
    reports::RegisterWindows();
    printing::RegisterWindows();
    backup::RegisterWindows();
    attachments::RegisterWindows();
    tools::RegisterWindows();
    plat::ui::SetModalDriver([this](QDialog* dialog) { return DriveDialog(dialog); });
  }

  // A modal dialog of a command: shown, loaded, closed the way of this pass.
  int DriveDialog(QDialog* dialog) {
    dialog->show();
    Settle();
    m_dialogs << dialog->windowTitle();
    Close(dialog, m_closeBy);
    if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000)) {
      ADD_FAILURE() << "dialog \"" << dialog->windowTitle().toStdString() << "\" stayed open";
      dialog->reject();
    }
    return dialog->result();
  }

  // Runs a command, closes what it opened and checks what is left.
  void Walk(shell::TFrm_Main& main, const QString& name, CloseBy how) {
    SCOPED_TRACE((name + (how == CloseBy::ExitButton ? " / 退出" : " / Esc")).toStdString());
    m_closeBy = how;
    m_dialogs.clear();
    const int before = main.MdiHost1->Children().size();
    main.activateWindow();
    ASSERT_TRUE(main.RunCommand(name));
    Settle();
    if (main.MdiHost1->Children().size() > before) {
      plat::ui::MdiChildWindow* child = main.MdiHost1->ActiveChild();
      ASSERT_NE(child, nullptr);
      QWidget* form = child->Form();
      form->setFocus();
      Close(form, how);
      Settle();
    } else {
      EXPECT_FALSE(m_dialogs.isEmpty()) << "the command opened no window";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.MdiHost1->Area()->subWindowList().size() == 1; }, 10000))
        << "an empty sub-window stayed";
    EXPECT_EQ(TabCaptions(main), QStringList{kStartPage});
    EXPECT_EQ(main.MdiHost1->Children().size(), 1);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top != &main && top->isVisible() && top->isWindow() && !(top->windowFlags() & Qt::Popup) &&
          top->windowType() != Qt::ToolTip) {
        ADD_FAILURE() << "left open: " << top->metaObject()->className() << " \""
                      << top->windowTitle().toStdString() << "\"";
      }
    }
    EXPECT_EQ(LogEntries(), QStringList{});
  }

  CloseBy m_closeBy = CloseBy::ExitButton;
  QStringList m_dialogs;
};

TEST_F(WindowWalkTest, EveryRibbonWindowOpensAndClosesWithoutTraces) {
  auto main = StartMainWindow();
  ASSERT_EQ(TabCaptions(*main), QStringList{kStartPage});
  // Commands that open a window of their own; the others end the run, lock
  // it, hand work to the desktop or run without a window.
  QStringList walked;
  for (const shell::RibbonCommand& command : shell::RibbonCommands()) {
    const bool window = !command.form.isEmpty() || command.name == QStringLiteral("B_M_About") ||
                        command.name == QStringLiteral("B_S_EditMyPWD");
    if (!window) continue;
    walked << command.name;
    Walk(*main, command.name, CloseBy::ExitButton);
    Walk(*main, command.name, CloseBy::Escape);
  }
  EXPECT_GE(walked.size(), 35);
}

TEST_F(WindowWalkTest, BillWindowClosedWithExitOpensFreshAndSavesABill) {
  auto main = StartMainWindow();
  main->activateWindow();
  ASSERT_TRUE(main->RunCommand(QStringLiteral("B_Y_SRKD")));
  Settle();
  auto* first = qobject_cast<bills::TFrm_AA_ModalAdd1*>(main->MdiHost1->ActiveChild()->Form());
  ASSERT_NE(first, nullptr);
  QTest::keyClick(first->BillFrame->BitBtn3, Qt::Key_C, Qt::AltModifier);  // 退出(&C)
  Settle();
  EXPECT_EQ(TabCaptions(*main), QStringList{kStartPage});
  EXPECT_EQ(main->MdiHost1->Area()->subWindowList().size(), 1);

  ASSERT_TRUE(main->RunCommand(QStringLiteral("B_Y_SRKD")));
  Settle();
  EXPECT_EQ(TabCaptions(*main), QStringList({kStartPage, "收入开单"}));
  auto* again = qobject_cast<bills::TFrm_AA_ModalAdd1*>(main->MdiHost1->ActiveChild()->Form());
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->isVisible());
  bills::TFrm_SS_SaleInfo1* frame = again->BillFrame;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->Edit1->text().isEmpty(); }, 10000));
  const QString code = frame->Edit1->text();
  frame->Edit4->setText("66");
  frame->Box_JSFS->SetText(QStringLiteral("销售收入"));
  frame->Box_JSZH->SetText(QStringLiteral("现金"));
  QSignalSpy done(frame, &bills::TFrm_SS_SaleInfo1::SaveFinished);
  frame->BitBtn1->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() > 0; }, 20000));
  Settle();
  EXPECT_EQ(DataRows("select t_amt,jsfs_name from ss_sale where billcode='" + code + "'"),
            QStringList{"66,销售收入"});
  EXPECT_EQ(LogEntries(), QStringList{});
}

}  // namespace
}  // namespace shelltest
