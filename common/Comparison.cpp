#include "common/Comparison.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <vector>

#include "containers/BasicString.h"

namespace trel::common {

namespace {

constexpr char kInvalidValue[] = "Invalid Value. Double expected.";

int CompareExactly(double a, double b) {
    if (a > b) return 1;
    if (a != b) return -1;
    return 0;
}

bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Reads like the runtime's decimal integer conversion: leading white space, an
// optional sign, then digits up to the first non-digit; saturates at the
// bounds of the result type.
template <class Int>
Int ReadInteger(const std::u16string& text, Int lowest, Int highest) {
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    Int value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const Int d = static_cast<Int>(text[i] - u'0');
        if (negative) {
            if (value < (lowest + d) / 10) return lowest;
            value = value * 10 - d;
        } else {
            if (value > (highest - d) / 10) return highest;
            value = value * 10 + d;
        }
    }
    return value;
}

std::int64_t PowerOfTen(std::int64_t n) {
    std::int64_t p = 1;
    for (std::int64_t i = 0; i < n; ++i) p *= 10;
    return p;
}

// The mantissa of the text with the smaller exponent, scaled to the larger one
// by a truncating division (nothing is left after 19 or more places).
std::int64_t Align(std::int64_t mantissa, std::int64_t places) {
    if (places >= 19) return 0;
    return mantissa / PowerOfTen(places);
}

int CompareParsed(const ParsedValue& a, const ParsedValue& b, int digits) {
    if (a.zero && b.zero) return 0;
    if (a.zero) {
        if (b.firstDigit <= -static_cast<std::int64_t>(digits)) return 0;
        return b.mantissa > 0 ? -1 : 1;
    }
    if (b.zero) {
        if (a.firstDigit <= -static_cast<std::int64_t>(digits)) return 0;
        return a.mantissa > 0 ? 1 : -1;
    }
    std::int64_t ma = a.mantissa, mb = b.mantissa;
    if (a.exponent < b.exponent) ma = Align(ma, b.exponent - a.exponent);
    else if (b.exponent < a.exponent) mb = Align(mb, a.exponent - b.exponent);
    return CompareMantissas(ma, mb);
}

int KeptDigits(int digits) { return digits < kMaxMantissaDigits ? digits : kMaxMantissaDigits; }

// The parse of a number text as NumberText writes it ([-]d.ddd...[e(+|-)ddd]),
// giving what ParseValueText gives for that form without building the pieces.
ParsedValue ParseNumberText(const std::string& text, int digits) {
    const int kept = KeptDigits(digits);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::int64_t mantissa = 0;
    int taken = 0;
    bool allZero = true;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        const char c = text[i];
        if (c == '.') continue;
        if (c != '0') allZero = false;
        if (taken < kept) {
            mantissa = mantissa * 10 + (c - '0');
            ++taken;
        }
    }
    for (; taken < kept; ++taken) mantissa *= 10;
    std::int64_t first = 0;
    if (i < text.size()) {
        ++i;  // 'e'
        const bool down = i < text.size() && text[i] == '-';
        ++i;  // the sign
        for (; i < text.size(); ++i) first = first * 10 + (text[i] - '0');
        if (down) first = -first;
    }
    if (allZero) mantissa = 0;
    if (negative) mantissa = -mantissa;
    return ParsedValue{mantissa == 0, first, first - kept, mantissa};
}

bool IsNonFiniteText(const std::u16string& text) {
    return text == u"NaN" || text == u"Infinity" || text == u"-Infinity";
}

locale_t NumericCLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

int CompareMantissas(std::int64_t m1, std::int64_t m2) {
    // |m| < 10^18 for every parsed mantissa, so the difference cannot overflow.
    const std::int64_t d = m1 - m2;
    if (d >= -1 && d <= 1) return 0;
    return m1 < m2 ? -1 : 1;
}

ParsedValue ParseValueText(const std::u16string& text, int digits) {
    std::vector<CBasicString<char16_t>> parts;
    CBasicString<char16_t>(text).Split(u'e', parts);
    if (parts.size() > 2) throw std::invalid_argument(kInvalidValue);
    CBasicString<char16_t> mantissaText = parts.empty() ? CBasicString<char16_t>() : parts[0];
    bool negative = false;
    if (!mantissaText.empty() && mantissaText[0] == u'-') {
        negative = true;
        mantissaText.erase(0, 1);
    }
    const std::size_t p = mantissaText.find(u'.');
    if (p == std::u16string::npos || p == 0) throw std::invalid_argument(kInvalidValue);

    std::u16string digitString = mantissaText.substr(0, p) + mantissaText.substr(p + 1);
    if (digitString.find_first_not_of(u'0') == std::u16string::npos) return ParsedValue{true, 0, 0, 0};

    const int kept = KeptDigits(digits);
    digitString.resize(static_cast<std::size_t>(kept), u'0');
    std::int64_t mantissa = ReadInteger<std::int64_t>(digitString, INT64_MIN, INT64_MAX);
    if (negative) mantissa = -mantissa;

    const std::int64_t first = parts.size() == 2
                                   ? ReadInteger<std::int32_t>(parts[1], INT32_MIN, INT32_MAX)
                                   : static_cast<std::int64_t>(p) - 1;
    return ParsedValue{mantissa == 0, first, first - kept, mantissa};
}

double ReadDouble(const std::u16string& text) {
    // Only ASCII can belong to a number; the conversion stops at the first
    // other unit anyway.
    std::string ascii;
    for (char16_t c : text) {
        if (c == 0 || c >= 0x80) break;
        ascii.push_back(static_cast<char>(c));
    }
    const locale_t c = NumericCLocale();
    if (c == static_cast<locale_t>(0)) return 0.0;
    return strtod_l(ascii.c_str(), nullptr, c);
}

int CompareValueTexts(const std::u16string& a, const std::u16string& b, int digits) {
    if (digits < 0 || IsNonFiniteText(a) || IsNonFiniteText(b))
        return CompareExactly(ReadDouble(a), ReadDouble(b));
    const ParsedValue zero{true, 0, 0, 0};
    const ParsedValue pa = a == u"0.0" ? zero : ParseValueText(a, digits);
    const ParsedValue pb = b == u"0.0" ? zero : ParseValueText(b, digits);
    return CompareParsed(pa, pb, digits);
}

int CompareValues(double a, double b, int digits) {
    if (digits < 0 || !std::isfinite(a) || !std::isfinite(b)) return CompareExactly(a, b);
    return CompareParsed(ParseNumberText(NumberText(a), digits), ParseNumberText(NumberText(b), digits),
                         digits);
}

}  // namespace trel::common
