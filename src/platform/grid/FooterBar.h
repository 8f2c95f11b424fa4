#pragma once
// The footer under a grid view: one cell per header section, aligned with
// the section and scrolled with it, showing the footer summaries.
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
  const GroupingProxy* m_proxy;
  QHeaderView* m_header;
  const GridLook* m_look;
};

}  // namespace plat::ui
