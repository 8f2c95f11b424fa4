// Changing and clearing the own login password: the routine against every
// stored form (legacy plain values end up hashed), its failure, and the dialog's
// checks and outcomes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <ostream>

#include "AppFixture.h"
#include "app/ChangeLoginPassword.h"
#include "app/LoginPassword.h"
#include "app/TFrm_Clt_UserChangePWD.h"
#include "core/Globals.h"
#include "platform/os/PasswordHash.h"
#include "platform/ui/WorkerHost.h"

namespace apptest {
namespace {

constexpr int kStaff = 80;

// Shared by the tests of the routine and of the dialog. Both judge the outcome by the stored
// column, not by what the code under test reports alone.
class PasswordChangeTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    OpenPool();
  }
  // The stored loginpwd of the operator ("<null>" for NULL).
  QString Stored() {
    const QStringList rows =
        Rows(QStringLiteral("select loginpwd from aa_staff where staffid=%1").arg(kStaff));
    // A missing row gets its own text, so it cannot be mistaken for an empty password.
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows[0];
  }
};

struct ChangeCase {
  const char* what;
  QString stored;  // "<null>", "<hash:x>", or a plain value
  // 0 and 1 reset the password, 2 and above change it.
  unsigned mode;
  // 999 is an operator that does not exist; the row of kStaff must then stay as it is.
  int staffId;
  QString oldPassword;
  QString newPassword;
  // The message for the user; empty means success.
  QString result;
  // What loginpwd holds afterwards: "<same>", "", or "<hash:x>" (a hash that verifies x).
  QString after;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class ChangeLoginPasswordTest : public PasswordChangeTest,
                                public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeLoginPasswordTest, ChangesOnlyWithTheRightOldPassword) {
  const ChangeCase& c = GetParam();
  QString stored = c.stored;
  if (stored.startsWith(QLatin1String("<hash:"))) stored = plat::os::HashPassword(stored.mid(6).chopped(1));
  AddStaff(kStaff, QStringLiteral("张三"), stored);
  // Read back from the table, because a hash is made only at run time and cannot stand in the case
  // list.
  const QString before = Stored();
  const QString otherColumns = QStringLiteral("select name,department_name,idlemin from aa_staff");
  const QStringList othersBefore = Rows(otherColumns);

  EXPECT_EQ(app::ChangeLoginPassword(c.mode, c.oldPassword, c.newPassword, c.staffId), c.result) << c.what;

  const QString after = Stored();
  if (c.after == QLatin1String("<same>")) {
    // Compares the stored text itself, so a refusal may not even rewrite a plain value as a hash.
    EXPECT_EQ(after, before) << c.what;
  } else if (c.after.startsWith(QLatin1String("<hash:"))) {
    // Three things must hold: the value has the form of a hash, it accepts the new password, and
    // it does not contain that password in readable form.
    EXPECT_TRUE(plat::os::IsPasswordHash(after)) << c.what << ": " << after.toStdString();
    EXPECT_TRUE(app::StoredPasswordAccepts(after, c.after.mid(6).chopped(1))) << c.what;
    EXPECT_FALSE(after.contains(c.newPassword)) << c.what;
  } else {
    EXPECT_EQ(after, c.after) << c.what;
  }
  EXPECT_EQ(Rows(otherColumns), othersBefore) << c.what << ": only loginpwd changes";
  EXPECT_EQ(ErrorLogText(), QString()) << c.what << ": refusals are no errors";
}

// The reset cases pass a wrong old password and a new one, and still end with the empty text. For
// a missing operator a change reports a wrong old password, even though the stored NULL would
// accept any, while a reset says that the operator does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeLoginPasswordTest,
    ::testing::Values(
        ChangeCase{"hash, right old password", "<hash:alt>", 2, kStaff, "alt", "neu'1", "", "<hash:neu'1>"},
        ChangeCase{"hash, wrong old password", "<hash:alt>", 2, kStaff, "Alt", "neu", "旧密码错误！",
                   "<same>"},
        ChangeCase{"NULL takes any old password", "<null>", 2, kStaff, "egal", "neu", "", "<hash:neu>"},
        ChangeCase{"empty takes only an empty old password", "", 2, kStaff, "", "neu", "", "<hash:neu>"},
        ChangeCase{"empty refuses another old password", "", 2, kStaff, "x", "neu", "旧密码错误！", "<same>"},
        ChangeCase{"legacy plain value is re-hashed", "plain", 2, kStaff, "plain", "neu", "", "<hash:neu>"},
        ChangeCase{"legacy plain value, wrong old", "plain", 2, kStaff, "Plain", "neu", "旧密码错误！",
                   "<same>"},
        ChangeCase{"empty new password clears it", "<hash:alt>", 2, kStaff, "alt", "", "", ""},
        ChangeCase{"change of a missing operator", "<null>", 2, 999, "", "neu", "旧密码错误！", "<same>"},
        ChangeCase{"mode above 2 changes", "plain", 7, kStaff, "plain", "neu", "", "<hash:neu>"},
        ChangeCase{"reset ignores the passwords", "<hash:alt>", 0, kStaff, "wrong", "neu", "", ""},
        ChangeCase{"reset of NULL writes the empty text", "<null>", 0, kStaff, "", "", "", ""},
        ChangeCase{"mode 1 resets", "plain", 1, kStaff, "wrong", "neu", "", ""},
        ChangeCase{"reset of a missing operator", "plain", 0, 999, "", "", "操作员不存在！", "<same>"}));

TEST_F(PasswordChangeTest, DatabaseFailureLeavesThePasswordAndIsLogged) {
  AddStaff(kStaff, QStringLiteral("张三"), QStringLiteral("plain"));
  // The trigger refuses updates but not reads, so the old password is still accepted and only the
  // writing fails.
  Exec({QStringLiteral(
      "create trigger refuse before update on aa_staff begin select raise(abort,'disk full'); end")});
  EXPECT_EQ(app::ChangeLoginPassword(2, QStringLiteral("plain"), QStringLiteral("neu"), kStaff),
            QStringLiteral("保存失败！"));
  EXPECT_EQ(Stored(), QStringLiteral("plain"));
  const QString log = ErrorLogText();
  EXPECT_TRUE(log.contains(QStringLiteral("[A_10002] [0_-1_0]")));
  EXPECT_TRUE(log.contains(QStringLiteral("disk full")));
  EXPECT_FALSE(log.contains(QStringLiteral("neu")));
}

// ---- the dialog ------------------------------------------------------------------------------

class PasswordDialogTest : public PasswordChangeTest {
 protected:
  // The operator is stored and made current before the dialog is constructed, because the dialog
  // shows that name and changes that operator's password.
  void SetUp() override {
    PasswordChangeTest::SetUp();
    AddStaff(kStaff, QStringLiteral("张三"), plat::os::HashPassword(QStringLiteral("alt")));
    core::CurrentStaffId = kStaff;
    core::CurrentStaffName = QStringLiteral("张三");
    m_dialog = new app::TFrm_Clt_UserChangePWD(nullptr);
    m_dialog->show();
  }
  // The dialog has to be gone before the base fixture is taken down. QPointer turns null on
  // destruction, which is what the wait looks for.
  void TearDown() override {
    plat::ui::ReleaseWindow(m_dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_dialog.isNull(); }, 20000));
    PasswordChangeTest::TearDown();
  }
  void Type(const QString& oldPassword, const QString& newPassword, const QString& repeated) {
    m_dialog->MaskEdit1->setText(oldPassword);
    m_dialog->MaskEdit2->setText(newPassword);
    m_dialog->MaskEdit3->setText(repeated);
  }
  // Also fits presses that are refused before any work starts. The dialog is only hidden on
  // success, so tests can still query it.
  void Press(QPushButton* button) {
    button->click();
    EXPECT_TRUE(WaitForWorkers(m_dialog));
  }

  QPointer<app::TFrm_Clt_UserChangePWD> m_dialog;
};

TEST_F(PasswordDialogTest, ChecksTheEntriesBeforeAnythingIsWritten) {
  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("更改登录密码"));
  EXPECT_EQ(m_dialog->ComboBox1->text(), QStringLiteral("张三"));
  EXPECT_TRUE(m_dialog->ComboBox1->isReadOnly());
  const QString before = Stored();

  Type(QStringLiteral("alt"), QStringLiteral("neu1"), QStringLiteral("neu2"));
  (*m_prompts)->ExpectInfo(QStringLiteral("两次新密码不一致，请重新输入！"));
  Press(m_dialog->BitBtn1);
  // The focus goes to the first of the two new passwords, and nothing has been written.
  EXPECT_EQ(m_dialog->focusWidget(), m_dialog->MaskEdit2);
  EXPECT_EQ(Stored(), before);

  // The edits hold at most 50 characters; exactly 50 are accepted.
  const QString fifty(50, QLatin1Char('x'));
  // 51 characters are set in both edits and each cuts its text to 50, so the two still agree and
  // the change goes through.
  Type(QStringLiteral("alt"), fifty + QLatin1Char('y'), fifty + QLatin1Char('y'));
  EXPECT_EQ(m_dialog->MaskEdit2->text(), fifty);
  Press(m_dialog->BitBtn1);
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_TRUE(app::StoredPasswordAccepts(Stored(), fifty));
}

TEST_F(PasswordDialogTest, WrongOldPasswordKeepsTheDialogForAnotherTry) {
  Type(QStringLiteral("falsch"), QStringLiteral("neu"), QStringLiteral("neu"));
  (*m_prompts)->ExpectInfo(QStringLiteral("旧密码错误！"));
  Press(m_dialog->BitBtn1);
  EXPECT_TRUE(m_dialog->isVisible());
  EXPECT_TRUE(app::StoredPasswordAccepts(Stored(), QStringLiteral("alt")));

  // Only the old password is entered again. The new one and its repetition must have survived the
  // refusal, or "neu" could not be stored below.
  m_dialog->MaskEdit1->setText(QStringLiteral("alt"));
  Press(m_dialog->BitBtn1);
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_TRUE(app::StoredPasswordAccepts(Stored(), QStringLiteral("neu")));
  EXPECT_FALSE(app::StoredPasswordAccepts(Stored(), QStringLiteral("alt")));
}

TEST_F(PasswordDialogTest, ResetAsksFirstAndEmptiesThePassword) {
  const QString before = Stored();
  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定重置登录密码为空？"), plat::ui::Answer::No);
  Press(m_dialog->SpeedButton1);
  EXPECT_TRUE(m_dialog->isVisible());
  EXPECT_EQ(Stored(), before);

  // The old password is wrong on purpose: a reset asks for confirmation but does not check it.
  Type(QStringLiteral("whatever"), QString(), QString());
  (*m_prompts)->ExpectQuestion(QStringLiteral("是否确定重置登录密码为空？"), plat::ui::Answer::Yes);
  Press(m_dialog->SpeedButton1);
  EXPECT_FALSE(m_dialog->isVisible());
  // The empty text, not NULL, which would read "<null>" and let any password in.
  EXPECT_EQ(Stored(), QString());
}

TEST_F(PasswordDialogTest, EscAndExitCloseWithoutWriting) {
  const QString before = Stored();
  Type(QStringLiteral("alt"), QStringLiteral("neu"), QStringLiteral("neu"));
  // Return in the last edit only moves the focus to the button; it neither saves nor closes.
  QTest::keyClick(m_dialog->MaskEdit3, Qt::Key_Return);
  EXPECT_EQ(m_dialog->focusWidget(), m_dialog->BitBtn1);
  EXPECT_TRUE(m_dialog->isVisible());
  // Esc closes this dialog without a question, unlike the login dialog, which stays open.
  QTest::keyClick(m_dialog, Qt::Key_Escape);
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_EQ(Stored(), before);
}

}  // namespace
}  // namespace apptest
