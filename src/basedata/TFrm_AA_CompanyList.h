#pragma once
// The counterparty directory (往来单位目录): the counterparties of aa_company
// page by page, narrowed by the category tree (a category with everything
// under it), the state (全部 / 正常 / 停用) and a search; 新增 and 修改 open the
// counterparty editor, which writes saved rows straight into the list; 删除
// deletes the ticked rows that no bill names; the grid menu's 批量更新 gives
// the ticked rows a new category or stop flag.
#include <QHash>
#include <QVector>

#include "basedata/CounterpartyTypeTree.h"
#include "basedata/DirectoryListWindow.h"
#include "platform/ui/HandBack.h"

namespace basedata {

class TFrm_AA_CompanyList : public DirectoryListWindow {
  Q_OBJECT

 public:
  explicit TFrm_AA_CompanyList(QWidget* owner = nullptr);

  QMenu* N3;     // 批量更新
  QAction* N20;  // 更新单位类别
  QAction* N2;   // 更新单位标志

  // Batch fields of the last run.
  int BatchMode = 0;  // -20 category, -11 stop flag
  int BatchValueId = 0;
  QString BatchColumn;
  QString BatchValueText;
  QString BatchDisplayColumn;

  void N20Click();
  void N2Click() { BatchUpdateFlag(-11, QStringLiteral("useflag")); }
  void BatchUpdateFlag(int mode, const QString& column);
  // Updates the ticked rows with the batch fields on a worker.
  void StartBatchUpdate();

  // The record of a category node of the tree (the root "全部" included).
  const TypeNodeData* NodeData(QTreeWidgetItem* node) const;

  static const QString GridLayoutName;

 signals:
  void BatchUpdateFinished(const QString& report);

 protected:
  QString ListFrom() const override;
  QString ListFields() const override;
  QString SearchConditionFor(int item, const QString& k) const override;
  QString TreeCondition(QTreeWidgetItem* node) const override;
  void QueryTree(plat::db::MemTable* rows) override;
  QString TreeTable() const override { return QStringLiteral("aa_companytype"); }
  void FillTree(plat::db::MemTable& rows) override;
  void OpenEditor(int editMode) override;
  QString DeleteRow(int id) override;
  void AddMenuCommands(QMenu* menu) override;

 private:
  void BatchUpdateThread(plat::ui::HandBack& back, QList<DirectoryRow> rows);
  QVector<TypeNodeData> m_typeNodes;
  QHash<int, int> m_nodeOfId;  // companytypeid -> index in m_typeNodes
};

}  // namespace basedata
