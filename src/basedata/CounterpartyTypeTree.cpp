/*
 * Builds the category tree in two calls: the rows are first read into a list with the root at the
 * front, then the widget is filled from that list. Filling works out each node's parent as a
 * position in the list, so nodes, parents and items must keep the same order throughout.
 */
#include "basedata/CounterpartyTypeTree.h"

#include <QHash>
#include <QStyle>
#include <QTreeWidget>

#include "platform/dataset/MemTable.h"

namespace basedata {

TypeNodeData RootTypeNode() {
  return {-1, -1, QStringLiteral("全部"), QStringLiteral("-1"), QStringLiteral("-1")};
}

// Walks the table with its own cursor and leaves it at the end. A closed table gives the root
// alone.
QVector<TypeNodeData> ReadTypeNodes(plat::db::MemTable& rows) {
  QVector<TypeNodeData> nodes{RootTypeNode()};
  if (!rows.Active()) return nodes;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TypeNodeData node;
    node.companytypeid = rows.FieldByName(QStringLiteral("companytypeid")).AsInteger();
    node.parentid = rows.FieldByName(QStringLiteral("parentid")).AsInteger();
    node.name = rows.FieldByName(QStringLiteral("name")).AsString();
    node.levelcode = rows.FieldByName(QStringLiteral("levelcode")).AsString();
    node.tablecode = rows.FieldByName(QStringLiteral("tablecode")).AsString();
    nodes << node;
  }
  return nodes;
}

QVector<int> TypeNodeParents(const QVector<TypeNodeData>& nodes) {
  QHash<int, int> firstById;
  for (int i = 0; i < nodes.size(); ++i) {
    // The first node with an id keeps it, so a later row with id -1 cannot take the root's place.
    if (!firstById.contains(nodes[i].companytypeid)) firstById.insert(nodes[i].companytypeid, i);
  }
  QVector<int> parent(nodes.size(), -1);
  for (int i = 0; i < nodes.size(); ++i) {
    const int found = firstById.value(nodes[i].parentid, -1);
    // The second test also covers the root, whose parentid -1 is its own id.
    if (found < 0 || found == i) continue;
    // Moving a node under its own descendant would cut the branch off the tree.
    bool cycle = false;
    // Take ids 5 (parent 7) at index 1 and 7 (parent 5) at index 2. Index 1 is linked to 2; for
    // index 2 the climb goes from 1 to 2, its own index, so it stays at the top. Refusing such
    // links keeps the climb finite.
    for (int up = found; up >= 0; up = parent[up]) {
      if (up == i) {
        cycle = true;
        break;
      }
    }
    if (!cycle) parent[i] = found;
  }
  return parent;
}

void FillTypeTreeWidget(QTreeWidget& tree, const QVector<TypeNodeData>& nodes) {
  tree.setUpdatesEnabled(false);
  tree.clear();
  const QVector<int> parents = TypeNodeParents(nodes);
  QIcon icon = tree.style()->standardIcon(QStyle::SP_DirIcon);
  icon.addPixmap(tree.style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16), QIcon::Selected);
  QVector<QTreeWidgetItem*> items;
  for (const TypeNodeData& node : nodes) {
    auto* item = new QTreeWidgetItem(QStringList(node.name));
    item->setData(0, Qt::UserRole, node.companytypeid);
    item->setIcon(0, icon);
    items << item;
  }
  // All items exist by now, so a child listed before its parent can still be attached.
  for (int i = 0; i < items.size(); ++i) {
    if (parents[i] < 0) {
      tree.addTopLevelItem(items[i]);
    } else {
      items[parents[i]]->addChild(items[i]);
    }
  }
  tree.collapseAll();
  // The root is the first top-level item, because it comes first in the list and never gets a
  // parent.
  if (tree.topLevelItemCount() > 0) tree.topLevelItem(0)->setExpanded(true);
  tree.setUpdatesEnabled(true);
}

}  // namespace basedata
