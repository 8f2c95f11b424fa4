/*
 * Holds the ribbon's commands as one table and lays the ribbon out from it. A row gives a command
 * its object name, caption, place, right and window class, and the list is built once and shared
 * by the layout code and by lookups. BuildRibbon walks the rows in table order, so the position of
 * a row decides where its button or menu entry lands. FindRibbonCommand leads from an object name
 * back to the row, where the right and the window class can be read. Nothing here tests a right or
 * opens a window.
 */
#include "shell/RibbonCommands.h"

#include <QKeySequence>
#include <QMenu>
#include <utility>

#include "platform/ui/Ribbon.h"

namespace shell {
namespace {

using R = RightKind;

// Tab titles double as keys: BuildRibbon adds the tabs under these strings and the rows refer to
// them by the same strings, so a title changed here changes in both places. The last two are
// object names of drop-downs, not captions.
const QString kBase = QStringLiteral("基础数据");
const QString kBusiness = QStringLiteral("业务");
const QString kStatistics = QStringLiteral("统计");
const QString kTools = QStringLiteral("工具");
const QString kWindow = QStringLiteral("窗口");
const QString kHelp = QStringLiteral("帮助");
const QString kBackupMenu = QStringLiteral("dxBarSubItem2");
const QString kRefreshMenu = QStringLiteral("dxBarSubItem1");

// Makes one table row from UTF-16 literals. The drop-down comes last among the parameters, unlike
// in RibbonCommand, so that it can default to empty; just the six rows inside a drop-down pass it.
RibbonCommand Cmd(const char16_t* name, const char16_t* caption, const QString& tab, int group, R right,
                  const char16_t* code, const char16_t* form, const QString& dropDown = QString()) {
  // The order here must be the member order of RibbonCommand. Tab, drop-down, code and form are
  // all QString, so two of them swapped would still compile and misplace the command.
  return {QString::fromUtf16(name), QString::fromUtf16(caption), tab, group, dropDown, right,
          QString::fromUtf16(code), QString::fromUtf16(form)};
}

// Rows of one tab, group or drop-down stand together with group numbers rising, and BuildRibbon
// relies on that for its separators. The name is the key and has to be unique, while captions and
// window classes may repeat: 退出系统 appears as B_B_Close1 and B_S_Close2, and TFrm_SS_SaleQuery1
// serves both 收入查询 and 支出查询. A row with R::Code carries a right code; the other rows leave it
// empty.
QList<RibbonCommand> MakeCommands() {
  const QString app;  // the application menu
  return {
      Cmd(u"B_B_BaseList", u"系统字典", kBase, 0, R::Code, u"0100102", u"TFrm_AA_BaseList"),
      Cmd(u"B_B_DepartmentList", u"部门目录", kBase, 1, R::Code, u"0100202", u"TFrm_Clt_DepartmentList"),
      Cmd(u"B_B_StaffList", u"员工目录", kBase, 1, R::Code, u"0100302", u"TFrm_Clt_StaffList"),
      Cmd(u"B_B_CustomerType", u"往来单位分类", kBase, 2, R::Code, u"0100402", u"TFrm_Clt_TreeList"),
      Cmd(u"B_B_CustomerList", u"往来单位目录", kBase, 2, R::Code, u"0100502", u"TFrm_AA_CompanyList"),
      Cmd(u"B_B_CustomerInput", u"导入往来单位", kBase, 2, R::Code, u"0100603", u"TFrm_AA_InputData1"),
      Cmd(u"B_B_Close1", u"退出系统", kBase, 3, R::None, u"", u""),
      Cmd(u"B_Y_Input_SR", u"导入收入单", kBusiness, 0, R::Code, u"0100703", u"TFrm_AA_InputData1"),
      Cmd(u"B_Y_Input_ZC", u"导入支出单", kBusiness, 0, R::Code, u"0100803", u"TFrm_AA_InputData1"),
      Cmd(u"B_Y_SRKD", u"收入开单", kBusiness, 1, R::Code, u"0100902", u"TFrm_AA_ModalAdd1"),
      Cmd(u"B_Y_SRCX", u"收入查询", kBusiness, 1, R::Code, u"0101002", u"TFrm_SS_SaleQuery1"),
      Cmd(u"B_Y_ZCKD", u"支出开单", kBusiness, 2, R::Code, u"0101102", u"TFrm_AA_ModalAdd1"),
      Cmd(u"B_Y_ZCCX", u"支出查询", kBusiness, 2, R::Code, u"0101202", u"TFrm_SS_SaleQuery1"),
      Cmd(u"B_Y_KPDJ", u"开票登记", kBusiness, 3, R::Code, u"0102702", u"TFrm_SS_InvoiceInfo1"),
      Cmd(u"B_Y_KPCX", u"开票查询", kBusiness, 3, R::Code, u"0102802", u"TFrm_SS_InvoiceQuery1"),
      Cmd(u"B_Y_SPDJ", u"收票登记", kBusiness, 4, R::Code, u"0102902", u"TFrm_SS_InvoiceInfo1"),
      Cmd(u"B_Y_SPCX", u"收票查询", kBusiness, 4, R::Code, u"0103002", u"TFrm_SS_InvoiceQuery1"),
      Cmd(u"B_T_JZHZTJ", u"记账汇总统计", kStatistics, 0, R::Code, u"0103102", u"TFrm_RE_SaleTotal1"),
      Cmd(u"B_T_SZMXZ", u"收支明细账", kStatistics, 1, R::Code, u"0101302", u"TFrm_RE_SaleDetail2"),
      Cmd(u"B_T_FPMXZ", u"发票明细账", kStatistics, 1, R::Code, u"0103202", u"TFrm_RE_SaleDetail7"),
      Cmd(u"B_T_SZYDT", u"收支月度图", kStatistics, 1, R::Code, u"0101402", u"TFrm_RE_SaleDetail9"),
      Cmd(u"B_T_SZLBTJ", u"收支类别统计", kStatistics, 2, R::Code, u"0101502", u"TFrm_RE_SaleDetail1"),
      Cmd(u"B_T_SZZHTJ", u"收支账户统计", kStatistics, 2, R::Code, u"0101602", u"TFrm_RE_SaleDetail3"),
      Cmd(u"B_T_YGTJ", u"员工统计", kStatistics, 2, R::Code, u"0101702", u"TFrm_RE_SaleDetail5"),
      Cmd(u"B_T_WLDWTJ", u"往来单位统计", kStatistics, 2, R::Code, u"0101802", u"TFrm_RE_SaleDetail8"),
      Cmd(u"B_T_BMTJ", u"部门统计", kStatistics, 2, R::Code, u"0101902", u"TFrm_RE_SaleDetail6"),
      Cmd(u"B_T_YWXMTJ", u"业务项目统计", kStatistics, 2, R::Code, u"0102002", u"TFrm_RE_SaleDetail4"),
      Cmd(u"B_T_Wdsz", u"我的设置", kTools, 0, R::None, u"", u"TFrm_Clt_MyCfg"),
      Cmd(u"B_T_Dypz", u"打印配置", kTools, 0, R::Code, u"0102102", u"TFrm_PR_PrintCfgList"),
      Cmd(u"B_T_Bfpz", u"备份配置", kTools, 1, R::Administrator, u"", u"TFrm_Clt_BakCfg", kBackupMenu),
      Cmd(u"B_T_Sdbf", u"手动备份", kTools, 1, R::Code, u"0102203", u"", kBackupMenu),
      Cmd(u"B_T_Bfrz", u"备份日志", kTools, 1, R::Administrator, u"", u"TFrm_Clt_BakLog", kBackupMenu),
      Cmd(u"B_T_Hfsj", u"恢复数据", kTools, 1, R::Code, u"0102303", u"TFrm_Clt_RestoreFile"),
      Cmd(u"B_T_Yssj", u"压缩数据", kTools, 1, R::Code, u"0102403", u""),
      Cmd(u"B_T_Xfsj", u"修复数据", kTools, 1, R::None, u"", u""),
      Cmd(u"B_T_Cshsj", u"初始化数据", kTools, 1, R::Administrator, u"", u"TFrm_Clt_InitData"),
      Cmd(u"B_T_Sxzjz", u"刷新主键值", kTools, 2, R::None, u"", u"", kRefreshMenu),
      Cmd(u"B_T_Sxspm", u"刷新首拼码", kTools, 2, R::None, u"", u"", kRefreshMenu),
      Cmd(u"B_T_Sxdnsj", u"刷新电脑时间", kTools, 2, R::None, u"", u"", kRefreshMenu),
      Cmd(u"B_T_Azml", u"安装目录", kTools, 3, R::None, u"", u""),
      Cmd(u"B_T_Cwrz", u"错误日志", kTools, 3, R::None, u"", u""),
      Cmd(u"B_T_Jsq", u"计算器", kTools, 3, R::None, u"", u""),
      Cmd(u"B_C_Cd", u"层叠", kWindow, 0, R::None, u"", u""),
      Cmd(u"B_C_Pp", u"平铺", kWindow, 0, R::None, u"", u""),
      Cmd(u"B_C_Pltb", u"排列图标", kWindow, 0, R::None, u"", u""),
      Cmd(u"B_C_Qbgb", u"全部关闭", kWindow, 0, R::None, u"", u""),
      Cmd(u"B_C_Qbzxh", u"全部最小化", kWindow, 0, R::None, u"", u""),
      Cmd(u"B_M_Update", u"在线升级", kHelp, 0, R::None, u"", u"TFrm_PC_UpdateVer"),
      Cmd(u"B_M_Zswj", u"使用说明", kHelp, 0, R::None, u"", u""),
      Cmd(u"B_M_URL", u"官方网站", kHelp, 1, R::None, u"", u""),
      Cmd(u"B_M_About", u"关于我们", kHelp, 2, R::None, u"", u""),
      Cmd(u"B_S_ConCfg", u"公司信息", app, 0, R::Administrator, u"", u"TFrm_Clt_UserInfo"),
      Cmd(u"B_S_SysSet", u"系统设置", app, 1, R::Administrator, u"", u"TFrm_Clt_SysCfg"),
      Cmd(u"B_S_SysLog", u"系统日志", app, 1, R::Administrator, u"", u"TFrm_Clt_SysLog"),
      Cmd(u"B_S_EditMyPWD", u"更改登录密码", app, 2, R::None, u"", u""),
      Cmd(u"B_S_ChangeOP", u"更换操作员", app, 2, R::None, u"", u""),
      Cmd(u"B_S_Lock", u"离开锁定", app, 2, R::None, u"", u""),
      Cmd(u"B_S_Close2", u"退出系统", app, 3, R::None, u"", u""),
  };
}

}  // namespace

// The table is built on the first call and not at load time, because it copies the file's string
// constants, which must exist by then. It is const afterwards, so references and pointers into it
// stay valid until the program ends.
const QList<RibbonCommand>& RibbonCommands() {
  static const QList<RibbonCommand> commands = MakeCommands();
  return commands;
}

// Linear scan with an exact, case-sensitive comparison. The result points into the shared table,
// so the caller must not delete it and has to test for nullptr first.
const RibbonCommand* FindRibbonCommand(const QString& name) {
  for (const RibbonCommand& command : RibbonCommands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Meant for a ribbon that has not been filled yet: each call adds the tabs and commands again.
void BuildRibbon(plat::ui::Ribbon& ribbon) {
  ribbon.setObjectName(QStringLiteral("dxRibbon1"));
  // Alt and the first letter of a tab's pinyin bring it forward; none is a
  // letter the windows inside take for their buttons (保存(&S), 退出(&C)).
  ribbon.SetApplicationButtonText(QStringLiteral("系统(&X)"));
  // Left-to-right order of the tabs, each with its access key.
  const std::pair<QString, QChar> tabs[] = {{kBase, u'J'},  {kBusiness, u'Y'}, {kStatistics, u'T'},
                                            {kTools, u'G'}, {kWindow, u'W'},   {kHelp, u'B'}};
  // The tabs go in before the loop below, which places buttons by tab title.
  for (const auto& [tab, key] : tabs) ribbon.AddTab(tab, key);

  // Both menus stay null until the loop meets their first row, which also fixes the tab and group
  // they stand in.
  QMenu* backup = nullptr;
  QMenu* refresh = nullptr;
  QMenu* appMenu = ribbon.ApplicationMenu();
  int appGroup = 0;
  for (const RibbonCommand& c : RibbonCommands()) {
    if (c.tab.isEmpty()) {
      // A separator goes in where the group number changes. The application rows run 0, 1, 1, 2,
      // 2, 2, 3, so there is one before 系统设置, 更改登录密码 and 退出系统, and none at the top because
      // appGroup starts at 0.
      if (c.group != appGroup) appMenu->addSeparator();
      appGroup = c.group;
      QAction* action = ribbon.AddMenuCommand(appMenu, c.name, c.caption);
      // The one command with a keyboard shortcut set here; it is found by object name, so renaming
      // the row would silently drop F12.
      if (c.name == QLatin1String("B_S_Lock")) action->setShortcut(QKeySequence(Qt::Key_F12));
      continue;
    }
    if (c.dropDown == kBackupMenu) {
      // The row for 备份配置 comes first and puts the drop-down in group 1 of 工具; the later backup
      // rows reuse the menu.
      if (backup == nullptr)
        backup = ribbon.AddDropDown(c.tab, c.group, kBackupMenu, QStringLiteral("备份数据"));
      ribbon.AddMenuCommand(backup, c.name, c.caption);
    } else if (c.dropDown == kRefreshMenu) {
      // Same scheme: 刷新主键值 creates this menu in group 2.
      if (refresh == nullptr) {
        refresh = ribbon.AddDropDown(c.tab, c.group, kRefreshMenu, QStringLiteral("刷新数据"));
      }
      ribbon.AddMenuCommand(refresh, c.name, c.caption);
    } else {
      // A row with a tab and neither drop-down name becomes a button of its own, also when it
      // names some other drop-down; a new drop-down therefore needs its own branch above.
      ribbon.AddButton(c.tab, c.group, c.name, c.caption);
    }
  }
  // The loop separates groups but adds nothing after the last one, so this line closes the menu
  // below 退出系统.
  appMenu->addSeparator();
  ribbon.SetCurrentTab(0);
}

}  // namespace shell
