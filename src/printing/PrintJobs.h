#pragma once
// What the bill windows ask of the bill printer: the bill window prints a
// bill right after saving it, the bill query prints its selected bills, one
// job per bill or, with the setting printfixed, one report of all of them.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace printing {

// The bill window after a save (GUI thread).
void PrintSavedBill(QWidget* owner, int saleId, int styleId);

// The bill query (GUI thread). Bills in print order. One job per bill stops
// at the first failure and names the bills left unprinted; the one-report
// form prepares on a worker under the wait overlay "正在加载打印报表，请稍候......",
// then previews or prints on the GUI thread, and on a failure prints nothing.
// `done` runs on the GUI thread at the end, also after a failure.
void PrintBills(QWidget* owner, const QList<int>& saleIds, int styleId, std::function<void()> done);

// "操作失败：<reason>！", followed by the codes of the bills not printed.
QString UnprintedBillsText(const QString& reason, const QList<int>& saleIds);

inline const QString kWaitTextPrinting = QStringLiteral("正在加载打印报表，请稍候......");

}  // namespace printing
