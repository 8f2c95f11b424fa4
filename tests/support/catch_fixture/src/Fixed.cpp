// Broken on purpose: each failure becomes a fixed answer, and its cause is lost.
QString Save() {
  try {
    Write();
  } catch (const std::exception&) {
    return QStringLiteral("保存失败！");
  }
  return QString();
}

bool WritePage() {
  try {
    Write();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void SaveThread() {
  QString result;
  try {
    result = Save();
  } catch (const std::exception& e) {
    result = kSaveFailed;
  }
}
