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

struct FormCase {
  const char* what;
  QString text;
  TextKind kind;
  QString shown;
};

// Texts as the program put them together before there was one form.
TEST(ShownTextFormTest, EndMarksNamesAndDetailsTakeTheSystemsForm) {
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
      {"a path after the detail", "系统启动失败！详细信息：安装设置文件不存在：/opt/zoravin/install.ini",
       TextKind::Statement, "系统启动失败！详细信息：原因已写入错误日志！"},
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
    EXPECT_EQ(ShownTextForm(c.shown, c.kind), c.shown) << c.what << ": the form is kept as it is";
  }
}

TEST(ShownTextFormTest, ADetailTakenOutGoesToTheHook) {
  QStringList logged;
  plat::ui::SetDetailLogHook([&logged](const QString& detail) { logged << detail; });
  ShownTextForm(QStringLiteral("压缩失败！详细信息：disk I/O error"));
  ShownTextForm(QStringLiteral("压缩失败！详细信息：磁盘空间不足"));
  plat::ui::SetDetailLogHook({});
  EXPECT_EQ(logged, QStringList{QStringLiteral("详细信息：disk I/O error")});
}

// Every box a test meets passes the scripted prompts' own reading: a text
// shown past the form (by a prompts implementation called directly) fails.
TEST(ShownTextFormTest, ScriptedPromptsReadEveryBoxForTheForm) {
  ScriptedPrompts::Scope script;
  QStringList reported;
  script->OnFailure([&](const QString& message) { reported << message; });
  script->ExpectInfo(QStringLiteral("恢复完成。"))
      .ExpectQuestion(QStringLiteral("是否导入？\r\n选择【取消】不导入。"), Answer::Yes)
      .ExpectInfo(QStringLiteral("请用“修复数据”修复！"))
      .ExpectInfo(QStringLiteral("失败！详细信息：file is not a database"))
      .ExpectInfo(QStringLiteral("保存失败！备份。！"))
      .ExpectInfo(QStringLiteral("保存成功！"));
  plat::ui::Prompts& direct = plat::ui::Prompts::Current();
  direct.Info(QStringLiteral("恢复完成。"), QStringLiteral("提示"));
  direct.AskYesNo(QStringLiteral("是否导入？\r\n选择【取消】不导入。"), QStringLiteral("询问"));
  direct.Info(QStringLiteral("请用“修复数据”修复！"), QStringLiteral("提示"));
  direct.Info(QStringLiteral("失败！详细信息：file is not a database"), QStringLiteral("提示"));
  direct.Info(QStringLiteral("保存失败！备份。！"), QStringLiteral("提示"));
  direct.Info(QStringLiteral("保存成功！"), QStringLiteral("提示"));
  ASSERT_EQ(reported.size(), 5) << reported.join('\n').toStdString();
  EXPECT_TRUE(reported[0].contains("ends without its mark"));
  EXPECT_TRUE(reported[1].contains("ends without its mark"));
  EXPECT_TRUE(reported[2].contains("quotes a name"));
  EXPECT_TRUE(reported[3].contains("engine text after"));
  EXPECT_TRUE(reported[4].contains("two marks"));

  // Through Prompt the same texts arrive in form.
  reported.clear();
  script->ExpectInfo(QStringLiteral("恢复完成！"));
  Prompt::Info(QStringLiteral("恢复完成。"));
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

}  // namespace
