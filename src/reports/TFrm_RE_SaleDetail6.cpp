/*
 * Sets up DimensionWindow for departments purely through constructor values; the 4 agrees with the
 * kind TFrm_RE_SaleDetail10 lists for 部门, so keep the two in step.
 */
#include "reports/TFrm_RE_SaleDetail6.h"

#include "core/RightCatalogue.h"

namespace reports {

TFrm_RE_SaleDetail6::TFrm_RE_SaleDetail6(QWidget* owner)
    : DimensionWindow(owner, {Dimension::Department, QStringLiteral("部门统计"), QStringLiteral("业务部门："),
                              QStringLiteral("业务部门"), QStringLiteral("过滤无相关业务的部门"),
                              core::RightCode(19, core::kRightExport), 4, QStringLiteral("aa_department"),
                              QStringLiteral("departmentid")}) {}

}  // namespace reports

#include "moc_TFrm_RE_SaleDetail6.cpp"
