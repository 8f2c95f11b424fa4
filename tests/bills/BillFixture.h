#pragma once
// A program folder with fresh factory files for one bill test: the data and
// grid-layout files in the pools, an administrator logged in, the clock at
// 2024-03-05 14:07:31, scripted prompts whose surprises fail the test, and a
// small set of bills:
//   1 SR-001 income 500.00 booked today, counterparty 1 甲公司
//   2 SR-002 income 400.00 booked yesterday, voided
//   3 ZC-001 expense 80.00 booked today
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "support/ProgramTest.h"
#include "support/QtPrinters.h"

namespace bills {
class TFrm_AA_ModalAdd1;
}

namespace billtest {

// Rows() joins columns by "|" and shows NULL as "<null>".
class BillTest : public testsupport::ProgramTest {
 protected:
  BillTest();
  void SetUp() override;
  void TearDown() override;

  // An add window of the type, shown, with its first new bill in place.
  std::unique_ptr<bills::TFrm_AA_ModalAdd1> OpenAdd(int type);
};

}  // namespace billtest
