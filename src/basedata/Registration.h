#pragma once
// The base-data windows this part gives the main window and the lookup frames.
namespace basedata {

// Registers the department list, the category tree window and the department
// editor of the lookup frames' "新增". Called once by the program entry.
void RegisterWindows();

}  // namespace basedata
