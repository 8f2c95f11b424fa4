#pragma once
// The tools part's routines and windows: the data maintenance behind the main
// window's "刷新主键值", "刷新首拼码" and "修复数据", and the initialise-data
// dialog behind "初始化数据". Called once at start-up, before the main window
// is built; further tools windows register from here too.
namespace tools {

void RegisterWindows();

}  // namespace tools
