/*
 * Keeps the index AddBand returned under a prefixed key, so a repeated request is answered from
 * the hash without touching the grid.
 */
#include "platform/grid/BandBuilder.h"

#include "platform/grid/DataGrid.h"

namespace plat::ui {

int BandBuilder::Top(const QString& key, const GridBand& band) {
  const QString k = QStringLiteral("T:") + key;
  if (auto it = m_made.constFind(k); it != m_made.constEnd()) return *it;
  GridBand b = band;
  b.parent = -1;
  const int index = m_grid.AddBand(b);
  ++m_topCount;
  m_made.insert(k, index);
  return index;
}

int BandBuilder::Child(int parent, const QString& key, const GridBand& band) {
  // With the parent in the key, "A" under bands 0 and 1 gives "C:0:A" and "C:1:A", two separate
  // bands.
  const QString k = QStringLiteral("C:%1:").arg(parent) + key;
  if (auto it = m_made.constFind(k); it != m_made.constEnd()) return *it;
  GridBand b = band;
  b.parent = parent;
  const int index = m_grid.AddBand(b);
  m_made.insert(k, index);
  return index;
}

}  // namespace plat::ui
