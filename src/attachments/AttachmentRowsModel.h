#pragma once
// The attachment editor's grid: one line per staged row with its state (and
// the reason of a refused row),
// the default and confidential marks, name, remark, type, size and source
// path. The marks, the name and the remark are edited in place.
#include <QAbstractTableModel>

#include "attachments/AttachmentRow.h"

namespace attachments {

class AttachmentRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kStatus, kDefault, kName, kRemark, kType, kSize, kPath, kSecret, kColumnCount };

  explicit AttachmentRowsModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  const AttachmentRows& Rows() const { return m_rows; }
  AttachmentRows& MutableRows() { return m_rows; }
  void SetRows(const AttachmentRows& rows);
  void AppendRows(const AttachmentRows& rows);
  void RemoveRow(int row);
  // Removes every row not yet written (state other than kSaved).
  void RemoveUnsaved();

 private:
  AttachmentRows m_rows;
};

}  // namespace attachments
