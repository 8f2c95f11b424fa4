#pragma once
// The cells of one worksheet as text, filled cell by cell in any order by a
// workbook reader: row and column count from 0.
#include <QStringList>
#include <vector>

namespace plat::sheet {

class SheetGrid {
 public:
  void Set(int row, int column, const QString& text);
  // Rows 0..last row holding a non-empty cell; every row as wide as the widest.
  std::vector<QStringList> Rows() const;

 private:
  std::vector<QStringList> m_rows;
  int m_width = 0;
};

}  // namespace plat::sheet
