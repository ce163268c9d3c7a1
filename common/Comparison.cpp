#include "common/Comparison.h"
#include "common/QuickComparison.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <vector>

#include "containers/BasicString.h"
#include "containers/Power.h"

namespace trel::common {

namespace {

constexpr char kInvalidValue[] = "Invalid Value. Double expected.";

static_assert(kMaxMantissaDigits == quick_detail::kLongestMantissa, "one longest mantissa for both paths");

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

// 10^0 .. 10^18, the largest powers of ten a 64-bit mantissa holds.
constexpr std::int64_t kTenTo[19] = {
    1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
    1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
    100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
    1000000000000000000LL};

// The mantissa of the text with the smaller exponent, scaled to the larger one
// by a truncating division (nothing is left after 19 or more places).
std::int64_t Align(std::int64_t mantissa, std::int64_t places) {
    if (places >= 19) return 0;
    return mantissa / kTenTo[places];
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

// The comparison of two doubles decides on the two numbers each number text
// is written from (first-digit exponent d, 16-digit mantissa h) instead of the
// texts: the same cut, alignment and one-unit tolerance, in integers.
//
// For most doubles d is read from the binary exponent and a table, and h is
// the number text's own cut |x| * 10^(15 - d) with the very same power. Only
// where the number text's exponent search can turn (within 1e-12 of a power
// of ten) and at the ends of the range (below 1e-290, above 1e300) does the
// number text's full digit search run, still without a text.
constexpr int kLargestPower = 308;  // 10^308 < DBL_MAX
constexpr int kTableLowest = -290;  // first-digit exponents read from the table
constexpr int kTableHighest = 300;
constexpr int kTableSize = kTableHighest - kTableLowest + 1;
constexpr double kTurnMargin = 1e-12;

// For first-digit exponent d (entry d - kTableLowest): magnitudes in
// [low, high] surely have that exponent in their number text, without any
// exponent correction, and their 16 digits are the cut of |x| * scale, where
// scale is 10^(15 - d) or 1 / 10^(d - 15) exactly as the number text forms it.
struct DigitEntry {
    double low = 0;
    double high = 0;
    double scale = 0;
};

struct DigitTables {
    DigitEntry entry[kTableSize];
};

constexpr DigitTables MakeDigitTables() {
    double up[kLargestPower + 1] = {};  // 10^m by squaring
    for (int m = 0; m <= kLargestPower; ++m) up[m] = PowerBySquaring<double>(10.0, static_cast<unsigned>(m));
    auto power = [&up](int e) { return e >= 0 ? up[e] : 1.0 / up[-e]; };
    DigitTables t;
    for (int d = kTableLowest; d <= kTableHighest; ++d) {
        DigitEntry& e = t.entry[d - kTableLowest];
        e.low = power(d) * (1.0 + kTurnMargin);
        e.high = power(d + 1) * (1.0 - kTurnMargin);
        e.scale = power(15 - d);
    }
    return t;
}

constexpr DigitTables kDigitTables = MakeDigitTables();

struct Digits {
    int exponent;           // d: decimal exponent of the first digit
    std::int64_t mantissa;  // h: the 16 digits, 10^15 <= h < 10^16
};

// d and h of the number text of x (finite, not zero).
inline Digits DigitsOf(double x) {
    const double ax = std::fabs(x);
    std::uint64_t bits;
    std::memcpy(&bits, &ax, sizeof bits);
    const int binary = static_cast<int>(bits >> 52) - 1023;  // subnormals give -1023
    // floor(binary * log10(2)), give or take one: the table settles it.
    int d = (binary * 78913) >> 18;
    if (d >= kTableLowest && d < kTableHighest) {
        int i = d - kTableLowest;
        if (ax > kDigitTables.entry[i].high) {
            ++d;
            ++i;
        }
        const DigitEntry& e = kDigitTables.entry[i];
        if (ax >= e.low && ax <= e.high) return Digits{d, static_cast<std::int64_t>(ax * e.scale)};
    }
    Digits r{0, 0};
    NumberTextDigits(ax, r.exponent, r.mantissa);
    return r;
}

// The first kept digits of h (10^15 <= h < 10^16) as the text parse cuts or
// pads them, for 1 <= kept <= kMaxMantissaDigits.
inline std::int64_t KeptMantissa(std::int64_t h, int kept) {
    if (kept == 15) return h / 10;  // the engines' count: a division by a constant
    if (kept <= 16) return h / kTenTo[16 - kept];
    return h * kTenTo[kept - 16];
}

// The comparison of 0.0 against a nonzero finite x: 0 when x's first digit
// lies at or below -digits, else -1 for a positive x and 1 for a negative one.
inline int ZeroAgainst(double x, int digits) {
    const int sign = x > 0 ? -1 : 1;
    // Not zero when the first digit lies at 1 - digits or above: decided by
    // the magnitude alone unless it lies within the margin of 10^(1 - digits).
    const int lowest = 1 - digits;
    if (lowest > kTableLowest && lowest <= kTableHighest) {
        const double ax = std::fabs(x);
        if (ax >= kDigitTables.entry[lowest - kTableLowest].low) return sign;
        if (ax < kDigitTables.entry[lowest - 1 - kTableLowest].high) return 0;
    }
    if (DigitsOf(x).exponent <= -static_cast<std::int64_t>(digits)) return 0;
    return sign;
}

// The comparison on the digits themselves, for finite a != b and
// 1 <= kept <= kMaxMantissaDigits: the text rule's cut, alignment and
// tolerance in integers. Kept out of line so that the quick decisions of
// CompareValues stay free of its register pressure.
[[gnu::noinline]] int CompareDigits(double a, double b, int digits, int kept) {
    if (a == 0) return ZeroAgainst(b, digits);
    if (b == 0) return -ZeroAgainst(a, digits);
    const Digits da = DigitsOf(a);
    const Digits db = DigitsOf(b);
    std::int64_t ma = KeptMantissa(da.mantissa, kept);
    std::int64_t mb = KeptMantissa(db.mantissa, kept);
    if (a < 0) ma = -ma;
    if (b < 0) mb = -mb;
    // The exponents of the last kept digits differ as the first digits do.
    if (da.exponent < db.exponent) ma = Align(ma, db.exponent - da.exponent);
    else if (db.exponent < da.exponent) mb = Align(mb, da.exponent - db.exponent);
    return CompareMantissas(ma, mb);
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
    int result = 0;
    if (QuickCompare(a, b, digits, result)) return result;
    return CompareDigits(a, b, digits, KeptDigits(digits));
}

}  // namespace trel::common
