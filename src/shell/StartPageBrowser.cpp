/*
 * Serves the start page's resources and draws a replacement when an image cannot be loaded. A
 * request goes to the platform view first; only an image that comes back null reaches
 * StandInPicture, which picks an arrow or a command icon from the file name alone.
 */
#include "shell/StartPageBrowser.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

#include "platform/ui/RibbonIcon.h"

namespace shell {
namespace {

constexpr int kIconSide = 48;
constexpr int kArrowSide = 32;

// The caption whose first character marks a command picture.
QString CaptionOf(const QString& stem) {
  // Keys are the picture names of the twelve icon links in the page template.
  static const QHash<QString, QString> captions = {
      {QStringLiteral("wldwml"), QStringLiteral("往来单位目录")},
      {QStringLiteral("srkd"), QStringLiteral("收入开单")},
      {QStringLiteral("srcx"), QStringLiteral("收入查询")},
      {QStringLiteral("xtsz"), QStringLiteral("系统设置")},
      {QStringLiteral("szydt"), QStringLiteral("收支月度图")},
      {QStringLiteral("szmxz"), QStringLiteral("收支明细账")},
      {QStringLiteral("szzhtj"), QStringLiteral("收支账户统计")},
      {QStringLiteral("wdsz"), QStringLiteral("我的设置")},
      {QStringLiteral("drwldw"), QStringLiteral("导入往来单位")},
      {QStringLiteral("zccx"), QStringLiteral("支出查询")},
      {QStringLiteral("zckd"), QStringLiteral("支出开单")},
      {QStringLiteral("dypz"), QStringLiteral("打印配置")},
  };
  // An unknown name serves as its own caption, so a picture is still drawn.
  return captions.value(stem, stem);
}

// Colour comes from the start of the name and direction from its end: r_arrow_left is red and
// turned by 180 degrees, g_arrow_right green and not turned.
QPixmap Arrow(const QString& stem) {
  QPixmap pixmap(kArrowSide, kArrowSide);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = stem.startsWith(QLatin1Char('g'))   ? QColor(0x52, 0xC4, 0x1A)
                       : stem.startsWith(QLatin1Char('r')) ? QColor(0xF5, 0x22, 0x2D)
                                                           : QColor(0x18, 0x90, 0xFF);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // An arrow pointing right, turned to its direction.
  painter.translate(kArrowSide / 2.0, kArrowSide / 2.0);
  if (stem.endsWith(QStringLiteral("left"))) painter.rotate(180);
  // Y grows downwards in Qt, so a positive angle turns clockwise and 90 points down.
  if (stem.endsWith(QStringLiteral("bottom"))) painter.rotate(90);
  if (stem.endsWith(QStringLiteral("top"))) painter.rotate(-90);
  // Points are relative to the centre and at most 13 away along either axis, so the arrow fits the
  // 32-pixel square in all four directions.
  const QPointF shape[] = {{-12, -4}, {2, -4}, {2, -10}, {13, 0}, {2, 10}, {2, 4}, {-12, 4}};
  painter.drawPolygon(shape, 7);
  return pixmap;
}

}  // namespace

StartPageBrowser::StartPageBrowser(QWidget* parent) : plat::ui::StartPageView(parent) {}

QPixmap StartPageBrowser::StandInPicture(const QString& fileName) {
  // "images/srkd.png" gives "srkd".
  const QString stem = QFileInfo(fileName).completeBaseName();
  if (stem.contains(QStringLiteral("arrow"))) return Arrow(stem);
  return plat::ui::MakeCommandIcon(stem, CaptionOf(stem), kIconSide).pixmap(kIconSide, kIconSide);
}

QVariant StartPageBrowser::loadResource(int type, const QUrl& name) {
  QVariant resource = plat::ui::StartPageView::loadResource(type, name);
  if (type == QTextDocument::ImageResource && resource.isNull()) resource = StandInPicture(name.path());
  return resource;
}

}  // namespace shell

#include "moc_StartPageBrowser.cpp"
