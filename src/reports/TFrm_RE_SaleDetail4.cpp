/*
 * Sets up DimensionWindow for business items purely through constructor values; the 5 agrees with
 * the kind TFrm_RE_SaleDetail10 lists for 业务项目, so keep the two in step.
 */
#include "reports/TFrm_RE_SaleDetail4.h"

#include "core/RightCatalogue.h"

namespace reports {

TFrm_RE_SaleDetail4::TFrm_RE_SaleDetail4(QWidget* owner)
    : DimensionWindow(owner,
                      {Dimension::BusinessItem, QStringLiteral("业务项目统计"), QStringLiteral("业务项目："),
                       QStringLiteral("业务项目"), QStringLiteral("过滤无相关业务的业务项目"),
                       core::RightCode(20, core::kRightExport), 5, QStringLiteral("aa_chargeitem"),
                       QStringLiteral("chargeitemid")}) {}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail4.cpp"
