/*
 * Puts process-wide settings state into a known condition before a test and restores it
 * afterwards, and saves window pictures on request. The base SetUp has to run first, because the
 * new XDG_DATA_HOME is built from m_app.
 */
#include "SettingsFixture.h"

#include <QWidget>

#include "core/Globals.h"
#include "ui/common/TableHandBack.h"

using testsupport::ProgramSetup;

namespace settingstest {

SettingsTest::SettingsTest()
    : ProgramTest(ProgramSetup(QStringLiteral("settingstest")).WithGrid(ProgramSetup::Grid::ReadOnly)) {}

void SettingsTest::SetUp() {
  ProgramTest::SetUp();
  core::IdleLockMinutes = 0;
  core::CurrentPrintPreview = false;
  core::CurrentDefaultPrint = false;
  core::FirstCompanyInfoPending = false;
  m_oldDataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", m_app->FilePath(QStringLiteral("desktop")).toUtf8());
  ui::InstallTableHandBack();
}

void SettingsTest::TearDown() {
  // A null array means the variable was not set before, which differs from set but empty, so it is
  // removed instead of being written back as an empty string.
  if (m_oldDataHome.isNull()) {
    qunsetenv("XDG_DATA_HOME");
  } else {
    qputenv("XDG_DATA_HOME", m_oldDataHome);
  }
  core::IdleLockMinutes = 0;
  core::CurrentPrintPreview = false;
  core::CurrentDefaultPrint = false;
  ProgramTest::TearDown();
}

void SaveShot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("SETTINGS_SHOTS");
  if (!folder.isEmpty()) window->grab().save(folder + "/" + name + ".png");
}

}  // namespace settingstest
