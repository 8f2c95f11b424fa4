/*
 * Shows the rows of a MemTable in Qt views and carries cell edits and row changes back to it. The
 * table reports changes through the private listener methods, which drop cached texts and emit the
 * matching model signals; views then fetch texts through data, which fills the cache a row at a
 * time. In the other direction setData puts the row into edit, writes the field and posts it or
 * leaves it pending. The table is not owned, so the pointer is cleared when the table is
 * destroyed. Cached texts are keyed by view row number and are stale as soon as rows are
 * reordered.
 */
#include "platform/dataset/MemTableModel.h"

#include <QThread>

#include "platform/dataset/FieldConvert.h"

namespace plat::db {
namespace {

constexpr int kCacheLimit = 20000;  // rows of display texts kept

}  // namespace

MemTableModel::MemTableModel(MemTable* table, QObject* parent) : QAbstractTableModel(parent) {
  SetTable(table);
}

MemTableModel::~MemTableModel() {
  // The table holds a plain pointer to this listener and would otherwise go on calling a destroyed
  // object.
  if (m_table) m_table->RemoveListener(this);
}

void MemTableModel::SetTable(MemTable* table) {
  Q_ASSERT(QThread::currentThread() == thread());
  if (table == m_table) return;
  beginResetModel();
  if (m_table) m_table->RemoveListener(this);
  // The pointer changes between beginResetModel and endResetModel because row and column counts
  // come straight from the table. The current row is signalled only afterwards, when views know
  // the new rows.
  m_table = table;
  if (m_table) m_table->AddListener(this);
  m_cache.clear();
  endResetModel();
  emit CurrentRowChanged(CurrentRow());
}

void MemTableModel::SetColumnFormatter(const QString& fieldName, Formatter formatter) {
  if (formatter) {
    m_formatters.insert(fieldName.toLower(), std::move(formatter));
  } else {
    m_formatters.remove(fieldName.toLower());
  }
  m_cache.clear();
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int MemTableModel::rowCount(const QModelIndex& parent) const {
  // The model is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() || !m_table ? 0 : m_table->RecordCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !m_table ? 0 : m_table->FieldCount();
}

const QStringList& MemTableModel::RowTexts(int row) const {
  auto it = m_cache.constFind(row);
  if (it != m_cache.constEnd()) return *it;
  // A full cache is emptied as a whole. The returned reference points into the cache, so it must
  // be used before the next call that may change it; data takes its one text at once.
  if (m_cache.size() >= kCacheLimit) m_cache.clear();
  QStringList texts;
  // Formats all columns of the row together, since a view asks for the cells one by one and the
  // rest then come from the cache.
  const QVector<FieldDef> fields = m_table->Structure();
  for (int c = 0; c < fields.size(); ++c) {
    const QVariant value = m_table->Value(row, c);
    const auto formatter = m_formatters.constFind(fields[c].name.toLower());
    texts << (formatter != m_formatters.constEnd() ? (*formatter)(value)
                                                   : ValueAsString(fields[c].kind, value));
  }
  return *m_cache.insert(row, texts);
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const {
  Q_ASSERT(QThread::currentThread() == thread());
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  switch (role) {
    case Qt::DisplayRole:
      return RowTexts(index.row()).at(index.column());
    case Qt::EditRole:
      // Editors get the value itself, past both cache and formatter, so a column's display format
      // never ends up in the data.
      return m_table->Value(index.row(), index.column());
    default:
      return {};
  }
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
    return m_table->Structure().at(section).name;
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (m_editable && index.isValid()) f |= Qt::ItemIsEditable;
  return f;
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!m_editable || role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  try {
    if (m_table->CurrentRow() != index.row()) SetCurrentRow(index.row());
    m_table->Edit();
    Field& field = m_table->Fields(index.column());
    // Text goes through the field's own string conversion; other types are handed over as values.
    if (value.typeId() == QMetaType::QString) {
      field.SetAsString(value.toString());
    } else {
      field.SetValue(value);
    }
    if (m_postOnEdit) {
      m_table->Post();
    } else {
      RowChanged(index.row());  // the edit buffer is what the row shows now
    }
    return true;
  } catch (const std::exception& e) {
    // A value the field refuses keeps the row's other pending changes.
    if (m_postOnEdit) m_table->Cancel();
    emit EditFailed(QString::fromUtf8(e.what()));
    return false;
  }
}

void MemTableModel::SetCurrentRow(int row) {
  // Stopping when the row is already current keeps the view and the table from answering each
  // other's moves without end.
  if (!m_table || !m_table->Active() || row == m_table->CurrentRow()) return;
  // Lets CursorMoved recognise the echo of this request and stay silent. The idle value is -2
  // because -1 already means no current row.
  m_requestedRow = row;
  try {
    m_table->GotoRow(row);
  } catch (const std::exception& e) {
    emit EditFailed(QString::fromUtf8(e.what()));  // the pending edit could not be posted
  }
  m_requestedRow = -2;
  // The view has already moved to the row it asked for. If posting failed the table is still on
  // its old row, and this signal brings the view back; asking for row 12 of 10 brings it to row 9.
  if (m_table->CurrentRow() != row) emit CurrentRowChanged(m_table->CurrentRow());  // clamped or refused
}

void MemTableModel::TableReset() {
  Q_ASSERT(QThread::currentThread() == thread());
  beginResetModel();
  m_cache.clear();
  endResetModel();
}

void MemTableModel::RowChanged(int viewRow) {
  Q_ASSERT(QThread::currentThread() == thread());
  m_cache.remove(viewRow);
  if (viewRow < rowCount() && columnCount() > 0)
    emit dataChanged(index(viewRow, 0), index(viewRow, columnCount() - 1));
}

void MemTableModel::CursorMoved(int viewRow) {
  Q_ASSERT(QThread::currentThread() == thread());
  if (viewRow != m_requestedRow) emit CurrentRowChanged(viewRow);
}

void MemTableModel::TableDestroyed() {
  beginResetModel();
  // No RemoveListener here, as the table is going away. From now on the counts are 0 and
  // SetCurrentRow does nothing.
  m_table = nullptr;
  m_cache.clear();
  endResetModel();
}

}  // namespace plat::db

#include "moc_MemTableModel.cpp"
