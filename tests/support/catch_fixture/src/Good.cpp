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

// A probe's fixed answer says why it is the whole of it.
bool Opens(const QString& path) {
  try {
    Open(path);
    return true;
  } catch (const std::exception&) {
    // A probe: a file that does not open is no data file.
    return false;
  }
}

QString SaveOrCause() {
  try {
    Write();
  } catch (const std::exception& e) {
    return core::LoggedSaveFailure(kCode, e);
  }
  return QString();
}
