#pragma once
// An amount written in Chinese capital-money characters, as stored in the
// cnamt column of bills and invoices and printed under "大写人民币".
#include <QString>

#include "platform/rtl/Delphi.h"

namespace records {

// Halves away from zero; a result of zero cents is +0, never -0.
using plat::rtl::RoundToCents;

// The amount rounded to cents and written in capital figures: 1680.02 gives
// "壹仟陆佰捌拾元零贰分", -0.005 "负壹分", 0 "零元整". The same text as the print
// templates' AmtToCN, made by the same routine. Empty for an amount that is not
// finite or whose count of cents does not fit a signed 64-bit number.
QString FormatCapitalAmount(double amount);

}  // namespace records
