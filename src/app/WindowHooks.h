#pragma once
// The windows that start-up opens but that belong to later parts of the
// program: the main window and the company information dialog after a
// successful login, and the way out of a damaged data file before it. Those
// parts register a factory here (from the program's entry file), so that this
// layer never names their classes.
#include <QString>
#include <functional>

class QWidget;

namespace app {

// Creates the main window (not yet shown); the caller owns it.
using MainWindowFactory = std::function<QWidget*()>;
// Shows the company information dialog modally as start-up asks for it: caption
// "请填写您的公司或个人信息", exit button "下次再说(&C)", no close box, no "保存成功！".
using CompanyInfoPrompt = std::function<void()>;

// The way out of a data file that start-up refused as damaged: shows `text`
// (what is damaged) and offers the program's own backups; true once one of
// them is in place of the damaged file, false when the operator left.
using DamagedBookWayOut = std::function<bool(const QString& text)>;

void SetMainWindowFactory(MainWindowFactory factory);
void SetCompanyInfoPrompt(CompanyInfoPrompt prompt);
void SetDamagedBookWayOut(DamagedBookWayOut wayOut);

// The registered main window, or, while none is registered, a plain window
// titled with the application title whose only content is a status line
// naming the operator (name + "[" + right level + "]").
QWidget* CreateMainWindow();
// The main window CreateMainWindow made, while it exists; else nullptr.
QWidget* MainWindowInstance();
// False when no company information dialog is registered (nothing is shown).
bool ShowCompanyInfoPrompt();
// The registered way out, or an empty function when none is registered.
DamagedBookWayOut DamagedBookWayOutHook();

}  // namespace app
