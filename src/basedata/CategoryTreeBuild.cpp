/*
 * Turns the rows of an open category table into tree items in three passes: the rows are copied
 * into plain records, a parent index is worked out for each record, and only then are the items
 * created and hung together. Position ties the passes to each other: record i, parent[i] and
 * items[i] are the same node. A read that fails skips the linking pass, so whatever was read
 * appears as a flat list.
 */
#include "basedata/CategoryTreeBuild.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QTreeWidget>

#include "core/ErrorLog.h"
#include "platform/dataset/MemTable.h"
#include "platform/ui/Prompts.h"

namespace basedata {
namespace {

// Node pictures: a closed folder, an open one for the selected node.
QIcon NodeIcon() {
  // Built on the first call and shared by all nodes afterwards; it needs the application's style,
  // so no node may be painted before QApplication exists.
  static const QIcon icon = [] {
    QIcon i = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    for (const QSize& size : open.availableSizes()) i.addPixmap(open.pixmap(size), QIcon::Selected);
    return i;
  }();
  return icon;
}

// Reads the rows; false when the table could not be read to its end.
bool ReadNodes(plat::db::MemTable& rows, const QString& keyField, QVector<TCategoryNodeData>& nodes) {
  try {
    // A closed table, or one lacking any of the five columns, gives false without a log entry or
    // prompt; only an exception is reported.
    if (!rows.Active()) return false;
    const int key = rows.FieldIndex(keyField);
    const int parent = rows.FieldIndex(QStringLiteral("parentid"));
    const int name = rows.FieldIndex(QStringLiteral("name"));
    const int level = rows.FieldIndex(QStringLiteral("levelcode"));
    const int code = rows.FieldIndex(QStringLiteral("tablecode"));
    if (key < 0 || parent < 0 || name < 0 || level < 0 || code < 0) return false;
    const int count = rows.RecordCount();
    // `nodes` may already hold the picker's root, so its size is added to the row count.
    nodes.reserve(nodes.size() + count);
    for (int row = 0; row < count; ++row) {
      TCategoryNodeData data;
      data.key = rows.Value(row, key).toInt();
      data.parentid = rows.Value(row, parent).toInt();
      data.name = rows.Value(row, name).toString();
      data.levelcode = rows.Value(row, level).toString();
      data.tablecode = rows.Value(row, code).toString();
      nodes.push_back(std::move(data));
    }
  } catch (const std::exception& e) {
    // The tree shows the nodes read so far; the cause goes to the error log
    // and to the operator.
    core::WriteErrorLog(core::kErrorCodeSelect, core::ExceptionText(e));
    plat::ui::Prompt::Info(QStringLiteral("读取类别失败，类别树不完整！详细信息：") + core::ShownText(e));
    return false;
  }
  return true;
}

}  // namespace

QVariant CategoryNodeItem::data(int column, int role) const {
  if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) return Data.name;
  if (column == 0 && role == Qt::DecorationRole) return NodeIcon();
  return QTreeWidgetItem::data(column, role);
}

// The name goes into the record instead of the item's own storage. The base setData is bypassed
// for it, so the view has to be notified here or it would keep showing the old text.
void CategoryNodeItem::setData(int column, int role, const QVariant& value) {
  if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
    Data.name = value.toString();
    emitDataChanged();
    return;
  }
  QTreeWidgetItem::setData(column, role, value);
}

QVector<int> LinkCategoryNodes(const QVector<TCategoryNodeData>& nodes) {
  QHash<int, int> byKey;
  byKey.reserve(nodes.size());
  // The first node of a key wins.
  for (int i = nodes.size() - 1; i >= 0; --i) byKey[nodes[i].key] = i;

  QVector<int> parent(nodes.size(), -1);
  for (int i = 0; i < nodes.size(); ++i) {
    const int target = byKey.value(nodes[i].parentid, -1);
    if (target < 0) continue;
    bool cycle = false;
    // Climbs from the wanted parent through the links made so far; meeting i means the link would
    // close a loop. With keys 1 (parent 2) and 2 (parent 1), row 0 gets parent 1; for row 1 the
    // climb goes 0, then 1, so row 1 stays at the top. A row naming itself is caught at the first
    // step. No loop is ever stored, so the climb ends.
    for (int up = target; up >= 0; up = parent[up]) {
      if (up == i) {
        cycle = true;
        break;
      }
    }
    if (!cycle) parent[i] = target;
  }
  return parent;
}

void BuildCategoryTree(QTreeWidget* tree, plat::db::MemTable& rows, const QString& keyField, bool picker) {
  tree->setUpdatesEnabled(false);
  tree->clear();
  QVector<TCategoryNodeData> nodes;
  // The root must be record 0: rows with parentid -1 find it by its key, and on a repeated key the
  // first record wins. Its own parentid is also -1, which leads to itself and therefore leaves it
  // at the top.
  if (picker) nodes.push_back({-1, -1, QStringLiteral("全部"), QStringLiteral("-1"), QStringLiteral("-1")});
  const bool complete = ReadNodes(rows, keyField, nodes);
  const QVector<int> parent = complete ? LinkCategoryNodes(nodes) : QVector<int>(nodes.size(), -1);

  QVector<CategoryNodeItem*> items;
  items.reserve(nodes.size());
  // The records are moved into the items, so their fields may not be read from `nodes` after this;
  // linking has to be finished before.
  for (TCategoryNodeData& data : nodes) items.push_back(new CategoryNodeItem(std::move(data)));
  QList<QTreeWidgetItem*> top;
  for (int i = 0; i < items.size(); ++i) {
    if (parent[i] < 0) {
      top.push_back(items[i]);
    } else {
      items[parent[i]]->addChild(items[i]);
    }
  }
  // Top-level items are collected and handed over in one call; from then on the tree owns them
  // and, through them, their children.
  tree->addTopLevelItems(top);
  tree->collapseAll();
  if (picker && tree->topLevelItemCount() > 0) tree->topLevelItem(0)->setExpanded(true);
  tree->setUpdatesEnabled(true);
}

}  // namespace basedata
