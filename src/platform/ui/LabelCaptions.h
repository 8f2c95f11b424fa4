#pragma once
// Field labels of editors take the captions an operator gave the matching grid
// columns: a label whose caption is a column's system name followed by "："
// gets that column's current caption followed by "：".
#include <QString>
#include <QVector>

class QWidget;

namespace plat::db {
class MemTable;
}

namespace plat::ui {

// One layout row: d_colcaption (system name) and m_colcaption (current caption).
struct LabelCaptionRow {
  QString systemCaption;
  QString caption;
};

// Walks the container and every widget inside it. Plain QLabels (not classes
// derived from QLabel) that are not hidden themselves and not excluded by name
// get the caption of the first matching row, or an empty caption when none
// matches, and a point size that follows the caption's length.
void ApplyLabelCaptions(QWidget* container, const QVector<LabelCaptionRow>& rows);
// The same with the rows of a loaded layout table (FDM_LabelCfg), in its row order.
void ApplyLabelCaptions(QWidget* container, const plat::db::MemTable& labelCfg);
// The d_colcaption / m_colcaption pairs of a layout table; none when it is closed.
QVector<LabelCaptionRow> LabelCaptionRowsOf(const plat::db::MemTable& labelCfg);

// Point size for a label caption: 9 up to 6 characters, 8 up to 12, 7 beyond.
int LabelPointSizeFor(const QString& caption);

}  // namespace plat::ui
