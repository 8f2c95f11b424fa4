/*
 * Reads print styles and print counts through short-lived in-memory tables, each filled by one
 * query and dropped on return.
 */
#include "bills/BillPrintReads.h"

#include "core/QueryToMemTable.h"
#include "platform/dataset/MemTable.h"

namespace bills {

QList<PrintStyleEntry> ReadPrintStyles(int kind) {
  QList<PrintStyleEntry> styles;
  plat::db::MemTable rows;
  core::OpenQueryToMemTable(&rows, QStringLiteral("pr_printcfg"), QStringLiteral("printcfgid,stylename"),
                            QStringLiteral("defaultstyle,flag,curno asc"), QStringLiteral("printcfgid"),
                            QStringLiteral("flag=") + QString::number(kind));
  // A table that did not open gives an empty list, so a caller cannot tell a failed read from a
  // kind without styles.
  if (!rows.Active()) return styles;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    styles.append({rows.FieldByName(QStringLiteral("printcfgid")).AsInteger(),
                   rows.FieldByName(QStringLiteral("stylename")).AsString()});
  }
  return styles;
}

int ReadPrintCount(int saleId) {
  plat::db::MemTable bill;
  core::OpenQueryToMemTable(&bill, QStringLiteral("ss_sale a"), QStringLiteral("*"),
                            QStringLiteral("saleid asc"), QStringLiteral("saleid"),
                            QStringLiteral("saleid=") + QString::number(saleId));
  // Covers both a failed read and an unknown bill; without it the field would be read with no
  // current row.
  if (!bill.Active() || bill.RecordCount() == 0) return 0;
  return bill.FieldByName(QStringLiteral("printqty")).AsInteger();
}

}  // namespace bills
