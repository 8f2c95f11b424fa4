/*
 * Connects the dictionary list and the counterparty editor to the places that open them. The list
 * window is started by name through the form registry, the counterparty editor by table name
 * through the lookup frames. Both follow the same course: create the window, run it modally, then
 * release it.
 */
#include "basedata/DictionaryWindowsRegistration.h"

#include <memory>

#include "basedata/DictionaryItemEditorRegistration.h"
#include "basedata/TFrm_AA_BaseList.h"
#include "basedata/TFrm_AA_CompanyEdit1.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"
#include "ui/common/LookupEditors.h"

namespace basedata {
namespace {

class CounterpartyEditorFactory : public ui::LookupEditorFactory {
 public:
  void OpenForAdd(const ui::LookupAddRequest& request) override {
    // Edit mode and preset category keep their defaults of 0, so a lookup adds an entry without a
    // preset category.
    CounterpartyEditorOpening opening;
    opening.owner = request.owner;
    opening.listView = request.listView;
    opening.presetName = request.presetName;
    OpenCounterpartyEditor(opening);
  }
};

int RunDictionaryList(QWidget* owner, const QVariantMap&) {
  auto* window = new TFrm_AA_BaseList(owner);
  plat::ui::RunModal(window);
  plat::ui::ReleaseWindow(window);
  // The result is a constant, so the opener learns nothing about what was done in the window.
  return 0;
}

}  // namespace

void OpenCounterpartyEditor(const CounterpartyEditorOpening& opening) {
  auto* editor = new TFrm_AA_CompanyEdit1(opening.owner);
  // The opening is copied before RunModal, which does not return until the editor is closed.
  editor->EditMode = opening.editMode;
  editor->ListView = opening.listView;
  editor->PresetTypeId = opening.presetTypeId;
  editor->PresetTypeName = opening.presetTypeName;
  editor->PresetName = opening.presetName;
  plat::ui::RunModal(editor);
  plat::ui::ReleaseWindow(editor);
}

void RegisterDictionaryWindows() {
  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_AA_BaseList"), &RunDictionaryList);
  RegisterDictionaryItemEditor();
  ui::LookupEditors::Register(QStringLiteral("aa_company"), std::make_shared<CounterpartyEditorFactory>());
}

}  // namespace basedata
