/*
 * Checks the fields in list order and stops at the first empty one, returning its message together
 * with its edit.
 */
#include "ui/common/RequiredFields.h"

#include <QLabel>
#include <QLineEdit>

#include "platform/rtl/Delphi.h"

namespace ui {
namespace {

constexpr int kSaveUpdates = 2;

QString NameOf(const RequiredField& field) {
  if (field.label == nullptr) return field.caption;
  QString caption = field.label->text();
  // Drops the label's last character whatever it is, so "名称：" gives "名称".
  caption.chop(1);
  return caption;
}

}  // namespace

std::optional<QString> RequiredTextRefusal(const QString& name, const QString& text, bool trimmed) {
  // Without `trimmed`, a text made only of spaces counts as filled in.
  if (!(trimmed ? plat::rtl::Trim(text) : text).isEmpty()) return std::nullopt;
  return name + QStringLiteral("不能为空，请重新输入！");
}

std::optional<RequiredFieldRefusal> CheckRequiredFields(const QList<RequiredField>& fields, int saveAction) {
  for (const RequiredField& field : fields) {
    if (field.edit == nullptr) continue;
    if (field.onlyWhenUpdating && saveAction != kSaveUpdates) continue;
    if (const auto refusal = RequiredTextRefusal(NameOf(field), field.edit->text(), field.trimmed))
      return RequiredFieldRefusal{*refusal, field.edit};
  }
  return std::nullopt;
}

}  // namespace ui
