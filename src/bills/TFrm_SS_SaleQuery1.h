#pragma once
// The bill query window (收入查询 / 支出查询): the income or expense bills,
// page by page, with the date tree, the search bar, edit, copy, void,
// unvoid, delete, export and the print command over the selected bills.
#include <QList>
#include <functional>

#include "bills/DocumentQueryWindow.h"

class QMenu;

namespace bills {

class TFrm_SS_SaleQuery1 : public DocumentQueryWindow {
  Q_OBJECT

 public:
  // Takes the kind from shell::QueryWindowType (0 income, any other expense).
  explicit TFrm_SS_SaleQuery1(QWidget* owner = nullptr);

  int PrintStyleId = 0;
  QMenu* PM_Print = nullptr;

  // The selected bills in print order: from the last selected row to the first.
  QList<int> PrintOrder() const;
  void PrintSelectedBills(int printStyleId);
  // "导出打印图片": the print right, then the bill printer's export of the selected bills.
  void N11Click();

 protected:
  DocumentListSql ListSql() const override;
  QString Caption() const override;
  QString LayoutName() const override;
  QStringList SearchItems() const override;
  QString SearchConditionFor(int item, const QString& typed) const override;
  QString RightCode(const QString& operation) const override;
  QString RightsWindowName() const override;
  // The bill's print count is read on a worker; the question about a printed
  // bill and the editor follow on the window thread.
  void OpenDocument(int id, int type) override;
  void CopyDocument(int id, int type) override;
  bool CanCopy() const override { return true; }
  void PrintCommand() override;
  bool CanPrint() const override;

 private:
  void OpenReadDocument(int id, int type, int printCount);
  void ShowPrintMenu(const QList<QPair<int, QString>>& styles);
  bool m_opening = false;  // a bill's print count is being read for 修改
};

}  // namespace bills
