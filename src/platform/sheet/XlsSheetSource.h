#pragma once
// Excel 97-2003 workbooks (.xls, BIFF8) through FreeXL: texts come as UTF-8,
// date, date-time and time cells as FreeXL formats them ("yyyy-mm-dd",
// "yyyy-mm-dd hh:mm:ss", "hh:mm:ss"), numbers in plain form. Encrypted
// workbooks are refused, and so are workbooks whose texts FreeXL does not
// read exactly as the file holds them (long texts continued over several
// records).
#include <QSet>

#include "platform/sheet/SheetSource.h"

namespace plat::sheet {

class XlsSheetSource : public SheetSource {
 public:
  // `stop` is asked while the workbook is checked (see SheetSource); FreeXL's
  // own reading of the file cannot be stopped.
  XlsSheetSource(const QString& path, const StopCheck& stop = {});
  ~XlsSheetSource() override;

 protected:
  SheetGrid ReadSheet(int index) override;

 private:
  const void* m_handle = nullptr;
  QSet<QString> m_sharedTexts;  // the shared texts as the file holds them
};

}  // namespace plat::sheet
