#pragma once
// Conversions and formats that behave exactly like the original runtime
// library, whatever the user's locale: "." decimal point, "-" date separator,
// ":" time separator, 24-hour clock.
#include <QDateTime>
#include <QString>

namespace plat::rtl {

// Text to 32-bit integer: leading blanks skipped (not tabs), one sign, decimal
// digits or hex after "$", "x", "X", "0x", "0X"; nothing may follow. Throws
// ConvertError ("'x' is not a valid integer value").
int DelphiStrToInt(const QString& text);
int StrToIntDef(const QString& text, int def);
bool TryStrToInt(const QString& text, int& out);
qint64 DelphiStrToInt64(const QString& text);

// Text to double: "." only, blanks around allowed, optional exponent.
// Throws ConvertError ("'x' is not a valid floating point value").
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& out);
double StrToFloatDef(const QString& text, double def);

// General format, 15 significant digits ("0.3", "1E15", "1E-5").
QString FloatToStr(double value);
QString IntToStr(qint64 value);
// At least `digits` digits with leading zeros, "-" in front: Format("%.3d", -7) -> "-007".
QString FormatZeroPadded(qint64 value, int digits);

// Masks with sections "pos;neg;zero", 0 # . , E+ E- and quoted literals. The
// value is taken to 18 significant digits, then rounded half away from zero.
QString FormatFloat(const QString& mask, double value);

// Masks with y/m/d/h/n/s/z tokens, "/" ":" separators and quoted literals.
QString FormatDateTime(const QString& mask, const QDateTime& value);
QString FormatDateTime(const QString& mask, const QDate& value);
// Date, plus " hh:mm:ss" only when the time is not midnight.
QString DateTimeToStr(const QDateTime& value);
QString DateToStr(const QDate& value);

// "yyyy-mm-dd[ hh:mm[:ss[.zzz]]]" with blanks around; month, day and time fields
// may have one digit, a one- or two-digit year falls in the 100 years starting
// 50 years before today; a time alone lies on 1899-12-30. Throws ConvertError
// ("'x' is not a valid date and time", StrToDate: "'x' is not a valid date").
QDateTime StrToDateTime(const QString& text);
QDate StrToDate(const QString& text);
bool TryStrToDateTime(const QString& text, QDateTime& out);
// The date part of such a text (1899-12-30 for a time alone), read without
// making the local time of it: the time zone is not looked at.
bool TryStrToDateTimeDate(const QString& text, QDate& out);

// Day serial as the original runtime counts it (1899-12-30 = 0), fraction = time.
double DateTimeToSerial(const QDateTime& value);
double DateToSerial(const QDate& value);
QDateTime SerialToDateTime(double serial);

// trunc(100*x +/- 0.500000001) in extended precision, divided by 100.
double RoundToCents(double value);
// Banker's rounding to an integer, as Round() of the original runtime.
qint64 BankersRound(double value);
// floor(v*10 + 0.5)/10 printed with one decimal: 26.1 -> "26.1".
QString FormatVersion(double value);

// Characters <= U+0020 removed at both ends (not U+3000).
QString Trim(const QString& text);
QString TrimLeft(const QString& text);
QString TrimRight(const QString& text);
QString UpperAscii(const QString& text);
QString LowerAscii(const QString& text);

// 32 upper-case hex digits, no braces or dashes.
QString CreateGuidText();

}  // namespace plat::rtl
