// The one form of every box's text, and the scripted prompts' reading of it.
#include <gtest/gtest.h>

#include "platform/ui/Prompts.h"
#include "platform/ui/ScriptedPrompts.h"
#include "platform/ui/ShownTextForm.h"

namespace {

using plat::ui::Answer;
using plat::ui::Prompt;
using plat::ui::ScriptedPrompts;
using plat::ui::ShownTextForm;
using plat::ui::TextKind;

// Checks how a box's text is brought into form, first on the functions that do it and then through
// the prompts that show it. Two tables run texts through ShownTextForm and DetailInOwnWords and
// feed each result back in, so the form must also be stable. Details that are cut from a text go
// to a log hook, which one test installs and removes again. The remaining tests put a
// ScriptedPrompts scope in place, queue the expected texts and then ask, either through Prompt,
// which shapes the text, or directly on the current prompts, which doesn't.
struct FormCase {
  const char* what;
  QString text;
  TextKind kind;
  QString shown;
};

// Texts as the program put them together before there was one form.
TEST(ShownTextFormTest, EndMarksNamesAndDetailsTakeTheSystemsForm) {
  // The kind picks the closing mark: a Statement ends with ！ and a Question with ？. In the first
  // row the final 。！ shrinks to one ！ and “恢复数据” becomes 【恢复数据】, while “/” and “..” in a later row
  // keep their quotes because they are signs, not names. A text ending in a file name, or a bare
  // name such as the version string, gets no mark, since a sign there would read as part of the
  // name.
  const FormCase cases[] = {
      {"a refusal behind the save failure", "保存失败！数据文件已损坏，请用“恢复数据”恢复最近一次的备份。！",
       TextKind::Statement, "保存失败！数据文件已损坏，请用【恢复数据】恢复最近一次的备份！"},
      {"a statement without a mark", "数据文件正被另一个运行中的程序使用（进程号 12），请先关闭该程序后再试",
       TextKind::Statement, "数据文件正被另一个运行中的程序使用（进程号 12），请先关闭该程序后再试！"},
      {"a statement ending with a period", "数据库升级失败！数据文件未作改动，请稍后再试。",
       TextKind::Statement, "数据库升级失败！数据文件未作改动，请稍后再试！"},
      {"a question ending with a period", "选择【否】只导入其余的单据；\r\n选择【取消】不导入。",
       TextKind::Question, "选择【否】只导入其余的单据；\r\n选择【取消】不导入？"},
      {"a question already asked", "是否确定删除单据【SR-001】？", TextKind::Question,
       "是否确定删除单据【SR-001】？"},
      {"a period inside stays", "数据文件未作改动。详细信息：数据文件正在使用中，请稍后再试",
       TextKind::Statement, "数据文件未作改动。详细信息：数据文件正在使用中，请稍后再试！"},
      {"quoted signs are no names", "样式文件名不合法（含有“/”或“..”），已拒绝！", TextKind::Statement,
       "样式文件名不合法（含有“/”或“..”），已拒绝！"},
      {"a button's caption is a name", "请点击“1、开启摄像头”。", TextKind::Statement,
       "请点击【1、开启摄像头】！"},
      {"engine text after the detail", "系统启动失败！详细信息：no such table: xt_log", TextKind::Statement,
       "系统启动失败！详细信息：原因已写入错误日志！"},
      {"a path of the program's after the detail",
       "系统启动失败！详细信息：安装设置文件不存在：/opt/zoravin/install.ini", TextKind::Statement,
       "系统启动失败！详细信息：安装设置文件不存在：install.ini"},
      {"the detail line only",
       "上次在线升级没有完成！\r\n详细信息：cp: cannot create\r\n升级记录：/tmp/u.txt\r\n请重新升级。",
       TextKind::Statement,
       "上次在线升级没有完成！\r\n详细信息：原因已写入错误日志！\r\n升级记录：/tmp/u.txt\r\n请重新升级！"},
      {"an empty detail says nothing", "备份失败！详细信息：", TextKind::Statement, "备份失败！"},
      {"the text's own marks stay", "是否确定初始化数据？初始化数据后，勾选的数据类型将被删除，请慎重！！！",
       TextKind::Question, "是否确定初始化数据？初始化数据后，勾选的数据类型将被删除，请慎重！！！"},
      {"a file name ends the text", "导出成功！已保存到本机电脑上：/tmp/a.xlsx", TextKind::Statement,
       "导出成功！已保存到本机电脑上：/tmp/a.xlsx"},
      {"a bare name", "V26.1(Build1)[A10-S1]Linux64位", TextKind::Statement,
       "V26.1(Build1)[A10-S1]Linux64位"},
      {"a file named in the program's words",
       "您要导入的文件错误，请重新选择！详细信息：文件【a.xlsx】不是Excel工作簿（.xls或.xlsx）！",
       TextKind::Statement,
       "您要导入的文件错误，请重新选择！详细信息：文件【a.xlsx】不是Excel工作簿（.xls或.xlsx）！"},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(ShownTextForm(c.text, c.kind), c.shown) << c.what;
    // Feeding the result back guards against marks piling up: a text that passes through the form
    // twice must not gain a second ！ or lose more of its detail.
    EXPECT_EQ(ShownTextForm(c.shown, c.kind), c.shown) << c.what << ": the form is kept as it is";
  }
}

// An empty `shown` sets two expectations at once: the detail comes back unchanged and nothing is
// flagged for the error log. A row therefore can't express a detail that is expected to become
// empty.
struct DetailCase {
  const char* what;
  QString detail;
  QString shown;  // empty: shown as it is
};

// The program's Chinese and the operator's own words (a file he chose, marked
// so by whoever built the text) stay; the engine's words and the program's own
// paths go to the error log, the line as it was.
TEST(ShownTextFormTest, ADetailKeepsTheProgramsWordsAndTheOperatorsFiles) {
  // Wraps a path in the operator's marks. The marks are still present in what DetailInOwnWords
  // returns, so expected texts that keep such a path have to be built with this helper too.
  const auto mine = [](const char* path) { return plat::ui::OperatorWords(QString::fromUtf8(path)); };
  const QString inLog = plat::ui::kDetailInErrorLog;
  // There are three outcomes. Unmarked program paths shrink to their last part, as
  // 【/home/cashier/.local/share/zoravin/config.ini】 becomes 【config.ini】. Engine words replace the
  // whole detail by the log notice, even next to a marked file, as with Permission denied. The
  // rest stays, including a quoted sudo command with a full path, which the administrator couldn't
  // run if it were shortened.
  const DetailCase cases[] = {
      {"the operator's file and the program's cause",
       "无法写入文件【" + mine("/home/cashier/导出/收入.xlsx") + "】：磁盘空间不足！",
       {}},
      {"the operator's file named bare",
       "无法写入文件" + mine("/home/cashier/导出/收入.xlsx") + "，请检查磁盘空间！",
       {}},
      {"English words in the chosen path are the operator's",
       "文件【" + mine("/home/cashier/My Files/月报.xls") + "】不是Excel工作簿（.xls或.xlsx）！",
       {}},
      {"an unmarked path beside the operator's is the program's",
       "无法把【" + mine("/home/cashier/图片/a.png") + "】复制到【/home/cashier/.cache/a.png】！",
       "无法把【" + mine("/home/cashier/图片/a.png") + "】复制到【a.png】！"},
      {"the program's own file",
       "无法写入文件【/home/cashier/.local/share/zoravin/config.ini】：磁盘空间不足！",
       "无法写入文件【config.ini】：磁盘空间不足！"},
      {"a work folder named bare", "无法创建临时文件夹/tmp/zoravin-restore.x1/data，请检查磁盘空间！",
       "无法创建临时文件夹data，请检查磁盘空间！"},
      {"a name the program quotes is no table name", "备份文件【zoravin_backup_20240305.zip】不存在！", {}},
      {"the engine's words beside the operator's file",
       "【" + mine("/home/cashier/导出/收入.xlsx") + "】 Permission denied", inLog},
      {"the engine's message with a path", "unable to open database file (/opt/zoravin/zoravin.db)", inLog},
      {"a table name", "no such table: xt_log", inLog},
      {"a library's word alone", "timeout", inLog},
      {"a date is no path", "备份时间 2024/03/05 的备份已损坏！", {}},
      {"an address is no path", "无法连接服务器【ftp://backup.example.cn/zoravin/】！", {}},
      {"a command the program names for the administrator",
       "请管理员把该账户加入用户组【daemon】（命令【sudo usermod -aG daemon nobody】）！",
       {}},
      {"a command on a file of the program's",
       "请管理员执行【sudo chmod 0640 /opt/zoravin-cashier/share/install.ini】！",
       {}},
  };
  for (const DetailCase& c : cases) {
    // Starts at false for each row, so a flag raised by an earlier row can't satisfy the check
    // below.
    bool forLog = false;
    const QString shown = plat::ui::DetailInOwnWords(c.detail, &forLog);
    EXPECT_EQ(shown, c.shown.isEmpty() ? c.detail : c.shown) << c.what;
    // The flag covers shortened paths as well as replaced details: in both cases the box shows
    // less than the detail held, and the full line is wanted in the log.
    EXPECT_EQ(forLog, !c.shown.isEmpty()) << c.what;
    EXPECT_EQ(plat::ui::DetailInOwnWords(shown), shown) << c.what << ": the form is kept as it is";
  }
}

// What a box shows depends on its text alone, not on which dialogs ran
// before: a path the text does not mark as the operator's is shown as its
// file name even right after the operator chose it, a marked one whole, and
// the box reads without the marks.
TEST(ShownTextFormTest, TheOperatorsWordsShowWholeInABoxWithoutTheirMarks) {
  ScriptedPrompts::Scope script;
  QStringList reported;
  // Mismatches are gathered in a list, so the test can assert that there were none and print them
  // together.
  script->OnFailure([&](const QString& message) { reported << message; });
  const QString saved = QStringLiteral("/home/cashier/桌面/支出明细.xlsx");
  // The expected texts state the rule: the first box shows just 支出明细.xlsx, the second the whole
  // path, although both messages are built from the same `saved`.
  script->ExpectSaveFile({saved, 1, true})
      .ExpectInfo(QStringLiteral("导出失败！详细信息：无法写入文件【支出明细.xlsx】！"))
      .ExpectInfo(QStringLiteral("导出失败！详细信息：无法写入文件【") + saved +
                  QStringLiteral("】：磁盘空间不足！"));
  // The returned choice is ignored. The call is here so that a save dialog has just handed out
  // this very path, which would expose a form that remembers chosen files.
  Prompt::SaveFile(QStringLiteral("支出明细.xlsx"), QStringLiteral("Excel文件(*.xlsx)|*.xlsx"),
                   QStringLiteral("xlsx"));
  Prompt::Info(QStringLiteral("导出失败！详细信息：无法写入文件【") + saved + QStringLiteral("】！"));
  // OperatorWords is the one difference in how the path is passed here. The expected text holds
  // the plain path, so the marks must be gone before the script compares.
  Prompt::Info(QStringLiteral("导出失败！详细信息：无法写入文件【") + plat::ui::OperatorWords(saved) +
               QStringLiteral("】：磁盘空间不足！"));
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
  // Comparing each logged text with its stripped copy shows that no mark reached a box, even one
  // that would be invisible in a failure message.
  for (const ScriptedPrompts::Asked& asked : script->Log())
    EXPECT_EQ(plat::ui::WithoutOwnWordsMarks(asked.text), asked.text);
}

// Three texts give two log entries: 磁盘空间不足 is the program's own wording and stays in the box, so
// nothing is logged for it.
TEST(ShownTextFormTest, ADetailTakenOutGoesToTheHook) {
  QStringList logged;
  plat::ui::SetDetailLogHook([&logged](const QString& detail) { logged << detail; });
  ShownTextForm(QStringLiteral("压缩失败！详细信息：disk I/O error"));
  ShownTextForm(QStringLiteral("压缩失败！详细信息：磁盘空间不足"));
  ShownTextForm(QStringLiteral("保存失败！详细信息：无法写入文件【/opt/zoravin/config.ini】！"));
  // The hook holds a reference to the local `logged`, so it has to be removed before the list goes
  // out of scope; later tests would otherwise write into a dead object.
  plat::ui::SetDetailLogHook({});
  // An entry begins at the detail label, without the headline 压缩失败！, and keeps the full path that
  // the box shortens to config.ini.
  EXPECT_EQ(logged, (QStringList{QStringLiteral("详细信息：disk I/O error"),
                                 QStringLiteral("详细信息：无法写入文件【/opt/zoravin/config.ini】！")}));
}

// Every box a test meets passes the scripted prompts' own reading: a text
// shown past the form (by a prompts implementation called directly) fails.
TEST(ShownTextFormTest, ScriptedPromptsReadEveryBoxForTheForm) {
  ScriptedPrompts::Scope script;
  QStringList reported;
  script->OnFailure([&](const QString& message) { reported << message; });
  // The expected texts equal the ones passed below, faults included, so the wording matches and
  // the reports come from the reading of the form alone.
  script->ExpectInfo(QStringLiteral("恢复完成。"))
      .ExpectQuestion(QStringLiteral("是否导入？\r\n选择【取消】不导入。"), Answer::Yes)
      .ExpectInfo(QStringLiteral("请用“修复数据”修复！"))
      .ExpectInfo(QStringLiteral("失败！详细信息：file is not a database"))
      .ExpectInfo(QStringLiteral("保存失败！备份。！"))
      .ExpectInfo(QStringLiteral("保存失败！详细信息：无法写入文件【/opt/zoravin/config.ini】！"))
      .ExpectInfo(QStringLiteral("保存成功！"));
  // Fetched after the scope is set up, because the scripted prompts must be the ones that receive
  // these calls.
  plat::ui::Prompts& direct = plat::ui::Prompts::Current();
  direct.Info(QStringLiteral("恢复完成。"), QStringLiteral("提示"));
  direct.AskYesNo(QStringLiteral("是否导入？\r\n选择【取消】不导入。"), QStringLiteral("询问"));
  direct.Info(QStringLiteral("请用“修复数据”修复！"), QStringLiteral("提示"));
  direct.Info(QStringLiteral("失败！详细信息：file is not a database"), QStringLiteral("提示"));
  direct.Info(QStringLiteral("保存失败！备份。！"), QStringLiteral("提示"));
  direct.Info(QStringLiteral("保存失败！详细信息：无法写入文件【/opt/zoravin/config.ini】！"),
              QStringLiteral("提示"));
  direct.Info(QStringLiteral("保存成功！"), QStringLiteral("提示"));
  // Seven boxes give six reports, as 保存成功！ is in form. This is an ASSERT because the lines below
  // index up to reported[5], which a shorter list doesn't have.
  ASSERT_EQ(reported.size(), 6) << reported.join('\n').toStdString();
  EXPECT_TRUE(reported[0].contains("ends without its mark"));
  EXPECT_TRUE(reported[1].contains("ends without its mark"));
  EXPECT_TRUE(reported[2].contains("quotes a name"));
  // Engine text and a program path share one message, so reports 3 and 5 are checked for the same
  // words.
  EXPECT_TRUE(reported[3].contains("engine text or a path of the program's after"));
  EXPECT_TRUE(reported[4].contains("two marks"));
  EXPECT_TRUE(reported[5].contains("engine text or a path of the program's after"));

  // Through Prompt the same texts arrive in form.
  reported.clear();
  // The script now expects ！ where the caller passes 。, so an empty report list proves that Prompt
  // changed the text before handing it on.
  script->ExpectInfo(QStringLiteral("恢复完成！"));
  Prompt::Info(QStringLiteral("恢复完成。"));
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

}  // namespace
