#pragma once
// The import wizard as the main window's commands 导入往来单位, 导入收入单 and
// 导入支出单 open it.

namespace tools {

// Registers TFrm_AA_InputData1 as a modal dialog; the command hands the
// import kind as the member "ImportKind". A first start copies the import
// templates (the install folder's "Template") into the data folder.
void RegisterImportWizard();

}  // namespace tools
