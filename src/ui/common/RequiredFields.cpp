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
  caption.chop(1);
  return caption;
}

}  // namespace

std::optional<RequiredFieldRefusal> CheckRequiredFields(const QList<RequiredField>& fields, int saveAction) {
  for (const RequiredField& field : fields) {
    if (field.edit == nullptr) continue;
    if (field.onlyWhenUpdating && saveAction != kSaveUpdates) continue;
    const QString text = field.trimmed ? plat::rtl::Trim(field.edit->text()) : field.edit->text();
    if (text.isEmpty())
      return RequiredFieldRefusal{NameOf(field) + QStringLiteral("不能为空，请重新输入！"), field.edit};
  }
  return std::nullopt;
}

}  // namespace ui
