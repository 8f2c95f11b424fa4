/*
 * Keeps one process-wide function pointer that StartPrompts calls through; setting null clears it
 * again.
 */
#include "support/PromptsStarter.h"

namespace testsupport {

namespace {
PromptsStarter g_starter = nullptr;
}

void SetPromptsStarter(PromptsStarter starter) { g_starter = starter; }

PromptsScope StartPrompts() { return g_starter ? g_starter() : PromptsScope{}; }

}  // namespace testsupport
