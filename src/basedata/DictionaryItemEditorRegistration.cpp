/*
 * Lets a lookup frame add a dictionary entry on the spot. The factory turns the frame's request
 * into a DictionaryEditorOpening, and OpenDictionaryItemEditor copies that into a fresh editor
 * window, runs it and releases it. The table name ties a request to this factory, so registration
 * has to come first.
 */
#include "basedata/DictionaryItemEditorRegistration.h"

#include <memory>

#include "basedata/TFrm_AA_BaseEdit1.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "ui/common/LookupEditors.h"

namespace basedata {
namespace {

class DictionaryItemEditorFactory : public ui::LookupEditorFactory {
 public:
  void OpenForAdd(const ui::LookupAddRequest& request) override {
    DictionaryEditorOpening opening;
    opening.owner = request.owner;
    opening.listView = request.listView;
    opening.editMode = 0;
    opening.tableName = request.tableName;
    // An empty field name in the request leaves the struct's default "name" in place.
    if (!request.nameFieldName.isEmpty()) opening.nameField = request.nameFieldName;
    opening.keyField = request.keyFieldName;
    opening.fieldLabel = request.itemCaption;
    opening.kindCaption = request.itemKind;
    opening.initialName = request.presetName;
    OpenDictionaryItemEditor(opening);
  }
};

}  // namespace

void OpenDictionaryItemEditor(const DictionaryEditorOpening& opening) {
  auto* editor = new TFrm_AA_BaseEdit1(opening.owner);
  // The values are set before RunModal, which returns only after the editor is closed.
  editor->EditMode = opening.editMode;
  editor->TableName = opening.tableName;
  editor->NameField = opening.nameField;
  editor->KeyField = opening.keyField;
  editor->FieldLabel = opening.fieldLabel;
  editor->KindCaption = opening.kindCaption;
  editor->InitialName = opening.initialName;
  editor->ListGridView = opening.listView;
  plat::ui::RunModal(editor);
  plat::ui::ReleaseWindow(editor);
}

void RegisterDictionaryItemEditor() {
  const auto factory = std::make_shared<DictionaryItemEditorFactory>();
  // One shared factory is enough for the five tables: it holds no state and takes the table from
  // each request.
  for (const char16_t* table :
       {u"aa_chargetype", u"aa_chargeaccount", u"aa_chargeitem", u"aa_invoicetype", u"aa_remark"}) {
    ui::LookupEditors::Register(QString::fromUtf16(table), factory);
  }
}

}  // namespace basedata
