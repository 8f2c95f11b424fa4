#pragma once
// Excel 97-2003 workbooks (.xls, BIFF8) through FreeXL: texts come as UTF-8,
// date, date-time and time cells as FreeXL formats them ("yyyy-mm-dd",
// "yyyy-mm-dd hh:mm:ss", "hh:mm:ss"), numbers in plain form. Encrypted
// workbooks are refused.
#include "platform/sheet/SheetSource.h"

namespace plat::sheet {

class XlsSheetSource : public SheetSource {
 public:
  explicit XlsSheetSource(const QString& path);
  ~XlsSheetSource() override;

 protected:
  SheetGrid ReadSheet(int index) override;

 private:
  const void* m_handle = nullptr;
};

}  // namespace plat::sheet
