#pragma once
// The pieces the bill frame and the invoice dialog build and run alike: their
// named controls, the amount box, the lookup panels and the lookups both
// offer, the Enter chain, the bill date and code settings, and the steps of
// their workers (load and save).
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "platform/dataset/MemTable.h"
#include "platform/ui/HandBack.h"

class QDateEdit;
class QEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace plat::ui {
class ActivityIndicator;
class PopupEdit;
}  // namespace plat::ui
namespace ui {
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
}  // namespace ui

namespace bills {

template <class W>
W* Named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

// A caption aligned to the right of its field.
QLabel* FieldLabel(const QString& name, const QString& caption, QWidget* parent);
QDateEdit* DatePicker(const QString& name, QWidget* parent);
// The bold amount box. It takes an amount only: a typed letter or a second
// decimal point must never be read as 0 and saved. What is typed into its
// shown zero replaces it (AmountBoxEdit).
QLineEdit* AmountBox(const QString& name, QWidget* parent);
// The big underlined title of the document.
QLabel* DocumentTitle(const QString& text, QWidget* parent);
plat::ui::PopupEdit* LookupBox(const QString& name, QWidget* parent);

// The row of the entry date (DateTimePicker1), the document code (Edit1) and
// the read-only operator (EditOP), placed in `row` of `grid`. The operator's
// caption is named `operatorLabelName`.
struct HeaderRow {
  QLabel* dateLabel = nullptr;
  QDateEdit* datePicker = nullptr;
  QLabel* codeLabel = nullptr;
  QLineEdit* codeEdit = nullptr;
  QLabel* operatorLabel = nullptr;
  QLineEdit* operatorEdit = nullptr;
};
HeaderRow BuildHeaderRow(QWidget* parent, QGridLayout* grid, int row, const QString& operatorLabelName);

// The hidden panels the lookup boxes drop down, with their query frames.
struct LookupPanels {
  QWidget* onePanel = nullptr;
  QWidget* twoPanel = nullptr;
  ui::TFrm_AA_OneQuery* one = nullptr;
  ui::TFrm_AA_TwoQuery* two = nullptr;
};
LookupPanels BuildLookupPanels(QWidget* owner);
// Hooks `box` to drop down `panel`, calling `open` when it drops down, and
// lets `window` see the keys typed in it (for the Enter chain).
void WireLookupBox(plat::ui::PopupEdit* box, QWidget* panel, QObject* window,
                   const std::function<void()>& open);
// The lookups of the counterparty, the handler (staff marked as handlers) and the department.
void OpenCompanyLookup(const LookupPanels& panels, plat::ui::PopupEdit* box);
void OpenHandlerLookup(const LookupPanels& panels, plat::ui::PopupEdit* box);
void OpenDepartmentLookup(const LookupPanels& panels, plat::ui::PopupEdit* box);

// The control after `from` (or a child of it) in `chain`: with `skipDisabled`
// a disabled one is passed over; after the last comes `save` while it is
// enabled, else `quit`. nullptr when `from` is in no link of the chain.
QWidget* NextInChain(const QList<QWidget*>& chain, QWidget* from, QWidget* save, QWidget* quit,
                     bool skipDisabled);
// On Return or Enter moves the focus to `next()` (a lookup box's edit for a
// lookup box) and answers true; false for any other event or no next control.
bool FocusNextOnEnter(QEvent* event, const std::function<QWidget*()>& next);

// The bill date and the bill code are editable, or greyed, by the settings.
void ApplyBillEditSettings(QLabel* dateLabel, QDateEdit* datePicker, QLabel* codeLabel, QLineEdit* codeEdit);
// The loading indicator on or off.
void ShowLoadBusy(plat::ui::ActivityIndicator* indicator, bool on);
// The focus into `edit`, with the cursor after its text.
void FocusAtEnd(QLineEdit* edit);

// The saved document as it was loaded into `loaded`, read by `read`; an
// empty one for a new document (`editMode` 0) or when none was loaded.
template <class Input>
Input LoadedDocument(int editMode, plat::db::MemTable& loaded, Input (*read)(plat::db::MemTable&)) {
  if (editMode == 0 || !loaded.Active() || loaded.RecordCount() == 0) return Input();
  loaded.First();
  return read(loaded);
}

// What a save answers: the reply ("" saved, "no" nothing to save, else the
// message), the document's key and the code it is stored under (a new
// document's code is made by the save).
struct SavedDocument {
  QString reply;
  int id = 0;
  QString code;
};

// The body of a save worker, handing its steps back through `back`: the
// wait overlay on, `save`, the overlay off, then `after` with what the save
// answered. A throw that `save` does not answer itself is logged under `what`
// with its cause and answered as a failed save ("保存失败！", with the cause
// when the operator can act on it) with the key `id` as it came.
void RunSaveSteps(plat::ui::HandBack& back, const std::function<void(bool show)>& overlay,
                  const QString& what, int id, const std::function<SavedDocument()>& save,
                  const std::function<void(const SavedDocument& saved)>& after);
// The day a new document put on screen on `preparedDay` is saved for. When
// the day has turned since and both its dates still show that day, the
// operator is asked: 是 moves both dates to today, 否 keeps them. Answers the
// day its code is to be made for: the day its dates then show, or an invalid
// day (the day of the save) when the day has not turned or the operator chose
// other dates.
QDate DayOfNewDocument(const QDate& preparedDay, QDateEdit* billDate, QDateEdit* actDate);
// After a new document was saved under `stored`: when the code shown on the
// form (`shown`, the proposed one left as it was) differs, the operator is
// told the code it carries and why: the day turned since it was shown
// (`shownDay`, the code then made for `codeDay`, invalid for today), the
// numbering rule changed or another document took it meanwhile.
void TellStoredCode(const QString& shown, const QString& stored, const QDate& shownDay, QDate codeDay);
// A reply that refused the save ("" saved and "no" nothing to save do not)
// is shown, and answers true: the entered document then stays for another
// try, and `save` (the form's save button, disabled while it saved) is
// enabled again. After a save it stays disabled until the form shows its
// next document: a second click meanwhile would save the last one's fields again.
bool ShowSaveRefusal(const QString& reply, QWidget* save);

// A field of the form and the label whose caption names it in refusals.
struct NamedField {
  const QLabel* label;
  QWidget* field;
};
// Shows a refusal and puts the focus on the field it names by its label's
// caption ("收支类别不能为空！" on 收支类别); of captions inside one another the
// longest named wins. A refusal that names no field leaves the focus alone.
void RefuseAtField(const QString& message, const QList<NamedField>& fields);

}  // namespace bills
