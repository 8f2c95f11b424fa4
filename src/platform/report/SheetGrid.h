#pragma once
// The cell grid a workbook export writes: the prepared pages stacked one
// below the other, columns cut at the distinct left and right edges of their
// text boxes, rows at the distinct top and bottom edges, each text box one
// cell merged over the columns and rows it covers.
#include <QImage>
#include <QString>
#include <QVector>
#include <vector>

#include "platform/report/PreparedPage.h"

namespace plat::report {

struct SheetCell {
  int row = 0, column = 0, lastRow = 0, lastColumn = 0;
  QString text;
  bool numeric = false;
  double number = 0;
  bool bold = false;
  HAlign hAlign = HAlign::Left;
  bool wrap = false;
};

struct SheetPicture {
  int row = 0, column = 0;
  QImage image;
  QSizeF size;  // report units
};

struct SheetGrid {
  QVector<double> columnWidths;  // report units
  QVector<double> rowHeights;
  std::vector<SheetCell> cells;  // by row, then column
  std::vector<SheetPicture> pictures;

  static SheetGrid Build(const std::vector<PreparedPage>& pages);
};

}  // namespace plat::report
