#pragma once
// Every command of the main window's ribbon and application menu: where it
// stands, which right it needs and which window of a later part it opens.
#include <QList>
#include <QString>

namespace plat::ui {
class Ribbon;
}

namespace shell {

enum class RightKind {
  None,           // no test
  Code,           // core::HasRight(code); refused with the right-code refusal
  Administrator,  // core::IsAdministrator(); refused with the administrator refusal
};

struct RibbonCommand {
  QString name;      // objectName of the command: "B_B_BaseList"
  QString caption;   // "系统字典"; for tab windows also the window's caption
  QString tab;       // ribbon tab; empty for the application menu
  int group = 0;     // group on the tab, from 0
  QString dropDown;  // name of the drop-down that holds it, if any
  RightKind right = RightKind::None;
  QString code;  // seven-digit right code when right is Code
  QString form;  // window class opened from another part; empty when the main window does the work
};

// In layout order: the tabs left to right, each group's entries in order, then the application menu.
const QList<RibbonCommand>& RibbonCommands();
// nullptr for an unknown name.
const RibbonCommand* FindRibbonCommand(const QString& name);

// Tabs "基础数据", "业务", "统计", "工具", "窗口", "帮助" with their groups,
// the drop-downs "备份数据" (dxBarSubItem2) and "刷新数据" (dxBarSubItem1),
// and the menu of the application button "系统".
void BuildRibbon(plat::ui::Ribbon& ribbon);

}  // namespace shell
