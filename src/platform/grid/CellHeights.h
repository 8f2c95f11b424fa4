#pragma once
// Row heights of a grid whose cells grow to show their whole text: a data row
// is as high as its tallest wrapped text cell, never lower than the grid's row
// height; group and group-footer rows keep the row height. Heights are kept
// until the rows, their values, the column widths or the look change.
#include <QObject>
#include <QVector>
#include <functional>

#include "platform/grid/GridLook.h"

namespace plat::ui {

class GroupingProxy;

class CellHeights : public QObject {
  Q_OBJECT

 public:
  // sectionWidth: the width of a proxy column as the views show it.
  CellHeights(const GroupingProxy* proxy, const GridLook* look, std::function<int(int column)> sectionWidth,
              QObject* parent = nullptr);

  int Height(int row) const;
  void Invalidate();

 private:
  int Measure(int row) const;

  const GroupingProxy* m_proxy;
  const GridLook* m_look;
  std::function<int(int)> m_sectionWidth;
  mutable QVector<int> m_heights;  // by proxy row, 0 = not measured yet
};

}  // namespace plat::ui
