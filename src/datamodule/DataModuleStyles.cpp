/*
 * Builds the named grid styles from a fixed table and puts each into the shared
 * plat::ui::GridStyles instance. Each row gives name, background, weight and text colour; the font
 * size is the same for the whole table. The colours are either constants or decoded from packed
 * numbers by FromColorNumber.
 */
#include "datamodule/DataModuleStyles.h"

#include <QColor>

#include "platform/grid/GridStyles.h"

namespace data {
namespace {

// Colour numbers hold blue, green and red in their three low bytes.
QColor FromColorNumber(int number) {
  // Red is taken from the lowest byte, the reverse of the usual RRGGBB order: 16771286 is
  // 0xFFE8D6, which gives red 214, green 232, blue 255. Bits above the third byte are dropped.
  return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

const QColor kWindow(Qt::white);
const QColor kWindowText(Qt::black);
const QColor kGrey(128, 128, 128);
const QColor kButtonHighlight(Qt::white);
const QColor kAqua(0, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
// A default-constructed QColor is invalid, which differs from black; rows use it for a colour the
// style leaves open.
const QColor kNotSet;

// Fields are filled by position, and color (the background) and text share a type, so swapping
// them still compiles.
struct StyleRow {
  const char* name;
  QColor color;
  bool bold;
  QColor text;
};

}  // namespace

void InstallDataModuleStyles() {
  const QColor blueSelection = FromColorNumber(16771286);
  const QColor cream = FromColorNumber(13433087);
  const QColor paleGrey = FromColorNumber(16447735);
  const QColor band1 = FromColorNumber(16762250);
  const QColor peach = FromColorNumber(11327231);
  const QColor lavender = FromColorNumber(16769505);
  const StyleRow rows[] = {
      {"Style_Content", kWindow, false, kWindowText},
      {"Style_Selection", blueSelection, true, kWindowText},
      {"Style_ContentEven", kNotSet, false, kWindowText},
      {"Style_Content_ReadOnly", kNotSet, false, kGrey},
      {"Style_Footer", cream, true, kWindowText},
      {"Style_Indicator", kButtonHighlight, true, kWindowText},
      {"Style_Header", kNotSet, false, kWindowText},
      {"Style_ContentOdd", paleGrey, false, kWindowText},
      {"Style_GroupSummary", cream, true, kWindowText},
      {"Style_Group", kWindow, true, kWindowText},
      {"Style_Background", kWindow, false, kNotSet},
      {"Style_Header_Band", kNotSet, false, kNotSet},
      {"Style_Background_Band1", band1, true, kNotSet},
      {"Style_Background_Band2", peach, true, kNotSet},
      {"Style_Background_Band3", lavender, true, kRed},
      {"Style_Footer_Band", cream, true, kWindowText},
      {"Style_Background_Band4", lavender, true, kNotSet},
      {"Style_Fixcol_Band", kAqua, true, kNotSet},
      {"Style_Background_Band5", peach, true, kGreen},
      {"Style_Content_Card1", kNotSet, false, kWindow},
      {"Style_Border_Card1", peach, false, kNotSet},
  };
  plat::ui::GridStyles& styles = plat::ui::GridStyles::Instance();
  for (const StyleRow& row : rows) {
    plat::ui::GridStyle style;
    style.color = row.color;
    style.textColor = row.text;
    style.fontSize = 9;
    style.bold = row.bold;
    // The name is the key and is read as Latin-1, so names in the table must stay within that set.
    styles.SetStyle(QString::fromLatin1(row.name), style);
  }
}

}  // namespace data
