#pragma once
// Run-time values of the system settings (xt_accountset rows with typeflag 0)
// and of the company record, filled by LoadSystemSettings at start-up and at
// every reload of the main window. Every part of the program reads them
// directly; only the loader writes them. Texts are guarded, numbers atomic, so
// a window may read them while a reload runs on a worker.
#include <QString>
#include <atomic>

#include "core/Globals.h"

namespace settings {

// "softname": the main window's caption when not empty.
extern core::SharedValue<QString> CustomSoftName;
// "amtminus": bills and invoices accept negative amounts.
extern std::atomic<bool> AllowNegativeAmount;
// "amtunit": mark in front of an amount split into one-digit print columns.
extern core::SharedValue<QString> AmountUnit;
// "printfixed": the bill query prints all selected bills in one run.
extern std::atomic<bool> PrintFixed;
// "lower2upper": counterparty names are turned into upper case.
extern std::atomic<bool> UpperCaseNames;
// "editbillcode", "editbilldate": the code and date boxes of bills and invoices are editable.
extern std::atomic<bool> AllowEditBillCode;
extern std::atomic<bool> AllowEditBillDate;
// "point_qty", "point_price", "point_amt": decimal places.
extern std::atomic<int> QtyDecimals;
extern std::atomic<int> PriceDecimals;
extern std::atomic<int> AmountDecimals;
// "comma_qty", "comma_price", "comma_amt": 1 = thousands separators.
extern std::atomic<int> QtyThousandsSep;
extern std::atomic<int> PriceThousandsSep;
extern std::atomic<int> AmountThousandsSep;
// "autosave_billboxdata": lookup boxes keep the typed text as their value.
extern std::atomic<bool> AutoSaveBillBoxData;
// "input_companyname": the counterparty box of the bill window takes free text.
extern std::atomic<bool> InputCompanyName;
// "twoyear": generated codes carry a two-digit year.
extern std::atomic<bool> TwoDigitYear;
// "companyrepeatflag": not 0 = counterparty duplicates are found by name, 0 = by code.
extern std::atomic<int> CompanyRepeatByName;
// "desk_grid_title_fontsize", "desk_grid_data_fontsize": point sizes of grid
// headers and grid rows (9 until the settings are loaded).
extern std::atomic<int> GridTitleFontSize;
extern std::atomic<int> GridDataFontSize;
// username of the company record with the highest userinfoid.
extern core::SharedValue<QString> CompanyName;

inline constexpr int kDefaultGridFontSize = 9;

// Puts every value back to its value at program start (tests, a new data folder).
void ResetSettingsValues();

}  // namespace settings
