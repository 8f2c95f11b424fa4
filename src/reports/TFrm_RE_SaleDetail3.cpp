/*
 * Sets up DimensionWindow for settlement accounts purely through constructor values; the 1 agrees
 * with the kind TFrm_RE_SaleDetail10 lists for 收支账户, so keep the two in step.
 */
#include "reports/TFrm_RE_SaleDetail3.h"

#include "core/RightCatalogue.h"

namespace reports {

TFrm_RE_SaleDetail3::TFrm_RE_SaleDetail3(QWidget* owner)
    : DimensionWindow(owner,
                      {Dimension::Account, QStringLiteral("收支账户统计"), QStringLiteral("收支账户："),
                       QStringLiteral("收支账户"), QStringLiteral("过滤无相关业务的收支账户"),
                       core::RightCode(16, core::kRightExport), 1, QStringLiteral("aa_chargeaccount"),
                       QStringLiteral("chargeaccountid")}) {}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail3.cpp"
