#pragma once
// The settings dialogs behind the ribbon ("我的设置", "系统设置", "公司信息"),
// the column dialog that every list and report window opens from its
// "表格列配置" command (member "GridName"; result 1 when the layout changed),
// and the company prompt of the start-up. Called once, before the main window
// is built.
namespace tools {

void RegisterSettingsWindows();

}  // namespace tools
