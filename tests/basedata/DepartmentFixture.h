#pragma once
// A program folder with fresh factory files for the department and category
// tests: the data file as DbPoolName, the grid-layout file as GridCfgPoolName,
// an administrator logged in, the clock at 2024-03-05 14:07:31, loaded tables
// handed to the GUI thread as in the program, and scripted prompts whose
// surprises fail the test. Modal windows are handed to the test's driver.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "platform/ui/RunModal.h"
#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

class QDialog;

namespace deptest {

class BaseDataTest : public testsupport::ProgramTest {
 protected:
  BaseDataTest();
  void SetUp() override;
  void TearDown() override;

  // Waits until the window runs no worker.
  static bool Settle(QWidget* window);
  // Each modal run shows the dialog, waits for its workers, then calls `drive`;
  // the run ends when the dialog is hidden (or `drive` returns with it shown:
  // the test then fails). Drivers nest: an editor opened from a list reaches
  // the driver too.
  void DriveModals(std::function<void(QDialog*)> drive);

 private:
  plat::ui::ModalDriver m_previousDriver;
  bool m_driving = false;
};

}  // namespace deptest
