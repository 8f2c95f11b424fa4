#pragma once
// A program folder with fresh factory files for the settings dialogs: the data
// and grid-layout files as their pools, the factory administrator (staffid 1)
// logged in, the clock at 2024-03-05 14:07:31, the desktop's data folder
// inside the program folder and scripted prompts whose surprises fail the
// test. Everything is undone in teardown.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

class QWidget;

namespace settingstest {

class SettingsTest : public testsupport::ProgramTest {
 protected:
  SettingsTest();
  void SetUp() override;
  void TearDown() override;

  QByteArray m_oldDataHome;
};

// Saves a picture of `window` as <name>.png into the folder named by the
// environment variable SETTINGS_SHOTS; nothing without it.
void SaveShot(QWidget* window, const QString& name);

}  // namespace settingstest
