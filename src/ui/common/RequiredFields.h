#pragma once
// The required-field check an editor runs before it starts a save.
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace ui {

struct RequiredField {
  QLineEdit* edit = nullptr;
  // The field's name in the message: `caption`, or when `label` is set the
  // label's caption as it reads now without its last character (the "：").
  QString caption;
  QLabel* label = nullptr;
  // Blanks alone count as empty (else any text passes).
  bool trimmed = false;
  // Checked only when a save updates the record (SaveAction 2).
  bool onlyWhenUpdating = false;
};

struct RequiredFieldRefusal {
  QString message;  // name + "不能为空，请重新输入！"
  QWidget* focus = nullptr;
};

// The refusal of a required text: `name` + "不能为空，请重新输入！" when the
// text is empty (with `trimmed`, also when it holds blanks alone); none otherwise.
std::optional<QString> RequiredTextRefusal(const QString& name, const QString& text, bool trimmed);

// The first field, in the given order, that is empty; none when all pass.
std::optional<RequiredFieldRefusal> CheckRequiredFields(const QList<RequiredField>& fields, int saveAction);

}  // namespace ui
