/*
 * Draws a page's display items in list order, so later items cover earlier ones. Paint works in
 * report units on whatever painter it gets, and the caller's scaling decides the device size;
 * RenderImage is such a caller, with a white bitmap as its target. TextFlags turns an item's
 * alignment and wrapping into Qt flags for the text case.
 */
#include "platform/report/PageRenderer.h"

#include <QPainter>

namespace plat::report {

namespace {

QColor Or(const QColor& c, const QColor& fallback) { return c.isValid() ? c : fallback; }

}  // namespace

int PageRenderer::TextFlags(const DisplayItem& item) {
  int flags = 0;
  switch (item.hAlign) {
    case HAlign::Left:
      flags |= Qt::AlignLeft;
      break;
    case HAlign::Right:
      flags |= Qt::AlignRight;
      break;
    case HAlign::Center:
      flags |= Qt::AlignHCenter;
      break;
    case HAlign::Block:
      flags |= Qt::AlignJustify;
      break;
  }
  switch (item.vAlign) {
    case VAlign::Top:
      flags |= Qt::AlignTop;
      break;
    case VAlign::Bottom:
      flags |= Qt::AlignBottom;
      break;
    case VAlign::Center:
      flags |= Qt::AlignVCenter;
      break;
  }
  if (item.wrap) flags |= Qt::TextWordWrap;
  return flags;
}

void PageRenderer::Paint(QPainter& painter, const PreparedPage& page) {
  // Pen, font, brush and hints change below; the matching restore hands the painter back as the
  // caller set it.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const DisplayItem& item : page.items) {
    switch (item.kind) {
      case DisplayItem::Kind::Text: {
        if (item.text.isEmpty()) break;
        painter.setFont(item.font);
        painter.setPen(Or(item.color, Qt::black));
        // The padding applies left and right only; top and bottom aligned text touches the box
        // edge.
        const QRectF inner = item.rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
        painter.drawText(inner, TextFlags(item), item.text);
        break;
      }
      case DisplayItem::Kind::Line:
        // The lower bound keeps a line of width 0 visible and scaling with the page; Qt draws a
        // pen of width 0 one device pixel wide at any scale.
        painter.setPen(QPen(Or(item.color, Qt::black), qMax(0.5, item.penWidth)));
        painter.drawLine(item.line);
        break;
      case DisplayItem::Kind::Rect:
      case DisplayItem::Kind::Ellipse: {
        // Unlike a line, a shape with width 0 gets no outline at all, so a filled area can stand
        // without a border.
        painter.setPen(item.penWidth > 0 ? QPen(Or(item.color, Qt::black), item.penWidth) : QPen(Qt::NoPen));
        painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        if (item.kind == DisplayItem::Kind::Rect)
          painter.drawRect(item.rect);
        else
          painter.drawEllipse(item.rect);
        painter.setBrush(Qt::NoBrush);
        break;
      }
      case DisplayItem::Kind::Image:
        painter.drawImage(item.rect, item.image);
        break;
    }
  }
  painter.restore();
}

QImage PageRenderer::RenderImage(const PreparedPage& page, int dpi) {
  const double scale = dpi / kUnitsPerInch;
  // At 96 units per inch, 192 dpi gives a scale of 2, so a page 800 units wide becomes 1600
  // pixels. At least one pixel each way is kept because a QImage of size 0 is null and cannot be
  // painted on.
  const QSize size(qMax(1, qRound(page.size.width() * scale)), qMax(1, qRound(page.size.height() * scale)));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  // QImage stores its resolution in dots per metre and an inch is 0.0254 m: 300 dpi becomes 11811.
  const int dpm = qRound(dpi / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  QPainter painter(&image);
  painter.scale(scale, scale);
  Paint(painter, page);
  return image;
}

}  // namespace plat::report
