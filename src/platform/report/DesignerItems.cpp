/*
 * Draws bands and objects for the designer and turns mouse gestures into new bounds. An ObjectItem
 * reads its object in Sync and paint; the press chooses between move and resize, a resize writes
 * the size during the drag, and the release writes a moved position and calls Changed. Object
 * positions count from the band's body but item positions from the strip's top, so the caption
 * height is added in Sync and taken off on release. Items do not own the objects they point to.
 */
#include "platform/report/DesignerItems.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxViews.h"

namespace plat::report {

namespace {

// Side of the square handle in the lower right corner. paint and NearCorner share it, so the drawn
// square matches the area that resizes.
constexpr double kGrip = 6;

// A class not listed here gets the general word for a band.
QString BandKindName(const QString& cls) {
  if (cls == u"TfrxReportTitle") return QStringLiteral("报表标题");
  if (cls == u"TfrxReportSummary") return QStringLiteral("报表合计");
  if (cls == u"TfrxPageHeader") return QStringLiteral("页眉");
  if (cls == u"TfrxPageFooter") return QStringLiteral("页脚");
  if (cls == u"TfrxMasterData") return QStringLiteral("主数据");
  if (cls == u"TfrxDetailData") return QStringLiteral("明细数据");
  return QStringLiteral("数据区");
}

}  // namespace

// ---- BandStrip ------------------------------------------------------------------------

BandStrip::BandStrip(TfrxBand* band, double width)
    : QGraphicsRectItem(0, 0, width, kCaptionHeight + band->Height), m_band(band) {
  // Selectable but not movable, since a strip's place follows from the order of the bands. The
  // rect is set once from the band's height, so a new height needs a new strip.
  setFlag(ItemIsSelectable, true);
  setBrush(Qt::white);
  setPen(QPen(QColor(0xb0, 0xb0, 0xb0)));
}

// A hidden band MasterData1 bound to Orders reads 主数据：MasterData1（Orders） [隐藏].
QString BandStrip::Caption(const TfrxBand& band) {
  QString caption = QStringLiteral("%1：%2").arg(BandKindName(band.ClassName()), band.Name);
  if (!band.DataSetName.isEmpty()) caption += QStringLiteral("（%1）").arg(band.DataSetName);
  if (!band.Visible) caption += QStringLiteral(" [隐藏]");
  return caption;
}

void BandStrip::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF r = rect();
  const QRectF caption(r.left(), r.top(), r.width(), kCaptionHeight);
  painter->fillRect(caption, isSelected() ? QColor(0x9c, 0xc3, 0xe6) : QColor(0xdd, 0xe6, 0xf0));
  painter->setPen(QColor(0x30, 0x30, 0x30));
  painter->drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, Caption(*m_band));
  const QRectF body(r.left(), r.top() + kCaptionHeight, r.width(), r.height() - kCaptionHeight);
  painter->fillRect(body, Qt::white);
  // Width 0 is a cosmetic pen: one pixel wide at any zoom.
  painter->setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DashLine));
  painter->drawRect(body);
}

// ---- ObjectItem ----------------------------------------------------------------------

ObjectItem::ObjectItem(TfrxComponent* object, QGraphicsItem* parent)
    : QGraphicsRectItem(parent), m_object(object) {
  setFlags(ItemIsSelectable | ItemIsMovable | ItemIsFocusable);
  setAcceptHoverEvents(true);
  Sync();
}

void ObjectItem::Sync() {
  const double top = dynamic_cast<BandStrip*>(parentItem()) ? BandStrip::kCaptionHeight : 0;
  setPos(m_object->Left, top + m_object->Top);
  // At least 4 by 4, so that a flat object such as a line of height 0 can be hit with the mouse;
  // the object's own size is not changed.
  setRect(0, 0, qMax(4.0, m_object->Width), qMax(4.0, m_object->Height));
  // Text or colour may have changed with the bounds as before, which alone would cause no repaint.
  update();
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF r = rect();
  if (auto* memo = dynamic_cast<TfrxMemoView*>(m_object)) {
    if (memo->Color.isValid()) painter->fillRect(r, memo->Color);
    painter->setFont(memo->Font.ToQFont());
    painter->setPen(memo->Font.color.isValid() ? memo->Font.color : Qt::black);
    int flags = 0;
    flags |= memo->HAlign == HAlign::Center  ? Qt::AlignHCenter
             : memo->HAlign == HAlign::Right ? Qt::AlignRight
                                             : Qt::AlignLeft;
    flags |= memo->VAlign == VAlign::Center   ? Qt::AlignVCenter
             : memo->VAlign == VAlign::Bottom ? Qt::AlignBottom
                                              : Qt::AlignTop;
    if (memo->WordWrap) flags |= Qt::TextWordWrap;
    painter->drawText(r.adjusted(2, 0, -2, 0), flags, memo->Lines.join(u'\n'));
    // The dotted grey outline only shows where a text without a frame lies; it stands for no frame
    // setting.
    painter->setPen(memo->Frame.lines ? QPen(Qt::black, memo->Frame.width)
                                      : QPen(QColor(0xc0, 0xc0, 0xc0), 0, Qt::DotLine));
    painter->drawRect(r);
  } else if (auto* pic = dynamic_cast<TfrxPictureView*>(m_object)) {
    if (pic->Picture.isNull()) {
      painter->setPen(QPen(Qt::gray, 0, Qt::DashLine));
      painter->drawRect(r);
      painter->drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
    } else {
      painter->drawImage(r, pic->Picture);
    }
  } else if (auto* line = dynamic_cast<TfrxLineView*>(m_object)) {
    painter->setPen(QPen(line->LineColor.isValid() ? line->LineColor : Qt::black, line->LineWidth));
    // Uses the object's own size, not the rect, so a line of height 0 stays level inside its
    // 4-unit rect.
    painter->drawLine(QPointF(0, 0), QPointF(m_object->Width, m_object->Height));
  } else if (auto* shape = dynamic_cast<TfrxShapeView*>(m_object)) {
    painter->setPen(QPen(Qt::black, shape->LineWidth));
    if (shape->Kind == TfrxShapeView::Shape::Ellipse)
      painter->drawEllipse(r);
    else
      painter->drawRect(r);
  }
  // Drawn last, so the outline and handle lie above the object's content.
  if (isSelected()) {
    painter->setPen(QPen(QColor(0x18, 0x90, 0xff), 0, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
    painter->fillRect(QRectF(r.right() - kGrip, r.bottom() - kGrip, kGrip, kGrip), QColor(0x18, 0x90, 0xff));
  }
}

bool ObjectItem::NearCorner(const QPointF& p) const {
  const QRectF r = rect();
  return p.x() >= r.right() - kGrip && p.y() >= r.bottom() - kGrip;
}

void ObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  setCursor(NearCorner(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
  QGraphicsRectItem::hoverMoveEvent(event);
}

void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Decided once at the press, so a resize goes on even when the pointer leaves the corner.
  m_resizing = event->button() == Qt::LeftButton && NearCorner(event->pos());
  m_moved = false;
  QGraphicsRectItem::mousePressEvent(event);
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  m_moved = true;
  if (m_resizing) {
    const QPointF p = event->pos();
    // The pointer is in item coordinates with the origin at the upper left corner, so its position
    // is the new size: (150.4, -3) gives width 150 and height 0, which Sync shows as 4 high.
    m_object->Width = qMax(4.0, std::round(p.x()));
    m_object->Height = qMax(0.0, std::round(p.y()));
    Sync();
    // Returning keeps the base class from moving the item as well.
    return;
  }
  QGraphicsRectItem::mouseMoveEvent(event);
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsRectItem::mouseReleaseEvent(event);
  // A plain click must neither round the object's position nor report a change.
  if (!m_moved) return;
  if (!m_resizing) {
    const double top = dynamic_cast<BandStrip*>(parentItem()) ? BandStrip::kCaptionHeight : 0;
    // Snaps to whole units: an item dropped at y 40.6 in a strip gets Top 23 (22.6 rounded), and
    // Sync then puts it at y 41.
    m_object->Left = std::round(pos().x());
    m_object->Top = std::round(pos().y() - top);
    Sync();
  }
  m_resizing = false;
  // Called last, so the receiver reads the final bounds.
  if (Changed) Changed(this);
}

}  // namespace plat::report
