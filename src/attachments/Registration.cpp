/*
 * Connects the attachment list and the attachment editor to the bill and invoice windows as plain
 * functions, so those callers need not know the window classes. Each function creates its window,
 * fills in the public fields, runs it modally and releases it afterwards. Neither window can be
 * reached through these registries until RegisterWindows has run.
 */
#include "attachments/Registration.h"

#include "attachments/TFrm_Clt_PicFile1.h"
#include "attachments/TFrm_Clt_PicFile3.h"
#include "platform/ui/RunModal.h"
#include "records/AttachmentHooks.h"
#include "shell/FormRegistry.h"

namespace attachments {
namespace {

void OpenList(QWidget* owner, int kind, int id) {
  auto* list = new TFrm_Clt_PicFile1(owner);
  list->ReferBillKind = kind;
  list->ReferMasterId = id;
  list->ReferDetailId = id;
  plat::ui::RunModal(list);
  plat::ui::ReleaseWindow(list);
}

bool EditStaged(QWidget* owner, int kind, QList<records::SaveAttachment>& staged) {
  auto* editor = new TFrm_Clt_PicFile3(owner);
  editor->ReferBillKind = kind;
  editor->ModifyMode = 0;
  editor->SaveOnOk = 0;
  editor->DetailFileUid = QString();
  if (staged.isEmpty()) {
    editor->LoadFilter = QStringLiteral("picfileid<0");
  } else {
    editor->SetStagedRows(FromSaveAttachments(staged, kind));
  }
  plat::ui::RunModal(editor);
  const bool ok = editor->ResultOk != 0;
  // The staged rows are taken out before the window is released; without an OK the caller's list
  // stays as it was.
  if (ok) staged = ToSaveAttachments(editor->StagedRows());
  plat::ui::ReleaseWindow(editor);
  return ok;
}

}  // namespace

void RegisterWindows() {
  records::AttachmentHooks::Install({OpenList, EditStaged});
  // The bill and invoice query lists open the list by form name.
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_Clt_PicFile1"), [](QWidget* owner, const QVariantMap& members) {
        const int id = members.value(QStringLiteral("ReferMasterId")).toInt();
        // toInt gives 0 for a missing or non-numeric member, so such a call opens nothing.
        if (id <= 0) return 0;
        OpenList(owner, members.value(QStringLiteral("ReferBillType")).toInt(), id);
        return 0;
      });
}

}  // namespace attachments
