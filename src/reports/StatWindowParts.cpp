/*
 * Supplies the widgets and window settings that statistics windows share; signals are left for the
 * calling window to connect.
 */
#include "reports/StatWindowParts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace reports {

void PrepareStatWindow(QWidget* window, const QString& caption) {
  window->setWindowTitle(caption);
  window->setObjectName(caption);
  // Starts from the window's present font, so only the family changes.
  QFont f = window->font();
  f.setFamily(QStringLiteral("Segoe UI"));
  window->setFont(f);
}

bool CloseOnEscape(QWidget* window, QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return false;
  window->close();
  return true;
}

QGroupBox* MakeDateTypeBox(QWidget* parent, const QStringList& types, QButtonGroup* group) {
  auto* box = new QGroupBox(QStringLiteral("日期类型"), parent);
  auto* boxLayout = new QHBoxLayout(box);
  for (int i = 0; i < types.size(); ++i) {
    auto* item = new QRadioButton(types[i], box);
    // The index as id lets checkedId() serve directly as the date type.
    group->addButton(item, i);
    boxLayout->addWidget(item);
  }
  // Needs at least two types: ids count from 0, so button(1) is the second and would be null for a
  // single type.
  group->button(1)->setChecked(true);
  return box;
}

QPushButton* MakeStatButton(QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("统计"), parent);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  button->setMinimumHeight(32);
  return button;
}

}  // namespace reports
