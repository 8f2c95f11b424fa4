#pragma once
// Process-wide values of the main window and the start page.
#include <QString>
#include <atomic>

#include "core/Globals.h"

namespace shell {

class TFrm_Main;

// The main window while it exists.
extern std::atomic<TFrm_Main*> Frm_Main;

// Set by a ribbon command right before it creates the window that reads them.
// NewBillType: 0 income, 1 expense. QueryWindowType: 0 收入查询, 1 支出查询,
// 2 开票查询, 3 收票查询. UpdateStartMode: 1 = opened from the menu or the start page.
extern std::atomic<int> NewBillType;
extern std::atomic<int> QueryWindowType;
extern std::atomic<int> UpdateStartMode;

// The main window's client size; tab windows take it when they are created.
extern std::atomic<int> MainClientWidth;
extern std::atomic<int> MainClientHeight;

// Select list of the bill print data set (with core::SaleListFrom), set by the
// main window's constructor.
extern core::SharedValue<QString> BillPrintFields;
// The 39 items "expression as alias" joined by ",".
QString MakeBillPrintFields();

// "version" and "content" of the last update reply that named a version (the
// title is data::NewVersionTitle).
extern core::SharedValue<QString> NewVersionNumber;
extern core::SharedValue<QString> NewVersionContent;

inline const QString kNavigatorCaption = QStringLiteral("导航窗口");

}  // namespace shell
