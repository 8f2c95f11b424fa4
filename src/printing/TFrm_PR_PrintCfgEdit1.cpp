/*
 * Adds or changes one print style and mirrors the result into the grid named by StyleListView. The
 * first show runs FormShow, which fixes the kind and starts LoadRecordThread; that fetches the row
 * and a number proposal, and ShowRecord fills the fields. BitBtn2Click checks the input, takes a
 * snapshot with Entry and lets SaveRecordThread pass it to SavePrintStyle. On success
 * UpdateListRow copies FDM_Edit1 into the list and the window closes; on failure a message appears
 * and the window stays open. FDM_Edit1 holds the values a change is compared with, so it must be
 * loaded before Entry is used for a change.
 */
#include "printing/TFrm_PR_PrintCfgEdit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "printing/BillPrintEngine.h"
#include "printing/PrintStyleSave.h"

namespace printing {
namespace {

// Must agree with the order of the entries in FormShow, where StyleKind is used as the index: kind
// 1 is the second entry there and the same text here.
QString KindText(int kind) { return kind == 1 ? QStringLiteral("支出单") : QStringLiteral("收入单"); }

QLabel* Caption(const QString& text, QWidget* parent, bool grey = false) {
  auto* label = new QLabel(text, parent);
  if (grey) label->setStyleSheet(QStringLiteral("color:#808080;"));
  return label;
}

}  // namespace

TFrm_PR_PrintCfgEdit1::TFrm_PR_PrintCfgEdit1(QWidget* owner) : QDialog(owner) {
  RefuseCloseWhileBusy = true;
  setObjectName(QStringLiteral("Frm_PR_PrintCfgEdit1"));
  setWindowTitle(QStringLiteral("打印资料"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("Segoe UI"));
  font.setPointSize(9);
  setFont(font);
  resize(352, 396);

  auto* root = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* fields = new QVBoxLayout(panel);
  ComboBox1 = new QComboBox(panel);
  Edit1 = new QLineEdit(panel);
  Edit2 = new QLineEdit(panel);
  Edit4 = new QLineEdit(panel);
  Edit3 = new QLineEdit(panel);
  CheckBox1 = new QCheckBox(QStringLiteral("默认样式"), panel);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit4->setObjectName(QStringLiteral("Edit4"));
  Edit3->setObjectName(QStringLiteral("Edit3"));
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  // Replaced by FormShow with the two bill kinds before the load starts.
  ComboBox1->addItems({QStringLiteral("送货单"), QStringLiteral("收据")});
  for (QLineEdit* edit : {Edit1, Edit2, Edit4}) edit->setMaxLength(50);
  Edit3->setReadOnly(true);
  Edit3->setStyleSheet(QStringLiteral("color:#808080;"));
  fields->addWidget(Caption(QStringLiteral("样式类型："), panel, true));
  fields->addWidget(ComboBox1);
  fields->addWidget(Caption(QStringLiteral("样式名称："), panel));
  fields->addWidget(Edit1);
  fields->addWidget(Caption(QStringLiteral("自定义抬头："), panel));
  fields->addWidget(Edit2);
  fields->addWidget(Caption(QStringLiteral("说明："), panel));
  fields->addWidget(Edit4);
  fields->addWidget(Caption(QStringLiteral("打印文件名称："), panel, true));
  fields->addWidget(Edit3);
  fields->addWidget(CheckBox1);
  fields->addStretch(1);
  root->addWidget(panel, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BitBtn2 = new QPushButton(QStringLiteral("保存(&S)"), this);
  BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  // With auto-default off on both buttons, Enter in a field only moves the focus through the
  // connections below and does not also trigger a save.
  BitBtn2->setAutoDefault(false);
  BitBtn3->setAutoDefault(false);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn3);
  root->addLayout(buttons);
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit4);
  setTabOrder(Edit4, Edit3);
  setTabOrder(Edit3, CheckBox1);
  setTabOrder(CheckBox1, BitBtn2);
  setTabOrder(BitBtn2, BitBtn3);

  connect(BitBtn2, &QPushButton::clicked, this, &TFrm_PR_PrintCfgEdit1::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
  // Enter follows the visual order Edit1, Edit2, Edit4, Edit3, BitBtn2. setFocus is overloaded, so
  // the version without a parameter is named explicitly.
  connect(Edit1, &QLineEdit::returnPressed, Edit2, qOverload<>(&QWidget::setFocus));
  connect(Edit2, &QLineEdit::returnPressed, Edit4, qOverload<>(&QWidget::setFocus));
  connect(Edit4, &QLineEdit::returnPressed, Edit3, qOverload<>(&QWidget::setFocus));
  connect(Edit3, &QLineEdit::returnPressed, BitBtn2, qOverload<>(&QWidget::setFocus));
}

TFrm_PR_PrintCfgEdit1::~TFrm_PR_PrintCfgEdit1() = default;

void TFrm_PR_PrintCfgEdit1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A repeated show event must not load again, because that would overwrite what the user has
  // typed.
  if (m_shown) return;
  m_shown = true;
  FormShow();
}

// Only cancelling is held back here; SaveRecordThread closes the window through accept, which does
// not pass this check.
void TFrm_PR_PrintCfgEdit1::reject() {
  // A load or save still running keeps the window open.
  if (!CloseAllowed()) return;
  QDialog::reject();
}

void TFrm_PR_PrintCfgEdit1::FormShow() {
  ComboBox1->clear();
  ComboBox1->addItems({QStringLiteral("收入单"), QStringLiteral("支出单")});
  // Stays 0 for a new style and when the list has no current row to take a key from. In change
  // mode ShowRecord then reports the style as missing if the query for key 0 finds nothing.
  PrintCfgId = 0;
  if (EditMode != 0 && StyleListView != nullptr && StyleListView->DataSet() != nullptr &&
      StyleListView->DataSet()->Active() && StyleListView->DataSet()->RecordCount() > 0) {
    PrintCfgId = StyleListView->DataSet()->FieldByName(QStringLiteral("printcfgid")).AsInteger();
  }
  // Proposes the kind's name as the custom title. It stands for a new style, while ShowRecord
  // replaces it with the stored MydefineName for an existing one.
  Edit2->setText(KindText(StyleKind));
  // Relies on StyleKind being 0 or 1, the positions of the two entries. The index has to be set
  // before currentText is read below, since that text goes into the number query.
  ComboBox1->setCurrentIndex(StyleKind);
  ComboBox1->setEnabled(false);
  const int id = PrintCfgId;
  const int kind = StyleKind;
  const QString kindText = ComboBox1->currentText();
  plat::ui::TMyAnonymousProcedure(this, [this, id, kind, kindText](plat::ui::HandBack& back) {
    LoadRecordThread(back, id, kind, kindText);
  }).Start();
}

// The row and the number are fetched in one try block, row first. If only the number search fails,
// the row is still delivered and `next` stays 0, which ShowRecord raises to 1.
void TFrm_PR_PrintCfgEdit1::LoadRecordThread(plat::ui::HandBack& back, int printCfgId, int kind,
                                             QString kindText) {
  back.Post([this] { plat::ui::ShowWaitOverlay(this, true, core::WaitTextLoading); });
  plat::db::MemTable row;
  int next = 0;
  try {
    // All columns are needed, because ShowRecord, Entry and UpdateListRow each read from this row
    // by field name.
    core::OpenQueryToMemTable(&row, QStringLiteral("pr_printcfg"), QStringLiteral("*"),
                              QStringLiteral("printcfgid asc"), QStringLiteral("printcfgid"),
                              QStringLiteral("printcfgid=") + QString::number(printCfgId));
    plat::db::MemTable maxNo;
    core::OpenQueryToMemTable(&maxNo, QStringLiteral("pr_printcfg"), QStringLiteral("top 1 curno"),
                              QStringLiteral("curno desc"), QStringLiteral("printcfgid"),
                              QStringLiteral("DefaultName='") + core::QuoteSqlText(kindText) +
                                  QStringLiteral("' and flag=") + QString::number(kind));
    // No numbered style of this kind counts as 0, so the search begins at 1. With 7 as the highest
    // curno of kind 0 and ss_sale_s8.fr3 already on disk, it begins at 8 and gives 9.
    const int highest = maxNo.Active() && maxNo.RecordCount() > 0 ? maxNo.Fields(0).AsInteger() : 0;
    // Highest number + 1, moved on past any number whose template file is taken.
    next = FreeStyleNumber(kind, highest + 1);
  } catch (...) {
    // A failed query is in the error log; the window shows what it has.
  }
  const int mode = EditMode;
  // FDM_Edit1 has to be settled before ShowRecord reads it. Closing it after a failed load makes
  // ShowRecord see no row instead of an older one.
  back.Deliver(std::move(row), [this, mode, next](plat::db::MemTable loaded) {
    if (loaded.Active())
      FDM_Edit1.TakeData(std::move(loaded));
    else
      FDM_Edit1.Close();
    ShowRecord(mode, next);
  });
  // Posted whatever the queries gave, so the overlay goes away and Loaded is emitted after a
  // failed load too.
  back.Post([this] {
    plat::ui::ShowWaitOverlay(this, false, QString());
    Edit1->setFocus();
    Edit1->setCursorPosition(Edit1->text().size());
    emit Loaded();
  });
}

void TFrm_PR_PrintCfgEdit1::ShowRecord(int mode, int nextNumber) {
  if (mode != 0) {
    ComboBox1->setEnabled(false);
    if (!FDM_Edit1.Active() || FDM_Edit1.RecordCount() == 0) {
      plat::ui::Prompt::Info(QStringLiteral("该样式不存在或已删除！"));
      // Nothing in this class enables the button again: without a loaded row there is nothing to
      // compare a change with, so the window can only be closed.
      BitBtn2->setEnabled(false);
      return;
    }
    FDM_Edit1.First();
    // A DefaultName outside the two entries gives -1 and leaves the box without a selection. A
    // change does not write that column, so the stored value survives.
    ComboBox1->setCurrentIndex(
        ComboBox1->findText(FDM_Edit1.FieldByName(QStringLiteral("DefaultName")).AsString()));
    Edit1->setText(FDM_Edit1.FieldByName(QStringLiteral("stylename")).AsString());
    Edit2->setText(FDM_Edit1.FieldByName(QStringLiteral("MydefineName")).AsString());
    Edit3->setText(FDM_Edit1.FieldByName(QStringLiteral("PrintFile")).AsString());
    Edit4->setText(FDM_Edit1.FieldByName(QStringLiteral("remark")).AsString());
    CheckBox1->setChecked(FDM_Edit1.FieldByName(QStringLiteral("defaultstyle")).AsBoolean());
    return;
  }
  // Only a proposal for display: SaveNew starts its own search at this number and may end on a
  // higher one.
  NextCurNo = qMax(1, nextNumber);
  NewPrintFile = StyleFileName(StyleKind, NextCurNo);
  Edit3->setText(NewPrintFile);
}

// Copies widgets and members into a plain struct, so the worker needs neither. Without a loaded
// row the loaded values keep their defaults, which matters only for a change, since SaveNew does
// not read them.
PrintStyleEntry TFrm_PR_PrintCfgEdit1::Entry() const {
  PrintStyleEntry e;
  e.EditMode = EditMode;
  e.PrintCfgId = PrintCfgId;
  e.StyleKind = StyleKind;
  e.stylename = Edit1->text();
  e.MydefineName = Edit2->text();
  e.remark = Edit4->text();
  e.PrintFile = Edit3->text();
  e.DefaultName = ComboBox1->currentText();
  e.defaultstyle = CheckBox1->isChecked();
  e.NextCurNo = NextCurNo;
  e.TemplateSource = TemplateSource;
  // The cast drops const only to read field values; nothing in the table is changed here.
  auto& loaded = const_cast<plat::db::MemTable&>(FDM_Edit1);
  if (loaded.Active() && loaded.RecordCount() > 0) {
    e.loadedStylename = loaded.FieldByName(QStringLiteral("stylename")).AsString();
    e.loadedMydefineName = loaded.FieldByName(QStringLiteral("MydefineName")).AsString();
    e.loadedRemark = loaded.FieldByName(QStringLiteral("remark")).AsString();
    e.loadedDefault = loaded.FieldByName(QStringLiteral("defaultstyle")).AsBoolean();
  }
  return e;
}

void TFrm_PR_PrintCfgEdit1::BitBtn2Click() {
  if (EditMode == 0) {
    // An import file takes precedence over the sample template of the kind. The choice is made and
    // checked at each click, so a file that vanished while the window was open is noticed before a
    // save starts.
    TemplateSource = !ImportFileName.isEmpty() ? ImportFileName : SampleTemplatePath(StyleKind);
    if (!QFileInfo(TemplateSource).isFile()) {
      plat::ui::Prompt::Info(QStringLiteral("模板报表文件不存在或丢失！"));
      return;
    }
  }
  if (Edit1->text().isEmpty()) {
    plat::ui::Prompt::Info(QStringLiteral("样式名称不能为空，请重新输入！"));
    Edit1->setFocus();
    return;
  }
  // Taken after TemplateSource is set, because Entry copies it. The worker gets the struct by
  // value, so typing during the save cannot alter what is stored.
  const PrintStyleEntry entry = Entry();
  plat::ui::TMyAnonymousProcedure(this, [this, entry](plat::ui::HandBack& back) {
    SaveRecordThread(back, entry);
  }).Start();
}

// Has two endings: a message keeps the window open for another try, while an empty result or "no"
// updates the list row and closes it.
void TFrm_PR_PrintCfgEdit1::SaveRecordThread(plat::ui::HandBack& back, PrintStyleEntry entry) {
  back.Post([this] { plat::ui::ShowWaitOverlay(this, true, core::WaitTextSaving); });
  plat::db::MemTable saved;
  QString result;
  try {
    result = SavePrintStyle(entry, &saved);
  } catch (const std::exception& e) {
    // What the save's own guard does not cover (the reload of the saved row).
    result = core::LoggedSaveFailure(core::kErrorCodeUpdate, e);
  }
  if (!result.isEmpty() && result != QLatin1String("no")) {
    // Removed in a step of its own before the message, so the prompt does not appear while the
    // window still shows the overlay.
    back.Post([this] { plat::ui::ShowWaitOverlay(this, false, QString()); });
    back.Post([this, result] {
      plat::ui::Prompt::Info(result);
      Edit1->setFocus();
      Edit1->setCursorPosition(Edit1->text().size());
      emit SaveFinished(result);
    });
    return;
  }
  back.Deliver(std::move(saved), [this, result](plat::db::MemTable row) {
    // For "no" the `saved` table was never filled, so FDM_Edit1 keeps the loaded row and the list
    // is refreshed from that.
    if (result.isEmpty() && row.Active()) FDM_Edit1.TakeData(std::move(row));
    UpdateListRow();
  });
  // Comes after the list update, and accept is the last call, so listeners of SaveFinished run
  // before the window closes.
  back.Post([this, result] {
    plat::ui::ShowWaitOverlay(this, false, QString());
    emit SaveFinished(result);
    accept();
  });
}

// Does nothing without a list or a row, so the window also works when no grid was set.
void TFrm_PR_PrintCfgEdit1::UpdateListRow() {
  if (StyleListView == nullptr || StyleListView->DataSet() == nullptr) return;
  if (!FDM_Edit1.Active() || FDM_Edit1.RecordCount() == 0) return;
  plat::db::MemTable& list = *StyleListView->DataSet();
  FDM_Edit1.First();
  if (!list.Active()) {
    // A list that never loaded takes the row with its columns.
    list.AssignData(FDM_Edit1);
    return;
  }
  // Keeps the grid from following each single field change; both the normal and the failing way
  // out must enable it again.
  list.DisableControls();
  try {
    // Edit changes the row the list currently stands on, so the list must still be on the style
    // this window was opened for.
    if (EditMode == 0)
      list.Append();
    else
      list.Edit();
    // Goes by the list's own columns and matches them by name: a pr_printcfg column the list lacks
    // is ignored, and a list column missing from the row is left alone.
    for (int i = 0; i < list.FieldCount(); ++i) {
      plat::db::Field& target = list.Fields(i);
      if (plat::db::Field* source = FDM_Edit1.FindField(target.FieldName())) target.SetValue(source->Value());
    }
    list.Post();
  } catch (...) {
    // Drops the half-filled or half-changed row before the error is passed on, so the list is not
    // left in the middle of an edit.
    list.Cancel();
    list.EnableControls();
    throw;
  }
  list.EnableControls();
}

}  // namespace printing

#include "moc_TFrm_PR_PrintCfgEdit1.cpp"
