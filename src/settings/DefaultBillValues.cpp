/*
 * Fills the start values of new bills from the dictionary tables and the staff table.
 * LoadDefaultBillValues walks kDictionaryDefaults, runs one query per entry through the same
 * MemTable and copies the name out before the next query reuses the table. The handler comes last
 * and follows a different rule, because it depends on how many staff rows match.
 */
#include "settings/DefaultBillValues.h"

#include "core/PagedQuery.h"

namespace settings {

core::SharedValue<QString> DefaultChargeItemName;
core::SharedValue<QString> DefaultIncomeTypeName;
core::SharedValue<QString> DefaultExpenseTypeName;
core::SharedValue<QString> DefaultChargeAccountName;
core::SharedValue<QString> DefaultInvoiceTypeName;
core::SharedValue<QString> DefaultHandlerName;

namespace {

// One lookup: the table to read, the condition on its rows and the global that receives the name.
// The order of the entries matters, since a failure leaves the later targets untouched.
struct DictionaryDefault {
  const char16_t* from;
  const char16_t* filter;
  core::SharedValue<QString>* target;
};

const DictionaryDefault kDictionaryDefaults[] = {
    {u"aa_chargeitem a", u"defaultflag=1 and useflag=0", &DefaultChargeItemName},
    {u"aa_chargetype a", u"defaultflag=1 and useflag=0 and typeflag=0", &DefaultIncomeTypeName},
    {u"aa_chargetype a", u"defaultflag=1 and useflag=0 and typeflag=1", &DefaultExpenseTypeName},
    {u"aa_chargeaccount a", u"defaultflag=1 and useflag=0", &DefaultChargeAccountName},
    {u"aa_invoicetype a", u"defaultflag=1 and useflag=0", &DefaultInvoiceTypeName},
};

// The name column of the first row; nothing when the lookup failed.
bool ReadFirstName(plat::db::MemTable& table, const core::QueryCounts& counts, QString& name) {
  if (!counts.loaded) return false;
  plat::db::Field* field = table.FindField(QStringLiteral("name"));
  // A result without a name column counts as a failed lookup.
  if (field == nullptr) return false;
  table.First();
  // An empty result is still a success: the name becomes empty, so a default that was removed from
  // the dictionary clears the old value.
  name = table.IsEmpty() ? QString() : field->AsString();
  return true;
}

}  // namespace

void LoadDefaultBillValues(plat::db::MemTable& FDM_DefaultData) {
  for (const DictionaryDefault& lookup : kDictionaryDefaults) {
    const core::QueryCounts counts = core::OpenPagedQuery(
        &FDM_DefaultData, 0, QString::fromUtf16(lookup.from), QStringLiteral("top 1 name"),
        QStringLiteral("defaultflag asc,name asc"), QString(), QString::fromUtf16(lookup.filter));
    QString name;
    // A failed lookup ends the load: this value and the later ones, the
    // handler included, keep what they held.
    if (!ReadFirstName(FDM_DefaultData, counts, name)) return;
    *lookup.target = name;
  }

  // The operator's name stands unless exactly one staff row matches. With two marked staff members
  // RecordCount is 2 and the operator stays.
  QString handler = core::CurrentStaffName;
  const core::QueryCounts counts =
      core::OpenPagedQuery(&FDM_DefaultData, 0, QStringLiteral("aa_staff a"), QStringLiteral("name"),
                           QStringLiteral("name asc"), QString(), QStringLiteral("jbr_flag=1 and useflag=0"));
  // The result can be ignored because ReadFirstName leaves handler unchanged when it returns
  // false.
  if (counts.loaded && FDM_DefaultData.RecordCount() == 1) ReadFirstName(FDM_DefaultData, counts, handler);
  DefaultHandlerName = handler;
}

void ResetDefaultBillValues() {
  for (const DictionaryDefault& lookup : kDictionaryDefaults) *lookup.target = QString();
  DefaultHandlerName = QString();
}

}  // namespace settings
