/*
 * Builds the widgets the log windows have in common and words their load error. The widgets are
 * created under the given parent, which deletes them through Qt's ownership, so callers do not
 * delete them themselves.
 */
#include "tools/LogWindowParts.h"

#include <QPushButton>

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridStyles.h"
#include "platform/ui/Prompts.h"

namespace tools {

QPushButton* MakeToolButton(QWidget* parent, const QString& name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setFixedSize(90, 36);
  return button;
}

plat::ui::DataGrid* MakeLogGrid(QWidget* parent, plat::db::MemTable* table, bool tickBoxes) {
  auto* grid = new plat::ui::DataGrid(parent);
  grid->setObjectName(QStringLiteral("cxGrid1"));
  grid->SetDataSet(table);
  // The key is not among the displayed columns, so `table` has to supply logid as well as the four
  // fields below.
  grid->SetKeyFieldNames(QStringLiteral("logid"));
  struct Spec {
    const char16_t* field;
    const char16_t* caption;
    int width;
  };
  // Display order follows this array, and each field name must match a column of the loaded log
  // rows.
  const Spec specs[] = {{u"op_name", u"操作员", 90},
                        {u"opdate", u"操作时间", 150},
                        {u"billcode", u"单据编号", 150},
                        {u"opcontent", u"事件", 400}};
  for (const Spec& s : specs) {
    plat::ui::GridColumn column;
    column.field = QString::fromUtf16(s.field);
    column.caption = QString::fromUtf16(s.caption);
    column.width = s.width;
    grid->AddColumn(column);
  }
  // The one flag drives both arguments, so they are switched on or off together.
  grid->SetCheckBoxSelection(tickBoxes, tickBoxes);
  grid->SetColumnAutoWidth(true);
  plat::ui::ApplyGridStyles(*grid);
  return grid;
}

void ReportLoadFailure(const core::QueryCounts& counts) {
  plat::ui::Prompt::Info(QStringLiteral("操作失败：") + counts.error + QStringLiteral("！"));
}

}  // namespace tools
