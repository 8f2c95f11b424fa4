/*
 * Replaces the texts of plain labels with captions configured in a table. The table is first
 * turned into rows of system caption and own caption; the widget tree is then walked recursively,
 * and each eligible label is looked up by its current text. The labels must therefore still show
 * their system captions when this runs.
 */
#include "platform/ui/LabelCaptions.h"

#include <QLabel>
#include <QStringList>
#include <typeinfo>

#include "platform/dataset/MemTable.h"

namespace plat::ui {
namespace {

const QString kColon = QStringLiteral("：");

bool Excluded(const QString& name) {
  static const QStringList kNames = {QStringLiteral("LB_UpdateLog"), QStringLiteral("LB_GoodsItem"),
                                     QStringLiteral("LB_BillTitle"), QStringLiteral("LB_RightMsg")};
  return kNames.contains(name) || name.contains(QStringLiteral("LB_Fixed"));
}

// Rows hold captions without the colon, so it is added for the comparison and again to the result.
// The first matching row wins; without a match the label's text becomes empty.
void Relabel(QLabel* label, const QVector<LabelCaptionRow>& rows) {
  QString caption;
  for (const LabelCaptionRow& row : rows) {
    if (row.systemCaption + kColon == label->text()) {
      caption = row.caption + kColon;
      break;
    }
  }
  label->setText(caption);
  QFont font = label->font();
  font.setPointSize(LabelPointSizeFor(caption));
  label->setFont(font);
}

}  // namespace

// The length includes the colon Relabel adds: six characters plus colon make 7 and give 8 points,
// twelve plus colon give 7.
int LabelPointSizeFor(const QString& caption) {
  const qsizetype length = caption.size();
  if (length > 12) return 7;
  if (length >= 7) return 8;
  return 9;
}

QVector<LabelCaptionRow> LabelCaptionRowsOf(const plat::db::MemTable& labelCfg) {
  QVector<LabelCaptionRow> rows;
  if (!labelCfg.Active()) return rows;
  const int system = labelCfg.FieldIndex(QStringLiteral("d_colcaption"));
  const int caption = labelCfg.FieldIndex(QStringLiteral("m_colcaption"));
  if (system < 0 || caption < 0) return rows;
  for (int row = 0; row < labelCfg.RecordCount(); ++row) {
    rows.append({labelCfg.Value(row, system).toString(), labelCfg.Value(row, caption).toString()});
  }
  return rows;
}

void ApplyLabelCaptions(QWidget* container, const plat::db::MemTable& labelCfg) {
  ApplyLabelCaptions(container, LabelCaptionRowsOf(labelCfg));
}

void ApplyLabelCaptions(QWidget* container, const QVector<LabelCaptionRow>& rows) {
  if (container == nullptr) return;
  const QObjectList children = container->children();
  for (QObject* child : children) {
    if (!child->isWidgetType()) continue;
    auto* widget = static_cast<QWidget*>(child);
    // Exactly a QLabel: classes derived from it (clickable labels) keep their text,
    // also those that add no meta object of their own.
    if (typeid(*widget) == typeid(QLabel)) {
      // isHidden() is true only for a label hidden itself, so labels in a window not yet shown are
      // still relabelled.
      if (!widget->isHidden() && !Excluded(widget->objectName())) Relabel(static_cast<QLabel*>(widget), rows);
      continue;
    }
    ApplyLabelCaptions(widget, rows);
  }
}

}  // namespace plat::ui
