/*
 * Defines the global setting values with their values at program start and puts them back on
 * request. The initialisers and ResetSettingsValues state the same values twice, so a new setting
 * or a changed start value has to be entered in both places.
 */
#include "settings/SettingsValues.h"

namespace settings {

core::SharedValue<QString> CustomSoftName;
std::atomic<bool> AllowNegativeAmount{false};
core::SharedValue<QString> AmountUnit;
std::atomic<bool> PrintFixed{false};
std::atomic<bool> UpperCaseNames{false};
std::atomic<bool> AllowEditBillCode{false};
std::atomic<bool> AllowEditBillDate{false};
// Decimal places and separators start at 0; the loader's fallbacks of 2 and 1 apply only when a
// stored text is not a number.
std::atomic<int> QtyDecimals{0};
std::atomic<int> PriceDecimals{0};
std::atomic<int> AmountDecimals{0};
std::atomic<int> QtyThousandsSep{0};
std::atomic<int> PriceThousandsSep{0};
std::atomic<int> AmountThousandsSep{0};
std::atomic<bool> AutoSaveBillBoxData{false};
std::atomic<bool> InputCompanyName{false};
std::atomic<bool> TwoDigitYear{false};
std::atomic<int> CompanyRepeatByName{0};
std::atomic<int> GridTitleFontSize{kDefaultGridFontSize};
std::atomic<int> GridDataFontSize{kDefaultGridFontSize};
core::SharedValue<QString> CompanyName;

void ResetSettingsValues() {
  // The page size lives in core, not among the values above, but belongs to the same settings and
  // is reset with them.
  core::ListPageSize = core::kDefaultListPageSize;
  CustomSoftName = QString();
  AllowNegativeAmount = false;
  AmountUnit = QString();
  PrintFixed = false;
  UpperCaseNames = false;
  AllowEditBillCode = false;
  AllowEditBillDate = false;
  QtyDecimals = 0;
  PriceDecimals = 0;
  AmountDecimals = 0;
  QtyThousandsSep = 0;
  PriceThousandsSep = 0;
  AmountThousandsSep = 0;
  AutoSaveBillBoxData = false;
  InputCompanyName = false;
  TwoDigitYear = false;
  CompanyRepeatByName = 0;
  GridTitleFontSize = kDefaultGridFontSize;
  GridDataFontSize = kDefaultGridFontSize;
  CompanyName = QString();
}

}  // namespace settings
