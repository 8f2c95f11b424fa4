#include "platform/grid/BandHeaderView.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include "platform/grid/CellDelegate.h"
#include "platform/grid/GridStyles.h"
#include "platform/grid/IndicatorDelegate.h"
#include "platform/grid/IndicatorText.h"

namespace plat::ui {

BandHeaderView::BandHeaderView(const GridLook* look, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_look(look) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setSortIndicatorShown(true);
  setStretchLastSection(false);
  setMinimumSectionSize(8);
  connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
  // A caption sits in the middle of what shows of its band, so a sideways
  // scroll moves it by less than the columns move: the header shifts the
  // pixels it has and paints only the strip that comes into view, which would
  // leave the old caption beside the new one. The band rows are painted
  // afresh with each step of the view's scroll bar, in the same paint.
  if (auto* view = qobject_cast<QAbstractScrollArea*>(parent))
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &BandHeaderView::RepaintBands);
}

void BandHeaderView::RepaintBands() {
  m_paintedOffset = offset();
  if (m_levels > 0) viewport()->update(0, 0, viewport()->width(), m_levels * BandRowHeight());
}

void BandHeaderView::SetBands(int levels, QVector<BandCell> cells) {
  m_levels = qBound(0, levels, 2);
  m_cells = std::move(cells);
  updateGeometry();
  viewport()->update();
}

int BandHeaderView::BandRowHeight() const {
  return QFontMetrics(m_look->FontOf(m_look->header)).height() + 8;
}

int BandHeaderView::CaptionHeight() const {
  return QFontMetrics(m_look->FontOf(m_look->header)).height() + 10;
}

QSize BandHeaderView::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  s.setHeight(CaptionHeight() + m_levels * BandRowHeight());
  return s;
}

QRect BandHeaderView::CheckAllRect() const {
  if (!m_look->headerCheckBox || isSectionHidden(0)) return {};
  const QRect cell(sectionViewportPosition(0), 0, sectionSize(0), viewport()->height());
  return IndicatorDelegate::CheckBoxRect(cell);
}

QColor BandHeaderView::HeaderFill() const {
  // A header style without a colour of its own takes the palette's, as the indicator cells do.
  return m_look->header.color.isValid() ? m_look->header.color : palette().color(QPalette::Button);
}

void BandHeaderView::PaintBandCell(QPainter* painter, const QRect& rect, const QString& caption,
                                   const QString& style) const {
  const GridStyle s = style.isEmpty() ? m_look->header : GridStyles::Instance().Style(style);
  PaintCellFrame(painter, rect, s.color.isValid() ? s.color : HeaderFill(), m_look->gridLine);
  QFont font = m_look->FontOf(m_look->header);
  font.setBold(s.bold);
  painter->setFont(font);
  painter->setPen(s.textColor.isValid() ? s.textColor : palette().color(QPalette::WindowText));
  const QRect captionRect = CaptionRect(rect, caption);
  if (captionRect.isNull()) return;
  painter->save();
  painter->setClipRect(rect);
  painter->drawText(captionRect.adjusted(2, 0, -2, 0), Qt::AlignCenter, caption);
  painter->restore();
}

QRect BandHeaderView::CaptionRect(const QRect& band, const QString& caption) const {
  // A band wider than the view is captioned in the middle of what shows of it,
  // not in its own middle off-screen.
  const QRect shown = band.intersected(viewport()->rect());
  const QRect place = shown.isEmpty() ? band : shown;
  QFont font = m_look->FontOf(m_look->header);
  font.setBold(true);  // the widest the caption is drawn
  if (place.width() < QFontMetrics(font).horizontalAdvance(caption) + 4) return {};
  return place;
}

QVector<QRect> BandHeaderView::BandRects() const {
  QVector<QRect> rects;
  const int rowH = BandRowHeight();
  for (const BandCell& c : m_cells) {
    int left = INT_MAX, right = INT_MIN;
    for (int s = c.firstSection; s <= c.lastSection && s < count(); ++s) {
      if (isSectionHidden(s) || sectionSize(s) == 0) continue;
      left = qMin(left, sectionViewportPosition(s));
      right = qMax(right, sectionViewportPosition(s) + sectionSize(s));
    }
    if (left >= right) {
      rects << QRect();
      continue;
    }
    const int top = c.level * rowH;
    const int height = c.spansLevels ? (m_levels - c.level) * rowH : rowH;
    rects << QRect(left, top, right - left, height);
  }
  return rects;
}

void BandHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  if (logicalIndex == 0) {
    // The indicator header spans the band rows as well.
    const QRect full(rect.left(), 0, rect.width(), viewport()->height());
    PaintCellFrame(painter, full, HeaderFill(), m_look->gridLine);
    QRect text = full.adjusted(3, 0, -2, 0);
    if (m_look->headerCheckBox) {
      const QRect box = IndicatorDelegate::CheckBoxRect(full);
      PaintIndicatorCheckBox(painter, box, CheckAllState(), this);
      text.setLeft(box.right() + 3);
    }
    painter->setFont(m_look->FontOf(m_look->header));
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf16(kIndicatorCaption));
    painter->restore();
    return;
  }
  const int bandHeight = m_levels * BandRowHeight();
  const QRect caption = rect.adjusted(0, bandHeight, 0, 0);
  PaintCellFrame(painter, caption, HeaderFill(), m_look->gridLine);
  painter->setFont(m_look->FontOf(m_look->header));
  painter->setPen(m_look->header.textColor.isValid() ? m_look->header.textColor
                                                     : palette().color(QPalette::WindowText));
  QRect textRect = caption.adjusted(3, 0, -3, 0);
  if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
    QStyleOptionHeader opt;
    opt.initFrom(this);
    const int w = 10;
    opt.rect = QRect(caption.right() - w - 3, caption.center().y() - 4, w, 8);
    opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                   : QStyleOptionHeader::SortUp;
    style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &opt, painter, this);
    textRect.setRight(opt.rect.left() - 2);
  }
  const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
  painter->drawText(textRect, Qt::AlignCenter,
                    painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  // Band area above a column without a band.
  if (m_levels > 0) {
    bool covered = false;
    for (const BandCell& c : m_cells)
      if (c.level == 0 && logicalIndex >= c.firstSection && logicalIndex <= c.lastSection) covered = true;
    if (!covered)
      PaintCellFrame(painter, QRect(rect.left(), 0, rect.width(), bandHeight), m_look->header.color,
                     m_look->gridLine);
  }
  painter->restore();
}

void BandHeaderView::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  if (m_levels == 0) return;
  // Moved some other way than by the view's scroll bar (setOffset): the band
  // rows shifted with the pixels are painted again at once after this paint.
  if (offset() != m_paintedOffset) RepaintBands();
  QPainter painter(viewport());
  const QVector<QRect> rects = BandRects();
  for (int i = 0; i < m_cells.size(); ++i) {
    if (!rects[i].isNull()) PaintBandCell(&painter, rects[i], m_cells[i].caption, m_cells[i].style);
  }
}

void BandHeaderView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int logical = logicalIndexAt(pos);
  m_swallowRelease = false;
  if (logical == 0 || pos.y() < m_levels * BandRowHeight()) {
    // The indicator header and the band rows do not sort.
    if (logical == 0 && event->button() == Qt::LeftButton && CheckAllRect().contains(pos))
      emit checkAllClicked();
    m_swallowRelease = true;
    event->accept();
    return;
  }
  QHeaderView::mousePressEvent(event);
}

void BandHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  if (m_swallowRelease) {
    m_swallowRelease = false;
    event->accept();
    return;
  }
  QHeaderView::mouseReleaseEvent(event);
}

}  // namespace plat::ui

#include "moc_BandHeaderView.cpp"
