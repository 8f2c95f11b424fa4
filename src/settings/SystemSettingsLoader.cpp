/*
 * Turns rows of key and text into typed run-time settings. The table in Settings() ties each key
 * to a target, and the target's type selects the conversion: ApplySettingValue finds the key and
 * hands the text to the matching overload of Store. LoadSystemSettings feeds it the database rows
 * one by one, then reads the company name with a second query that runs whether or not the first
 * one succeeded.
 */
#include "settings/SystemSettingsLoader.h"

#include <atomic>
#include <variant>

#include "core/Globals.h"
#include "core/PagedQuery.h"
#include "platform/rtl/Delphi.h"
#include "settings/SettingsValues.h"

namespace settings {
namespace {

// Carries no pointer: it is a type of its own so that the page size gets its own conversion in
// Store.
struct PageSizeTarget {};
struct SwitchTarget {
  std::atomic<bool>* value;
};
// The fallback is stored when the text is not a whole number, not when the key has no row.
struct NumberTarget {
  std::atomic<int>* value;
  int fallback;
};
using Target = std::variant<core::SharedValue<QString>*, PageSizeTarget, SwitchTarget, NumberTarget>;

struct Setting {
  QString key;
  Target target;
};

// A new setting needs only an entry here; SystemSettingKeys and ApplySettingValue both follow this
// table.
const QList<Setting>& Settings() {
  static const QList<Setting> table = {
      {QStringLiteral("pagesize"), PageSizeTarget{}},
      {QStringLiteral("softname"), &CustomSoftName},
      {QStringLiteral("amtminus"), SwitchTarget{&AllowNegativeAmount}},
      {QStringLiteral("amtunit"), &AmountUnit},
      {QStringLiteral("printfixed"), SwitchTarget{&PrintFixed}},
      {QStringLiteral("lower2upper"), SwitchTarget{&UpperCaseNames}},
      {QStringLiteral("editbillcode"), SwitchTarget{&AllowEditBillCode}},
      {QStringLiteral("editbilldate"), SwitchTarget{&AllowEditBillDate}},
      {QStringLiteral("point_qty"), NumberTarget{&QtyDecimals, 2}},
      {QStringLiteral("point_price"), NumberTarget{&PriceDecimals, 2}},
      {QStringLiteral("point_amt"), NumberTarget{&AmountDecimals, 2}},
      {QStringLiteral("comma_qty"), NumberTarget{&QtyThousandsSep, 1}},
      {QStringLiteral("comma_price"), NumberTarget{&PriceThousandsSep, 1}},
      {QStringLiteral("comma_amt"), NumberTarget{&AmountThousandsSep, 1}},
      {QStringLiteral("autosave_billboxdata"), SwitchTarget{&AutoSaveBillBoxData}},
      {QStringLiteral("input_companyname"), SwitchTarget{&InputCompanyName}},
      {QStringLiteral("twoyear"), SwitchTarget{&TwoDigitYear}},
      {QStringLiteral("companyrepeatflag"), NumberTarget{&CompanyRepeatByName, 0}},
      {QStringLiteral("desk_grid_title_fontsize"), NumberTarget{&GridTitleFontSize, kDefaultGridFontSize}},
      {QStringLiteral("desk_grid_data_fontsize"), NumberTarget{&GridDataFontSize, kDefaultGridFontSize}},
  };
  return table;
}

// Visitor with one overload for each alternative of Target; a new alternative without an overload
// does not compile. It holds the text by reference, so it must not outlive the call that creates
// it.
struct Store {
  const QString& value;

  void operator()(core::SharedValue<QString>* text) const { *text = value; }
  void operator()(PageSizeTarget) const { core::ListPageSize = core::ListPageSizeFromText(value); }
  void operator()(SwitchTarget target) const {
    // number is looked at only after a successful conversion: "1" and "-1" switch on, "0" and
    // "abc" switch off.
    int number = 0;
    *target.value = plat::rtl::TryStrToInt(value, number) && number != 0;
  }
  void operator()(NumberTarget target) const {
    // For point_qty, "3" stores 3 and "0" stores 0, while "abc" stores the fallback 2.
    int number = 0;
    *target.value = plat::rtl::TryStrToInt(value, number) ? number : target.fallback;
  }
};

}  // namespace

const QStringList& SystemSettingKeys() {
  static const QStringList keys = [] {
    QStringList list;
    for (const Setting& setting : Settings()) list << setting.key;
    return list;
  }();
  return keys;
}

bool ApplySettingValue(const QString& key, const QString& value) {
  for (const Setting& setting : Settings()) {
    if (setting.key == key) {
      std::visit(Store{value}, setting.target);
      return true;
    }
  }
  return false;
}

void LoadSystemSettings(plat::db::MemTable& FDM_SysSet, plat::db::MemTable& FDM_RegUser) {
  const core::QueryCounts settingsRead = core::OpenPagedQuery(
      &FDM_SysSet, 0, QStringLiteral("xt_accountset a"), QStringLiteral("cfgkey,cfgvalues"),
      QStringLiteral("accountsetid desc"), QString(), QStringLiteral("typeflag=0"));
  if (settingsRead.loaded) {
    // Later rows overwrite earlier ones. If rows 9 and 4 hold the same key, row 9 is stored first
    // and row 4 replaces it, so the descending order must stay.
    for (FDM_SysSet.First(); !FDM_SysSet.Eof(); FDM_SysSet.Next()) {
      ApplySettingValue(FDM_SysSet.FieldByName(QStringLiteral("cfgkey")).AsString(),
                        FDM_SysSet.FieldByName(QStringLiteral("cfgvalues")).AsString());
    }
  }

  const core::QueryCounts companyRead =
      core::OpenPagedQuery(&FDM_RegUser, 0, QStringLiteral("xt_userinfo a"), QStringLiteral("*"),
                           QStringLiteral("userinfoid desc"), QString(), QString());
  // Starts empty and is stored in every case, so a failed query, an empty table or a lacking
  // username column clears the previous company name.
  QString company;
  if (companyRead.loaded && !FDM_RegUser.IsEmpty()) {
    FDM_RegUser.First();
    if (plat::db::Field* name = FDM_RegUser.FindField(QStringLiteral("username"))) company = name->AsString();
  }
  CompanyName = company;
}

}  // namespace settings
