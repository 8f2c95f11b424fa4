/*
 * Turns a LedgerFilter into SQL conditions and joins them with the field lists and sources from
 * core into statements for bills, invoices and drill-downs. Each condition added here begins with
 * " and ", so it relies on text standing before it.
 */
#include "reports/LedgerStatement.h"

#include "core/Globals.h"

namespace reports {
namespace {

void AddChoice(QString& text, const ChoiceFilter& choice, const QString& column, const QString& first,
               const QString& second) {
  // An unticked choice and index 0 both add nothing. For the bill state, index 1 gives " and
  // a.billstate=0" and index 2 gives " and a.billstate=2".
  if (!choice.on) return;
  if (choice.index == 1) text += QStringLiteral(" and a.") + column + QLatin1Char('=') + first;
  if (choice.index == 2) text += QStringLiteral(" and a.") + column + QLatin1Char('=') + second;
}

}  // namespace

QString LedgerCondition(const LedgerFilter& filter, bool invoices) {
  QString text = filter.period.Condition();
  // A ticked box without text does not restrict the counterparty.
  if (filter.companyOn && !filter.companyText.isEmpty()) {
    text += QStringLiteral(" and a.companyid=") + QString::number(filter.companyId);
  }
  AddChoice(text, filter.billType, QStringLiteral("billtype"), QStringLiteral("0"), QStringLiteral("1"));
  AddChoice(text, filter.billState, QStringLiteral("billstate"), QStringLiteral("0"), QStringLiteral("2"));
  if (!invoices) AddChoice(text, filter.refund, QStringLiteral("useflag"), QStringLiteral("0"), QStringLiteral("1"));
  return text;
}

ReportStatement BillLedgerStatement(const LedgerFilter& filter) {
  return {core::SaleListFields, core::SaleListFrom, LedgerCondition(filter, false), QStringLiteral("a.saleid asc")};
}

ReportStatement InvoiceLedgerStatement(const LedgerFilter& filter) {
  return {core::InvoiceListFields, core::InvoiceListFrom, LedgerCondition(filter, true),
          QStringLiteral("a.invoicebillid asc")};
}

ReportStatement DrillStatement(const QString& drillCondition) {
  // The leading 1=1 lets the drill condition be empty or start with "and".
  return {core::SaleListFields, core::SaleListFrom, QStringLiteral("1=1 ") + drillCondition,
          QStringLiteral("a.saleid asc")};
}

}  // namespace reports
