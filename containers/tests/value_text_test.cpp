/*
 * Pins the exact texts that the ValueText helpers produce for model numbers, optional statistics,
 * flags, lists, arrays and matrices. Whole strings are compared with literals, so a change in
 * digits, quotes or separators fails here. Missing input is pinned too and differs by helper: a
 * null array throws, while a null matrix and a null buffer each give a text.
 */
#include "containers/ValueText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "containers/OneBasedArray.h"
#include "containers/OneBasedMatrix.h"

namespace {

using W = CBasicString<char16_t>;
using N = CBasicString<char>;

// The table index is the model number: 1 to 7 have a quoted name, while 0 and 8, the neighbours on
// both sides, give the empty text, as -1 does.
TEST(ValueText, ModelNamesAreQuoted) {
    const char* const expected[] = {"", "\"0lin\"", "\"lin\"", "\"0quadr\"", "\"quadr\"",
                                    "\"0nlin\"", "\"nlin\"", "\"linint\"", ""};
    for (int model = 0; model <= 8; ++model) {
        EXPECT_EQ(ModelName<char>(model), expected[model]) << model;
        EXPECT_EQ(ModelName(model), W(expected[model])) << model;
    }
    EXPECT_EQ(ModelName(-1), u"");
}

TEST(ValueText, UndefinedStatisticsAreNA) {
    EXPECT_EQ(DefinedDoubleText(DefinedDouble{0, 0.5}), u"NA");  // whatever the value holds
    EXPECT_EQ(DefinedDoubleText<char>(DefinedDouble{0, 0.0}), "NA");
    // The magnitude picks the notation: 0.5 is written with a three-digit exponent, -2.5 in plain
    // decimals, and zero as the short 0.0.
    EXPECT_EQ(DefinedDoubleText(DefinedDouble{1, 0.5}), u"5.000000000000000e-001");
    EXPECT_EQ(DefinedDoubleText<char>(DefinedDouble{1, 0.0}), "0.0");
    // Any non-zero flag counts as defined.
    EXPECT_EQ(DefinedDoubleText<char>(DefinedDouble{2, -2.5}), "-2.500000000000000");
}

TEST(ValueText, BoolAndQuotedTexts) {
    EXPECT_EQ(BoolText(true), "True");
    EXPECT_EQ(BoolText(false), "False");
    EXPECT_EQ(QuotedText(W(u"warning")), u"\"warning\"");
    EXPECT_EQ(QuotedText(N("")), "\"\"");
}

TEST(ValueText, ListsHaveAtLeastOneItem) {
    EXPECT_EQ(ListText(W(u"a")), u"{a}");
    EXPECT_EQ(ListText(W(u"a"), W(u"b"), W(u"c")), u"{a, b, c}");
    EXPECT_EQ(ListText(u"a", u"b"), u"{a, b}");
    EXPECT_EQ(ListText(N("x"), "y", N("z")), "{x, y, z}");
    // Nested records: a list text as an item of a list.
    EXPECT_EQ(ListText(ListText(W(u"1"), W(u"2")), ModelName(2), W(BoolText(true))), u"{{1, 2}, \"lin\", True}");
}

TEST(ValueText, ArraysUseTheirBraceList) {
    const COneBasedArray<double> values{1.0, 2.0};
    EXPECT_EQ(ArrayText(values), u"{1.000000000000000, 2.000000000000000}");
    EXPECT_EQ(ArrayText(&values), u"{1.000000000000000, 2.000000000000000}");
    EXPECT_EQ(ArrayText(COneBasedArray<double>()), u"");  // not "{}"
    const COneBasedNumericArray<double> numeric{0.5};
    EXPECT_EQ(ArrayText(numeric), u"{5.000000000000000e-001}");
}

TEST(ValueText, AMissingArrayThrowsItsText) {
    try {
        // A bare nullptr carries no element type, so the cast tells which array type is meant.
        ArrayText(static_cast<const COneBasedArray<double>*>(nullptr));
        FAIL() << "no exception";
    } catch (const char* text) {
        // The text is thrown as a plain char pointer, so a handler for std::exception would miss
        // it.
        EXPECT_STREQ(text, "COneBasedArray::ToString() invalid pointer");
    }
}

TEST(ValueText, MatricesAcceptAMissingObject) {
    EXPECT_EQ(MatrixText(nullptr), u"NULL");
    const COneBasedMatrix<double> empty;
    EXPECT_EQ(MatrixText(&empty), u"");
    COneBasedNumericMatrix<double> m;
    m.AppendTo(COneBasedArray<double>{1.0, 2.0});
    m.AppendTo(COneBasedArray<double>{3.0, 4.0});
    EXPECT_EQ(MatrixText(&m),
              u"{{1.000000000000000, 2.000000000000000}, {3.000000000000000, 4.000000000000000}}");
}

// U+00B5 has to come out as the two UTF-8 bytes C2 B5, which shows a real conversion and not a
// narrowing of each unit.
TEST(ValueText, AdoptWideTextConvertsAndReleases) {
    // The buffer is released inside; the sanitizer build reports a leak or a
    // double release.
    EXPECT_EQ(AdoptWideText(W(u"{1.0, \u00B5g}").CopyToNewArray()), "{1.0, \xC2\xB5g}");
    EXPECT_EQ(AdoptWideText(nullptr), "");
    const COneBasedArray<double> values{0.25};
    EXPECT_EQ(AdoptWideText(values.ToString()), "{2.500000000000000e-001}");
}

}  // namespace
