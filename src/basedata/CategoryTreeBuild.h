#pragma once
// Turning the rows of a category table into a tree: each row hangs under the
// row whose key equals its parentid; a row whose parent is not among the rows,
// or whose parent is the row itself or one of its own descendants, stays at
// the top. Children keep the order of the rows (ascending tablecode).
#include <QString>
#include <QTreeWidgetItem>
#include <QVector>

class QTreeWidget;

namespace plat::db {
class MemTable;
}

namespace basedata {

struct TCategoryNodeData {
  int key = 0;
  int parentid = -1;
  QString name;
  QString levelcode;
  QString tablecode;
};

// A node of the category tree and the row it shows.
// Its text is the name and its picture the node image (an open folder when
// selected); both are answered from the record, nothing is stored twice.
class CategoryNodeItem : public QTreeWidgetItem {
 public:
  explicit CategoryNodeItem(TCategoryNodeData data) : Data(std::move(data)) {}
  QVariant data(int column, int role) const override;
  void setData(int column, int role, const QVariant& value) override;
  TCategoryNodeData Data;
};

// The parent of every node, as an index into `nodes` (-1: top level). Rows are
// taken in order; a row whose parent is found moves, with what hangs under it
// already, to the end of that parent's children unless that would make a cycle.
QVector<int> LinkCategoryNodes(const QVector<TCategoryNodeData>& nodes);

// Rebuilds `tree` from the rows of `rows` (key column `keyField`). The picker
// puts every row under a root "全部" (key -1) and expands that root; otherwise
// the whole tree is collapsed. A table that cannot be read gives the nodes read
// so far, unlinked; its failure is written to the error log ("A_10000") and
// told to the operator ("读取类别失败，类别树不完整！详细信息：…"). GUI thread.
void BuildCategoryTree(QTreeWidget* tree, plat::db::MemTable& rows, const QString& keyField, bool picker);

}  // namespace basedata
