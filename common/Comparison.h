// The tolerant decimal comparison behind AreEqual, IsGreater, Sign, MinVal and
// the others: two values are compared by their number texts cut to a number
// of significant digits, with one unit of the last kept digit as tolerance.
#pragma once
#include <cstdint>
#include <string>

namespace trel::common {

// -1, 0 or 1. digits < 0, or a non-finite operand, compares exactly
// (1 when a > b, -1 when a differs otherwise, 0 when equal). Otherwise the
// result is CompareValueTexts of the two number texts, decided on their
// digits without writing the texts: nothing is allocated.
int CompareValues(double a, double b, int digits);

// -1, 0 or 1 for two number texts (CompareDouble). Throws
// std::invalid_argument "Invalid Value. Double expected." for a text that
// splits into more than two parts at 'e' or whose mantissa has no '.' after
// its first character. digits < 0, or a text "NaN", "Infinity", "-Infinity",
// reads both texts as doubles and compares exactly.
int CompareValueTexts(const std::u16string& a, const std::u16string& b, int digits);

// The parse of one number text at a digit count >= 0.
struct ParsedValue {
    bool zero;                  // the digits are all '0' (or the cut leaves none)
    std::int64_t firstDigit;    // E: decimal exponent of the first digit
    std::int64_t exponent;      // exponent of the last kept digit
    std::int64_t mantissa;      // the kept digits, signed
};
ParsedValue ParseValueText(const std::u16string& text, int digits);

// 0 when the mantissas are equal or one unit apart, else -1 or 1.
int CompareMantissas(std::int64_t m1, std::int64_t m2);

// The runtime's text-to-double reading (strtod rules, locale-independent):
// leading white space, then the longest number prefix; 0 when there is none.
double ReadDouble(const std::u16string& text);

// More digits than this cannot be held by a 64-bit mantissa (10^18 - 1 is the
// largest all-nines value that fits); longer counts keep 18 digits.
constexpr int kMaxMantissaDigits = 18;  // as QuickComparison.h's kLongestMantissa

}  // namespace trel::common
