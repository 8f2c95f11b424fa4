// The backup settings dialog offscreen: the ribbon's opener with its saved
// flag, the Enter order, Escape, the exit rules, the folder chooser, saving
// with its refusals, and the test buttons running on a copy of the settings.
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <mutex>

#include "BackupFixture.h"
#include "backup/Registration.h"
#include "backup/TFrm_Clt_BakCfg.h"
#include "backup/TransferRegistration.h"
#include "core/Globals.h"
#include "data/ConfigFile.h"
#include "data/InstallSettings.h"
#include "datamodule/TClt_DM1.h"
#include "platform/net/LocalFileServer.h"
#include "platform/os/Shell.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/WaitOverlay.h"
#include "shell/FormRegistry.h"
#include "support/TempAppDir.h"

namespace backuptest {
namespace {

using plat::ui::Answer;
using plat::ui::ScriptedPrompts;

// Keeps the settings and kind of every call.
class CapturingTransfer : public backup::BackupTransfer {
 public:
  // An empty answer stands for a transfer that succeeded, and the dialog then shows 验证成功！. Any
  // other text is a failure message to be shown.
  explicit CapturingTransfer(QString answer = QString()) : m_answer(std::move(answer)) {}
  // The dialog runs its transfers through workers, so the lists are filled under the lock. The
  // tests read them without it, and therefore only after Wait has seen the workers end or when
  // none was started.
  QString Send(const backup::TransferRequest& request) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    settings << request.settings;
    kinds << request.kind;
    return m_answer;
  }
  QList<data::BackupSettings> settings;
  QList<int> kinds;

 private:
  std::mutex m_mutex;
  QString m_answer;
};

// The event loop has to keep running while a worker is busy, or the dialog could not handle the
// worker's end. After 30 seconds the loop gives up without failing by itself; the checks that
// follow then show what is missing. The last processEvents handles what was still queued when the
// count reached zero.
void Wait(backup::TFrm_Clt_BakCfg* w) {
  QElapsedTimer timer;
  timer.start();
  while (w->ActiveWorkers() > 0 && timer.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QCoreApplication::processEvents();
}

// The event goes directly to the widget and is handled before the call returns, so the effect on
// focus or visibility can be checked on the next line.
void Press(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Each test starts with a shown dialog over a known config.ini, a registered netdisk application
// and scripted prompts in place of real message boxes. The transfers and the prompts are installed
// for the whole program, so SetUp remembers the earlier ones and TearDown puts them back.
class BackupSettingsDialogTest : public BackupTest {
 protected:
  // The order matters: config.ini is written first because the data module and the dialog are both
  // expected to show its values, the registration needs the data module, and the prompts must be
  // in place before a window could ask anything.
  void SetUp() override {
    BackupTest::SetUp();
    QFile f(AppPath(QStringLiteral("config.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[Email_Cfg]\nE_flag=1\nE_host=saved.test\nE_port=587\nE_username=me@saved.test\nE_password=pw\n"
        "E_rcvname=you@saved.test\n");
    f.close();
    m_dm = std::make_unique<data::TClt_DM1>();
    Register(QStringLiteral("12345678"), QStringLiteral("api"), QStringLiteral("sec"));
    m_previous = backup::TransferSet::Installed();
    auto prompts = std::make_unique<ScriptedPrompts>();
    // Ownership moves to Prompts::Install two lines below. The plain pointer is kept for scripting
    // the answers and must not be used once TearDown has restored the earlier prompts.
    m_prompts = prompts.get();
    m_prompts->OnFailure([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    m_previousPrompts = plat::ui::Prompts::Install(std::move(prompts));
    m_window = std::make_unique<backup::TFrm_Clt_BakCfg>();
    m_window->show();
    // A widget reports hasFocus only while its window is the active one, so without this line the
    // focus checks would fail offscreen.
    QApplication::setActiveWindow(m_window.get());
  }
  // Workers are waited for before the window goes, and the window goes before the transfers,
  // prompts and data module it works with. A prompt still pending means that the dialog never
  // asked something the test expected, which fails the test. That count has to be read before
  // Restore replaces the scripted prompts.
  void TearDown() override {
    if (m_window) Wait(m_window.get());
    m_window.reset();
    backup::TransferSet::Install(backup::TransferTarget::Mail, m_previous.mail);
    backup::TransferSet::Install(backup::TransferTarget::Ftp, m_previous.ftp);
    backup::TransferSet::Install(backup::TransferTarget::Netdisk, m_previous.netdisk);
    EXPECT_EQ(m_prompts->Pending(), 0);
    plat::ui::Prompts::Restore(std::move(m_previousPrompts));
    m_dm.reset();
    BackupTest::TearDown();
  }
  // A new ConfigFile is made for each reading, so the answer comes from the file on disk and not
  // from values that the dialog still holds.
  QString Config(const QString& section, const QString& key) {
    return data::config::ConfigFile().ReadText(section, key);
  }
  // The netdisk application's registration as the data module read it from install.ini.
  void Register(const QString& appId, const QString& apiKey, const QString& secretKey) {
    m_dm->NetdiskAppId = appId;
    m_dm->NetdiskApiKey = apiKey;
    m_dm->NetdiskSecretKey = secretKey;
  }

  std::unique_ptr<data::TClt_DM1> m_dm;
  backup::TransferSet m_previous;
  ScriptedPrompts* m_prompts = nullptr;
  std::unique_ptr<plat::ui::Prompts> m_previousPrompts;
  std::unique_ptr<backup::TFrm_Clt_BakCfg> m_window;
};

// The config.ini of SetUp has only mail keys, so the mail fields show stored values, while the
// folder and the time show the defaults: the automatic backup folder and the present moment of the
// test.
TEST_F(BackupSettingsDialogTest, ShowsTheFileAndFocusesTheLocalFolder) {
  backup::TFrm_Clt_BakCfg& w = *m_window;
  EXPECT_TRUE(w.CheckBox3->isChecked());
  EXPECT_EQ(w.Edit1->text(), QStringLiteral("saved.test"));
  EXPECT_EQ(w.Edit3->text(), QStringLiteral("pw"));
  EXPECT_EQ(w.Edit3->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.Edit_OldPath->text(), AppPath(QStringLiteral("自动备份数据/")));
  EXPECT_TRUE(w.Edit_OldPath->isReadOnly());
  EXPECT_EQ(w.DateTimePicker1->dateTime(), m_now);
  EXPECT_TRUE(w.Edit_OldPath->hasFocus());
  EXPECT_EQ(w.LB_OfficialURL->text(), core::WebsiteUrl);
  // This part runs only when the variable names a picture file. It checks nothing and is there for
  // looking at the dialog by eye.
  if (qEnvironmentVariableIsSet("BACKUP_SETTINGS_SCREENSHOT")) {
    // As the program shows it on the screen of the run.
    plat::ui::ScreenFit::Fit(w);
    QApplication::processEvents();
    w.grab().save(qEnvironmentVariable("BACKUP_SETTINGS_SCREENSHOT"));
  }
}

// Made smaller than its content, as a screen at a large scale factor makes
// it (1920x1080 at 2x leaves about 960x500), the dialog keeps every row at its
// height and scrolls: the copyright line and the web link never lie over 保存
// and 退出.
TEST_F(BackupSettingsDialogTest, OnAScreenTooSmallTheContentScrollsInsteadOfLyingOverItself) {
  backup::TFrm_Clt_BakCfg& w = *m_window;
  // The minimum has to be lowered first, since Qt would otherwise hold the resize at the dialog's
  // own larger minimum size and nothing would need to scroll.
  w.setMinimumSize(494, 420);
  w.resize(494, 420);
  QApplication::processEvents();
  const QList<QWidget*> bottom{w.BitBtn1, w.BitBtn2, w.LB_CopyRight_S, w.LB_OfficialURL};
  // Positions are brought into the dialog's coordinates, because the widgets may have different
  // parents and their own geometry could not be compared.
  auto placed = [&w](QWidget* widget) { return QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size()); };
  for (QWidget* widget : bottom) {
    // A layout squeezed for space may shrink its rows below a readable height. Checking the height
    // as well as the overlap rules that out as a way of fitting everything in.
    EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << widget->objectName().toStdString();
    for (QWidget* other : bottom) {
      if (other != widget) {
        EXPECT_FALSE(placed(widget).intersects(placed(other)))
            << widget->objectName().toStdString() << " over " << other->objectName().toStdString();
      }
    }
  }
}

TEST_F(BackupSettingsDialogTest, EnterMovesAlongTheFieldsAndNumbersAreNormalisedOnLeaving) {
  backup::TFrm_Clt_BakCfg& w = *m_window;
  // Each pair is a field and the one Enter leads to. The pairs are not one unbroken chain: Edit4
  // leads to Edit5, but no pair starts at Edit5. Every step sets the focus itself, so a wrong step
  // does not spoil the ones after it.
  const QList<QPair<QWidget*, QWidget*>> order{
      {w.Edit6, w.Edit1},   {w.Edit1, w.Edit7},    {w.Edit7, w.Edit2},       {w.Edit2, w.Edit3},
      {w.Edit3, w.Edit4},   {w.Edit4, w.Edit5},    {w.Edit10, w.Edit11},     {w.Edit11, w.Edit13},
      {w.Edit13, w.Edit14}, {w.Edit14, w.BitBtn1}, {w.Edit_OldPath, w.Edit6}};
  for (const auto& [from, to] : order) {
    from->setFocus();
    Press(from, Qt::Key_Return);
    EXPECT_TRUE(to->hasFocus()) << from->objectName().toStdString();
  }
  EXPECT_TRUE(w.isVisible()) << "Enter never presses a button";

  struct Case {
    QLineEdit* edit;
    const char* typed;
    const char* kept;
  };
  // Leaving the field rewrites the text: 0465 loses its leading zero, a mail port of -3 becomes
  // 25, an FTP port of 1 becomes 21, negative retention becomes 0 and an interval of 0 becomes 1.
  const Case cases[] = {{w.Edit7, "0465", "465"}, {w.Edit7, "-3", "25"}, {w.Edit8, "1", "21"},
                        {w.Edit6, "-5", "0"},     {w.Edit6, "0", "0"},   {w.Edit12, "0", "1"}};
  for (const Case& c : cases) {
    // A disabled field cannot take the focus and so could not lose it either. It is enabled here
    // because the section it belongs to may be switched off in the loaded settings.
    c.edit->setEnabled(true);
    c.edit->setFocus();
    c.edit->setText(QString::fromUtf8(c.typed));
    // Moving the focus away is what triggers the rewriting. Edit9 serves as the destination
    // because none of the cases edits it.
    w.Edit9->setFocus();
    EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.kept)) << c.typed;
  }
}

// The typed server must reach neither SavedFlag nor config.ini; only a save may change them.
TEST_F(BackupSettingsDialogTest, EscapeClosesWithoutSaving) {
  m_window->Edit1->setText(QStringLiteral("typed.test"));
  Press(m_window->Edit1, Qt::Key_Escape);
  EXPECT_FALSE(m_window->isVisible());
  EXPECT_EQ(m_window->SavedFlag, 0);
  EXPECT_EQ(Config(QStringLiteral("Email_Cfg"), QStringLiteral("E_host")), QStringLiteral("saved.test"));
}

TEST_F(BackupSettingsDialogTest, FolderChooserRefusesNothingChosenAndAddsTheSeparator) {
  const QString before = m_window->Edit_OldPath->text();
  // An empty folder is what the chooser returns when nothing was picked. The dialog tells the user
  // and keeps the folder it had.
  m_prompts->ExpectPickFolder(QString()).ExpectInfo(QStringLiteral("本地备份路径不能为空，请重新选择！"));
  m_window->Edit_OldPathPropertiesButtonClick();
  EXPECT_EQ(m_window->Edit_OldPath->text(), before);
  // The limit is 500 characters, so 501 is the shortest path that is refused. The earlier folder
  // stays in this case too.
  m_prompts->ExpectPickFolder(QString(501, QLatin1Char('d')))
      .ExpectInfo(QStringLiteral("本地备份路径太长，请重新选择！"));
  m_window->Edit_OldPathPropertiesButtonClick();
  EXPECT_EQ(m_window->Edit_OldPath->text(), before);
  m_prompts->ExpectPickFolder(QStringLiteral("/srv/备份"));
  m_window->Edit_OldPathPropertiesButtonClick();
  EXPECT_EQ(m_window->Edit_OldPath->text(), QStringLiteral("/srv/备份/"));
}

// The folder chooser starts at the folder entered (or the nearest of it that is
// there), else at the desktop when the account has one, else at home: never at a desktop folder that is not
// there.
TEST_F(BackupSettingsDialogTest, FolderChooserStartsAtTheEnteredFolder) {
  QTemporaryDir home;
  const QByteArray previousHome = qgetenv("HOME");
  // With HOME pointing into a temporary folder, the test decides whether a desktop folder exists
  // and knows what the home folder is.
  qputenv("HOME", home.path().toLocal8Bit());
  const QString entered = home.filePath(QStringLiteral("备份"));
  ASSERT_TRUE(QDir().mkpath(entered));
  // The case with a desktop has to come last. Its Desktop folder is made inside the loop and stays
  // there, so the cases before it still run with an account that has none.
  const struct {
    const char* what;
    QString text;
    bool desktop;  // the account has a desktop folder
    QString start;
  } cases[] = {
      {"an entered folder", entered + QLatin1Char('/'), false, entered + QLatin1Char('/')},
      {"a folder that is gone, no desktop", home.filePath(QStringLiteral("gone/")), false, home.path()},
      {"a folder not made yet", entered + QStringLiteral("/每日/2026/"), false, entered},
      {"nothing entered, a desktop", QString(), true, home.filePath(QStringLiteral("Desktop"))},
  };
  for (const auto& c : cases) {
    if (c.desktop) {
      ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Desktop"))));
    }
    // The text is put straight into the read-only field, as if it had been loaded. For
    // entered/每日/2026/ neither of the last two levels exists, so the chooser has to climb two
    // steps to the entered folder; for gone/ one step leads to home.
    m_window->Edit_OldPath->setText(c.text);
    m_prompts->ExpectPickFolder(QStringLiteral("/srv/备份"));
    m_window->Edit_OldPathPropertiesButtonClick();
    ASSERT_FALSE(m_prompts->Log().isEmpty());
    // The last entry of the prompt log belongs to the chooser just shown, and its detail is the
    // folder where it started.
    EXPECT_EQ(m_prompts->Log().last().detail, c.start) << c.what;
  }
  qputenv("HOME", previousHome);
}

// SetUp switched mail on, so the mail checks apply. Server and sender are both empty, yet just one
// message is expected: the checks stop at the first missing field and focus it. The FTP port of 0
// shows how far they got, because it would have become 21 had they gone on.
TEST_F(BackupSettingsDialogTest, SaveRefusalFocusesTheFieldAndWritesNothing) {
  m_window->Edit1->clear();
  m_window->Edit2->clear();
  m_window->Edit8->setText(QStringLiteral("0"));
  m_prompts->ExpectInfo(QStringLiteral("邮件服务器不能为空，请重新输入！"));
  m_window->BitBtn1Click();
  EXPECT_TRUE(m_window->Edit1->hasFocus());
  EXPECT_EQ(m_window->Edit8->text(), QStringLiteral("0")) << "the FTP port comes after the mail checks";
  EXPECT_EQ(m_window->ActiveWorkers(), 0);
  EXPECT_EQ(Config(QStringLiteral("Email_Cfg"), QStringLiteral("E_host")), QStringLiteral("saved.test"));
}

TEST_F(BackupSettingsDialogTest, TheRibbonOpenerSavesAndReportsTheSavedFlag) {
  // The opener creates a dialog of its own, so the fixture's window is closed first, and the
  // registry is emptied so that the entry found below comes from RegisterWindows.
  m_window.reset();
  shell::FormRegistry::Clear();
  backup::RegisterWindows();
  ASSERT_TRUE(shell::FormRegistry::Has(QStringLiteral("TFrm_Clt_BakCfg")));
  // The driver stands in for the modal loop, which would otherwise wait for a user. It is handed
  // the dialog, fills it in, saves, lets workers finish and returns the dialog's result. That
  // result travels back through the opener as the saved flag, 1 after a save.
  const plat::ui::ModalDriver previous = plat::ui::SetModalDriver([](QDialog* dialog) {
    auto* w = qobject_cast<backup::TFrm_Clt_BakCfg*>(dialog);
    w->show();
    w->Edit1->setText(QStringLiteral("new.test"));
    w->Edit7->setText(QStringLiteral("1"));
    w->Edit10->setText(QStringLiteral("ftp-pw"));
    w->BitBtn1Click();
    Wait(w);
    return dialog->result();
  });
  m_prompts->ExpectInfo(QStringLiteral("设置成功！"));
  const int saved = shell::FormRegistry::ModalDialog(QStringLiteral("TFrm_Clt_BakCfg"))(nullptr, {});
  // The driver and the registry are shared by the whole program, so both are put back before the
  // checks start.
  plat::ui::SetModalDriver(previous);
  shell::FormRegistry::Clear();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(Config(QStringLiteral("Email_Cfg"), QStringLiteral("E_host")), QStringLiteral("new.test"));
  EXPECT_EQ(Config(QStringLiteral("Email_Cfg"), QStringLiteral("E_port")), QStringLiteral("25"));
  EXPECT_EQ(Config(QStringLiteral("Ftp_Cfg"), QStringLiteral("F_password")), QStringLiteral("ftp-pw"));
  // The dialog opened with 09:00:00, the test's present moment, as the chosen time. A time equal
  // to now counts as passed, so the interval of one day moves the next backup to 09:00 on
  // 2024-03-06.
  EXPECT_EQ(Config(QStringLiteral("Bak_Cfg"), QStringLiteral("B_nextdate1")),
            QStringLiteral("2024-03-06 09:00:00"));
}

TEST_F(BackupSettingsDialogTest, ATestRunsOnACopyAndShowsTheTransfersText) {
  // The test keeps its own share of the transfer, so what was captured can still be read whoever
  // else holds it.
  auto mail = std::make_shared<CapturingTransfer>();
  backup::TransferSet::Install(backup::TransferTarget::Mail, mail);
  const data::BackupSettings saved = m_dm->Backup();
  // The mail box is unticked on purpose: a test must run for a target that is switched off, and
  // the copy carries the zero flag along.
  m_window->CheckBox3->setChecked(false);
  m_window->Edit1->setText(QStringLiteral("other.test"));
  m_window->Edit7->setText(QStringLiteral("abc"));

  // The port is already corrected from abc to 25 when the question appears, so even a refused test
  // leaves the corrected number in the field. Answering no starts no worker and sends nothing.
  m_prompts->ExpectQuestion(QStringLiteral("是否确定验证发件邮箱？"), Answer::No);
  m_window->BitBtn3Click();
  EXPECT_EQ(m_window->Edit7->text(), QStringLiteral("25"));
  EXPECT_EQ(m_window->ActiveWorkers(), 0);
  EXPECT_TRUE(mail->kinds.isEmpty());

  m_prompts->ExpectQuestion(QStringLiteral("是否确定验证发件邮箱？"), Answer::Yes)
      .ExpectInfo(QStringLiteral("验证成功！"));
  m_window->BitBtn3Click();
  Wait(m_window.get());
  ASSERT_EQ(mail->kinds, QList<int>{0});
  EXPECT_EQ(m_window->VerifyKind, 0);
  EXPECT_EQ(mail->settings[0].MailHost, QStringLiteral("other.test"));
  EXPECT_EQ(mail->settings[0].MailPort, 25);
  EXPECT_EQ(mail->settings[0].MailEnabled, 0);
  EXPECT_FALSE(plat::ui::WaitOverlay::Over(m_window.get()));

  // Leaving without saving: later backups still use the saved server.
  m_window->BitBtn2->click();
  // The whole settings record is compared, so a test that let any field slip into the data module
  // would be noticed, not just the server.
  EXPECT_EQ(m_dm->Backup(), saved);
  EXPECT_EQ(m_dm->Backup().MailHost, QStringLiteral("saved.test"));
}

TEST_F(BackupSettingsDialogTest, ATestShowsAFailureUnchangedAndChecksItsFieldsFirst) {
  const QString failure = QStringLiteral("序号1：上传图文失败！详细信息：服务器拒绝了登录！");
  auto ftp = std::make_shared<CapturingTransfer>(failure);
  backup::TransferSet::Install(backup::TransferTarget::Ftp, ftp);
  // The required fields are checked before the question is asked, so an empty server brings up
  // this message alone and no transfer is made. The FTP port is still set to a usable number.
  m_prompts->ExpectInfo(QStringLiteral("ftp服务器不能为空，请重新输入！"));
  m_window->BitBtn4Click();
  EXPECT_TRUE(m_window->Edit5->hasFocus());
  EXPECT_EQ(m_window->Edit8->text(), QStringLiteral("21"));

  m_window->Edit5->setText(QStringLiteral("ftp.test"));
  m_window->Edit9->setText(QStringLiteral("u"));
  // One blank counts as a password. It passes the check and must reach the transfer untrimmed.
  m_window->Edit10->setText(QStringLiteral(" "));
  m_prompts->ExpectQuestion(QStringLiteral("是否确定验证ftp服务器？"), Answer::Yes).ExpectInfo(failure);
  m_window->BitBtn4Click();
  Wait(m_window.get());
  ASSERT_EQ(ftp->settings.size(), 1);
  EXPECT_EQ(ftp->settings[0].FtpPassword, QStringLiteral(" "));
  EXPECT_EQ(m_window->VerifyKind, 1);

  m_window->Edit13->clear();
  m_prompts->ExpectInfo(QStringLiteral("授权码不能为空，请重新输入！"));
  m_window->BitBtn5Click();
  EXPECT_TRUE(m_window->Edit13->hasFocus());
}

TEST_F(BackupSettingsDialogTest, LinksOpenTheirPagesAndBothCodeLinksTheAuthorisationPage) {
  struct RecordingShell : plat::os::Shell {
    void ShellOpen(const QString& target) override { opened << target; }
    QStringList opened;
  } shell;
  plat::os::Shell::SetInstance(&shell);
  m_dm->NetdiskApiKey = QStringLiteral("key&1");
  m_dm->NetdiskAppId = QStringLiteral("12345678");
  // The labels react to the button being released, so a release event alone is enough to count as
  // a click.
  const auto click = [](QWidget* label) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &release);
  };
  click(m_window->Label20);
  click(m_window->Label21);
  click(m_window->LB_OfficialURL);
  m_prompts->ExpectInfo(core::CopyrightLong);
  click(m_window->LB_CopyRight_S);
  plat::os::Shell::SetInstance(nullptr);
  // The key contains an ampersand to show that it is encoded: key&1 has to appear as key%261, or
  // the address would be cut into another parameter at that point.
  const QString authorize = QStringLiteral(
      "https://openapi.baidu.com/oauth/2.0/authorize?response_type=code&client_id=key%261&redirect_uri=oob"
      "&scope=basic,netdisk&device_id=12345678");
  EXPECT_EQ(shell.opened, QStringList({authorize, authorize, core::WebsiteUrl}));
}

// Without the application's registration (the factory install.ini has none) the netdisk section
// says so, naming the file, is switched off and never opens the authorisation page or runs a test
// with empty ids.
TEST_F(BackupSettingsDialogTest, WithoutTheRegistrationTheNetdiskSaysSoAndStaysDisabled) {
  struct RecordingShell : plat::os::Shell {
    void ShellOpen(const QString& target) override { opened << target; }
    QStringList opened;
  } shell;
  plat::os::Shell::SetInstance(&shell);
  // With a recording transfer installed, a test that ran in spite of the missing registration
  // would leave its settings behind, and the check after the loop would find them.
  auto netdisk = std::make_shared<CapturingTransfer>();
  backup::TransferSet::Install(backup::TransferTarget::Netdisk, netdisk);
  const QString missing = data::MissingNetdiskRegistrationText();
  EXPECT_TRUE(missing.contains(data::InstallDataDir() + QStringLiteral("/install.ini")));
  EXPECT_TRUE(missing.contains(QStringLiteral("NetdiskApiKey")));

  struct Case {
    const char* what;
    QString appId, apiKey, secretKey;
  };
  // Each case lacks at least one of the three values, and one missing value is enough to switch
  // the section off. A secret key of one blank counts as missing.
  const Case cases[] = {{"nothing", "", "", ""},
                        {"no app id", "", "api", "sec"},
                        {"no API key", "1234", "", "sec"},
                        {"no secret key", "1234", "api", " "}};
  for (const Case& c : cases) {
    Register(c.appId, c.apiKey, c.secretKey);
    {
      QFile f(AppPath(QStringLiteral("config.ini")));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The stored flag is on, so an unticked box in the new window can only come from the missing
      // registration.
      f.write("[Baidu_NetDisk_Cfg]\nB_N_flag=1\n");
    }
    // The dialog is built anew for each case, after the registration and config.ini have been set,
    // so that it opens with the values of that case.
    m_window = std::make_unique<backup::TFrm_Clt_BakCfg>();
    m_window->show();
    backup::TFrm_Clt_BakCfg& w = *m_window;
    EXPECT_TRUE(w.LB_NetdiskNotice->isVisible()) << c.what;
    EXPECT_EQ(w.LB_NetdiskNotice->text(), missing) << c.what;
    // The whole notice is readable inside the dialog, above its buttons.
    QApplication::processEvents();
    const QRect notice(w.LB_NetdiskNotice->mapTo(&w, QPoint(0, 0)), w.LB_NetdiskNotice->size());
    EXPECT_TRUE(w.rect().contains(notice)) << c.what;
    // The notice wraps, so its height has to cover what the text needs at the width it was given;
    // otherwise the last lines would be cut off.
    EXPECT_GE(notice.height(), w.LB_NetdiskNotice->heightForWidth(notice.width())) << c.what;
    EXPECT_LT(notice.bottom(), w.BitBtn1->mapTo(&w, QPoint(0, 0)).y()) << c.what;
    EXPECT_FALSE(w.CheckBox6->isChecked()) << c.what;
    for (QWidget* command :
         std::initializer_list<QWidget*>{w.CheckBox6, w.BitBtn5, w.Label20, w.Label21, w.Edit13}) {
      EXPECT_FALSE(command->isEnabled()) << c.what << " " << command->objectName().toStdString();
    }
    // One message is for the link and one for the test button. Both handlers are called directly,
    // because the disabled widgets would not pass on a click, and the handlers have to refuse by
    // themselves.
    m_prompts->ExpectInfo(missing).ExpectInfo(missing);
    w.Label20Click();
    w.BitBtn5Click();
    Wait(m_window.get());
  }
  plat::os::Shell::SetInstance(nullptr);
  EXPECT_TRUE(shell.opened.isEmpty());
  EXPECT_TRUE(netdisk->settings.isEmpty()) << "no test ran";

  // With the registration the section is as before.
  Register(QStringLiteral("1234"), QStringLiteral("api"), QStringLiteral("sec"));
  // config.ini still holds the flag from the last case, so the box is ticked again as soon as the
  // registration is complete: the missing registration had not cleared the stored choice.
  m_window = std::make_unique<backup::TFrm_Clt_BakCfg>();
  m_window->show();
  EXPECT_FALSE(m_window->LB_NetdiskNotice->isVisible());
  EXPECT_TRUE(m_window->Edit13->isVisible());
  EXPECT_TRUE(m_window->Edit14->isVisible());
  EXPECT_TRUE(m_window->CheckBox6->isChecked());
  EXPECT_TRUE(m_window->BitBtn5->isEnabled());
}

// This test runs the real netdisk transfer against a server on the local machine. The addresses
// and the certificate bundle come from a temporary install.ini.
TEST_F(BackupSettingsDialogTest, TheNetdiskTestUsesTheInstallationsServerAndKeepsTheDataModule) {
  nettest::LocalFileServer server;
  ASSERT_FALSE(server.BaseUrl().isEmpty());
  QTemporaryDir installDir;
  QFile install(installDir.filePath(QStringLiteral("install.ini")));
  ASSERT_TRUE(install.open(QIODevice::WriteOnly));
  install.write(
      "[Install]\nDbPassword=" + testsupport::FactoryPassword() +
      "\nNetdiskApiKey=api\nNetdiskSecretKey=sec\n" + "NetdiskAuthUrl=" + server.BaseUrl().toUtf8() +
      "\nNetdiskFileUrl=" + server.BaseUrl().toUtf8() + "\nNetdiskUploadUrl=" + server.BaseUrl().toUtf8() +
      "/\nNetdiskCaBundle=" + server.CaBundle().toUtf8() + "\n");
  install.close();
  data::SetInstallDataDir(installDir.path());
  // The destructor sets the factory folder again on every way out, also when an ASSERT ends the
  // test early, so later tests do not read the temporary install.ini.
  struct Restore {
    ~Restore() { data::SetInstallDataDir(testsupport::FactoryDir()); }
  } restore;
  // The real transfers replace whatever was installed. TearDown puts the remembered ones back.
  backup::RegisterTransfers();

  m_window->Edit13->setText(QStringLiteral("good-code"));
  // The folder has a blank and Chinese characters, so the file found on the server also proves
  // that the path was encoded properly.
  m_window->Edit14->setText(QStringLiteral("我的 目录"));
  m_prompts->ExpectQuestion(QStringLiteral("是否确定验证百度网盘？"), Answer::Yes)
      .ExpectInfo(QStringLiteral("验证成功！"));
  m_window->BitBtn5Click();
  Wait(m_window.get());
  EXPECT_EQ(m_window->VerifyKind, 2);
  EXPECT_FALSE(
      server
          .NetdiskFile(QStringLiteral("/apps/Zoravin图文助理/我的 目录/Zoravin数据备份_百度网盘验证文件.txt"))
          .isEmpty());
  // The dialog was never saved, yet the token is in config.ini: the test itself stores it there.
  // The settings in the data module stay without one.
  const QString stored = Config(QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_access_token"));
  EXPECT_TRUE(stored.startsWith(QStringLiteral("AT-"))) << stored.toStdString();
  EXPECT_TRUE(m_dm->Backup().NetdiskAccessToken.isEmpty()) << "a test never changes the running settings";

  // A backup's own token request does reach the data module.
  data::BackupSettings s = m_dm->Backup();
  // The data module's token is still empty at this point, so the transfer has to exchange the code
  // again to get one.
  s.NetdiskEnabled = 1;
  s.NetdiskAuthCode = QStringLiteral("good-code");
  m_dm->SetBackup(s);
  MakeFile(QStringLiteral("archive.zip"), "zip");
  QStringList files{QString(), AppPath(QStringLiteral("archive.zip")), QStringLiteral("26.1.zip")};
  std::atomic<bool> cancel{false};
  // Send is called directly here, without the dialog or a worker, and an empty text means success.
  // Afterwards the file and the data module must hold the same token, and a different one from the
  // token the test button stored.
  EXPECT_EQ(backup::TransferSet::Installed().netdisk->Send({files, m_dm->Backup(), cancel, 1}), QString());
  EXPECT_EQ(m_dm->Backup().NetdiskAccessToken,
            Config(QStringLiteral("Baidu_NetDisk_Cfg"), QStringLiteral("B_N_access_token")));
  EXPECT_NE(m_dm->Backup().NetdiskAccessToken, stored);
}

}  // namespace
}  // namespace backuptest
