#pragma once
// The system settings loader: the settings rows of xt_accountset (typeflag 0,
// read in descending accountsetid, so of several rows with one key the one
// with the lowest accountsetid decides) and the company name of the company
// record with the highest userinfoid, into the run-time values of
// SettingsValues.h, core::ListPageSize included.
//
// Keys are compared exactly (case and blanks count); an unknown key is passed
// over. Every value is converted on its own and a load never stops half-way:
//   softname, amtunit          the text as stored (NULL reads as empty)
//   pagesize                   a whole number of at least 1, else 30
//   0/1 switches               on when the whole number is not 0; off when it
//                              is 0 or the text is not a whole number
//   the nine numeric keys      the whole number, any value; a text that is not
//                              one stores the key's fallback (decimal places 2,
//                              separators 1, companyrepeatflag 0, font sizes 9)
// A whole number is what plat::rtl::DelphiStrToInt accepts: leading blanks,
// one sign, decimal digits or hexadecimal after "$"/"0x", nothing after.
// A key without a row keeps its value (its start value at the first load).
// Widget-free: runs on the start-up worker.
#include <QString>
#include <QStringList>

#include "platform/dataset/MemTable.h"

namespace settings {

// The known keys in the order they are compared.
const QStringList& SystemSettingKeys();

// Stores one settings row's value into the key's target; false for an unknown key.
bool ApplySettingValue(const QString& key, const QString& value);

// Reads the settings rows into FDM_SysSet and the company rows into
// FDM_RegUser (each replaced; closed after a failed query) and sets the
// values. A failed settings query (logged "A_10000") leaves every setting as
// it was; a failed company query leaves the company name empty. Never raises
// for a database failure.
void LoadSystemSettings(plat::db::MemTable& FDM_SysSet, plat::db::MemTable& FDM_RegUser);

}  // namespace settings
