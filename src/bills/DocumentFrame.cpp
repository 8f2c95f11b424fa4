/*
 * Builds the controls that document windows share and runs the steps around them. The builders
 * create named widgets under a given parent, which owns them, and return plain pointers.
 * WireLookupBox lets the window see keys typed in a lookup box, FocusNextOnEnter turns Return into
 * a focus move, and NextInChain can pick the target. Around a save, DayOfNewDocument settles the
 * day for the code, RunSaveSteps posts its window steps through HandBack, and ShowSaveRefusal or
 * TellStoredCode reports how it went.
 */
#include "bills/DocumentFrame.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "bills/BillSaveRequest.h"
#include "core/SaveFailure.h"
#include "platform/base/Clock.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/PopupEdit.h"
#include "platform/ui/Prompts.h"
#include "records/SaleBillCheck.h"
#include "records/SaveEngine.h"
#include "records/SaveReply.h"
#include "settings/SettingsValues.h"
#include "ui/common/AmountBoxEdit.h"
#include "ui/common/TFrm_AA_OneQuery.h"
#include "ui/common/TFrm_AA_TwoQuery.h"

namespace bills {

QLabel* FieldLabel(const QString& name, const QString& caption, QWidget* parent) {
  auto* label = Named(new QLabel(caption, parent), name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QDateEdit* DatePicker(const QString& name, QWidget* parent) {
  auto* picker = Named(new QDateEdit(parent), name);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // The dates a bill takes, on entry and on import alike.
  picker->setDateRange(records::FirstBillDate(), records::LastBillDate());
  return picker;
}

QLineEdit* AmountBox(const QString& name, QWidget* parent) {
  auto* box = Named(new ui::AmountBoxEdit(parent), name);
  QFont bold = box->font();
  bold.setBold(true);
  box->setFont(bold);
  return box;
}

QLabel* DocumentTitle(const QString& text, QWidget* parent) {
  auto* label = Named(new QLabel(text, parent), QStringLiteral("LB_BillTitle"));
  label->setAlignment(Qt::AlignCenter);
  QFont title(QStringLiteral("KaiTi"));
  title.setPixelSize(35);
  title.setBold(true);
  title.setUnderline(true);
  label->setFont(title);
  return label;
}

plat::ui::PopupEdit* LookupBox(const QString& name, QWidget* parent) {
  return Named(new plat::ui::PopupEdit(parent), name);
}

HeaderRow BuildHeaderRow(QWidget* parent, QGridLayout* grid, int row, const QString& operatorLabelName) {
  HeaderRow header;
  header.dateLabel = FieldLabel(QStringLiteral("Label23"), QStringLiteral("开单日期："), parent);
  header.datePicker = DatePicker(QStringLiteral("DateTimePicker1"), parent);
  header.codeLabel = FieldLabel(QStringLiteral("Label30"), QStringLiteral("单据编号："), parent);
  header.codeEdit = Named(new QLineEdit(parent), QStringLiteral("Edit1"));
  header.codeEdit->setMaxLength(50);
  header.operatorLabel = FieldLabel(operatorLabelName, QStringLiteral("开单人："), parent);
  header.operatorEdit = Named(new QLineEdit(parent), QStringLiteral("EditOP"));
  header.operatorEdit->setReadOnly(true);
  // The order of the list is the order of the columns: the date label goes to column 0, the
  // operator edit to column 5.
  const QList<QWidget*> cells = {header.dateLabel, header.datePicker,    header.codeLabel,
                                 header.codeEdit,  header.operatorLabel, header.operatorEdit};
  for (int column = 0; column < cells.size(); ++column) grid->addWidget(cells[column], row, column);
  return header;
}

LookupPanels BuildLookupPanels(QWidget* owner) {
  LookupPanels panels;
  panels.onePanel = Named(new QWidget(owner), QStringLiteral("PL_OneQuery"));
  panels.twoPanel = Named(new QWidget(owner), QStringLiteral("PL_TwoQuery"));
  for (QWidget* panel : {panels.onePanel, panels.twoPanel}) {
    panel->resize(300, 260);
    panel->hide();
    // The layout must exist before the query frames are added to it below; without margins the
    // frame fills the whole panel.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  panels.one = new ui::TFrm_AA_OneQuery(panels.onePanel);
  panels.two = new ui::TFrm_AA_TwoQuery(panels.twoPanel);
  panels.onePanel->layout()->addWidget(panels.one);
  panels.twoPanel->layout()->addWidget(panels.two);
  return panels;
}

void WireLookupBox(plat::ui::PopupEdit* box, QWidget* panel, QObject* window,
                   const std::function<void()>& open) {
  box->SetPopupControl(panel);
  // With the window as context object, the connection ends when the window is destroyed, so the
  // callback cannot outlive it.
  QObject::connect(box, &plat::ui::PopupEdit::InitPopup, window, open);
  // The filter sits on the inner edit because that is where the keys arrive, not on the box around
  // it.
  box->Edit()->installEventFilter(window);
}

void OpenCompanyLookup(const LookupPanels& panels, plat::ui::PopupEdit* box) {
  panels.two->OpenTwoQuery(panels.twoPanel, box, QStringLiteral("aa_company"), QStringLiteral("companyid"),
                           QStringLiteral("*"), QString());
}

void OpenHandlerLookup(const LookupPanels& panels, plat::ui::PopupEdit* box) {
  panels.two->OpenTwoQuery(panels.twoPanel, box, QStringLiteral("aa_staff"), QStringLiteral("staffid"),
                           QStringLiteral("staffid,tablecode,name,namecode,department_name"),
                           QStringLiteral("jbr_flag=1"));
}

// Uses the single-query frame and onePanel, whereas the two lookups above use twoPanel.
void OpenDepartmentLookup(const LookupPanels& panels, plat::ui::PopupEdit* box) {
  panels.one->OpenOneQuery(panels.onePanel, box, QStringLiteral("aa_department"),
                           QStringLiteral("departmentid"), QStringLiteral("*"), QString());
}

QWidget* NextInChain(const QList<QWidget*>& chain, QWidget* from, QWidget* save, QWidget* quit,
                     bool skipDisabled) {
  for (int i = 0; i < chain.size(); ++i) {
    // The focus may be in the inner edit of a lookup box, so a link also matches when it contains
    // the widget.
    if (chain[i] != from && !chain[i]->isAncestorOf(from)) continue;
    // In a chain A, B, C with B disabled, going on from A gives C with skipDisabled and B without
    // it.
    for (int k = i + 1; k < chain.size(); ++k) {
      if (!skipDisabled || chain[k]->isEnabled()) return chain[k];
    }
    return save->isEnabled() ? save : quit;
  }
  return nullptr;
}

bool FocusNextOnEnter(QEvent* event, const std::function<QWidget*()>& next) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  QWidget* target = next();
  // Answering false leaves the key unhandled, so the caller can let it take its normal course.
  if (target == nullptr) return false;
  // A lookup box passes the focus to its inner edit. The tab reason makes a line edit select its
  // text, as if Tab had been pressed.
  auto* box = qobject_cast<plat::ui::PopupEdit*>(target);
  (box != nullptr ? static_cast<QWidget*>(box->Edit()) : target)->setFocus(Qt::TabFocusReason);
  return true;
}

void ApplyBillEditSettings(QLabel* dateLabel, QDateEdit* datePicker, QLabel* codeLabel, QLineEdit* codeEdit) {
  const QString grey = QStringLiteral("color:#808080;");
  datePicker->setEnabled(settings::AllowEditBillDate);
  dateLabel->setStyleSheet(settings::AllowEditBillDate ? QString() : grey);
  // The code box becomes read-only instead of disabled, so its text can still be selected and
  // NextInChain does not pass over it.
  codeEdit->setReadOnly(!settings::AllowEditBillCode);
  codeEdit->setStyleSheet(settings::AllowEditBillCode ? QString() : grey);
  codeLabel->setStyleSheet(settings::AllowEditBillCode ? QString() : grey);
}

void ShowLoadBusy(plat::ui::ActivityIndicator* indicator, bool on) {
  indicator->setVisible(on);
  indicator->SetAnimate(on);
}

void FocusAtEnd(QLineEdit* edit) {
  edit->setFocus();
  // Placing the cursor also clears a selection, so typing adds to the text instead of replacing
  // it.
  edit->setCursorPosition(edit->text().size());
}

void RunSaveSteps(plat::ui::HandBack& back, const std::function<void(bool show)>& overlay,
                  const QString& what, int id, const std::function<SavedDocument()>& save,
                  const std::function<void(const SavedDocument& saved)>& after) {
  // The posted steps capture by value, so they do not depend on this function's locals still
  // existing when they run.
  back.Post([overlay] { overlay(true); });
  SavedDocument saved;
  try {
    saved = save();
  } catch (...) {
    // Turning the throw into a reply means the overlay is still taken down and `after` still
    // called. The empty code keeps TellStoredCode silent.
    saved = SavedDocument{core::CaughtSaveFailure(records::kSaveErrorCode, what), id, QString()};
  }
  back.Post([overlay] { overlay(false); });
  back.Post([after, saved] { after(saved); });
}

QDate DayOfNewDocument(const QDate& preparedDay, QDateEdit* billDate, QDateEdit* actDate) {
  const QDate today = plat::Clock::Today();
  if (!preparedDay.isValid() || preparedDay == today) return QDate();
  // One changed date is enough to skip the question: prepared on the 1st, with one date moved to
  // the 3rd, the operator is not asked on the 2nd.
  if (billDate->date() != preparedDay || actDate->date() != preparedDay) return QDate();
  const QString format = QStringLiteral("yyyy-MM-dd");
  if (plat::ui::Prompt::Question(QStringLiteral("本单开单时是") + preparedDay.toString(format) +
                                 QStringLiteral("，现在已是") + today.toString(format) +
                                 QStringLiteral("，是否把本单的日期和编号改为今天？")) !=
      plat::ui::Answer::Yes) {
    // Any answer but yes returns the old day rather than an invalid one, so the code is made for
    // the date the form still shows.
    return preparedDay;
  }
  billDate->setDate(today);
  actDate->setDate(today);
  return today;
}

void TellStoredCode(const QString& shown, const QString& stored, const QDate& shownDay, QDate codeDay) {
  if (shown.isEmpty() || stored.isEmpty() || shown == stored) return;
  // An invalid day means today here, matching what DayOfNewDocument returns. A form shown on the
  // 1st and saved on the 2nd without a given day thus names the date as the cause; with equal
  // days, or no valid shownDay, the numbering is named.
  if (!codeDay.isValid()) codeDay = plat::Clock::Today();
  const QString cause =
      shownDay.isValid() && codeDay != shownDay
          ? QStringLiteral("开单后日期已变为") + codeDay.toString(QStringLiteral("yyyy-MM-dd"))
          : QStringLiteral("编号规则已更改或该编号已被使用");
  plat::ui::Prompt::Info(QStringLiteral("单据已保存，单据编号为【") + stored +
                         QStringLiteral("】，不是开单时显示的【") + shown + QStringLiteral("】（") + cause +
                         QStringLiteral("）！"));
}

bool ShowSaveRefusal(const QString& reply, QWidget* save) {
  if (reply.isEmpty() || reply == kNothingChanged) return false;
  save->setEnabled(true);
  plat::ui::Prompt::Info(reply);
  return true;
}

void RefuseAtField(const QString& message, const QList<NamedField>& fields) {
  plat::ui::Prompt::Info(message);
  QWidget* named = nullptr;
  qsizetype longest = 0;
  for (const NamedField& f : fields) {
    const QString caption = records::LabelName(f.label->text());
    // The strict comparison rules out an empty caption, which every message would contain, and
    // keeps the first of two equally long ones. If a message contains both 单位 and 往来单位, the length
    // 4 beats 2 in either order. Disabled fields are passed over because they cannot take the
    // focus.
    if (caption.size() > longest && f.field->isEnabled() && message.contains(caption)) {
      named = f.field;
      longest = caption.size();
    }
  }
  if (named == nullptr) return;
  auto* box = qobject_cast<plat::ui::PopupEdit*>(named);
  QWidget* target = box != nullptr ? static_cast<QWidget*>(box->Edit()) : named;
  target->setFocus(Qt::OtherFocusReason);
  // Selecting the text lets the next keystroke replace the refused value; a target that is not a
  // line edit, such as a date picker, only gets the focus.
  if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->selectAll();
}

}  // namespace bills
