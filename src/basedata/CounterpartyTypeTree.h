#pragma once
// The counterparty category tree: the root "全部" and one node per
// aa_companytype row, each under the node whose id is its parentid.
#include <QString>
#include <QVector>

namespace plat::db {
class MemTable;
}
class QTreeWidget;

namespace basedata {

// The record every node of a counterparty category tree carries.
struct TypeNodeData {
  int companytypeid = 0;
  int parentid = 0;
  QString name;
  QString levelcode;
  QString tablecode;
};

// The root's record: -1, -1, "全部", "-1", "-1".
TypeNodeData RootTypeNode();

// The records of the category rows (in their order), the root first.
QVector<TypeNodeData> ReadTypeNodes(plat::db::MemTable& rows);

// Parent of each node (index into `nodes`, -1 at the top level). A node goes
// under the first node whose id equals its parentid; children keep the order
// of `nodes`, so a category listed before its parent still lands under it. A
// parentid that names no node, the node itself, or one of its own descendants
// leaves the node at the top level.
QVector<int> TypeNodeParents(const QVector<TypeNodeData>& nodes);

// Rebuilds `tree` from the nodes: every node collapsed, the first (the root)
// expanded. Each item's Qt::UserRole holds the companytypeid.
void FillTypeTreeWidget(QTreeWidget& tree, const QVector<TypeNodeData>& nodes);

}  // namespace basedata
