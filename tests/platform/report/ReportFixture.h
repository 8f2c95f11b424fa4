#pragma once
// Small report fixtures: a bill table with the print columns templates read,
// and a bill template with title, page header, master data and page footer.
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/dataset/MemTable.h"
#include "platform/report/TfrxReport.h"

namespace report_test {

// Columns 单据编号 (text), 总金额 (float), 开单日期 (date-time), 摘要 (text);
// rows "B0001".. with amounts 100.5, 101.5, ...
void FillBills(plat::db::MemTable& table, int rows, const QString& codePrefix = QStringLiteral("B"));

// Report title "收支单据" + memo Title, page header "单据编号 金额", master data
// over frxDBDataset1 (code, amount "#,##0.00", AmtToCN only when withFunction),
// page footer "第[Page#]页 共[TotalPages#]页". A4, 10 mm margins.
void BuildBillTemplate(plat::report::TfrxReport& report, bool withFunction = false);

// Text of every text item of a prepared page, in drawing order.
QStringList PageTexts(const plat::report::PreparedPage& page);

// Runs an external program; its standard output, empty when it cannot run.
QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr);
bool HasTool(const QString& program);

}  // namespace report_test
