/*
 * Declares prompt calls with built-in types only, so it needs no other header.
 */
#pragma once
namespace plat::ui {
void ShowPrompt(const char* text);
int AskQuestion(const char* text);
void ShowWaitPanel();
}  // namespace plat::ui
