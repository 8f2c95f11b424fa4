// The login dialog driven offscreen: its three modes, the credential check with
// every stored password form, the lock screen, the operator state, the
// remembered login and the failures of the login worker.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <ostream>

#include "AppFixture.h"
#include "app/LoginPicture.h"
#include "app/TFrm_Clt_LoginUser.h"
#include "app/WindowHooks.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "platform/db/CipherPageSize.h"
#include "platform/db/ConnectionPool.h"
#include "platform/fs/Files.h"
#include "platform/os/PasswordHash.h"
#include "platform/os/ProtectedText.h"
#include "platform/os/Shell.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/WaitOverlay.h"
#include "platform/ui/WaitPanel.h"
#include "platform/ui/WorkerHost.h"
#include "support/PageSizeCopy.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace apptest {
namespace {

using app::TFrm_Clt_LoginUser;

// The same text is expected for a wrong password, an operator out of service, one without the
// login flag and a check that fails in the database, so the message never tells the user which of
// these it was.
const QString kWrong = QStringLiteral("操作员或密码有误，请重新输入！");

// Every dialog a test opens goes into m_dialogs, so a test may leave its dialogs open or closed
// and TearDown still releases them. Expected message boxes are queued in m_prompts before the
// action that raises them.
class LoginDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    OpenPool();
  }
  // Releases what is left of the dialogs and waits up to 20 seconds until they are destroyed,
  // before the base fixture is taken down under them. The wait runs the event loop, so a deletion
  // deferred to it can happen here. With an empty list the condition holds at once.
  void TearDown() override {
    // A QPointer turns null when its dialog is destroyed, so a dialog that went away with its
    // parent is skipped.
    for (QPointer<TFrm_Clt_LoginUser>& d : m_dialogs) {
      if (d) plat::ui::ReleaseWindow(d);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(m_dialogs.begin(), m_dialogs.end(), [](auto& d) { return d.isNull(); }); },
        20000));
    AppTest::TearDown();
  }

  // A dialog of that mode, shown, with its preparation done.
  TFrm_Clt_LoginUser* Open(int mode) {
    auto* dialog = new TFrm_Clt_LoginUser(nullptr);
    m_dialogs.append(dialog);
    // The mode is set before show(), so whatever runs on showing already finds it.
    dialog->LoginMode = mode;
    dialog->show();
    EXPECT_TRUE(WaitForWorkers(dialog));
    return dialog;
  }

  // Picks the operator (staffId 0: as the remembered login fills the box), types
  // the password and presses "登录(&O)"; waits for the login worker.
  static void Login(TFrm_Clt_LoginUser* dialog, const QString& name, int staffId, const QString& password,
                    bool remember = false) {
    // On the lock screen the box is disabled and the operator is fixed. The name and staffId are
    // then ignored, and the lock screen tests pass an empty name and 0.
    if (dialog->Box_LoginUser->isEnabled()) {
      dialog->Box_LoginUser->SetText(name);
      dialog->Box_LoginUser->SetTag(staffId);
    }
    dialog->MaskEdit1->setText(password);
    dialog->CheckBox1->setChecked(remember);
    // The refusal message appears during this click or the wait below, so a test that expects one
    // has to queue it before calling Login.
    dialog->BitBtn1->click();
    EXPECT_TRUE(WaitForWorkers(dialog));
  }

  // A successful login hides the dialog but leaves the object alive, which is why tests can still
  // read isVisible() afterwards.
  QList<QPointer<TFrm_Clt_LoginUser>> m_dialogs;
};

// ---- modes -------------------------------------------------------------------------------

struct ModeCase {
  // 1 is the login at program start, 2 the change of operator, 3 the lock screen.
  int mode;
  QString caption;
  bool boxEnabled;
  bool rememberShown;
  bool shortcutShown;
  // Asked by BitBtn2; Yes hides the dialog and No keeps it.
  QString exitQuestion;
  // Whether Yes also emits ExitProgramRequested. Only the lock screen does.
  bool exitsProgram;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModeCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class LoginModeTest : public LoginDialogTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LoginModeTest, ShowsItsModeAndLeavesWithTheModesQuestion) {
  const ModeCase& c = GetParam();
  // The operator is set in all three modes on purpose: mode 3 must show the name in its locked
  // box, while modes 1 and 2 must leave the box empty although a current operator exists.
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  TFrm_Clt_LoginUser* dialog = Open(c.mode);

  EXPECT_EQ(dialog->windowTitle(), c.caption);
  // Found by object name. findChild returns null for an unknown name and the result is used
  // directly, so renaming Image2 in the dialog means changing it here as well.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Image2"))->text(), c.caption);
  EXPECT_EQ(dialog->Box_LoginUser->isEnabled(), c.boxEnabled);
  EXPECT_EQ(dialog->Box_LoginUser->Text(), c.boxEnabled ? QString() : QStringLiteral("管理员"));
  EXPECT_EQ(dialog->CheckBox1->isVisible(), c.rememberShown);
  EXPECT_EQ(dialog->LB_CreateShortCut->isVisible(), c.shortcutShown);
  // The whole text is compared, so a new version, build number or platform word has to be entered
  // here too.
  EXPECT_EQ(dialog->LB_Ver->text(), QStringLiteral("V26.1(Build2026103001)[A10-S1]Linux64位"));
  // With a free box the focus waits in its inner edit, with a locked one in the password edit. The
  // casts give both branches of the conditional one common type.
  EXPECT_EQ(dialog->focusWidget(), c.boxEnabled ? static_cast<QWidget*>(dialog->Box_LoginUser->Edit())
                                                : static_cast<QWidget*>(dialog->MaskEdit1));

  // Esc does not leave the dialog; "退出" asks first, and No keeps it open.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  // Created before the first press, so it counts across both answers. The single signal expected
  // in mode 3 therefore also shows that No sent none.
  QSignalSpy exitRequests(dialog, &TFrm_Clt_LoginUser::ExitProgramRequested);
  (*m_prompts)->ExpectQuestion(c.exitQuestion, plat::ui::Answer::No);
  dialog->BitBtn2->click();
  EXPECT_TRUE(dialog->isVisible());
  (*m_prompts)->ExpectQuestion(c.exitQuestion, plat::ui::Answer::Yes);
  dialog->BitBtn2->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(core::LoginOk);
  EXPECT_EQ(exitRequests.count(), c.exitsProgram ? 1 : 0);
  // Leaving by the exit button clears the flag too, although nobody has logged in.
  EXPECT_FALSE(core::FirstLoginPending);
}

// Modes 1 and 2 differ in the shortcut label and the question; mode 3 locks the box, hides both
// extras and is the one that asks the program to end.
INSTANTIATE_TEST_SUITE_P(
    Modes, LoginModeTest,
    ::testing::Values(ModeCase{1, "系统登录", true, true, true, "是否确定退出系统？", false},
                      ModeCase{2, "系统登录", true, true, false, "是否确定退出更换操作员？", false},
                      ModeCase{3, "离开锁定", false, false, false, "是否确定退出系统？", true}));

// The dialog as the operator sees it: its size, and the Chinese labels drawn.
// With APP_SCREENSHOT_DIR set the picture is kept there as login-dialog.png.
TEST_F(LoginDialogTest, RendersItsTextsAtItsSize) {
  TFrm_Clt_LoginUser* dialog = Open(1);
  const QImage picture = dialog->grab().toImage();
  // toImage() gives device pixels, so these numbers hold at a device pixel ratio of 1.
  EXPECT_EQ(picture.size(), QSize(680, 518));
  // Counts the different colours inside a widget's rectangle, mapped to the dialog's coordinates.
  // A blank area gives 1 and flat two-colour drawing gives 2, so a count above 2 points to text
  // with smoothed edges. QRect::bottom() is top + height - 1, hence the <= in both loops.
  auto inkIn = [&](const QWidget* widget) {
    const QRect area(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) colours.insert(picture.pixel(x, y));
    }
    return colours.size();
  };
  EXPECT_GT(inkIn(dialog->findChild<QLabel*>(QStringLiteral("Label1"))), 2);
  EXPECT_GT(inkIn(dialog->BitBtn1), 2);
  EXPECT_GT(inkIn(dialog->LB_Ver), 2);
  // qgetenv gives an empty array for an unset variable, and then no file is written. The folder
  // has to exist already, because save() does not create it and its failure fails the test.
  const QByteArray folder = qgetenv("APP_SCREENSHOT_DIR");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/login-dialog.png")));
  }
}

// On a screen of 1.5 or 2 device pixels a unit the picture has as many pixels
// and its words are drawn at them, not a picture of one pixel a unit scaled up.
TEST_F(LoginDialogTest, ThePictureIsDrawnAtTheScreensPixelRatio) {
  const QSize size(388, 518);
  const QImage plain = app::LoginPicture(size, 1.0).toImage();
  for (const qreal ratio : {1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    const QPixmap picture = app::LoginPicture(size, ratio);
    // At 1.5 the 388 x 518 units become 582 x 777 pixels, at 2.0 they become 776 x 1036.
    EXPECT_EQ(picture.size(), (QSizeF(size) * ratio).toSize());
    EXPECT_EQ(picture.devicePixelRatio(), ratio);
    const QImage sharp = picture.toImage();
    // This is what a picture drawn at ratio 1 would look like after enlarging; the real one has to
    // differ from it visibly.
    const QImage scaled = plain.scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The words' band: the product name and the title.
    const QRect words(0, int(sharp.height() / 3 - 40 * ratio), sharp.width(), int(100 * ratio));
    // At ratio 2 the band starts at 1036 / 3 - 80 = 265 and is 200 rows high. Measuring only there
    // keeps the plain background from diluting the difference.
    qint64 apart = 0;
    for (int y = words.top(); y <= words.bottom(); ++y) {
      for (int x = words.left(); x <= words.right(); ++x) {
        apart += qAbs(qGray(sharp.pixel(x, y)) - qGray(scaled.pixel(x, y)));
      }
    }
    // The division is between integers, so "greater than 1" asks for a mean difference of at least
    // 2 grey levels. At ratio 2 that is a sum of 2 x 776 x 200 = 310400 or more.
    EXPECT_GT(apart / (words.width() * words.height()), 1) << "the words are the small picture's, scaled";
  }
}

// The first start of a book of an earlier version (1 KiB pages): the upgrade
// step shows its bar, its panel cannot be dismissed, and neither a login nor
// the exit can start before it ends; then the book has the new pages and the
// login goes on as usual.
TEST_F(LoginDialogTest, TheUpgradeStepShowsItsProgressAndNothingStartsBeforeItEnds) {
  // SetUp has already opened the pool, and the file must have no open connection while it is
  // rewritten. If one cannot be closed at once, the test stops here.
  ASSERT_TRUE(plat::db::ConnectionPool::instance().CloseAll(std::chrono::milliseconds(0)));
  testsupport::RewriteAtPageSize(m_app->DataFile(), testsupport::FactoryPassword(),
                                 plat::db::kLegacyPageSize);
  plat::db::ConnectionPool::instance().SetActive(true);
  // Taken before the upgrade and compared after it, to show that the rows survive the change of
  // page size.
  const QStringList staff = Rows(QStringLiteral("select staffid,name from aa_staff order by staffid"));

  // Open() does not fit here: it shows the dialog and waits for the workers before returning, so a
  // slot connected afterwards would miss the progress reports.
  auto* dialog = new TFrm_Clt_LoginUser(nullptr);
  m_dialogs.append(dialog);
  dialog->LoginMode = 1;
  // The slot below captures this local by reference while the dialog lives on until TearDown. The
  // upgrade must therefore be over before the test body returns, which the wait after show()
  // ensures.
  QList<int> shown;
  // Runs on the GUI thread while the upgrade waits for it: the middle of the step.
  QObject::connect(dialog, &TFrm_Clt_LoginUser::UpgradeProgressShown, dialog, [&shown, dialog](int permille) {
    shown << permille;
    // The checks run once, at the second report, when the step has begun and has not yet finished.
    if (shown.size() != 2) return;
    plat::ui::WaitPanel* panel = plat::ui::WaitOverlay::LatestPanel();
    // Inside a lambda ASSERT leaves only the lambda; the test body carries on.
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->PB_Progress()->isVisible());
    EXPECT_EQ(panel->PB_Progress()->value(), permille);
    EXPECT_FALSE(panel->ProgressStep().isEmpty());
    // The dots are removed before comparing, so their number at this moment does not matter.
    EXPECT_EQ(panel->Content().remove(QLatin1Char('.')), QStringLiteral("正在升级数据，请稍候"));
    // With APP_SCREENSHOT_DIR set the dialog is kept there as login-upgrade.png.
    const QByteArray folder = qgetenv("APP_SCREENSHOT_DIR");
    if (!folder.isEmpty())
      dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/login-upgrade.png"));
    panel->SpeedButton1()->click();
    EXPECT_TRUE(plat::ui::WaitOverlay::BlocksInput(dialog->BitBtn1)) << "the X took the panel away";
    EXPECT_TRUE(dialog->UpgradeRunning());
    // The same operator and empty password log in successfully at the end of this test, so here
    // only the running upgrade can hold the login back.
    dialog->Box_LoginUser->SetText(QStringLiteral("管理员"));
    dialog->Box_LoginUser->SetTag(1);
    // click() calls the button without a mouse event, so a panel that merely covers the buttons
    // would not stop these two. No question is queued for the exit either.
    dialog->BitBtn1->click();
    dialog->BitBtn2->click();  // would ask "是否确定退出系统？"
  });
  dialog->show();
  ASSERT_TRUE(WaitForWorkers(dialog));

  // With fewer than two reports the checks in the slot would never have run, and the test would
  // prove nothing about the panel.
  ASSERT_GE(shown.size(), 2);
  // Progress is counted in thousandths, so 1000 is the finished step.
  EXPECT_EQ(shown.last(), 1000);
  EXPECT_FALSE(core::LoginOk) << "a login started during the upgrade";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->UpgradeRunning());
  EXPECT_EQ(plat::ui::WaitOverlay::Over(dialog), nullptr);
  EXPECT_EQ(Rows(QStringLiteral("pragma cipher_page_size")), QStringList{"4096"});
  EXPECT_EQ(Rows(QStringLiteral("select staffid,name from aa_staff order by staffid")), staff);

  Login(dialog, QStringLiteral("管理员"), 1, QString());
  EXPECT_TRUE(core::LoginOk);
}

// Takes the place of the system shell, so that clicks on links and manuals are noted instead of
// starting a program.
class RecordingShell : public plat::os::Shell {
 public:
  void ShellOpen(const QString& pathOrUrl) override { opened << pathOrUrl; }
  QStringList opened;
};

TEST_F(LoginDialogTest, LabelsShowTheirTextsAndOpenTheirTargets) {
  RecordingShell shell;
  // The shell object lives on this test's stack, so it has to be unset at the end. Only EXPECT is
  // used in between, since a failing ASSERT would return and leave a dangling pointer behind.
  plat::os::Shell::SetInstance(&shell);
  // The folder has a name other than "Desktop" and does not exist yet, which shows that its path
  // is read from user-dirs.dirs and that the folder is created on demand.
  const QString desktop = m_userDir.path() + QStringLiteral("/Schreibtisch");
  QDir().mkpath(m_userDir.path() + QStringLiteral("/config"));
  plat::fs::WriteWholeFile(m_userDir.path() + QStringLiteral("/config/user-dirs.dirs"),
                           QStringLiteral("XDG_DESKTOP_DIR=\"%1\"\n").arg(desktop).toUtf8());

  TFrm_Clt_LoginUser* dialog = Open(1);
  (*m_prompts)->ExpectInfo(dialog->LB_Ver->text());
  QTest::mouseClick(dialog->LB_Ver, Qt::LeftButton);
  (*m_prompts)->ExpectInfo(core::CopyrightLong);
  QTest::mouseClick(dialog->LB_CopyRight_S, Qt::LeftButton);
  QTest::mouseClick(dialog->LB_OfficialURL, Qt::LeftButton);
  EXPECT_EQ(shell.opened, QStringList({core::WebsiteUrl}));

  // Without a manual the label stays hidden; a click that still comes says so.
  EXPECT_FALSE(dialog->LB_UseDoc->isVisible());
  (*m_prompts)->ExpectInfo(QStringLiteral("使用说明文件不存在！"));
  dialog->LB_UseDocClick();
  // Both forms of the manual are present, and the check below expects the .doc to be opened in
  // preference to the .CHM.
  for (const QString& name : {QStringLiteral("使用说明.CHM"), QStringLiteral("使用说明.doc")}) {
    plat::fs::WriteWholeFile(AppPath(name), "manual");
  }
  TFrm_Clt_LoginUser* withManual = Open(2);
  EXPECT_TRUE(withManual->LB_UseDoc->isVisible());
  QTest::mouseClick(withManual->LB_UseDoc, Qt::LeftButton);
  EXPECT_EQ(shell.opened.last(), AppPath(QStringLiteral("使用说明.doc")));

  // The desktop shortcut after a question; a second one replaces the first.
  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定创建桌面快捷方式？"), plat::ui::Answer::No);
  QTest::mouseClick(dialog->LB_CreateShortCut, Qt::LeftButton);
  // After No not even the desktop folder may appear.
  EXPECT_FALSE(QDir(desktop).exists());
  for (int i = 0; i < 2; ++i) {
    (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定创建桌面快捷方式？"), plat::ui::Answer::Yes);
    (*m_prompts)->ExpectInfo(QStringLiteral("创建快捷方式成功！"));
    QTest::mouseClick(dialog->LB_CreateShortCut, Qt::LeftButton);
  }
  EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList({QStringLiteral("test_app.desktop")}));
  plat::os::Shell::SetInstance(nullptr);
}

TEST_F(LoginDialogTest, FirstDialogStandsAloneLaterOnesBelongToTheMainWindow) {
  // The main window exists from the start, so the first dialog has no parent because the first
  // login is pending, not for want of a window.
  std::unique_ptr<QWidget> mainWindow(app::CreateMainWindow());
  TFrm_Clt_LoginUser* first = Open(1);
  EXPECT_EQ(first->parentWidget(), nullptr);
  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定退出系统？"), plat::ui::Answer::Yes);
  first->BitBtn2->click();
  EXPECT_FALSE(core::FirstLoginPending);
  // Open() passes a null parent here as well, so the dialog itself picks the main window. As its
  // child it is destroyed together with mainWindow at the end of the test, and the entry in
  // m_dialogs turns null before TearDown.
  EXPECT_EQ(Open(3)->parentWidget(), mainWindow.get());
}

// ---- credentials ---------------------------------------------------------------------

struct CredentialCase {
  const char* what;
  QString stored;  // "<null>" = NULL, "<hash:x>" = the hashed form of x
  // Must be 1 for the operator to log in.
  int loginflag;
  // 1 means out of service, which refuses even the right password.
  int useflag;
  QString typed;
  bool passes;
};

void PrintTo(const CredentialCase& c, std::ostream* os) { *os << c.what; }

class CredentialTest : public LoginDialogTest, public ::testing::WithParamInterface<CredentialCase> {};

TEST_P(CredentialTest, StoredFormDecidesWhichTypedPasswordPasses) {
  const CredentialCase& c = GetParam();
  QString stored = c.stored;
  // For "<hash:s3cret>" mid(6) leaves "s3cret>" and chopped(1) drops the bracket, so "s3cret" is
  // hashed. The other forms go to AddStaff unchanged.
  if (stored.startsWith(QLatin1String("<hash:"))) stored = plat::os::HashPassword(stored.mid(6).chopped(1));
  AddStaff(20, QStringLiteral("张三"), stored, 0, c.loginflag, c.useflag);
  TFrm_Clt_LoginUser* dialog = Open(1);

  if (!c.passes) (*m_prompts)->ExpectInfo(kWrong);
  Login(dialog, QStringLiteral("张三"), 20, c.typed);
  EXPECT_EQ(core::LoginOk.load(), c.passes) << c.what;
  EXPECT_EQ(dialog->isVisible(), !c.passes) << c.what;
  // A refused login must leave the operator name empty, as it was before.
  EXPECT_EQ(core::CurrentStaffName.Get(), c.passes ? QStringLiteral("张三") : QString()) << c.what;
}

// NULL and the empty text are different here: NULL lets any password in, the empty text only an
// empty one. The last two cases type the right password, so it is the flag alone that refuses
// them.
INSTANTIATE_TEST_SUITE_P(
    Forms, CredentialTest,
    ::testing::Values(CredentialCase{"NULL accepts an empty box", "<null>", 1, 0, "", true},
                      CredentialCase{"NULL accepts any text", "<null>", 1, 0, "whatever", true},
                      CredentialCase{"empty accepts an empty box", "", 1, 0, "", true},
                      CredentialCase{"empty refuses text", "", 1, 0, "x", false},
                      CredentialCase{"hash accepts its password", "<hash:s3cret>", 1, 0, "s3cret", true},
                      CredentialCase{"hash refuses another case", "<hash:s3cret>", 1, 0, "S3cret", false},
                      CredentialCase{"hash refuses an empty box", "<hash:s3cret>", 1, 0, "", false},
                      CredentialCase{"legacy plain value still passes", "abc", 1, 0, "abc", true},
                      CredentialCase{"legacy plain value is exact", "abc", 1, 0, "abcd", false},
                      CredentialCase{"out of service", "abc", 1, 1, "abc", false},
                      CredentialCase{"no login flag", "abc", 0, 0, "abc", false}));

// A plain password of older data gives way to the hashed form at its owner's
// first login; a failed attempt changes nothing, nor does an empty password.
TEST_F(LoginDialogTest, LegacyPlainPasswordIsStoredHashedAfterTheFirstLogin) {
  AddStaff(22, QStringLiteral("李四"), QStringLiteral("abc"));
  AddStaff(23, QStringLiteral("王五"), QString());
  // Reads the column straight from the table, so the checks see what was written and not what the
  // dialog holds.
  const auto stored = [this](int id) {
    return Rows(QStringLiteral("select loginpwd from aa_staff where staffid=%1").arg(id)).value(0);
  };
  TFrm_Clt_LoginUser* dialog = Open(1);
  (*m_prompts)->ExpectInfo(kWrong);
  // Fails by one letter. The stored value must still be the plain one afterwards, since only a
  // passed check may replace it.
  Login(dialog, QStringLiteral("李四"), 22, QStringLiteral("abd"));
  EXPECT_EQ(stored(22), QStringLiteral("abc"));

  Login(dialog, QStringLiteral("李四"), 22, QStringLiteral("abc"));
  ASSERT_TRUE(core::LoginOk.load());
  EXPECT_TRUE(plat::os::IsPasswordHash(stored(22))) << stored(22).toStdString();
  EXPECT_TRUE(plat::os::VerifyPassword(QStringLiteral("abc"), stored(22)));

  // The first dialog has closed after its login, so the second operator needs a new one.
  Login(Open(2), QStringLiteral("王五"), 23, QString());
  ASSERT_TRUE(core::LoginOk.load());
  EXPECT_EQ(stored(23), QString()) << "the empty password stays the empty text";
}

TEST_F(LoginDialogTest, WrongPasswordKeepsTheDialogForAnotherTry) {
  // The apostrophes in name and password would break a statement that pastes them in unescaped.
  AddStaff(21, QStringLiteral("O'Brien"), QStringLiteral("pa'ss"));
  TFrm_Clt_LoginUser* dialog = Open(1);

  (*m_prompts)->ExpectInfo(QStringLiteral("操作员不能为空，请重新选择！"));
  dialog->BitBtn1->click();
  // Read straight after the click: an empty operator is refused before a login worker is started.
  EXPECT_EQ(dialog->ActiveWorkers(), 0);
  EXPECT_EQ(dialog->focusWidget(), dialog->Box_LoginUser->Edit());

  (*m_prompts)->ExpectInfo(kWrong);
  Login(dialog, QStringLiteral("O'Brien"), 21, QStringLiteral("pass"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(core::LoginOk);

  // The same dialog is used again, so a refusal has to leave it fit for another attempt.
  Login(dialog, QStringLiteral("O'Brien"), 21, QStringLiteral("pa'ss"));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(core::LoginOk);
  EXPECT_EQ(core::CurrentStaffName.Get(), QStringLiteral("O'Brien"));
}

// Two operators share a name: the lock screen opens only for the locked one, and
// a picked row is the only row checked.
TEST_F(LoginDialogTest, LockScreenAcceptsOnlyTheLockedOperator) {
  AddStaff(31, QStringLiteral("张三"), plat::os::HashPassword(QStringLiteral("first")));
  AddStaff(32, QStringLiteral("张三"), plat::os::HashPassword(QStringLiteral("second")));
  // The lock screen takes its operator from these globals, so they are set before it is opened.
  core::CurrentStaffId = 31;
  core::CurrentStaffName = QStringLiteral("张三");

  TFrm_Clt_LoginUser* lock = Open(3);
  (*m_prompts)->ExpectInfo(kWrong);
  // "second" is the right password of the other 张三. It is refused because the check goes by the
  // key 31 and not by the name.
  Login(lock, QString(), 0, QStringLiteral("second"));
  EXPECT_TRUE(lock->isVisible());
  EXPECT_FALSE(core::LoginOk);
  Login(lock, QString(), 0, QStringLiteral("first"));
  EXPECT_FALSE(lock->isVisible());
  EXPECT_TRUE(core::LoginOk);
  EXPECT_EQ(core::CurrentStaffId.load(), 31);

  TFrm_Clt_LoginUser* change = Open(2);
  (*m_prompts)->ExpectInfo(kWrong);
  // The reverse for a picked row: with key 32 the password of 31 must not pass, although the name
  // fits both.
  Login(change, QStringLiteral("张三"), 32, QStringLiteral("first"));
  EXPECT_TRUE(change->isVisible());
  Login(change, QStringLiteral("张三"), 32, QStringLiteral("second"));
  EXPECT_EQ(core::CurrentStaffId.load(), 32);
}

TEST_F(LoginDialogTest, PickerListsOperatorsWhoMayLogInAndHandsOverTheKey) {
  AddStaff(41, QStringLiteral("张三"), QString());
  // 42 lacks the login flag and 43 is out of service, so both must be missing from the list.
  AddStaff(42, QStringLiteral("李四"), QString(), 0, 0, 0);
  AddStaff(43, QStringLiteral("王五"), QString(), 0, 1, 1);
  TFrm_Clt_LoginUser* dialog = Open(1);
  ui::TFrm_AA_TwoQuery* picker = dialog->Frm_AA_TwoQuery1;

  dialog->Box_LoginUser->DropDown();
  // The rows are loaded in the background. An active dataset alone is not enough, as a load may
  // still be pending.
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker->FDM_Pop.Active() && !picker->LoadPending(); }, 20000));
  QStringList names;
  for (picker->FDM_Pop.First(); !picker->FDM_Pop.Eof(); picker->FDM_Pop.Next()) {
    names << picker->FDM_Pop.FieldByName(QStringLiteral("name")).AsString();
  }
  EXPECT_EQ(names, QStringList({QStringLiteral("管理员"), QStringLiteral("张三")}));

  picker->Edit1->setText(QStringLiteral("张三"));
  // Two rows were listed before, so a count of 1 shows that the filter for the typed text has
  // taken effect.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !picker->LoadPending() && picker->FDM_Pop.RecordCount() == 1; }, 20000));
  picker->ApplyLookupSelection();
  EXPECT_EQ(dialog->Box_LoginUser->Text(), QStringLiteral("张三"));
  // The key travels with the name, which is what tells operators of the same name apart at login.
  EXPECT_EQ(dialog->Box_LoginUser->Tag(), 41);
}

// ---- operator state ---------------------------------------------------------------------

TEST_F(LoginDialogTest, LoginFillsTheOperatorStateAndRights) {
  AddStaff(50, QStringLiteral("出纳员"), QString());
  // The codes are inserted out of order and one belongs to operator 51. The expected text below is
  // sorted, joined with "-", and lacks 0100105.
  Exec(
      {QStringLiteral("insert into xt_authoritydetail(authoritydetailid,staffid,tablecode) values"
                      "(1,50,'0100204'),(2,50,'0100102'),(3,50,'0100103'),(4,51,'0100105')")});
  Login(Open(1), QStringLiteral("出纳员"), 50, QString());

  EXPECT_EQ(core::CurrentStaffId.load(), 50);
  EXPECT_EQ(core::CurrentDepartmentName.Get(), QStringLiteral("财务部"));
  EXPECT_EQ(core::CurrentRightLevel.Get(), QStringLiteral("其他权限"));
  EXPECT_EQ(core::CurrentRightCodes.Get(), QStringLiteral("0100102-0100103-0100204"));
  EXPECT_EQ(core::IdleLockMinutes.load(), 15);
  EXPECT_TRUE(core::CurrentPrintPreview);
  EXPECT_FALSE(core::CurrentDefaultPrint);
  EXPECT_TRUE(core::HasRight(QStringLiteral("0100103")));
  EXPECT_FALSE(core::HasRight(QStringLiteral("0100105")));

  // A change of operator to the administrator replaces every value.
  Login(Open(2), QStringLiteral("管理员"), 1, QString());
  EXPECT_EQ(core::CurrentStaffId.load(), 1);
  EXPECT_EQ(core::CurrentRightLevel.Get(), QStringLiteral("管理员权限"));
  // The administrator's code list is empty and yet HasRight answers true below, so that answer
  // follows from the right level and not from the list.
  EXPECT_EQ(core::CurrentRightCodes.Get(), QString());
  EXPECT_EQ(core::IdleLockMinutes.load(), 0);
  EXPECT_TRUE(core::HasRight(QStringLiteral("0100105")));
}

TEST_F(LoginDialogTest, UnreadableRightsRefuseTheLoginAndKeepThePreviousOperator) {
  AddStaff(60, QStringLiteral("出纳员"), QString());
  // Stands for the operator before the change. All three values must be unchanged after the
  // failure, so the new operator's state may be set only once the rights have been read.
  core::CurrentStaffId = 1;
  core::CurrentStaffName = QStringLiteral("管理员");
  core::CurrentRightLevel = QStringLiteral("管理员权限");
  // With the table gone the password check still passes and the reading of the rights fails, which
  // brings a different message from that of a wrong password.
  Exec({QStringLiteral("alter table xt_authoritydetail rename to xt_authoritydetail_gone")});

  TFrm_Clt_LoginUser* dialog = Open(2);
  (*m_prompts)->ExpectInfo(QStringLiteral("登录错误！"));
  Login(dialog, QStringLiteral("出纳员"), 60, QString());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(core::LoginOk);
  EXPECT_EQ(core::CurrentStaffId.load(), 1);
  EXPECT_EQ(core::CurrentStaffName.Get(), QStringLiteral("管理员"));
  EXPECT_EQ(core::CurrentRightLevel.Get(), QStringLiteral("管理员权限"));
  EXPECT_TRUE(ErrorLogText().contains(QStringLiteral("[Clt_LoginUser_10000] [0_-1_0]")));
}

// The typed password reaches neither a statement nor the error log, even when
// the check fails in the database.
TEST_F(LoginDialogTest, TypedPasswordNeverReachesTheErrorLog) {
  TFrm_Clt_LoginUser* dialog = Open(1);
  // After the upgrade step, which checks the book before it writes into it.
  Exec({QStringLiteral("alter table aa_staff rename to aa_staff_gone")});
  (*m_prompts)->ExpectInfo(kWrong);
  Login(dialog, QStringLiteral("管理员"), 1, QStringLiteral("Geheim'Wort#77"));
  const QString log = ErrorLogText();
  EXPECT_TRUE(log.contains(QStringLiteral("[A_10000]")));
  EXPECT_TRUE(log.contains(QStringLiteral("管理员")));
  // "Geheim" is the part before the apostrophe, so a copy with the quote doubled would be found as
  // well.
  EXPECT_FALSE(log.contains(QStringLiteral("Geheim")));
}

// ---- remembered login -----------------------------------------------------------------

TEST_F(LoginDialogTest, RememberedLoginFollowsTheCheckBoxInModes1And2Only) {
  AddStaff(70, QStringLiteral("张三"), plat::os::HashPassword(QStringLiteral("pw'1")));
  Login(Open(1), QStringLiteral("张三"), 70, QStringLiteral("pw'1"), true);
  ASSERT_TRUE(core::LoginOk);
  QStringList rows = Rows(QStringLiteral("select userloginpwdid,name,pwd from xt_userloginpwd"));
  ASSERT_EQ(rows.size(), 1);
  // Rows joins the columns with "|": row[0] is the key, row[1] the name, row[2] the protected
  // password.
  const QStringList row = rows[0].split(QLatin1Char('|'));
  EXPECT_EQ(row[1], QStringLiteral("张三"));
  EXPECT_TRUE(plat::os::ProtectedText::IsProtected(row[2]));
  EXPECT_FALSE(row[2].contains(QStringLiteral("pw'1")));

  // The next login dialog offers it, with the focus on the login button.
  TFrm_Clt_LoginUser* next = Open(1);
  EXPECT_EQ(next->Box_LoginUser->Text(), QStringLiteral("张三"));
  EXPECT_EQ(next->MaskEdit1->text(), QStringLiteral("pw'1"));
  EXPECT_TRUE(next->CheckBox1->isChecked());
  EXPECT_EQ(next->focusWidget(), next->BitBtn1);
  // The tag is 0 here, as after filling from the remembered login, so this login finds its
  // operator by name alone.
  Login(next, QStringLiteral("张三"), 0, QStringLiteral("pw'1"), true);
  rows = Rows(QStringLiteral("select userloginpwdid,name,pwd from xt_userloginpwd"));
  ASSERT_EQ(rows.size(), 1) << "every row is overwritten, none is added";
  // The unchanged key shows that the row was updated and not deleted and inserted anew.
  EXPECT_TRUE(rows[0].startsWith(row[0] + QStringLiteral("|张三|")));

  // The lock screen never touches it.
  core::LoginOk = false;
  Login(Open(3), QString(), 0, QStringLiteral("pw'1"));
  EXPECT_TRUE(core::LoginOk);
  EXPECT_EQ(Rows(QStringLiteral("select userloginpwdid,name,pwd from xt_userloginpwd")), rows);

  // A change of operator without "记住密码" forgets it and keeps the row.
  Login(Open(2), QStringLiteral("管理员"), 1, QString(), false);
  // The key stays while name and password become empty texts.
  EXPECT_EQ(Rows(QStringLiteral("select userloginpwdid,name,pwd from xt_userloginpwd")),
            QStringList({row[0] + QStringLiteral("||")}));
  TFrm_Clt_LoginUser* forgotten = Open(1);
  EXPECT_EQ(forgotten->Box_LoginUser->Text(), QString());
  EXPECT_FALSE(forgotten->CheckBox1->isChecked());
  EXPECT_EQ(forgotten->focusWidget(), forgotten->Box_LoginUser->Edit());
}

struct StoredRememberCase {
  const char* what;
  QString pwd;  // "<foreign>": protected under another user's key
  QString shownPassword;
};

void PrintTo(const StoredRememberCase& c, std::ostream* os) { *os << c.what; }

class StoredRememberTest : public LoginDialogTest,
                           public ::testing::WithParamInterface<StoredRememberCase> {};

TEST_P(StoredRememberTest, RememberedPasswordIsReadBackAsStored) {
  const StoredRememberCase& c = GetParam();
  QString pwd = c.pwd;
  if (pwd == QLatin1String("<foreign>")) {
    // A second key file plays the other user, so the value looks protected but cannot be read with
    // this user's key.
    plat::os::ProtectedText other(m_userDir.path() + QStringLiteral("/other.key"));
    pwd = other.Protect(QStringLiteral("theirs"));
  }
  // The value is put into the statement as it is, so the cases must not contain an apostrophe.
  Exec({QStringLiteral("insert into xt_userloginpwd(name,pwd) values('管理员','%1')").arg(pwd)});
  TFrm_Clt_LoginUser* dialog = Open(2);
  EXPECT_EQ(dialog->Box_LoginUser->Text(), QStringLiteral("管理员")) << c.what;
  // An unreadable password leaves its edit empty, while the name and the check mark are still
  // restored.
  EXPECT_EQ(dialog->MaskEdit1->text(), c.shownPassword) << c.what;
  EXPECT_TRUE(dialog->CheckBox1->isChecked()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Values, StoredRememberTest,
                         ::testing::Values(StoredRememberCase{"plain value of older data", "old", "old"},
                                           StoredRememberCase{"another user's protected value", "<foreign>",
                                                              ""}));

}  // namespace
}  // namespace apptest
