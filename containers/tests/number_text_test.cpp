// The number text against a table made by an independent oracle
// (data/make_number_text.py, exact rational arithmetic), plus the ranges the
// table cannot cover.
#include "containers/BasicString.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using W = CBasicString<char16_t>;
using N = CBasicString<char>;

double FromBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

std::string Narrow(const std::u16string& w) {
    std::string s;
    for (char16_t c : w) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}

std::string WideText(double x) {
    W w;
    w = x;
    return Narrow(w);
}

struct Row {
    double x;
    std::string expected;
    std::string repr;
};

std::vector<Row> LoadTable() {
    std::ifstream in(TREL_TEST_DATA_DIR "/number_text.tsv");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string bits, expected, repr;
        std::getline(fields, bits, '\t');
        std::getline(fields, expected, '\t');
        std::getline(fields, repr);
        rows.push_back({FromBits(std::stoull(bits, nullptr, 16)), expected, repr});
    }
    return rows;
}

TEST(NumberText, MatchesTheOracleTable) {
    const std::vector<Row> rows = LoadTable();
    ASSERT_GT(rows.size(), 500u) << "number_text.tsv missing or truncated";
    for (const Row& r : rows) {
        EXPECT_EQ(WideText(r.x), r.expected) << "x = " << r.repr;
    }
}

TEST(NumberText, AllFormsGiveTheSameText) {
    for (const Row& r : LoadTable()) {
        const std::u16string wide(r.expected.begin(), r.expected.end());
        EXPECT_EQ(trel::NumberText(r.x), r.expected) << r.repr;
        EXPECT_EQ(N(r.x), r.expected) << r.repr;
        N narrow;
        narrow = r.x;
        EXPECT_EQ(narrow, r.expected) << r.repr;
        W appended(u"v=");
        appended += r.x;
        EXPECT_EQ(appended, u"v=" + wide) << r.repr;
        EXPECT_EQ(W(u"v=") + r.x, u"v=" + wide) << r.repr;
    }
}

// Values where the exponent correction would swing between two exponents for
// ever: the rounded product at the lower exponent is 10^16, at the higher one
// it falls short of 10^15. The higher exponent wins.
TEST(NumberText, SwingingExponentsTerminateAtTheHigherOne) {
    EXPECT_EQ(WideText(1e-8), "1.000000000000000e-008");
    EXPECT_EQ(WideText(1e-14), "1.000000000000000e-014");
    EXPECT_EQ(WideText(1e-20), "1.000000000000000e-020");
    EXPECT_EQ(WideText(1e29), "1.000000000000000e+029");
    EXPECT_EQ(WideText(0.09999999999999999), "1.000000000000000e-001");
    EXPECT_EQ(WideText(-1e-8), "-1.000000000000000e-008");
}

TEST(NumberText, NonFiniteValuesUseTheJavaSpelling) {
    EXPECT_EQ(WideText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(WideText(-std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(WideText(std::numeric_limits<double>::infinity()), "Infinity");
    EXPECT_EQ(WideText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

// Checks the form: optional '-', digit 1-9, '.', 15 digits, and an exponent
// "e+"/"e-" with at least three digits that is absent exactly when it is 0.
// Returns the exponent through e.
::testing::AssertionResult WellFormed(const std::string& text, int& e) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    if (text.size() < i + 17 || text[i] < '1' || text[i] > '9' || text[i + 1] != '.')
        return ::testing::AssertionFailure() << "bad mantissa: " << text;
    for (std::size_t k = i + 2; k < i + 17; ++k)
        if (text[k] < '0' || text[k] > '9') return ::testing::AssertionFailure() << "bad digit: " << text;
    i += 17;
    e = 0;
    if (i == text.size()) return ::testing::AssertionSuccess();
    if (text.size() < i + 5 || text[i] != 'e' || (text[i + 1] != '+' && text[i + 1] != '-'))
        return ::testing::AssertionFailure() << "bad exponent: " << text;
    for (std::size_t k = i + 2; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return ::testing::AssertionFailure() << "bad exponent: " << text;
    if (text.size() - (i + 2) > 3 && text[i + 2] == '0')
        return ::testing::AssertionFailure() << "exponent padded beyond three digits: " << text;
    e = std::atoi(text.c_str() + i + 2) * (text[i + 1] == '-' ? -1 : 1);
    if (e == 0) return ::testing::AssertionFailure() << "zero exponent written: " << text;
    return ::testing::AssertionSuccess();
}

template <class F = double>
F Parse(const std::string& text) {
    F v = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(result.ec, std::errc()) << text;
    return v;
}

// 60 doubles on each side of every power of ten across the range: each text
// has its 16 digits, an exponent within one of log10 and reads back close to
// the value.
TEST(NumberText, TerminatesAndReadsBackAroundEveryPowerOfTen) {
    for (int k = -300; k <= 308; ++k) {
        const double p = Parse("1e" + std::to_string(k));
        double below = p, above = p;
        for (int step = 0; step < 60; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
            for (double x : {below, above, -above}) {
                if (std::isinf(x)) continue;
                const std::string text = trel::NumberText(x);
                int e = 0;
                ASSERT_TRUE(WellFormed(text, e)) << "k = " << k;
                EXPECT_LE(std::abs(e - static_cast<int>(std::floor(std::log10(std::fabs(x))))), 1) << text;
                EXPECT_EQ(text[0] == '-', x < 0) << text;
                // Read back in long double, so that the comparison measures
                // the text and not the rounding of the reading. The digits
                // are a cut (below 1e-15 relative) of a rounded product; where
                // the scale 10^(15-e) is exact in double (0 <= 15-e <= 22)
                // nothing else adds, elsewhere the rounding of the power or
                // of its reciprocal does (up to a few 1e-16 relative).
                const long double back = Parse<long double>(text);
                const long double tolerance = (15 - e >= 0 && 15 - e <= 22) ? 1e-15L : 2e-15L;
                ASSERT_LE(std::fabs(back - x), tolerance * std::fabs(x)) << text << " for k = " << k;
            }
        }
    }
}

// Below about 1e-293 the power 10^(15-d) leaves the double range; the text
// must still have its form and its exponent, down to the smallest subnormal.
TEST(NumberText, TinyMagnitudesKeepTheirForm) {
    const double denorm_min = std::numeric_limits<double>::denorm_min();
    const double samples[] = {1e-294, 3.3e-299, 1e-300, 7.7e-305, std::numeric_limits<double>::min(),
                              1e-310, 1e-320, 3 * denorm_min, denorm_min, -denorm_min};
    const int exponents[] = {-294, -299, -300, -305, -308, -311, -321, -323, -324, -324};
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        const std::string text = trel::NumberText(samples[i]);
        int e = 0;
        ASSERT_TRUE(WellFormed(text, e));
        EXPECT_EQ(e, exponents[i]) << text;
        // Subnormals are coarse: the 16 digits read back to the same double.
        if (std::fabs(samples[i]) < std::numeric_limits<double>::min())
            EXPECT_EQ(Parse(text), samples[i]) << text;
        else
            EXPECT_LE(std::fabs(Parse(text) - samples[i]), 1e-15 * std::fabs(samples[i])) << text;
    }
}

}  // namespace
