#pragma once
// The drop-down picker of the single-name dictionaries: departments, income
// and expense categories, accounts, business items and invoice kinds. Two
// fixed columns, name and mnemonic code; only rows in use are offered; the
// pick hands over the row's name and its key column.
#include "ui/common/LookupFrame.h"

namespace ui {

class TFrm_AA_OneQuery : public LookupFrame {
  Q_OBJECT

 public:
  explicit TFrm_AA_OneQuery(QWidget* owner = nullptr);

  // Called by a host box's InitPopup: re-targets the frame to `hostBox` and
  // loads the first page of `table` (key column `keyField`, select list
  // `fieldList`, extra condition `filter` such as " typeflag=0").
  void OpenOneQuery(QWidget* hostPanel, plat::ui::PopupEdit* hostBox, const QString& table,
                    const QString& keyField, const QString& fieldList, const QString& filter);

  // What "新增" hands to the dictionary editor (set by each opening; a table
  // outside the known dictionaries keeps the previous caption and title).
  QString NameFieldName;
  QString ItemCaption;  // "类别", "账户", "项目"
  QString ItemKind;     // "收入类别", "支出类别", "收支账户", "业务项目", "发票类别"

 protected:
  void PrepareOpen() override;
  int PanelWidth() const override { return 400; }
  QString SearchConditionFor(const QString& t) const override;
  AddRight RightToAdd() const override;
  LookupAddRequest AddRequest() const override;
};

}  // namespace ui
