#pragma once
// Registers the printing part with the layers below it: the print-style list
// behind the ribbon command "打印配置", the bill printer that the bill windows
// call, and the factory templates a first start copies into the data folder.
namespace printing {

void RegisterWindows();

}  // namespace printing
