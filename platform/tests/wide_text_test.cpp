/*
 * Checks the text helpers: conversion between UTF-8 and UTF-16, length and copying, comparison
 * without case, and conversion between integers and text. Most checks are tables, where each row
 * holds an input with its expected result and one TEST_P body runs them all. The conversion tables
 * fix exact bytes and units, including ill-formed input, while a separate round trip covers the
 * whole range of scalar values. Copies are held in array unique_ptrs because the helper hands over
 * memory from new[].
 */
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

using namespace trel::platform;

namespace {

// Builds the text from numbers, since a hex escape in a literal would swallow a following letter
// such as b as another hex digit.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The name becomes part of the test name, so it must be unique within the table and made of
// letters and digits.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8ToUtf16Cases : public ::testing::TestWithParam<Utf8Case> {};

// In StandardExample, F1 80 80, E1 80 and C2 are three sequences cut short and give one U+FFFD
// each. The later bytes 80, 80 and BF are stray and also give one each. EncodedSurrogate gives
// three, because A0 may not follow ED and so no two of its bytes belong together.
TEST_P(Utf8ToUtf16Cases, Decodes) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// One U+FFFD per maximal invalid subpart, as the Unicode standard's own
// example (the "U+FFFD substitution of maximal subparts" table) shows.
INSTANTIATE_TEST_SUITE_P(
    WideText, Utf8ToUtf16Cases,
    ::testing::Values(
        Utf8Case{"Empty", "", u""},
        Utf8Case{"Ascii", "Cd 2+", u"Cd 2+"},
        Utf8Case{"TwoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        Utf8Case{"LargestScalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        Utf8Case{"StandardExample",
                 Bytes({0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64}),
                 u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        Utf8Case{"StrayContinuation", "\x80", u"\uFFFD"},
        Utf8Case{"OverlongTwoByte", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"AboveLargestScalar", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"TruncatedAtEnd", "x\xF0\x9F\x98", u"x\uFFFD"},
        Utf8Case{"TruncatedBeforeAscii", "\xE2\x82" "A", u"\uFFFDA"},
        Utf8Case{"InvalidLeads", "\xF5\xFF\xC1", u"\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

class Utf16ToUtf8Cases : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8Cases, Encodes) {
    EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    WideText, Utf16ToUtf8Cases,
    ::testing::Values(
        Utf16Case{"Ascii", u"Pb", "Pb"},
        Utf16Case{"Pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        Utf16Case{"BmpEdges", u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        Utf16Case{"LoneHighAtEnd", std::u16string(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD"},
        Utf16Case{"LoneLow", std::u16string(1, char16_t(0xDE00)) + u"b", "\xEF\xBF\xBD" "b"},
        Utf16Case{"HighThenNonLow", std::u16string(1, char16_t(0xD800)) + u"c", "\xEF\xBF\xBD" "c"},
        Utf16Case{"ReversedPair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideText, EveryScalarValueSurvivesTheRoundTrip) {
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values; they would come back as U+FFFD and break the
        // comparison.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x10000) {
            all.push_back(static_cast<char16_t>(cp));
        } else {
            // The pair is worked out here rather than by the code under test. For U+1F600 the
            // offset is 0xF600: its upper bits 0x3D give D83D and its lower ten bits 0x200 give
            // DE00.
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    // A round trip alone would miss errors that cancel each other out; the tables above pin the
    // bytes themselves.
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
}

TEST(WideText, LengthAndCopyStopAtTheFirstNul) {
    const char16_t text[] = u"ab\0cd";
    EXPECT_EQ(WideLength(text), 2u);
    EXPECT_EQ(WideLength(nullptr), 0u);

    std::unique_ptr<char16_t[]> copy(WideCopyToNew(text));
    EXPECT_EQ(std::u16string(copy.get()), u"ab");
    EXPECT_EQ(copy[2], u'\0');

    // The view spans all five units, so the cut at the NUL must come from the copy function and
    // not from the view's length.
    std::unique_ptr<char16_t[]> fromView(WideCopyToNew(std::u16string_view(text, 5)));
    EXPECT_EQ(std::u16string(fromView.get()), u"ab");

    // A default view has a null data pointer, yet the copy is a real array holding just the
    // terminator. A null text pointer, checked below, gives null instead.
    std::unique_ptr<char16_t[]> empty(WideCopyToNew(std::u16string_view()));
    EXPECT_EQ(empty[0], u'\0');
    EXPECT_EQ(WideCopyToNew(static_cast<const char16_t*>(nullptr)), nullptr);
}

struct CompareCase {
    const char16_t* a;
    const char16_t* b;
    int sign;
};

// Printable form of a case text for test names (control characters escaped).
std::string Shown(const char16_t* text) {
    // Null is shown without quotes to keep it apart from an empty text, which prints as a pair of
    // quotes.
    if (text == nullptr) return "(null)";
    std::string out;
    for (char16_t c : std::u16string(text)) {
        // The number after the backslash and u is decimal: U+00C4 prints as 196.
        if (c < 0x20 || c > 0x7E) out += "\\u" + std::to_string(static_cast<unsigned>(c));
        else out += static_cast<char>(c);
    }
    return '"' + out + '"';
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CompareCase.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << Shown(c.a) << " vs " << Shown(c.b); }

class WideCompareNoCaseCases : public ::testing::TestWithParam<CompareCase> {};

// Only the sign of the result is compared, as its size is not part of the expectation. Each row
// also runs with its arguments swapped, so the order must be antisymmetric.
TEST_P(WideCompareNoCaseCases, FoldsOnlyAsciiLetters) {
    const int result = WideCompareNoCase(GetParam().a, GetParam().b);
    EXPECT_EQ((result > 0) - (result < 0), GetParam().sign);
    const int reverse = WideCompareNoCase(GetParam().b, GetParam().a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -GetParam().sign);
}

INSTANTIATE_TEST_SUITE_P(
    WideText, WideCompareNoCaseCases,
    ::testing::Values(CompareCase{u"Cd", u"cD", 0}, CompareCase{u"Pb2+", u"pB2+", 0},
                      CompareCase{u"AZ", u"az", 0}, CompareCase{u"abc", u"abd", -1},
                      CompareCase{u"ab", u"abc", -1}, CompareCase{u"", nullptr, 0},
                      CompareCase{nullptr, u"a", -1},
                      // '_' lies between 'Z' and 'a': lower-case folding puts it below 'a'.
                      CompareCase{u"_", u"A", -1},
                      // Letters outside A-Z do not fold.
                      CompareCase{u"\u00C4", u"\u00E4", -1}, CompareCase{u"\u0130", u"i", 1}));

// A consumed count of 0 means that nothing was converted and end must equal text, even after a
// sign or blanks.
struct ParseCase {
    const char16_t* text;
    std::int32_t value;
    int consumed;  // units up to *end
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << Shown(c.text); }

class WideToLongCases : public ::testing::TestWithParam<ParseCase> {};

// For "  -45x" the count is 5: two blanks, the sign and two digits. The last call leaves out end,
// which must not change the value.
TEST_P(WideToLongCases, ParsesLikeWcstolWithA32BitLong) {
    const char16_t* end = nullptr;
    EXPECT_EQ(WideToLong(GetParam().text, &end), GetParam().value);
    EXPECT_EQ(end - GetParam().text, GetParam().consumed);
    EXPECT_EQ(WideToLong(GetParam().text), GetParam().value);
}

// Out-of-range numbers saturate but are still consumed to their last digit, hence 23 for the long
// row of nines. Leading zeros do not switch to octal: 0012 is 12, not 10.
INSTANTIATE_TEST_SUITE_P(
    WideText, WideToLongCases,
    ::testing::Values(ParseCase{u"123", 123, 3}, ParseCase{u"  -45x", -45, 5}, ParseCase{u"+7", 7, 2},
                      ParseCase{u"\t\r\n 0012", 12, 8}, ParseCase{u"-003", -3, 4},
                      ParseCase{u"", 0, 0}, ParseCase{u"abc", 0, 0}, ParseCase{u"- 5", 0, 0},
                      ParseCase{u"+", 0, 0},
                      ParseCase{u"2147483647", INT32_MAX, 10}, ParseCase{u"2147483648", INT32_MAX, 10},
                      ParseCase{u"-2147483648", INT32_MIN, 11}, ParseCase{u"-2147483649", INT32_MIN, 11},
                      ParseCase{u"99999999999999999999999", INT32_MAX, 23},
                      // Only ASCII digits count (U+0661 is an Arabic-Indic one).
                      ParseCase{u"4\u0661", 4, 1}));

TEST(WideText, ParseOfNullIsZero) {
    // Starts out non-null so that the check below proves the call overwrote it.
    const char16_t* end = u"x";
    EXPECT_EQ(WideToLong(nullptr, &end), 0);
    EXPECT_EQ(end, nullptr);
}

TEST(WideText, IntTextIsPlainDecimal) {
    EXPECT_EQ(WideFromInt(0), u"0");
    EXPECT_EQ(WideFromInt(-12), u"-12");
    EXPECT_EQ(WideFromInt(20013), u"20013");
    // INT_MIN is widened to long long and is an ordinary value there; only LLONG_MIN has a
    // magnitude that the signed type cannot hold.
    EXPECT_EQ(WideFromInt(INT_MIN), u"-2147483648");
    EXPECT_EQ(WideFromInt(LLONG_MIN), u"-9223372036854775808");
}

}  // namespace
