#pragma once
// The base-data windows this part gives the main window and the lookup frames.
namespace basedata {

// Registers the department list, the category tree window, the counterparty
// and staff directories and the editors of the lookup frames' "新增". Called
// once by the program entry.
void RegisterWindows();

}  // namespace basedata
