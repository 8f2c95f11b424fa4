#pragma once
// The resolved look of one grid: its style slots turned into colours and
// fonts, shared by its views, delegates, band header and footer.
#include <QColor>
#include <QFont>
#include <functional>

#include "platform/grid/GridStyles.h"
#include "platform/grid/GridTypes.h"

namespace plat::ui {

struct GridLook {
  GridStyle content, contentEven, contentOdd, header, selection, footer, group, groupSummary, background;
  QFont dataFont;
  int titleFontSize = 9;
  int rowHeight = 22;
  QColor gridLine = QColor(0xD9, 0xD9, 0xD9);
  bool dataRowCheckBoxes = false;
  bool headerCheckBox = false;
  bool cellAutoHeight = false;  // text cells wrap and their rows grow to fit
  QString noDataText;
  std::function<void(const CellContext&, CellStyle&)> customDrawCell;

  QFont FontOf(const GridStyle& style) const {
    QFont f = dataFont;
    if (style.fontSize > 0) f.setPointSize(style.fontSize);
    f.setBold(style.bold);
    return f;
  }
};

}  // namespace plat::ui
