/*
 * Brings the program environment up and down around each test and runs the test's own function
 * where a modal window would otherwise wait for the operator. DriveModals keeps the driver it
 * replaced, and TearDown puts it back.
 */
#include "DepartmentFixture.h"

#include <QDialog>

#include "platform/ui/WorkerHost.h"
#include "ui/common/LookupEditors.h"
#include "ui/common/TableHandBack.h"

using testsupport::ProgramSetup;

namespace deptest {

BaseDataTest::BaseDataTest()
    : ProgramTest(ProgramSetup(QStringLiteral("deptest")).WithGrid(ProgramSetup::Grid::ReadOnly)) {}

void BaseDataTest::SetUp() {
  ProgramTest::SetUp();
  ui::InstallTableHandBack();
}

void BaseDataTest::TearDown() {
  if (m_driving) plat::ui::SetModalDriver(m_previousDriver);
  ui::LookupEditors::Clear();
  ProgramTest::TearDown();
}

bool BaseDataTest::Settle(QWidget* window) {
  auto* host = dynamic_cast<plat::ui::WorkerHost*>(window);
  // A window that is no WorkerHost counts as settled at once.
  return WaitFor([host] { return host == nullptr || host->ActiveWorkers() == 0; });
}

void BaseDataTest::DriveModals(std::function<void(QDialog*)> drive) {
  const plat::ui::ModalDriver previous = plat::ui::SetModalDriver([drive](QDialog* dialog) {
    dialog->show();
    EXPECT_TRUE(Settle(dialog));
    drive(dialog);
    EXPECT_TRUE(WaitFor([dialog] { return !dialog->isVisible(); })) << "the dialog is still open";
    dialog->hide();
    return dialog->result();
  });
  // A second call gets the test's own first driver back; storing that one would make TearDown
  // restore it.
  if (!m_driving) m_previousDriver = previous;
  m_driving = true;
}

}  // namespace deptest
