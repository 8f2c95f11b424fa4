#pragma once
// The designer's scene items: a strip per band (caption above, body of the
// band's height) and an item per object that moves with the mouse and
// resizes from its lower right corner, writing its bounds back to the object.
#include <QGraphicsRectItem>
#include <functional>

namespace plat::report {

class TfrxComponent;
class TfrxBand;

class BandStrip : public QGraphicsRectItem {
 public:
  static constexpr double kCaptionHeight = 18;
  BandStrip(TfrxBand* band, double width);
  TfrxBand* Band() const { return m_band; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  static QString Caption(const TfrxBand& band);

 private:
  TfrxBand* m_band;
};

class ObjectItem : public QGraphicsRectItem {
 public:
  explicit ObjectItem(TfrxComponent* object, QGraphicsItem* parent = nullptr);
  TfrxComponent* Object() const { return m_object; }
  // Takes the object's bounds and text again after a property change.
  void Sync();
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  // Called after a move or resize by the mouse.
  std::function<void(ObjectItem*)> Changed;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

 private:
  bool NearCorner(const QPointF& p) const;
  TfrxComponent* m_object;
  bool m_resizing = false;
  bool m_moved = false;
};

}  // namespace plat::report
