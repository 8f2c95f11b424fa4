#pragma once
// The footer under a grid view: one cell per header section, aligned with
// the section and scrolled with it, showing the footer summaries. A column
// too narrow for its total grows to it.
#include <QWidget>

#include "platform/grid/GridLook.h"

class QHeaderView;

namespace plat::ui {

class GroupingProxy;

class FooterBar : public QWidget {
  Q_OBJECT

 public:
  FooterBar(const GroupingProxy* proxy, QHeaderView* header, const GridLook* look, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // What a footer text needs of its column, margins included (0 for none).
  int TextRoom(int logical) const;
  void FitSectionsToTotals();

  const GroupingProxy* m_proxy;
  QHeaderView* m_header;
  const GridLook* m_look;
  bool m_fitPending = false;
};

}  // namespace plat::ui
