#pragma once
// The scripted prompts a ProgramTest starts. The prompts are widgets: only the
// test entry of a program of a widget layer sets the starter, so a program of
// a layer without widgets links none of them.
#include <memory>

namespace plat::ui {
class ScriptedPrompts;
}

namespace testsupport {

struct PromptsScope {
  // Ends the scope (and checks that every expected prompt was shown) when reset.
  std::shared_ptr<void> held;
  plat::ui::ScriptedPrompts* prompts = nullptr;
};

using PromptsStarter = PromptsScope (*)();

void SetPromptsStarter(PromptsStarter starter);
// An empty scope when the program has no prompts (a layer without widgets).
PromptsScope StartPrompts();

}  // namespace testsupport
