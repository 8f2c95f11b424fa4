// A helper in a subfolder, as an .inl file.
#include "../../plat_ui_lib/Prompts.h"

inline void ShowWaitWhileWorking() { plat::ui::ShowWaitPanel(); }
