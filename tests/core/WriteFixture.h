#pragma once
// Base data for the record write helpers: counterparties named by bills and
// invoices, departments, categories.
#include "CoreFixture.h"

namespace coretest {

class WriteTest : public CoreTest {
 protected:
  void SetUp() override;
};

}  // namespace coretest
