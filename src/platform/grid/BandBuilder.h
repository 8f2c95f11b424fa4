#pragma once
// Makes a grid's bands at their first use during one layout build: a band
// asked for again by the same key is the one made before, so top bands stand
// in the order of their first use and child bands in theirs.
#include <QHash>
#include <QString>

#include "platform/grid/GridTypes.h"

namespace plat::ui {

class DataGrid;

class BandBuilder {
 public:
  explicit BandBuilder(DataGrid& grid) : m_grid(grid) {}

  // The top-level band of the key; made from `band` at the first call.
  int Top(const QString& key, const GridBand& band);
  // The child band of the key under parent; made from `band` at the first call.
  int Child(int parent, const QString& key, const GridBand& band);
  int TopCount() const { return m_topCount; }

 private:
  DataGrid& m_grid;
  QHash<QString, int> m_made;
  int m_topCount = 0;
};

}  // namespace plat::ui
