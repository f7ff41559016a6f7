// Conversions between stored reals and the number texts of field values.
//
// The text form is plain decimal notation of a single-precision value:
// rounded to at most seven significant digits, trailing zeros dropped, no
// exponent, no leading blank, no thousands separators, and no "0" in front
// of the decimal point of a value below 1 (".5", "-.25", ".0000001"); a
// whole number has no point ("1200", "12345680"); zero is "0".
// Both directions are independent of the host locale.
#ifndef CLIENTDB_DOS_NUMBER_TEXT_H_
#define CLIENTDB_DOS_NUMBER_TEXT_H_

#include <string>
#include <string_view>

namespace clientdb {

// The text of value taken as a single (it is rounded to single first).
// NaN gives "0"; an infinity gives the text of the largest single.
std::string NumberText(double value);

// The numeric value of a number text: blanks (spaces and NULs) anywhere are
// skipped; then an optional "-" or "+", digits with at most one "."; reading
// stops at the first other character. No digits give 0.
double TextToNumber(std::string_view text);

}  // namespace clientdb

#endif  // CLIENTDB_DOS_NUMBER_TEXT_H_
