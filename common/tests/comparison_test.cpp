// Tolerant decimal comparison: the exported relations, CompareDouble on
// texts, and the internal parse that both rest on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "common/Comparison.h"
#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the value table. The why text takes no part in the comparison; PrintTo shows it so
// that a failing row can be told from its neighbours.
struct ValueCase {
    double a;
    double b;
    int digits;
    int expected;  // -1, 0 or 1 for a against b
    const char* why;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.why << " (" << c.a << " vs " << c.b << " at " << c.digits << ")";
}

class ValueComparison : public ::testing::TestWithParam<ValueCase> {};

// Every relation export must agree with the one three-way result.
TEST_P(ValueComparison, AllRelationsFollowTheThreeWayResult) {
    const ValueCase& c = GetParam();
    // The relations below are derived from this one expected number. For the NaN rows it is -1, so
    // IsSmaller and IsSmallerOrEqual must return 1 for NaN against 1.0, and also for 1.0 against
    // NaN.
    EXPECT_EQ(trel::common::CompareValues(c.a, c.b, c.digits), c.expected);
    EXPECT_EQ(AreEqual(c.a, c.b, c.digits), c.expected == 0 ? 1 : 0);
    EXPECT_EQ(IsGreater(c.a, c.b, c.digits), c.expected > 0 ? 1 : 0);
    EXPECT_EQ(IsSmaller(c.a, c.b, c.digits), c.expected < 0 ? 1 : 0);
    EXPECT_EQ(IsGreaterOrEqual(c.a, c.b, c.digits), c.expected >= 0 ? 1 : 0);
    EXPECT_EQ(IsSmallerOrEqual(c.a, c.b, c.digits), c.expected <= 0 ? 1 : 0);
}

// At 15 digits, 1.0 and 1.00000000000001 become 100000000000000 and 100000000000001, one unit
// apart and so equal. For 9.999999999999999 against 10.0 the smaller mantissa, 999999999999999, is
// first brought to the larger exponent as 99999999999999, again one unit below 100000000000000.
// Against zero a magnitude below 10^(1-digits) counts as zero: 1e-14 is the first value above the
// limit at 15 digits, 1e-24 at 25.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueComparison,
    ::testing::Values(
        ValueCase{1.0, 1.00000000000001, 15, 0, "15-digit mantissas one unit apart"},
        ValueCase{1.0, 1.00000000000002, 15, -1, "two units apart"},
        ValueCase{1.0, 1.000000000000019, 15, 0, "the cut does not round"},
        ValueCase{9.999999999999999, 10.0, 15, 0, "one unit apart after alignment"},
        ValueCase{-9.999999999999999, -10.0, 15, 0, "alignment truncates toward zero"},
        ValueCase{0.3 - 0.2, 0.1, 15, 0, "a last-bit difference"},
        ValueCase{1e-20, 0.0, 15, 0, "tiny against zero"},
        ValueCase{2e-20, 0.0, 15, 0, "tiny against zero"},
        ValueCase{1e-20, 2e-20, 15, -1, "tiny against tiny: their own digits"},
        ValueCase{9.99e-15, 0.0, 15, 0, "below 1e-14 is zero at 15 digits"},
        ValueCase{1e-14, 0.0, 15, 1, "1e-14 is not zero at 15 digits"},
        ValueCase{1e-15, -1e-15, 15, 1, "opposite tiny values are not equal"},
        ValueCase{-1.0, -1.00000000000001, 15, 0, "negative, one unit"},
        ValueCase{-1.00000000000002, -1.0, 15, -1, "negative, two units"},
        ValueCase{-1.0, 1.0, 15, -1, "opposite signs"},
        ValueCase{1.0, 1e-30, 15, 1, "exponents 30 apart"},
        ValueCase{1e15, 1e15 + 1, 15, 0, "16th digit ignored"},
        ValueCase{1.0, 1.000000000000001, 16, 0, "16 digits, one unit"},
        ValueCase{1.0, 1.000000000000001, 17, -1, "17 digits, ten units"},
        ValueCase{1.0, 1.0 + 2.220446049250313e-16, -1, -1, "negative digit count is exact"},
        ValueCase{2.0, 1.0, -1, 1, "exact greater"},
        ValueCase{0.3 - 0.2, 0.1, -5, -1, "exact sees the last bit"},
        ValueCase{1.0, 1e300, 0, 0, "0 digits: everything is equal"},
        ValueCase{-5.0, 7.0, 0, 0, "0 digits, opposite signs"},
        ValueCase{0.0, 5e3, 0, 0, "0 digits against zero"},
        ValueCase{1.0, 1.000000000000001, 19, -1, "19 digits"},
        ValueCase{1.0, 1.0, 19, 0, "19 digits, equal"},
        ValueCase{9.999999999999999e100, 9.999999999999998e100, 25, 1, "25 digits"},
        ValueCase{1.0, 1.000000000000001, INT_MAX, -1, "huge digit count"},
        ValueCase{123.456, 123.456, INT_MAX, 0, "huge digit count, equal"},
        ValueCase{1e-20, 0.0, 25, 1, "zero threshold follows the digit count"},
        ValueCase{1e-30, 0.0, 25, 0, "below 1e-24 is zero at 25 digits"},
        ValueCase{kInf, kInf, 15, 0, "infinities compare exactly"},
        ValueCase{kInf, 1.7976931348623157e308, 15, 1, "infinity above the largest double"},
        ValueCase{-kInf, -1.7976931348623157e308, 15, -1, "minus infinity below"},
        ValueCase{kInf, 1.0, 0, 1, "non-finite is exact even at 0 digits"},
        ValueCase{kNaN, kNaN, 15, -1, "NaN equals nothing"},
        ValueCase{kNaN, 1.0, 15, -1, "NaN differs"},
        ValueCase{1.0, kNaN, 15, -1, "NaN differs"}));

struct SignCase {
    double x;
    int digits;
    int expected;
};

// The limit is 10^(1-digits) and belongs to the non-zero side: at 2 digits 0.1 has a sign and 1e-2
// has none. A negative count turns the limit off, so even 1e-300 is positive there, while 0 digits
// make every finite row zero. NaN gives -1, as it does in the relations.
TEST(Sign, FollowsTheZeroThreshold) {
    const SignCase cases[] = {
        {1e-15, 15, 0},  {-2e-14, 15, -1}, {0.0, 15, 0},   {-0.0, 15, 0},    {1e-300, -1, 1},
        {9.9e-15, 15, 0}, {1e-14, 15, 1},  {-1e-14, 15, -1}, {5e-324, 15, 0}, {1e-3, 2, 0},
        {1e-2, 2, 0},    {0.1, 2, 1},      {-1e300, 0, 0},  {-kInf, 15, -1},  {kNaN, 15, -1},
    };
    for (const SignCase& c : cases)
        EXPECT_EQ(Sign(c.x, c.digits), c.expected) << c.x << " at " << c.digits;
}

// The relations work on the number texts, so non-transitivity near zero is
// part of the rule: both tiny values equal zero, yet not each other.
TEST(Sign, EqualityIsNotTransitiveNearZero) {
    // Against zero only the magnitude counts, and both values lie below 1e-14. Against each other
    // their leading digits count: 100000000000000 and 200000000000000 at the same exponent are far
    // more than one unit apart.
    EXPECT_EQ(AreEqual(1e-20, 0.0, 15), 1);
    EXPECT_EQ(AreEqual(2e-20, 0.0, 15), 1);
    EXPECT_EQ(AreEqual(1e-20, 2e-20, 15), 0);
}

// Serves both CompareDouble tests. The test for rejected texts does not read expected, so the
// zeros in its rows mean nothing.
struct TextCase {
    const char16_t* a;
    const char16_t* b;
    int digits;
    int expected;
};

TEST(CompareDouble, ComparesTexts) {
    // A negative digit count takes another path than the rest: it converts the texts to doubles
    // and accepts what the digit parse rejects. So "5" and "1.5e2e1" (read as 150) have a result
    // at -1 digits here, while the same texts throw at 15 digits in the next test.
    const TextCase cases[] = {
        {u"1.0", u"1.00000000000001", 15, 0},
        {u"1.0", u"1.00000000000002", 15, -1},
        {u"1.0e2", u"100.0", 15, 0},           // the exponent of a plain text is its '.' position
        {u" 1.5 e 2 ", u"150.0", 15, 0},       // parts are trimmed
        {u"1.5e", u"1.5", 15, 0},              // an empty exponent part is no part
        {u"-2.5e-3", u"-2.500000000000001e-003", 15, 0},
        {u"0.00", u"0.0", 15, 0},              // only zeros: zero
        {u"-0.000", u"0.0", 15, 0},
        {u"0.00", u"1.0", 15, -1},
        {u"1.0", u"0.00", 15, 1},
        {u"0.00", u"-1.0", 15, 1},
        {u"0.00", u"1.0e-20", 15, 0},
        {u"0.00", u"0.000", 15, 0},
        {u"5.0e3", u"0.0", 0, 0},              // 0 digits: equal
        {u"9.0", u"-3.0", 0, 0},
        {u"1.0e99999999999", u"1.0e2147483647", 15, 0},  // the exponent saturates at 32 bits
        {u"1.00000000000000000000001", u"1.0", 25, 0},   // 24 places do not overflow
        {u"1.0000000000000001", u"1.0", 19, 1},           // the 17th digit counts at 19 digits
        {u"NaN", u"NaN", 15, -1},              // non-finite texts compare exactly
        {u"Infinity", u"Infinity", 15, 0},
        {u"-Infinity", u"1.0", 15, -1},
        {u"Infinity", u"1.0e+308", 15, 1},
        {nullptr, nullptr, -1, 0},             // exact: both read as 0
        {nullptr, u"1.0", -1, -1},
        {u"5", u"3.0", -1, 1},                 // exact reading needs no '.'
        {u"1.5e2e1", u"1.0", -1, 1},           // the conversion stops at the second 'e'
    };
    for (const TextCase& c : cases) {
        const std::u16string a = c.a ? c.a : u"(null)", b = c.b ? c.b : u"(null)";
        EXPECT_EQ(CompareDouble(c.a, c.b, c.digits), c.expected)
            << CBasicString<char>(a) << " vs " << CBasicString<char>(b) << " at " << c.digits;
    }
}

TEST(CompareDouble, RejectsTextsThatAreNoNumberText) {
    // The bad text appears on the left in some rows and on the right in others, since either one
    // alone must cause the exception.
    const TextCase cases[] = {
        {u"5", u"3.0", 15, 0},      {u"3.0", u"5", 15, 0},      {u"1.5e2e1", u"1.0", 15, 0},
        {u".5", u"1.0", 15, 0},     {u"-.5", u"1.0", 15, 0},    {nullptr, u"1.0", 15, 0},
        {nullptr, nullptr, 15, 0},  {u"", u"0.0", 15, 0},       {u"0.0", u"e", 15, 0},
    };
    for (const TextCase& c : cases) {
        try {
            CompareDouble(c.a, c.b, c.digits);
            // Reached only when the call returned. ADD_FAILURE is not fatal, so the remaining rows
            // are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Invalid Value. Double expected.");
        }
    }
}

// CompareValues parses the number text directly; it must give exactly what
// the general text parse gives for the same texts.
TEST(CompareValues, AgreesWithTheTextParseOfTheNumberTexts) {
    // The seed is fixed so that a failing pair comes back on the next run.
    std::mt19937_64 random(20240611);
    std::vector<double> values = {0.0, 1.0, -1.0, 10.0, 0.1, 1e-14, 9.999999999999999, 1e15, 1e-300, 5e-324};
    for (int i = 0; i < 300; ++i) {
        double x;
        // Random bits with all exponent bits set are an infinity or a NaN, so they are drawn
        // again. Keeping NaN out matters for the swap check below: NaN gives -1 in both directions
        // and would break the symmetry.
        do {
            const std::uint64_t bits = random();
            std::memcpy(&x, &bits, sizeof x);
        } while (!std::isfinite(x));
        values.push_back(x);
        values.push_back(std::nextafter(x, kInf));
        // A power of two between 2^-60 and 2^59. The next line moves it by at most 999e-16 of its
        // size, which reaches from below one unit in the last place up to about ten units of the
        // 15th digit.
        const double scale = std::ldexp(1.0, static_cast<int>(random() % 120) - 60);
        values.push_back(scale * (1.0 + static_cast<double>(random() % 1000) * 1e-16));
    }
    const int digitCounts[] = {0, 1, 2, 5, 14, 15, 16, 17, 18, 19, 25};
    std::size_t checked = 0;
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        // The partner is taken from elsewhere in the list. The list has 910 entries and the two
        // indices differ by 6i+1, an odd number, so no entry meets itself.
        const double a = values[i], b = values[(i * 7 + 1) % values.size()];
        for (int digits : digitCounts) {
            CBasicString<char16_t> ta, tb;
            ta = a;
            tb = b;
            ASSERT_EQ(trel::common::CompareValues(a, b, digits), trel::common::CompareValueTexts(ta, tb, digits))
                << CBasicString<char>(ta) << " vs " << CBasicString<char>(tb) << " at " << digits;
            // Swapping the arguments must flip the sign. Neighbours in the list are often x and
            // the next double above it, where the one-unit tolerance must work the same from both
            // sides.
            ASSERT_EQ(trel::common::CompareValues(a, values[i + 1], digits),
                      -trel::common::CompareValues(values[i + 1], a, digits));
            ++checked;
        }
    }
    // Guards against a loop that passes because it compared nothing.
    EXPECT_GT(checked, 0u);
}

TEST(ParseValueText, KeepsTheFirstDigitsWithoutRounding) {
    // The 16 digits are cut to 15, so the last kept digit stays 5 although a 6 follows it. The
    // exponent is firstDigit less the number of kept digits, here -7 - 15 = -22. Mantissa times
    // ten to that exponent is therefore a tenth of the value, not the value.
    const trel::common::ParsedValue p = trel::common::ParseValueText(u"-1.234567890123456e-007", 15);
    EXPECT_FALSE(p.zero);
    EXPECT_EQ(p.firstDigit, -7);
    EXPECT_EQ(p.exponent, -22);
    EXPECT_EQ(p.mantissa, -123456789012345);

    // The digits 125 are filled up with a zero to the four asked for. Without an 'e' the '.' after
    // two digits gives the exponent 1.
    const trel::common::ParsedValue q = trel::common::ParseValueText(u"12.5", 4);  // padded, E from '.'
    EXPECT_EQ(q.firstDigit, 1);
    EXPECT_EQ(q.mantissa, 1250);

    // Forty digits are asked for and 18 kept: eighteen nines fit a signed 64-bit integer, nineteen
    // nines do not. The exponent follows the kept digits, 0 - 18 = -18, not the count asked for.
    const trel::common::ParsedValue r = trel::common::ParseValueText(u"9.999999999999999999999", 40);
    EXPECT_EQ(r.mantissa, 999999999999999999);  // 18 digits kept: no overflow
    EXPECT_EQ(r.exponent, -18);
}

TEST(CompareMantissas, OneUnitIsTolerated) {
    EXPECT_EQ(trel::common::CompareMantissas(5, 5), 0);
    EXPECT_EQ(trel::common::CompareMantissas(5, 6), 0);
    EXPECT_EQ(trel::common::CompareMantissas(6, 5), 0);
    EXPECT_EQ(trel::common::CompareMantissas(5, 7), -1);
    EXPECT_EQ(trel::common::CompareMantissas(-5, -7), 1);
    // The largest distance two 18-digit mantissas can have is just under 2e18, which still fits 64
    // bits.
    EXPECT_EQ(trel::common::CompareMantissas(999999999999999999, -999999999999999999), 1);
}


// The comparison decides on the digits of the number texts without writing
// them; its result must be the text rule's for every pair and digit count.
// Millions of pairs from a fixed seed, drawn where the rule is delicate,
// against CompareValueTexts of the two number texts (and, for a negative
// digit count, against the exact comparison).
#ifndef TREL_COMPARISON_PAIRS
#define TREL_COMPARISON_PAIRS 4000000
#endif

// Draws the inputs for the randomized tests below. All draws share one generator, so adding,
// removing or reordering a draw changes every pair that follows it.
class PairSource {
public:
    explicit PairSource(std::uint64_t seed) : random_(seed) {}

    std::uint64_t Bits() { return random_(); }
    // Both ends are included, so Between(-3, 3) has seven outcomes. lo must not exceed hi, and hi
    // - lo + 1 must fit an int.
    int Between(int lo, int hi) { return lo + static_cast<int>(random_() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool Coin() { return (random_() & 1u) != 0; }
    double Signed(double x) { return Coin() ? -x : x; }

    // Any finite double, every exponent equally likely (subnormals included).
    double AnyFinite() {
        double x;
        do {
            const std::uint64_t bits = random_();
            std::memcpy(&x, &bits, sizeof x);
        } while (!std::isfinite(x));
        return x;
    }

    // x moved by k units in the last place (k may be negative).
    static double Ulps(double x, int k) {
        // At most one of the two loops runs. The steps go through powers of two, zero and the
        // subnormals without special cases, and can end at infinity when x is the largest double.
        for (; k > 0; --k) x = std::nextafter(x, kInf);
        for (; k < 0; ++k) x = std::nextafter(x, -kInf);
        return x;
    }

    // The double nearest a decimal with the given digits and exponent.
    static double Decimal(const std::string& digits, int exponent) {
        // "123" with exponent 5 becomes "1.23e5", and a single digit gives "1.e5", which strtod
        // also reads. digits must not be empty. Exponents at the ends of the range can give
        // infinity or a subnormal.
        const std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
        return std::strtod(text.c_str(), nullptr);
    }

    std::string DigitString(int count) {
        // The first digit is 1 to 9, so the string really has count significant digits; a leading
        // zero would shift the magnitude as well.
        std::string s(1, static_cast<char>('1' + random_() % 9));
        while (static_cast<int>(s.size()) < count) s.push_back(static_cast<char>('0' + random_() % 10));
        return s;
    }

    // A decimal exponent: mostly measured magnitudes, sometimes the ends.
    int Exponent() {
        switch (random_() % 4) {
            case 0: return Between(-20, 20);
            case 1: return Between(-307, 307);
            case 2: return Between(-323, -285);
            default: return Between(295, 308);
        }
    }

    int DigitCount() {
        // Half of the draws use 15 digits. The rest cover the neighbouring counts, the exact
        // comparison (negative counts), and INT_MAX and INT_MIN, where careless arithmetic on the
        // count would overflow.
        switch (random_() % 8) {
            case 0: case 1: case 2: case 3: return 15;
            case 4: return Between(0, 20);
            case 5: return Between(-3, -1);
            case 6: return Between(13, 18);
            default: {
                const int odd[] = {0, 1, 2, 16, 19, 25, INT_MAX, INT_MIN};
                return odd[random_() % 8];
            }
        }
    }

private:
    std::mt19937_64 random_;
};

struct Pair {
    double a, b;
};

// Each of the ten kinds is equally likely, and default stands for the tenth. digits steers only
// the kinds built around the last kept digit or the zero threshold.
Pair DrawPair(PairSource& s, int digits) {
    switch (s.Between(0, 9)) {
        case 0: {  // neighbours a few units in the last place apart
            const double x = s.Coin() ? s.AnyFinite() : PairSource::Decimal(s.DigitString(17), s.Exponent());
            return {x, PairSource::Ulps(x, s.Between(-4, 4))};
        }
        case 1: {  // straddling a power of ten
            // Both sides move independently by up to six steps, so they may land on the same side
            // of the power or on different sides. Near 1e-323, only two steps from zero, they can
            // even differ in sign.
            const double p = s.Signed(PairSource::Decimal("1", s.Exponent()));
            return {PairSource::Ulps(p, s.Between(-6, 6)), PairSource::Ulps(p, s.Between(-6, 6))};
        }
        case 2: {  // one or two units apart in the 15th (or kept) digit
            const int kept = digits >= 1 && digits <= 17 ? digits : 15;
            const std::string m = s.DigitString(kept);
            const int e = s.Exponent();
            // kept is at most 17, so the digits fit 64 bits. With m = "1" the shift could give
            // zero or a negative number, whose text would not start with a digit from 1 to 9; the
            // next line prevents that.
            std::int64_t other = std::stoll(m) + s.Between(-3, 3);
            if (other < 1) other = 1;
            const double a = PairSource::Ulps(PairSource::Decimal(m, e), s.Between(-2, 2));
            // The shift can change the number of digits, and the exponent has to make up for it.
            // "999" plus 3 is "1002", one digit longer, so it is written with e + 1 and stays next
            // to 9.99e; "100" minus 2 is "98" and takes e - 1.
            const double b = PairSource::Ulps(
                PairSource::Decimal(std::to_string(other), e + static_cast<int>(std::to_string(other).size() - m.size())),
                s.Between(-2, 2));
            // Both values get the same sign, otherwise the small distance just built would be
            // lost.
            const bool negative = s.Coin();
            return {negative ? -a : a, negative ? -b : b};
        }
        case 3: {  // the 15th digit across a power of ten: 9.99...9 against 1.00...0
            // For example 9.99999999999999 against 10.0000000000001: at 15 digits the aligned
            // mantissas are 99999999999999 and 100000000000001, two units apart and so different.
            // With a final 0 in place of the 1 they are one unit apart and equal.
            const int e = s.Exponent();
            const double a = PairSource::Decimal(std::string(static_cast<std::size_t>(s.Between(14, 17)), '9'), e);
            const double b = PairSource::Decimal("1" + std::string(static_cast<std::size_t>(s.Between(0, 16)), '0') +
                                                     std::to_string(s.Between(0, 2)),
                                                 e + 1);
            return {PairSource::Ulps(a, s.Between(-2, 2)), PairSource::Ulps(b, s.Between(-2, 2))};
        }
        case 4: {  // zero against the threshold 10^-digits
            // The shift by -1 to 1 in the next line makes this 1e-16, 1e-15 or 1e-14 at 15 digits;
            // the last is the smallest magnitude that does not count as zero.
            const int t = digits >= 0 && digits <= 320 ? -digits : -15;
            double x = PairSource::Ulps(PairSource::Decimal("1", t + s.Between(-1, 1)), s.Between(-3, 3));
            if (s.Coin()) x *= 1.0 + s.Between(-30, 30) * 1e-13;  // about the margin of the quick decision
            x = s.Signed(x);
            const double zero = s.Coin() ? 0.0 : -0.0;
            return s.Coin() ? Pair{zero, x} : Pair{x, zero};
        }
        case 5: {  // subnormals and the smallest normals
            // Keeping only the 52 fraction bits leaves the exponent field at zero, which makes a
            // subnormal or zero. Setting that field to 1 up to 40 gives the smallest normal
            // numbers instead.
            std::uint64_t bits = s.Bits() & ((std::uint64_t(1) << 52) - 1);
            if (s.Coin()) bits |= std::uint64_t(s.Between(1, 40)) << 52;
            double a;
            std::memcpy(&a, &bits, sizeof a);
            const double b = s.Coin() ? PairSource::Ulps(a, s.Between(-3, 3)) : a * (1.0 + s.Between(0, 20) * 1e-15);
            return {s.Signed(a), s.Signed(b)};
        }
        case 6: {  // non-finite against anything
            // Some finite values are in the list so that both sides can also be ordinary. The
            // index range 0 to 6 below must grow with the list.
            const double odd[] = {kInf, -kInf, kNaN, -kNaN, 0.0, 1.0, -1.7976931348623157e308};
            return {odd[s.Between(0, 6)], s.Coin() ? s.AnyFinite() : odd[s.Between(0, 6)]};
        }
        case 7: {  // relative differences around one to three units of the last kept digit
            const int kept = digits >= 1 && digits <= 18 ? digits : 15;
            const double a = s.Signed(PairSource::Decimal(s.DigitString(17), s.Exponent()));
            // One step is a hundredth of a unit of the last kept digit when a starts with 1. At 15
            // kept digits 400 steps are 4e-14 of the value: four units for 1.0, close to forty for
            // 9.9.
            return {a, a * (1.0 + s.Between(-400, 400) * std::pow(10.0, -1 - kept))};
        }
        case 8: {  // unrelated values
            return {s.AnyFinite(), s.AnyFinite()};
        }
        default: {  // opposite signs and unequal exponents near each other
            const double a = PairSource::Decimal(s.DigitString(16), s.Exponent());
            const double b = a * std::pow(10.0, s.Between(-3, 3)) * (1.0 + s.Between(-2, 2) * 1e-15);
            return {a, s.Coin() ? -b : b};
        }
    }
}

TEST(CompareValues, DecidesLikeTheTextRuleOnMillionsOfHardPairs) {
    PairSource source(0x5EEDC0DE2026ull);
    long mismatches = 0;
    for (long i = 0; i < TREL_COMPARISON_PAIRS; ++i) {
        // The digit count is drawn before the pair because DrawPair aims several kinds of pairs at
        // it.
        const int digits = source.DigitCount();
        const Pair p = DrawPair(source, digits);
        CBasicString<char16_t> ta, tb;
        ta = p.a;
        tb = p.b;
        // A negative count compares the doubles themselves, not their texts.
        const int expected = digits < 0 ? (p.a > p.b ? 1 : p.a != p.b ? -1 : 0)
                                        : trel::common::CompareValueTexts(ta, tb, digits);
        const int fast = trel::common::CompareValues(p.a, p.b, digits);
        // The short circuit counts real mismatches only. Ten of them are printed; the total is
        // checked after the loop, so a broken rule does not flood the log.
        if (fast != expected && ++mismatches <= 10) {
            ADD_FAILURE() << CBasicString<char>(ta) << " vs " << CBasicString<char>(tb) << " at " << digits
                          << ": " << fast << ", the text rule gives " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The exports that take arrays decide through the same comparison.
TEST(ArrayExports, DecideLikeTheTextRule) {
    PairSource source(77);
    for (int round = 0; round < 2000; ++round) {
        double v[6];
        const Pair p = DrawPair(source, 15);
        v[0] = p.a;
        // The five values lie within a few last-place steps of p.b, so many of them are equal
        // under the tolerance and the order in which the array is scanned decides which one is
        // returned.
        for (int k = 1; k < 6; ++k) v[k] = PairSource::Ulps(p.b, source.Between(-3, 3)) * (source.Coin() ? 1.0 : 1.0 + 1e-15);
        auto textRule = [](double a, double b) {
            CBasicString<char16_t> ta, tb;
            ta = a;
            tb = b;
            return trel::common::CompareValueTexts(ta, tb, 15);
        };
        double lo = v[0], hi = v[0];
        int rises = 1, falls = 1;
        for (int k = 1; k < 6; ++k) {
            // Strict tests keep the earlier element when two are equal within the tolerance, and
            // MinVal and MaxVal must return that very element. NaN compares as -1 both ways: it
            // replaces lo and is replaced by the next element, while in hi it can only come from
            // v[0] and then stays.
            if (textRule(v[k], lo) < 0) lo = v[k];
            if (textRule(v[k], hi) > 0) hi = v[k];
            // Only neighbours are compared, so small steps may add up. 1.00000000000002,
            // 1.00000000000001, 1.0 counts as rising and as falling, although its ends are two
            // units apart.
            if (textRule(v[k - 1], v[k]) > 0) rises = 0;
            if (textRule(v[k - 1], v[k]) < 0) falls = 0;
        }
        // NaN is unequal to itself, so EXPECT_EQ would fail even when the export returns the
        // expected NaN.
        if (std::isnan(lo)) {
            EXPECT_TRUE(std::isnan(MinVal(v, 6)));
        } else {
            EXPECT_EQ(MinVal(v, 6), lo);
        }
        if (std::isnan(hi)) {
            EXPECT_TRUE(std::isnan(MaxVal(v, 6)));
        } else {
            EXPECT_EQ(MaxVal(v, 6), hi);
        }
        EXPECT_EQ(LessEqual(v, 6), rises);
        EXPECT_EQ(GreaterEqual(v, 6), falls);
        EXPECT_EQ(Sign(v[1], 15), textRule(v[1], 0.0));
    }
}

}  // namespace
