/*
 * Gives the prompt functions empty bodies: nothing is shown, and a question is answered 0.
 */
#include "Prompts.h"

namespace plat::ui {
void ShowPrompt(const char*) {}
int AskQuestion(const char*) { return 0; }
void ShowWaitPanel() {}
}  // namespace plat::ui
