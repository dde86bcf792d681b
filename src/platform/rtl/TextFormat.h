#pragma once

#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace kelvara {

// Texts with arguments, as the program's messages write them. `pattern` is copied with
// every specifier replaced by the text of an argument:
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// Index, width and precision are decimal numbers (at most 4 digits); width and precision may
// also be "*", which takes the next argument (an integer; a negative width justifies left,
// a negative precision counts as none). Without an index a specifier takes the argument after
// the one taken last; an index picks an argument, and the following specifiers go on after
// it. "%%" is a "%". The types, in either letter case:
//   d  an integer in decimal; the precision is the least number of digits (zeros in front).
//   u  as d for the value's bits read unsigned (at 32 bits for narrower integers, else 64).
//   x  as u in hexadecimal with capital digits.
//   e  scientific: one digit, the decimals, "E", the exponent's sign and at least three
//      digits; the precision counts all digits (15 when none, 1 to 18).
//   f  fixed, with `precision` decimals (2 when none, at most 18).
//   g  general, as FloatToStr writes it, with `precision` significant digits (15 when none).
//   n  as f with thousand separators.
//   m  an amount: as n with 2 decimals when none are given (the program's number format keeps
//      no currency sign).
//   s  a text; the precision is the most characters taken.
// d, u and x take integers; e, f, g, n and m take integers and floating-point numbers
// (currency included); s takes texts. NaN and infinities are written "NAN", "INF", "-INF".
// A width pads the result with blanks in front ("-": behind).
// Raises EConvertError "No argument for format '<pattern>'" when a specifier finds no
// argument left, and "Format '<pattern>' invalid or incompatible with argument" for an
// unknown type, a malformed or cut-off specifier or an argument of a kind its type does not
// take. Safe on any thread.
WideString WideFormat(std::u16string_view pattern,
                      std::span<const Variant> args,
                      const TFormatSettings &settings);
// With the program's number format.
WideString WideFormat(std::u16string_view pattern, std::span<const Variant> args);
WideString WideFormat(std::u16string_view pattern, std::initializer_list<Variant> args);

} // namespace kelvara
