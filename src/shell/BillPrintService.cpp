/*
 * Keeps the one set of print routines behind a mutex; callers get a copy, so the routines
 * themselves run without the lock held.
 */
#include "shell/BillPrintService.h"

#include <mutex>

namespace shell {
namespace {

std::mutex& ServiceMutex() {
  static std::mutex mutex;
  return mutex;
}

BillPrintService& Service() {
  static BillPrintService service;
  return service;
}

}  // namespace

void SetBillPrintService(const BillPrintService& service) {
  std::lock_guard lock(ServiceMutex());
  Service() = service;
}

BillPrintService GetBillPrintService() {
  std::lock_guard lock(ServiceMutex());
  return Service();
}

}  // namespace shell
