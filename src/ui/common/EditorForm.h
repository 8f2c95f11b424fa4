#pragma once
// The steps every record editor repeats: load the record behind the wait
// overlay, show it, check the required fields, save on a worker, write the
// saved row back into the list that opened the editor, then close or clear for
// the next entry. An editor derives from this class, builds its controls and
// supplies ShowRecord, SaveRecord and its required fields.
//
// Save results: the empty text means saved, "no" means an edit that changed
// nothing (treated as saved), any other text is a refusal or failure that is
// shown while the window stays open with everything entered. A failure that
// escapes SaveRecord is logged ("A_10001" for an insert, "A_10002" for an
// update) and shown as "保存失败！": nothing is written back and the window
// stays open.
#include <QDialog>
#include <QList>
#include <QString>

#include "platform/dataset/MemTable.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/RequiredFields.h"

class QLineEdit;

namespace plat::ui {
class DataGrid;
}

namespace ui {

class EditorForm : public QDialog, public plat::ui::WorkerHost {
  Q_OBJECT

 public:
  explicit EditorForm(QWidget* owner = nullptr);
  ~EditorForm() override;

  // Set by the opener before the modal run: 0 add, 1 edit the list's current row.
  int EditMode = 0;
  // The opener's grid; the saved record goes into the data set it shows.
  plat::ui::DataGrid* OwnerView = nullptr;
  // Key of the record being edited; 0 for a new record.
  int RecordId = 0;
  // 0 "保存新增": insert, stay open; 1 "保存退出" after adding: insert, close;
  // 2 "保存退出" after editing: update, close.
  int SaveAction = 0;
  // The working copy of the record (at most one row).
  plat::db::MemTable FDM_Edit1;
  // The first edit (the name field), set by the editor.
  QLineEdit* Edit1 = nullptr;
  // The mnemonic (助记码) box of a record that keeps one: a save fills it
  // with the initials of the name in Edit1 when it is empty, or when the name
  // changed since the record was shown and the operator has not typed a
  // mnemonic since (one typed stays as typed).
  void SetNameCodeEdit(QLineEdit* edit);
  // Leaving the name or the mnemonic box: an empty mnemonic box takes the
  // initials of the name, when there is one.
  void FillEmptyNameCode();

  // The save buttons: "保存新增(&S)" sets SaveAction 0, "保存退出(&A)" EditMode + 1.
  void SaveAndNew();
  void SaveAndClose();

  // Starts the load (FormShow calls it after setting RecordId); returns at once.
  void StartLoadRecord();
  // Checks the required fields on the GUI thread and, when they pass, starts
  // the save; returns at once.
  void StartSaveRecord();

  // The key of the opener's current row (field `keyField`) when editing, else 0.
  int RecordIdFromOwner(const QString& keyField) const;

  // ---- main-thread steps -------------------------------------------------------
  void ShowWaitOverlay(bool show, QString text);
  void ShowRecordStep(int mode);
  void FocusFirstEdit(int mode);
  void ShowSaveResult(QString text);
  void UpdateListRow();
  void CloseFormSync();
  void ClearForNextEntry();

 protected:
  // Worker: fills FDM_Edit1 with the record RecordId. By default all columns of
  // RecordTable where RecordKeyField = RecordId; nothing when RecordTable is empty.
  virtual void LoadRecord();
  // GUI thread: 0 clears the controls for a new entry, otherwise shows FDM_Edit1.
  virtual void ShowRecord(int mode) = 0;
  // GUI thread: the fields StartSaveRecord checks, in order.
  virtual QList<RequiredField> RequiredFields() const { return {}; }
  // GUI thread, when a save starts: what leaving the fields does (a save may
  // come straight from a field, by its button's key), before the mnemonic is made.
  virtual void LeaveFieldsForSave() {}
  // GUI thread, right before the worker starts: copy from the controls what
  // SaveRecord needs (a worker never reads a control).
  virtual void PrepareSave() {}
  // Worker: saves and returns the result text (see above).
  virtual QString SaveRecord() = 0;
  // Worker, after a successful save and before the write-back: refresh
  // FDM_Edit1 from the database when the list must show the row as stored.
  virtual void ReloadSavedRecord() {}
  // Whether the saved record updates an existing one (the list row is then
  // edited in place, else a row is appended).
  virtual bool SaveUpdatesRecord() const { return SaveAction > 1; }
  // Whether the window stays open, cleared, after a successful save.
  virtual bool StaysOpenAfterSave() const { return SaveAction == 0; }

  QString RecordTable;
  QString RecordKeyField;

 private:
  void RememberShownName();
  void FillNameCode();
  void LoadRecordThread();
  void SaveRecordThread();
  QString GuardedSaveRecord();

  QLineEdit* m_nameCodeEdit = nullptr;
  QString m_shownName;
  bool m_nameCodeTyped = false;
};

}  // namespace ui
