#pragma once
// What the wait overlay's grid variant needs of a list grid.

namespace plat::ui {

class LockableGrid {
 public:
  virtual ~LockableGrid() = default;
  // Paint and model updates held back until the matching EndUpdate. An
  // EndUpdate without BeginUpdate must be harmless.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual int RowCount() const = 0;
  // Focus the grid, scroll to the top and select the first row.
  virtual void FocusFirstRow() = 0;
};

// What a list grid does when the overlay goes away.
enum class GridAfterHide { SelectFirstRow, KeepPosition };

}  // namespace plat::ui
