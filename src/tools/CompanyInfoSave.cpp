#include "tools/CompanyInfoSave.h"

#include <QStringList>

#include "core/InsertWithDuplicateCheck.h"
#include "core/UpdateWithDuplicateCheck.h"
#include "platform/db/SqlText.h"

namespace tools {
namespace {

QStringList Values(const CompanyInfo& info) {
  return {info.username, info.linkman, info.phone, info.fax, info.zip, info.adr, info.remark};
}

const QStringList kColumns = {QStringLiteral("username"), QStringLiteral("linkman"), QStringLiteral("phone"),
                              QStringLiteral("fax"),      QStringLiteral("zip"),     QStringLiteral("adr"),
                              QStringLiteral("remark")};

}  // namespace

QString SaveCompanyInfo(const CompanyInfo& info, int loadedId) {
  const QStringList values = Values(info);
  if (loadedId == 0) {
    QStringList literals;
    for (const QString& v : values) literals << plat::db::SqlTextLiteral(v);
    return core::InsertWithDuplicateCheck(QStringLiteral("xt_userinfo"), kColumns.join(QLatin1Char(',')),
                                          literals.join(QLatin1Char(',')), QString(),
                                          QStringLiteral("公司名称"), QStringLiteral("userinfoid"));
  }
  QStringList assignments;
  for (int i = 0; i < kColumns.size(); ++i)
    assignments << kColumns[i] + QLatin1Char('=') + plat::db::SqlTextLiteral(values[i]);
  const QString key = QStringLiteral("userinfoid=") + QString::number(loadedId);
  return core::UpdateWithDuplicateCheck(QStringLiteral("xt_userinfo"), assignments.join(QLatin1Char(',')),
                                        key, QStringLiteral("userinfoid<0"), key, QString(),
                                        QStringLiteral("userinfoid"), QString());
}

}  // namespace tools
