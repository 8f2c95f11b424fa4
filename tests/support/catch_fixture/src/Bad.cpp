// Broken on purpose: two failures vanish without a line or a word.
void Load() {
  try {
    Query();
  } catch (const std::exception&) {
  }
  try {
    Step();
  } catch (...) {
  }
}
