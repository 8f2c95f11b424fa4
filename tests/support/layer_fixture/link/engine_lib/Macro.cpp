// The header is named through a macro.
#define ENGINE_PROMPTS_HEADER "plat_ui_lib/Prompts.h"
#include ENGINE_PROMPTS_HEADER

int AskBeforeDelete() { return plat::ui::AskQuestion("delete?"); }
