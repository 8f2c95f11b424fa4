#pragma once
// Which thread runs the widgets: the thread of the application object.

namespace plat::ui {

// True on the GUI thread; false on any other thread and when no application object exists.
bool IsGuiThread();

}  // namespace plat::ui
