/*
 * Serves staged attachment rows to a Qt table view, one line per row, and writes the marks, name
 * and remark back into them. The view asks flags for what may be edited, reads through data and
 * returns edits through setData, all working on the one list m_rows. Changes to the number of rows
 * run between the begin and end calls of the base class, so that views and their selections stay
 * in step. Writing through MutableRows raises no model signal by itself.
 */
#include "attachments/AttachmentRowsModel.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace attachments {
namespace {

// Paints a 14 by 14 dot whose colour is picked by the state number: 0 grey, 1 green, 2 red.
QIcon StateIcon(int upstatus) {
  static const QColor colours[] = {QColor(0xb0, 0xb0, 0xb0), QColor(0x2e, 0xa0, 0x43),
                                   QColor(0xd9, 0x30, 0x25)};
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The state can come from a database column, so it is held within 0 to 2 before it indexes the
  // array; a 7 would paint red.
  painter.setBrush(colours[qBound(0, upstatus, 2)]);
  painter.drawEllipse(1, 1, 12, 12);
  return QIcon(pixmap);
}

QString StateText(int upstatus) {
  switch (upstatus) {
    case kSaved:
      return QStringLiteral("已保存");
    case kSaveFailed:
      return QStringLiteral("保存失败");
    default:
      return QStringLiteral("未保存");
  }
}

}  // namespace

AttachmentRowsModel::AttachmentRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

// A table has no child rows: Qt asks with a valid parent for the children of a cell, and the
// answer must then be 0.
int AttachmentRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_rows.size();
}

int AttachmentRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

// Answers in two stages: the state and mark columns have roles of their own and return in the
// first switch, the text columns share the role test below it.
QVariant AttachmentRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const AttachmentRow& row = m_rows[index.row()];
  switch (index.column()) {
    case kStatus:
      if (role == Qt::DecorationRole) return StateIcon(row.upstatus);
      // A refused row says why on its line.
      if (role == Qt::DisplayRole && !row.refusal.isEmpty()) return row.refusal;
      if (role == Qt::ToolTipRole) return row.refusal.isEmpty() ? StateText(row.upstatus) : row.refusal;
      // A row without a refusal shows only the dot, and its state in words appears as the tooltip.
      return {};
    case kDefault:
      return role == Qt::CheckStateRole ? QVariant(row.defaultflag ? Qt::Checked : Qt::Unchecked)
                                        : QVariant();
    case kSecret:
      return role == Qt::CheckStateRole ? QVariant(row.bm ? Qt::Checked : Qt::Unchecked) : QVariant();
    default:
      break;
  }
  // The edit role gives an editor the present text to start from, and the tooltip shows text that
  // a narrow column cuts off.
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kName:
      return row.username;
    case kRemark:
      return row.remark;
    case kType:
      return row.filetype;
    case kSize:
      return row.filesize;
    case kPath:
      return row.filepath;
    default:
      return {};
  }
}

// Takes a check state for the two mark columns and text for name and remark; every other pairing
// of column and role returns false and leaves the row as it was.
bool AttachmentRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= m_rows.size()) return false;
  AttachmentRow& row = m_rows[index.row()];
  const int column = index.column();
  if ((column == kDefault || column == kSecret) && role == Qt::CheckStateRole) {
    const bool on = value.toInt() == Qt::Checked;
    (column == kDefault ? row.defaultflag : row.bm) = on;
  } else if ((column == kName || column == kRemark) && role == Qt::EditRole) {
    (column == kName ? row.username : row.remark) = value.toString();
  } else {
    return false;
  }
  // The display role is named as well because an edit arrives under the edit role but also changes
  // the text on show.
  emit dataChanged(index, index, {role, Qt::DisplayRole});
  return true;
}

Qt::ItemFlags AttachmentRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  switch (index.column()) {
    case kDefault:
    case kSecret:
      return flags | Qt::ItemIsUserCheckable;
    case kName:
    case kRemark:
      return flags | Qt::ItemIsEditable;
    default:
      return flags;
  }
}

QVariant AttachmentRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  // Line numbers count from 1 while sections count from 0.
  if (orientation == Qt::Vertical) return section + 1;
  static const char* const kCaptions[] = {"状态", "默认", "名称", "备注", "类型", "大小", "路径", "保密"};
  return section >= 0 && section < kColumnCount ? QString::fromUtf8(kCaptions[section]) : QVariant();
}

void AttachmentRowsModel::SetRows(const AttachmentRows& rows) {
  beginResetModel();
  m_rows = rows;
  endResetModel();
}

void AttachmentRowsModel::AppendRows(const AttachmentRows& rows) {
  if (rows.isEmpty()) return;
  // Qt wants the first and last new index, both inclusive: 2 rows added to 3 are announced as 3 to
  // 4. An empty list would give a last index before the first, hence the return above.
  beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + rows.size() - 1);
  m_rows += rows;
  endInsertRows();
}

void AttachmentRowsModel::RemoveRow(int row) {
  if (row < 0 || row >= m_rows.size()) return;
  beginRemoveRows(QModelIndex(), row, row);
  m_rows.removeAt(row);
  endRemoveRows();
}

void AttachmentRowsModel::RemoveUnsaved() {
  // Runs from the end so that a removal shifts only rows already looked at; going upwards, the row
  // after a removed one would be skipped.
  for (int i = m_rows.size() - 1; i >= 0; --i) {
    if (m_rows[i].upstatus != kSaved) RemoveRow(i);
  }
}

}  // namespace attachments

#include "moc_AttachmentRowsModel.cpp"
