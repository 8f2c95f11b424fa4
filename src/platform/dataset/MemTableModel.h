#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <functional>

#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableListener.h"

namespace plat::db {

// Item model over a MemTable's view (filtered, sorted rows): one column per
// field, header = field name, display text = the field's AsString or the
// column's formatter, edit role = the stored value. The table's current row
// and the view's current index follow each other: CurrentRowChanged reports
// the table's moves, SetCurrentRow moves the table. While the table's
// controls are disabled nothing is signalled; enabling them resets the model.
// GUI thread only.
class MemTableModel : public QAbstractTableModel, private MemTableListener {
  Q_OBJECT
 public:
  using Formatter = std::function<QString(const QVariant&)>;

  explicit MemTableModel(MemTable* table = nullptr, QObject* parent = nullptr);
  ~MemTableModel() override;

  void SetTable(MemTable* table);
  MemTable* Table() const { return m_table; }
  // Display text of a field's column from its stored value; an empty
  // formatter gives the column back its AsString text.
  void SetColumnFormatter(const QString& fieldName, Formatter formatter);
  // Editable cells write through Edit, the field's SetAsString/SetValue, Post.
  void SetEditable(bool editable) { m_editable = editable; }
  // On (the default): an edit is posted at once. Off: the row stays in edit
  // until the current row moves (which posts it) or the table is posted.
  void SetPostOnEdit(bool on) { m_postOnEdit = on; }
  bool PostOnEdit() const { return m_postOnEdit; }
  int CurrentRow() const { return m_table ? m_table->CurrentRow() : -1; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 public slots:
  void SetCurrentRow(int row);

 signals:
  void CurrentRowChanged(int row);
  void EditFailed(const QString& message);

 private:
  void TableReset() override;
  void RowChanged(int viewRow) override;
  void CursorMoved(int viewRow) override;
  void TableDestroyed() override;
  const QStringList& RowTexts(int row) const;

  MemTable* m_table = nullptr;
  QHash<QString, Formatter> m_formatters;   // by lower-case field name
  mutable QHash<int, QStringList> m_cache;  // display texts by view row
  bool m_editable = false;
  bool m_postOnEdit = true;
  int m_requestedRow = -2;
};

}  // namespace plat::db
