/*
 * Supplies the counterparty list window with what its directory base asks for: the query's source
 * and fields, search and category conditions, the category tree, the editor opening and the
 * delete. On top of that it runs batch updates: a menu command settles the Batch* fields,
 * StartBatchUpdate takes the ticked rows, and a worker writes them to the database. The worker
 * leaves the window alone and goes through HandBack, asking for the batch fields and posting the
 * grid changes back. Category nodes live in m_typeNodes with m_nodeOfId as their index, and the
 * two must be rebuilt together.
 */
#include "basedata/TFrm_AA_CompanyList.h"

#include <QMenu>
#include <QTreeWidget>

#include "basedata/CounterpartyBatchUpdate.h"
#include "basedata/DictionaryWindowsRegistration.h"
#include "basedata/TFrm_AA_PatchEdit1.h"
#include "basedata/TFrm_Clt_TreeList.h"
#include "core/DeleteWithReferenceCheck.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "core/RightCatalogue.h"
#include "platform/base/Clock.h"
#include "platform/dataset/MemTable.h"
#include "platform/db/SqlText.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "ui/common/MessageSteps.h"

namespace basedata {

const QString TFrm_AA_CompanyList::GridLayoutName = QStringLiteral("往来单位目录主项");

TFrm_AA_CompanyList::TFrm_AA_CompanyList(QWidget* owner) : DirectoryListWindow(owner) {
  setObjectName(QStringLiteral("Frm_AA_CompanyList"));
  Setup setup;
  setup.caption = QStringLiteral("往来单位目录");
  setup.gridName = GridLayoutName;
  setup.keyColumn = QStringLiteral("companyid");
  setup.treeTab = QStringLiteral("类别");
  setup.stateTexts = {QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("停用")};
  // The position of an entry is the item number SearchConditionFor switches on, so both must be
  // reordered together: 0 is the fuzzy search, and 4, 显示全部, falls to its default branch.
  setup.searchItems = {QStringLiteral("模糊查询"), QStringLiteral("按单位编号查询"),
                       QStringLiteral("按单位名称查询"), QStringLiteral("按备注查询"),
                       QStringLiteral("显示全部")};
  setup.rightModule = 5;
  setup.treeWidth = 195;
  // Called from this constructor's body, where virtual calls already reach the overrides of this
  // class; from the base constructor they would not.
  FormShow(setup);
}

void TFrm_AA_CompanyList::AddMenuCommands(QMenu* menu) {
  N3 = menu->addMenu(QStringLiteral("批量更新"));
  N3->setObjectName(QStringLiteral("N3"));
  N20 = N3->addAction(QStringLiteral("更新单位类别"));
  N3->addSeparator();
  N2 = N3->addAction(QStringLiteral("更新单位标志"));
  menu->addSeparator();
  connect(N20, &QAction::triggered, this, &TFrm_AA_CompanyList::N20Click);
  connect(N2, &QAction::triggered, this, &TFrm_AA_CompanyList::N2Click);
}

QString TFrm_AA_CompanyList::ListFrom() const { return core::CompanyListFrom; }

QString TFrm_AA_CompanyList::ListFields() const { return core::CompanyListFields; }

// Builds a bare condition with a leading blank and no "and", unlike TreeCondition. Item 2 with k
// "abc" gives " (a.name like '%abc%' or a.namecode like '%abc%')"; the brackets keep the or-group
// whole when it is joined to other conditions.
QString TFrm_AA_CompanyList::SearchConditionFor(int item, const QString& k) const {
  const QString like = QStringLiteral(" like '%") + k + QStringLiteral("%'");
  switch (item) {
    case 0:
      return QStringLiteral(" ((a.name") + like + QStringLiteral(" or a.namecode") + like +
             QStringLiteral(") or") + QStringLiteral(" a.tablecode") + like + QStringLiteral(" or") +
             QStringLiteral(" a.remark") + like + QStringLiteral(")");
    case 1:
      return QStringLiteral(" a.tablecode") + like;
    case 2:
      return QStringLiteral(" (a.name") + like + QStringLiteral(" or a.namecode") + like +
             QStringLiteral(")");
    case 3:
      return QStringLiteral(" a.remark") + like;
    default:
      return QString();  // 显示全部: no search
  }
}

// Looks the node up by the companytypeid kept under Qt::UserRole. The pointer leads into
// m_typeNodes, so it must not be kept across a FillTree; null means no node or an unknown id.
const TypeNodeData* TFrm_AA_CompanyList::NodeData(QTreeWidgetItem* node) const {
  if (node == nullptr) return nullptr;
  const auto found = m_nodeOfId.constFind(node->data(0, Qt::UserRole).toInt());
  return found == m_nodeOfId.constEnd() ? nullptr : &m_typeNodes[*found];
}

// Matches by prefix: levelcode "01" gives " and b.levelcode like '01%'", which takes in 01 itself
// and 0102 below it.
QString TFrm_AA_CompanyList::TreeCondition(QTreeWidgetItem* node) const {
  const TypeNodeData* data = NodeData(node);
  if (data == nullptr) return QString();
  return QStringLiteral(" and b.levelcode like '") + plat::db::QuoteSqlText(data->levelcode) +
         QStringLiteral("%'");
}

void TFrm_AA_CompanyList::QueryTree(plat::db::MemTable* rows) {
  core::OpenPagedQuery(rows, 0, QStringLiteral("aa_companytype"), QStringLiteral("*"),
                       QStringLiteral("tablecode asc"), QStringLiteral("companytypeid"), 1, QString());
}

// A category load that failed still yields a usable tree holding the root node alone.
void TFrm_AA_CompanyList::FillTree(plat::db::MemTable& rows) {
  m_typeNodes = rows.Active() ? ReadTypeNodes(rows) : QVector<TypeNodeData>{RootTypeNode()};
  m_nodeOfId.clear();
  for (int i = 0; i < m_typeNodes.size(); ++i) m_nodeOfId.insert(m_typeNodes[i].companytypeid, i);
  FillTypeTreeWidget(*TreeView1, m_typeNodes);
  // Leaves no node current after a refill, so OpenEditor passes no preset category until the
  // operator picks one.
  TreeView1->setCurrentItem(nullptr);
  TreeView1->clearSelection();
}

void TFrm_AA_CompanyList::OpenEditor(int editMode) {
  CounterpartyEditorOpening opening;
  opening.owner = this;
  opening.editMode = editMode;
  opening.listView = cxGrid1;
  // Only a new entry takes the selected category as its preset. The root is left out because it is
  // not a category a record can belong to.
  if (editMode == 0 && !RootOrNothingSelected()) {
    if (const TypeNodeData* data = NodeData(TreeView1->currentItem())) {
      opening.presetTypeId = data->companytypeid;
      opening.presetTypeName = data->name;
    }
  }
  OpenCounterpartyEditor(opening);
}

QString TFrm_AA_CompanyList::DeleteRow(int id) {
  return core::DeleteWithReferenceCheck(QStringLiteral("aa_company"),
                                        QStringLiteral("companyid=") + QString::number(id));
}

// ---- batch updates ------------------------------------------------------------------------------

void TFrm_AA_CompanyList::N20Click() {
  if (!CheckRight(core::kRightModify)) return;
  if (ListEmpty()) return;
  const CategoryPick pick = RunCategoryTree(this, 1, QStringLiteral("aa_companytype"),
                                            QStringLiteral("companytypeid"), QStringLiteral("往来单位分类"));
  // Leaving before the first assignment keeps the Batch* fields of the previous run intact.
  if (pick.picked == 0) return;
  BatchMode = -20;
  BatchDisplayColumn = QStringLiteral("by_companytype");
  // The root "全部" takes the category away.
  const bool root = pick.key == -1;
  // A picked category with key 12 writes 12 and shows its name; the root's key -1 is turned into 0
  // with an empty name.
  BatchValueText = root ? QString() : pick.name;
  BatchValueId = root ? 0 : pick.key;
  BatchColumn = QStringLiteral("companytypeid");
  StartBatchUpdate();
}

void TFrm_AA_CompanyList::BatchUpdateFlag(int mode, const QString& column) {
  if (!CheckRight(core::kRightModify)) return;
  if (ListEmpty()) return;
  TFrm_AA_PatchEdit1::Choice choice;
  if (!TFrm_AA_PatchEdit1::Pick(this, mode, &choice)) return;
  BatchMode = mode;
  BatchValueId = choice.valueId;
  BatchValueText = choice.valueText;
  // Empty for the flag modes, because the picker names a target field only in mode 2; the worker's
  // grid step then refreshes just the flag column itself.
  BatchDisplayColumn = choice.targetNameField;
  BatchColumn = column;
  StartBatchUpdate();
}

void TFrm_AA_CompanyList::StartBatchUpdate() {
  // Copied before the worker starts, so ticking other rows during the run does not change what is
  // written.
  const QList<DirectoryRow> rows = SelectedRows();
  plat::ui::TMyAnonymousProcedure(this, [this, rows](plat::ui::HandBack& back) {
    BatchUpdateThread(back, rows);
  }).Start();
}

void TFrm_AA_CompanyList::BatchUpdateThread(plat::ui::HandBack& back, QList<DirectoryRow> rows) {
  back.Post([this] { SetOverlay(true, core::WaitTextSaving, 1); });
  // The choice of the run: the column and value written, the name column and text shown.
  const QStringList choice = back.Ask(
      [this] {
        // The number travels as text so that one list carries the whole choice. The empty column
        // name in the fallback answer is what ends the run below.
        return QStringList{BatchColumn, QString::number(BatchValueId), BatchDisplayColumn, BatchValueText};
      },
      QStringList{QString(), QString(), QString(), QString()});
  BatchUpdateSpec spec;
  spec.column = choice[0];
  spec.value = choice[1].toInt();
  const QString displayColumn = choice[2];
  const QString displayText = choice[3];
  if (spec.column.isEmpty()) return;  // the window was closed meanwhile
  spec.operatorName = core::CurrentStaffName;
  spec.stamp = plat::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QList<BatchUpdateRow> targets;
  for (const DirectoryRow& row : std::as_const(rows)) targets.append({row.rowNumber, row.id});
  BatchUpdateOutcome outcome;
  // With no row ticked nothing is written, yet the steps below still lift the overlay and emit
  // BatchUpdateFinished.
  if (!targets.isEmpty()) outcome = UpdateCounterparties(spec, targets);
  // Only the rows written show the new value; the others stay as they were.
  if (!outcome.updatedIds.isEmpty()) {
    back.Post([this, updatedIds = outcome.updatedIds, spec, displayColumn, displayText] {
      if (!FDM_Master1.Active()) return;
      FDM_Master1.DisableControls();
      try {
        for (const int id : updatedIds) {
          // Locate also moves the cursor to the row that Edit then opens; a row no longer in the
          // list is skipped.
          if (!FDM_Master1.Locate(QStringLiteral("companyid"), id)) continue;
          FDM_Master1.Edit();
          if (plat::db::Field* shown =
                  displayColumn.isEmpty() ? nullptr : FDM_Master1.FindField(displayColumn))
            shown->SetAsString(displayText);
          if (plat::db::Field* value = FDM_Master1.FindField(spec.column)) {
            // One integer serves both kinds of column: a boolean flag column takes 1 as true,
            // while companytypeid takes the number itself.
            if (value->DataType() == plat::db::FieldKind::Boolean) {
              value->SetAsBoolean(spec.value != 0);
            } else {
              value->SetAsInteger(spec.value);
            }
          }
          if (plat::db::Field* time = FDM_Master1.FindField(QStringLiteral("updatetime")))
            time->SetValue(spec.stamp);
          if (plat::db::Field* op = FDM_Master1.FindField(QStringLiteral("updateop")))
            op->SetValue(spec.operatorName);
          FDM_Master1.Post();
        }
      } catch (...) {
        // The rows are stored; the list shows them as they were until the next refresh.
        core::WriteCaughtErrorLog(core::kErrorCodeUpdate);
        // A failure between Edit and Post leaves the row half changed and in edit state, so it is
        // cancelled before the controls come back.
        if (FDM_Master1.State() != plat::db::DataSetState::Browse) FDM_Master1.Cancel();
      }
      // Reached after a failure too, since the catch swallows it; without this call the grid would
      // stay frozen.
      FDM_Master1.EnableControls();
    });
  }
  back.Post([this] { SetOverlay(false, QString(), 1); });
  // Posted after the overlay step, so the report does not appear while the list is still covered.
  // The signal is also emitted when there is no text to show.
  back.Post([this, report = outcome.report] {
    if (!report.isEmpty()) ui::ShowInfoText(this, report);
    emit BatchUpdateFinished(report);
  });
}

}  // namespace basedata

#include "moc_TFrm_AA_CompanyList.cpp"
