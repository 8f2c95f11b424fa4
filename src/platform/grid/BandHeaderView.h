#pragma once
// Column header of a grid view with up to two rows of band captions above
// the column captions. Section 0 is the row indicator: "序号", with a
// check-all box when the grid asks for one. Band cells span the sections of
// their columns and follow resizing and scrolling.
#include <QHeaderView>
#include <QVector>
#include <functional>

#include "platform/grid/GridLook.h"

namespace plat::ui {

class BandHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  // One band cell: its caption, header style, level (0 top) and the logical
  // sections it covers. A top band without children covers every band row.
  struct BandCell {
    QString caption;
    QString style;
    int level = 0;
    bool spansLevels = false;
    int firstSection = 0;
    int lastSection = 0;
  };

  BandHeaderView(const GridLook* look, QWidget* parent = nullptr);

  void SetBands(int levels, QVector<BandCell> cells);
  int BandLevels() const { return m_levels; }
  const QVector<BandCell>& Bands() const { return m_cells; }
  int BandRowHeight() const;
  int CaptionHeight() const;
  // Where the check-all box reads its state when it is drawn.
  void SetCheckAllSource(std::function<Qt::CheckState()> source) { m_checkAllSource = std::move(source); }
  Qt::CheckState CheckAllState() const { return m_checkAllSource ? m_checkAllSource() : Qt::Unchecked; }
  QRect CheckAllRect() const;  // in viewport coordinates
  // Each band cell's rectangle as drawn (viewport coordinates; null when none
  // of its sections shows), and where its caption is centred: the part of the
  // band in view; null when that part is too narrow for the caption (an edge
  // of a band scrolled nearly out of view shows no caption, so that it never
  // reads as a second one beside the band in view).
  QVector<QRect> BandRects() const;
  QRect CaptionRect(const QRect& band, const QString& caption) const;

  QSize sizeHint() const override;

 signals:
  void checkAllClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor HeaderFill() const;
  void RepaintBands();
  void PaintBandCell(QPainter* painter, const QRect& rect, const QString& caption,
                     const QString& style) const;

  const GridLook* m_look;
  int m_levels = 0;
  QVector<BandCell> m_cells;
  std::function<Qt::CheckState()> m_checkAllSource;
  bool m_swallowRelease = false;
  int m_paintedOffset = 0;
};

}  // namespace plat::ui
