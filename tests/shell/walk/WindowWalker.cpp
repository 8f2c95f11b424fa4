#include "WindowWalker.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "WindowFit.h"
#include "app/TFrm_Clt_LoginUser.h"
#include "bills/TFrm_AA_ModalAdd1.h"
#include "bills/TFrm_SS_SaleInfo1.h"
#include "book/BookReplacement.h"
#include "book/BookStepQuestions.h"
#include "core/Globals.h"
#include "data/ConnectionDefinitions.h"
#include "data/InstallSettings.h"
#include "data/UpdateGlobals.h"
#include "platform/ui/MdiChildWindow.h"
#include "platform/ui/MdiHost.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/WorkerRegistry.h"
#include "shell/RibbonCommands.h"
#include "shell/ShellGlobals.h"
#include "shell/TFrm_Main.h"
#include "support/BookHolder.h"
#include "support/DbRows.h"
#include "support/ErrorLogFile.h"
#include "support/PumpUntil.h"
#include "tools/DataMaintenance.h"

namespace walktest {
namespace {

const QString kStartPage = QStringLiteral("导航窗口");
constexpr qint64 kStartLimitMs = 60000;
const QString kCompanyPrompt = QStringLiteral("请填写您的公司或个人信息");
const QString kExitQuestion = QStringLiteral("是否确定退出系统？");

// Commands that open a window of their own; the others end the run, lock it,
// hand work to the desktop or work without a window.
bool OpensWindow(const shell::RibbonCommand& command) {
  return !command.form.isEmpty() || command.name == QStringLiteral("B_M_About") ||
         command.name == QStringLiteral("B_S_EditMyPWD");
}

QString Describe(const QWidget* window) {
  return QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" \"") +
         window->windowTitle() + QLatin1Char('"');
}

}  // namespace

WindowWalker::WindowWalker(QObject* parent)
    : QObject(parent), m_shotDir(qEnvironmentVariable("WALK_SCREENSHOTS")) {
  m_sinceStart.start();
  m_startPoll.setInterval(50);
  connect(&m_startPoll, &QTimer::timeout, this, &WindowWalker::PollStart);
  m_startPoll.start();
}

QStringList& WindowWalker::Walked() {
  static QStringList walked;
  return walked;
}

QString& WindowWalker::UpdateInfoUrl() {
  static QString url;
  return url;
}

QStringList& WindowWalker::ExpectedLogLines() {
  static QStringList lines;
  return lines;
}

bool& WindowWalker::ExitRequested() {
  static bool requested = false;
  return requested;
}

bool WindowWalker::WaitFor(const std::function<bool()>& done, int ms) {
  return testsupport::PumpUntil(done, ms);
}

void WindowWalker::Activate(QWidget& window) {
  window.activateWindow();
  EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }, 5000))
      << "the main window did not become the active window";
}

void WindowWalker::Settle() {
  EXPECT_TRUE(WaitFor([] { return plat::ui::WorkerRegistry::Running() == 0; }, 30000)) << "workers still run";
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Start-up: the login dialog, the company prompt, then the walk once the main
// window's own message loop runs (not a dialog's loop inside the start-up).
void WindowWalker::PollStart() {
  QWidget* modal = QApplication::activeModalWidget();
  if (m_sinceStart.elapsed() > kStartLimitMs) {
    // No message loop of the test's own can end a start-up that waits in a dialog.
    std::cerr << "the start-up did not reach the main window within a minute; in front: "
              << (modal != nullptr ? Describe(modal).toStdString() : std::string("no dialog")) << std::endl;
    std::_Exit(1);
  }
  const bool idle = plat::ui::WorkerRegistry::Running() == 0;
  if (auto* login = qobject_cast<app::TFrm_Clt_LoginUser*>(modal)) {
    // The data module has set the program's own address by now.
    if (!UpdateInfoUrl().isEmpty()) data::UpdateInfoUrl = UpdateInfoUrl();
    if (idle && !m_loginSent && login->BitBtn1->isEnabled()) {
      m_loginSent = true;
      // The first operator of the factory data: 管理员, without a password.
      login->Box_LoginUser->SetText(QStringLiteral("管理员"));
      login->Box_LoginUser->SetTag(1);
      login->MaskEdit1->clear();
      QMetaObject::invokeMethod(login->BitBtn1, &QAbstractButton::click, Qt::QueuedConnection);
    }
    return;
  }
  if (modal != nullptr && modal->windowTitle() == kCompanyPrompt) {
    if (idle && !m_promptSent) {
      m_promptSent = true;
      QPointer<QWidget> prompt(modal);
      QMetaObject::invokeMethod(
          this,
          [prompt] {
            if (prompt) ModalWatcher::PressEscape(prompt);
          },
          Qt::QueuedConnection);
    }
    return;
  }
  shell::TFrm_Main* main = shell::Frm_Main;
  if (modal == nullptr && main != nullptr && main->isVisible() &&
      QThread::currentThread()->loopLevel() == 1) {
    m_startPoll.stop();
    QTimer::singleShot(0, this, &WindowWalker::Walk);
  }
}

void WindowWalker::Walk() {
  shell::TFrm_Main* main = shell::Frm_Main;
  if (main == nullptr) {
    ADD_FAILURE() << "no main window";
    QCoreApplication::exit(1);
    return;
  }
  EXPECT_TRUE(m_loginSent && m_promptSent) << "the login or the company prompt was not seen";
  // As a maximised window on a cashier's desktop.
  // The X server applies a new geometry later, and a loaded machine later
  // still: the status bar's panels take their widths from the new size.
  const QRect area = main->screen()->availableGeometry();
  // As it opened, before that: inside the screen, though no window manager
  // here maximises it (the screen is narrower than its own size).
  EXPECT_TRUE(area.contains(main->frameGeometry())) << "the main window opened larger than the screen";
  main->setGeometry(area);
  EXPECT_TRUE(WaitFor([main, area] { return main->size() == area.size(); }, 10000))
      << "the main window did not take the screen's work area";
  Activate(*main);
  Settle();
  EXPECT_EQ(main->MdiHost1->TabCaptions(), QStringList{kStartPage});
  Screenshot(QStringLiteral("main"));
  ExpectFits(*main);
  m_logLines = 0;
  ExpectNoLogLines("after the login");

  m_watcher = new ModalWatcher(this);
  m_watcher->OnShown([this](QWidget* window) {
    Screenshot(window->windowTitle());
    ExpectFits(*window);
  });
  for (const shell::RibbonCommand& command : shell::RibbonCommands()) {
    if (!OpensWindow(command) || !shell::TFrm_Main::CommandAvailable(command)) continue;
    Walked() << command.name;
    WalkCommand(*main, command, CloseBy::ExitButton);
    WalkCommand(*main, command, CloseBy::Escape);
  }

  EnterABillAfterExit(*main);
  WalkTwoOpenWindows(*main);
  RepairTheBook(*main);

  // The end of the run: 退出系统, and Yes to its question.
  m_watcher->Answer(kExitQuestion, QStringLiteral("是"));
  ExitRequested() = true;
  main->dxRibbon1->Command(QStringLiteral("B_S_Close2"))->trigger();
}

void WindowWalker::WalkCommand(shell::TFrm_Main& main, const shell::RibbonCommand& command, CloseBy how) {
  const QString pass = how == CloseBy::ExitButton ? QStringLiteral("退出") : QStringLiteral("Esc");
  SCOPED_TRACE(
      (command.caption + QStringLiteral(" (") + command.name + QStringLiteral(") / ") + pass).toStdString());
  m_watcher->SetCloseBy(how);
  const int before = main.MdiHost1->Children().size();
  QAction* action = main.dxRibbon1->Command(command.name);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  action->trigger();  // a modal window runs (and is closed by the watcher) inside
  Settle();

  if (main.MdiHost1->Children().size() > before) {
    plat::ui::MdiChildWindow* child = main.MdiHost1->ActiveChild();
    ASSERT_NE(child, nullptr);
    QWidget* form = child->Form();
    if (how == CloseBy::ExitButton) {
      Screenshot(command.caption);
      ExpectFits(*form);
    }
    QAbstractButton* exit = ModalWatcher::ExitButton(form);
    if (how == CloseBy::ExitButton && exit != nullptr) {
      exit->click();
    } else {
      if (how == CloseBy::ExitButton) ModalWatcher::WithoutExitButton() << command.caption;
      Activate(main);
      if (QApplication::focusWidget() == nullptr || !form->isAncestorOf(QApplication::focusWidget())) {
        form->setFocus();
      }
      ModalWatcher::PressEscape(form);
    }
    Settle();
  } else {
    EXPECT_FALSE(m_watcher->TakeSeen().isEmpty() && m_watcher->TakeStuck().isEmpty())
        << "the command opened no window";
  }
  CheckClean(main);
}

// 收入开单 opened again after its 退出 is a fresh, working window: a bill
// typed into it is saved.
void WindowWalker::EnterABillAfterExit(shell::TFrm_Main& main) {
  SCOPED_TRACE("收入开单 after 退出: a bill is entered and saved");
  main.dxRibbon1->Command(QStringLiteral("B_Y_SRKD"))->trigger();
  Settle();
  ASSERT_EQ(main.MdiHost1->TabCaptions(), QStringList({kStartPage, QStringLiteral("收入开单")}));
  auto* window = qobject_cast<bills::TFrm_AA_ModalAdd1*>(main.MdiHost1->ActiveChild()->Form());
  ASSERT_NE(window, nullptr);
  bills::TFrm_SS_SaleInfo1* bill = window->BillFrame;
  ASSERT_TRUE(WaitFor([&] { return !bill->Edit1->text().isEmpty(); }, 10000)) << "no bill code was proposed";
  const QString code = bill->Edit1->text();
  Activate(main);
  bill->Edit4->setFocus();
  bill->Edit4->selectAll();
  QTest::keyClicks(bill->Edit4, QStringLiteral("66.5"));
  QSignalSpy saved(bill, &bills::TFrm_SS_SaleInfo1::SaveFinished);
  QTest::keyClick(bill->Edit4, Qt::Key_S, Qt::AltModifier);  // 保存(&S)
  ASSERT_TRUE(WaitFor([&] { return saved.count() > 0; }, 20000)) << "the save did not finish";
  Settle();
  EXPECT_EQ(testsupport::QueryRows(core::DbPoolName,
                                   QStringLiteral("select t_amt,jsfs_name from ss_sale where billcode='") +
                                       code + QLatin1Char('\'')),
            QStringList{QStringLiteral("66.5,销售收入")});
  ModalWatcher::ExitButton(window)->click();
  Settle();
  CheckClean(main);
}

// With several tab windows open, Esc closes the one in front and only that one.
void WindowWalker::WalkTwoOpenWindows(shell::TFrm_Main& main) {
  SCOPED_TRACE("收入查询, 支出开单 and 收入开单 open together / Esc");
  const QStringList commands = {QStringLiteral("B_Y_SRCX"), QStringLiteral("B_Y_ZCKD"),
                                QStringLiteral("B_Y_SRKD")};
  for (const QString& name : commands) {
    main.dxRibbon1->Command(name)->trigger();
    Settle();
  }
  QStringList expected = {kStartPage, QStringLiteral("收入查询"), QStringLiteral("支出开单"),
                          QStringLiteral("收入开单")};
  ASSERT_EQ(main.MdiHost1->TabCaptions(), expected);
  while (expected.size() > 1) {
    Activate(main);
    plat::ui::MdiChildWindow* front = main.MdiHost1->ActiveChild();
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->Caption(), expected.last());
    front->Form()->setFocus();
    ModalWatcher::PressEscape(front->Form());
    Settle();
    expected.removeLast();
    if (!WaitFor([&] { return main.MdiHost1->TabCaptions() == expected; }, 3000)) {
      ADD_FAILURE() << "after Esc the tabs are " << main.MdiHost1->TabCaptions().join(", ").toStdString();
      break;
    }
  }
  CheckClean(main);
}

// Presses 修复数据, its question answered 是, while the operator is in
// another program (no window of this one is active), and looks at the box
// its result comes in whose text starts with `result`: it is pressed 确定
// once it has stood a while. The box runs its own message loop inside the
// work's hand-back, so a timer looks at it (the watcher leaves boxes alone
// while the work that shows them still runs).
WindowWalker::RepairBox WindowWalker::PressRepair(shell::TFrm_Main& main, const QString& result) {
  m_watcher->Answer(data::RepairQuestion(data::BookBytes()), QStringLiteral("是"));
  struct Seen {
    QPointer<QMessageBox> box;
    QElapsedTimer since;
    bool answered = false;
    RepairBox told;
  };
  auto seen = std::make_shared<Seen>();
  QTimer look;
  look.setInterval(50);
  connect(&look, &QTimer::timeout, this, [seen, result] {
    if (seen->answered) return;
    if (!seen->since.isValid()) {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box != nullptr && box->isVisible() && ModalWatcher::AsRead(box->text()).startsWith(result)) {
          seen->box = box;
          seen->told.text = ModalWatcher::AsRead(box->text());
          seen->told.owner = box->parentWidget();
          seen->since.start();
        }
      }
      return;
    }
    if (seen->box.isNull() || !seen->box->isVisible()) {
      seen->told.gone = true;
      seen->answered = true;
      return;
    }
    if (seen->since.elapsed() < 2000) return;
    seen->told.stayed = QApplication::activeModalWidget() == seen->box.data();
    seen->answered = true;
    if (seen->box->buttons().size() == 1) {
      QMetaObject::invokeMethod(seen->box->buttons().first(), &QAbstractButton::click, Qt::QueuedConnection);
    }
  });
  look.start();
  {
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("another program"));
    elsewhere.show();
    Activate(elsewhere);
  }
  EXPECT_TRUE(WaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));
  main.dxRibbon1->Command(QStringLiteral("B_T_Xfsj"))->trigger();
  EXPECT_TRUE(WaitFor([&] { return seen->answered && plat::ui::WorkerRegistry::Running() == 0; }, 90000))
      << "no result box came, or it was not closed";
  look.stop();
  Settle();
  QStringList boxes;
  for (const ModalSeen& modal : m_watcher->TakeSeen()) boxes << modal.text.left(6);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("【修复数据】")}) << "only the question was the watcher's";
  return seen->told;
}

// 修复数据 on the walk's book: refused at once while another running program
// has the book open (the file byte for byte), then, on the sound book alone,
// done with the name of the book kept. Either result box belongs to the main
// window, above which it stays until its 确定 is pressed, wherever the
// operator was while the work ran.
void WindowWalker::RepairTheBook(shell::TFrm_Main& main) {
  const QString book = data::DataFilePath();
  const auto bytes = [&book] {
    QByteArray all;
    for (const QString& path : {book, book + QStringLiteral("-wal")}) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) all += file.readAll();
    }
    return all;
  };
  {
    SCOPED_TRACE("修复数据 while another program holds the book: refused at once");
    const QByteArray before = bytes();
    testsupport::BookHolder holder(book, data::DatabasePassword());
    ASSERT_TRUE(holder.Held());
    const RepairBox told = PressRepair(main, tools::kRepairRefused);
    EXPECT_EQ(told.text,
              tools::kRepairRefused +
                  QStringLiteral("数据文件正被另一个运行中的程序使用（进程号 %1），请先关闭该程序后再试！")
                      .arg(holder.Pid()));
    EXPECT_FALSE(told.gone) << "the result box closed by itself";
    EXPECT_TRUE(told.stayed) << "the result box was not in front";
    EXPECT_EQ(told.owner, &main);
    EXPECT_TRUE(bytes() == before) << "the book was written";
    EXPECT_EQ(data::KeptBooks(), QStringList());
    holder.Release();
    const QStringList logged = NewLogLines();
    EXPECT_TRUE(logged.size() == 1 && logged.first().contains(QStringLiteral("refused")))
        << logged.join(QLatin1Char('\n')).toStdString();
    ExpectedLogLines() << logged;
    CheckClean(main);
  }
  {
    SCOPED_TRACE("修复数据 on a sound book: its result stays until 确定");
    const RepairBox told = PressRepair(main, QStringLiteral("修复成功！"));
    EXPECT_FALSE(told.gone) << "the result box closed by itself";
    EXPECT_TRUE(told.stayed) << "the result box was not in front";
    EXPECT_EQ(told.owner, &main);
    const QStringList kept = data::KeptBooks();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(told.text,
              ModalWatcher::AsRead(QStringLiteral("修复成功！") + data::KeptBookText(kept.first(), 0)));
    const QStringList logged = NewLogLines();
    EXPECT_TRUE(logged.size() == 1 && logged.first().contains(QStringLiteral("the replaced book is kept as")))
        << logged.join(QLatin1Char('\n')).toStdString();
    ExpectedLogLines() << logged;
    CheckClean(main);
  }
}

void WindowWalker::CheckClean(shell::TFrm_Main& main) {
  plat::ui::MdiHost& host = *main.MdiHost1;
  const bool clean = WaitFor(
      [&] {
        return host.Area()->subWindowList().size() == 1 && host.TabCaptions() == QStringList{kStartPage};
      },
      5000);
  if (!clean) {
    QStringList frames;
    for (QMdiSubWindow* frame : host.Area()->subWindowList()) {
      auto* child = qobject_cast<plat::ui::MdiChildWindow*>(frame);
      QWidget* inside = child != nullptr ? child->Form() : frame->widget();
      frames << frame->windowTitle() +
                    (inside == nullptr || !inside->isVisible() ? QStringLiteral(" (empty)") : "");
    }
    ADD_FAILURE() << "left in the work area: " << frames.join(QStringLiteral(", ")).toStdString()
                  << "; tabs: " << host.TabCaptions().join(QStringLiteral(", ")).toStdString();
    // The next command starts from a clean work area.
    for (plat::ui::MdiChildWindow* child : host.Children()) {
      if (child->Caption() != kStartPage) child->close();
    }
    Settle();
  }
  for (const ModalSeen& seen : m_watcher->TakeSeen()) {
    if (seen.messageBox) ADD_FAILURE() << "a message box came: \"" << seen.text.toStdString() << '"';
  }
  for (const QString& stuck : m_watcher->TakeStuck())
    ADD_FAILURE() << "did not close: " << stuck.toStdString();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &main || !top->isVisible() || (top->windowFlags() & Qt::Popup) == Qt::Popup ||
        top->windowType() == Qt::ToolTip) {
      continue;
    }
    ADD_FAILURE() << "left open: " << Describe(top).toStdString();
    top->close();
  }
  ExpectNoLogLines("after the close");
}

void WindowWalker::ExpectNoLogLines(const char* when) {
  const QStringList lines = NewLogLines();
  if (!lines.isEmpty()) {
    ADD_FAILURE() << "written to the error log " << when << ":\n"
                  << lines.join(QLatin1Char('\n')).toStdString();
  }
}

QStringList WindowWalker::NewLogLines() {
  QStringList lines;
  const QDir folder(core::AppBaseDir.Get() + QStringLiteral("/ErrorLog"));
  for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
    lines << testsupport::ErrorLogLines(folder.filePath(name));
  }
  const QStringList fresh = lines.mid(m_logLines);
  m_logLines = lines.size();
  return fresh;
}

void WindowWalker::Screenshot(const QString& name) {
  if (m_shotDir.isEmpty()) return;
  QApplication::processEvents();
  const QString file =
      QStringLiteral("%1/%2_%3.png").arg(m_shotDir).arg(++m_shots, 3, 10, QLatin1Char('0')).arg(name);
  QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

}  // namespace walktest

#include "moc_WindowWalker.cpp"
