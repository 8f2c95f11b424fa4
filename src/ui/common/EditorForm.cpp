/*
 * Runs the load and the save of a record editor as worker sequences that go back to the GUI thread
 * for each step touching controls. A load fills FDM_Edit1 and then shows it. A save checks and
 * copies the controls on the GUI thread first, stores the record on the worker, hands the row to
 * the opener's list, and then closes or clears the window. The wait overlay comes down before a
 * result message or the closing step. The name last shown and the typed flag, both reset at each
 * showing, decide whether a save makes the mnemonic anew.
 */
#include "ui/common/EditorForm.h"

#include <QLineEdit>
#include <exception>

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/PinyinInitials.h"
#include "core/QueryToMemTable.h"
#include "core/SaveFailure.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/StepDropped.h"
#include "platform/ui/TMyAnonymousProcedure.h"
#include "platform/ui/TMySyncProcedure.h"
#include "platform/ui/WaitOverlaySteps.h"
#include "ui/common/ListRowWriter.h"

namespace ui {
namespace {

using plat::ui::TMySyncProcedure;
using plat::ui::TMySyncProcedure1;
using plat::ui::TMySyncProcedure2;

const QString kSavedNothingChanged = QStringLiteral("no");
const QString kSaveFailed = QStringLiteral("保存失败！");

}  // namespace

EditorForm::EditorForm(QWidget* owner) : QDialog(owner) {}

EditorForm::~EditorForm() = default;

void EditorForm::SaveAndNew() {
  SaveAction = 0;
  StartSaveRecord();
}

void EditorForm::SaveAndClose() {
  // Adding gives 0 + 1 = 1 and editing 1 + 1 = 2; of these only 2 passes the default SaveAction >
  // 1 test for an update.
  SaveAction = EditMode + 1;
  StartSaveRecord();
}

void EditorForm::StartLoadRecord() {
  plat::ui::TMyAnonymousProcedure(this, &EditorForm::LoadRecordThread).Start();
}

void EditorForm::StartSaveRecord() {
  if (std::optional<RequiredFieldRefusal> refusal = CheckRequiredFields(RequiredFields(), SaveAction)) {
    plat::ui::Prompt::Info(refusal->message);
    if (refusal->focus != nullptr) refusal->focus->setFocus();
    return;
  }
  // The order matters: leaving the fields may still change the name, the mnemonic is made from
  // that name, and PrepareSave must copy the final texts.
  LeaveFieldsForSave();
  FillNameCode();
  PrepareSave();
  plat::ui::TMyAnonymousProcedure(this, &EditorForm::SaveRecordThread).Start();
}

int EditorForm::RecordIdFromOwner(const QString& keyField) const {
  if (EditMode == 0 || OwnerView == nullptr || OwnerView->DataSet() == nullptr) return 0;
  plat::db::MemTable& list = *OwnerView->DataSet();
  if (!list.Active() || list.IsEmpty()) return 0;
  const plat::db::Field* key = list.FindField(keyField);
  // A list without the key field gives 0, which the caller cannot tell from a new record.
  return key != nullptr ? key->AsInteger() : 0;
}

void EditorForm::LoadRecord() {
  if (RecordTable.isEmpty()) return;
  core::OpenQueryToMemTable(&FDM_Edit1, RecordTable, QStringLiteral("*"),
                            RecordKeyField + QStringLiteral(" asc"), RecordKeyField,
                            RecordKeyField + QLatin1Char('=') + QString::number(RecordId));
}

// The query logs its own failure; a failing step is logged by the worker
// helper once the overlay is gone (the controls show what was filled).
void EditorForm::LoadRecordThread() {
  TMySyncProcedure2<bool, QString>(this, &EditorForm::ShowWaitOverlay, true, core::WaitTextLoading).Sync();
  std::exception_ptr failure;
  try {
    LoadRecord();
    TMySyncProcedure1<int>(this, &EditorForm::ShowRecordStep, EditMode).Sync();
  } catch (const plat::ui::StepDropped&) {
    // A dropped step ends the whole sequence here; not even the overlay step below is tried.
    throw;
  } catch (...) {
    // Held back so that the overlay step still runs; the rethrow after it skips the focus step.
    failure = std::current_exception();
  }
  TMySyncProcedure2<bool, QString>(this, &EditorForm::ShowWaitOverlay, false, QString()).Sync();
  if (failure) std::rethrow_exception(failure);
  TMySyncProcedure1<int>(this, &EditorForm::FocusFirstEdit, 0).Sync();
}

QString EditorForm::GuardedSaveRecord() {
  const QString code = SaveUpdatesRecord() ? core::kErrorCodeUpdate : core::kErrorCodeInsert;
  try {
    return SaveRecord();
  } catch (const std::exception& e) {
    // An abort marker gets the plain failure text and no log entry from here.
    if (core::IsAbortMarker(e)) return kSaveFailed;
    return core::LoggedSaveFailure(code, e);
  } catch (...) {
    core::WriteErrorLog(code, QStringLiteral("unknown failure"));
  }
  return kSaveFailed;
}

void EditorForm::SaveRecordThread() {
  TMySyncProcedure2<bool, QString>(this, &EditorForm::ShowWaitOverlay, true, core::WaitTextSaving).Sync();
  const QString result = GuardedSaveRecord();
  // Past this test the record counts as stored. Any other text leaves the entries, FDM_Edit1 and
  // the list as they are, so the operator can correct and save again.
  if (!result.isEmpty() && result != kSavedNothingChanged) {
    TMySyncProcedure2<bool, QString>(this, &EditorForm::ShowWaitOverlay, false, QString()).Sync();
    TMySyncProcedure1<QString>(this, &EditorForm::ShowSaveResult, result).Sync();
    return;
  }
  // The record is saved: a list that could not take the row keeps its old
  // rows, and the failure is logged (the worker helper logs a failing step).
  try {
    // The reload must finish on the worker before UpdateListRow reads FDM_Edit1 on the GUI thread.
    ReloadSavedRecord();
    TMySyncProcedure(this, &EditorForm::UpdateListRow).Sync();
  } catch (const plat::ui::StepDropped&) {
    throw;
  } catch (...) {
    // The exception stops here so that the window still closes or clears; left open after an
    // insert, it would invite saving the same record twice.
    core::WriteCaughtErrorLog(core::kErrorCodeSelect);
  }
  TMySyncProcedure2<bool, QString>(this, &EditorForm::ShowWaitOverlay, false, QString()).Sync();
  if (StaysOpenAfterSave()) {
    TMySyncProcedure(this, &EditorForm::ClearForNextEntry).Sync();
  } else {
    TMySyncProcedure(this, &EditorForm::CloseFormSync).Sync();
  }
}

void EditorForm::ShowWaitOverlay(bool show, QString text) { plat::ui::ShowWaitOverlay(this, show, text); }

void EditorForm::ShowRecordStep(int mode) {
  ShowRecord(mode);
  RememberShownName();
}

void EditorForm::SetNameCodeEdit(QLineEdit* edit) {
  m_nameCodeEdit = edit;
  // textEdited fires for the operator's typing but not for setText, so initials filled in by code
  // do not count as typed.
  connect(edit, &QLineEdit::textEdited, this, [this] { m_nameCodeTyped = true; });
}

void EditorForm::RememberShownName() {
  m_shownName = Edit1 != nullptr ? Edit1->text() : QString();
  m_nameCodeTyped = false;
}

void EditorForm::FillEmptyNameCode() {
  if (Edit1 == nullptr || m_nameCodeEdit == nullptr) return;
  if (m_nameCodeEdit->text().isEmpty() && !Edit1->text().isEmpty())
    m_nameCodeEdit->setText(core::GetPinyinInitials(Edit1->text()));
}

// A save may follow the typing at once (Alt+A), before the name field was
// left: the mnemonic is made here as leaving the field would have made it.
void EditorForm::FillNameCode() {
  if (Edit1 == nullptr || m_nameCodeEdit == nullptr) return;
  const QString name = Edit1->text();
  if (name.trimmed().isEmpty()) return;  // blanks make no mnemonic
  // A record shown as "纸箱" and renamed "木箱" gets new initials unless a mnemonic was typed
  // meanwhile; an emptied box is refilled either way.
  const bool renamed = name != m_shownName && !m_nameCodeTyped;
  if (m_nameCodeEdit->text().isEmpty() || renamed) m_nameCodeEdit->setText(core::GetPinyinInitials(name));
}

void EditorForm::FocusFirstEdit(int mode) {
  // The calls in this class pass 0 even while a record is being edited, so they do move the focus.
  if (mode != 0 || Edit1 == nullptr) return;
  Edit1->setFocus();
  // Taking the focus can select the text; with no selection and the cursor at the end, typing
  // appends instead of replacing the name.
  Edit1->deselect();
  Edit1->setCursorPosition(static_cast<int>(Edit1->text().size()));
}

void EditorForm::ShowSaveResult(QString text) {
  plat::ui::Prompt::Info(text);
  FocusFirstEdit(0);
}

void EditorForm::UpdateListRow() {
  if (OwnerView == nullptr || OwnerView->DataSet() == nullptr) return;
  WriteBackListRow(*OwnerView->DataSet(), FDM_Edit1, SaveUpdatesRecord());
}

void EditorForm::CloseFormSync() { close(); }

void EditorForm::ClearForNextEntry() {
  ShowRecord(0);
  RememberShownName();
  FocusFirstEdit(0);
  // The row can go only now: UpdateListRow, which needs it, has already run in SaveRecordThread.
  if (FDM_Edit1.Active() && !FDM_Edit1.IsEmpty()) FDM_Edit1.Delete();
  // The next save is a new record, whatever was opened first.
  EditMode = 0;
  RecordId = 0;
}

}  // namespace ui

#include "moc_EditorForm.cpp"
