#pragma once
// What the number format of a cell says about its value: a date or time, or a
// plain number; and the text a cell value is given.
#include <QString>

namespace plat::sheet {

// True for the built-in formats that show dates or times (14-22, 27-36, 45-47,
// 50-58: the last two groups are the East Asian date formats) and for custom
// format codes with a date or time letter (y m d h s) outside quoted text,
// bracketed parts ([Red], [$-804]) and escaped characters.
bool IsDateFormat(int numberFormatId, const QString& formatCode);

// A date-formatted serial as text: "yyyy-mm-dd" for a whole day,
// "yyyy-mm-dd hh:mm:ss" with a time, "hh:mm:ss" for a time alone (0 <= serial
// < 1). In the 1900 system serial 1 is 1900-01-01 and Excel's day 60 (the
// 29 February 1900 that never was) reads as 1900-02-28; in the 1904 system
// serial 0 is 1904-01-01. A negative serial is written as a number.
QString SerialText(double serial, bool date1904);

// A plain number: 15 significant digits, "." decimal point, no grouping.
QString NumberText(double value);

}  // namespace plat::sheet
