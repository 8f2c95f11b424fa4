#pragma once
// The log windows and the online upgrade as the main window and the document
// lists open them.
class QWidget;

namespace tools {

// Registers 系统日志 (TFrm_Clt_SysLog, a tab window) and 在线升级
// (TFrm_PC_UpdateVer, a modal dialog) with the main window's form registry.
void RegisterLogWindows();

// The "操作日志" command of the bill and invoice lists: the log of the document
// `billId` (logKind 0 a bill, 1 an invoice) in a modal window over `owner`.
// A list without rows passes no id (billId 0 or below) and nothing opens.
void ShowBillOperationLog(QWidget* owner, int billId, int logKind);

}  // namespace tools
