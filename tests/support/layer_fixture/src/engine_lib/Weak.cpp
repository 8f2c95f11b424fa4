// A function of a higher layer declared by hand as weak: the link check would
// resolve the call to nothing instead of naming it.
[[gnu::weak]] void ShowWindow();

void Report() {
  if (ShowWindow) ShowWindow();
}
