#include "core/OperationLog.h"

#include "core/Globals.h"
#include "core/TableKeys.h"
#include "platform/base/Clock.h"
#include "platform/rtl/Delphi.h"

namespace core {

void WriteOperationLog(plat::db::Query& readQuery, plat::db::Query& writeQuery, const QString& content,
                       const QString& billCode, int billId, int logFlag) {
  const int key = GetNextTableKey(QStringLiteral("xt_log"), readQuery, writeQuery);
  writeQuery.Close();
  writeQuery.SetSQL(
      QStringLiteral("insert into xt_log(op_name,opdate,opcontent,billcode,billid,logflag,logid)"
                     "values(?,?,?,?,?,?,?)"));
  writeQuery.Bind(1, CurrentStaffName.Get());
  writeQuery.Bind(2, plat::rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss"), plat::Clock::Now()));
  writeQuery.Bind(3, content);
  writeQuery.Bind(4, billCode);
  writeQuery.Bind(5, billId);
  writeQuery.Bind(6, logFlag);
  writeQuery.Bind(7, key);
  writeQuery.ExecSQL();
}

}  // namespace core
