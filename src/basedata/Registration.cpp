/*
 * Hands the form registry factories under window class names; no window is built here, as the
 * lambdas run only when the registry calls them. Modal entries run their window to its end and
 * return an int, while tab entries just return the new window. The lookup editors and dictionary
 * windows are registered through functions of their own.
 */
#include "basedata/Registration.h"

#include <QVariantMap>

#include "basedata/DictionaryWindowsRegistration.h"
#include "basedata/TFrm_AA_CompanyList.h"
#include "basedata/TFrm_AA_StaffEdit1.h"
#include "basedata/TFrm_Clt_DepartmentEdit1.h"
#include "basedata/TFrm_Clt_DepartmentList.h"
#include "basedata/TFrm_Clt_StaffList.h"
#include "basedata/TFrm_Clt_TreeList.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/WorkerHost.h"
#include "shell/FormRegistry.h"

namespace basedata {

void RegisterWindows() {
  shell::FormRegistry::RegisterModalDialog(QStringLiteral("TFrm_Clt_DepartmentList"),
                                           [](QWidget* owner, const QVariantMap&) {
                                             auto* window = new TFrm_Clt_DepartmentList(owner);
                                             // RunModal must return before the release, since the
                                             // window is in use until then; the result is 0
                                             // whatever was done in it.
                                             plat::ui::RunModal(window);
                                             plat::ui::ReleaseWindow(window);
                                             return 0;
                                           });
  shell::FormRegistry::RegisterModalDialog(
      QStringLiteral("TFrm_Clt_TreeList"), [](QWidget* owner, const QVariantMap& members) {
        // A member the caller left out reads as 0 or an empty string, because value() then gives
        // an invalid QVariant.
        return RunCategoryTree(owner, members.value(shell::members::OpenMode).toInt(),
                               members.value(shell::members::TableName).toString(),
                               members.value(shell::members::KeyFieldName).toString(),
                               members.value(shell::members::Caption).toString())
            .picked;
      });
  RegisterDepartmentLookupEditor();
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_AA_CompanyList"),
      [](QWidget* owner) -> QWidget* { return new TFrm_AA_CompanyList(owner); });
  shell::FormRegistry::RegisterTabWindow(
      QStringLiteral("TFrm_Clt_StaffList"),
      [](QWidget* owner) -> QWidget* { return new TFrm_Clt_StaffList(owner); });
  RegisterStaffLookupEditor();
  RegisterDictionaryWindows();
}

}  // namespace basedata
