// Kept to the rule: each handler logs, hands on or says why it is silent.
void Load() {
  try {
    Query();
  } catch (const std::exception& e) {
    core::WriteErrorLog(kCode, core::ExceptionText(e));
  }
  try {
    Step();
  } catch (const plat::ui::StepDropped&) {
    // The program is ending: nothing is left to show.
  } catch (...) {
    throw;
  }
}
