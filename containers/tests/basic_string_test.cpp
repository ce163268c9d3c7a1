/*
 * Pins down how the string class behaves in its wide and narrow forms: what its constructors,
 * assignments and appends accept, and how replacing, splitting, trimming, cutting and joining
 * treat edge cases. The tests build their own strings and share only a constant text with a NUL
 * inside, so their order does not matter. Replace and Split run from tables of cases, whose wide
 * texts Shown turns into quoted narrow text for the PrintTo overloads that GoogleTest calls.
 * Narrow expectations are UTF-8 bytes, wide ones UTF-16 units.
 */
#include "containers/BasicString.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using W = CBasicString<char16_t>;
using N = CBasicString<char>;

// Detects whether `a += b` compiles.
template <class A, class B, class = void>
struct CanAppend : std::false_type {};
// Chosen only when the += expression is well formed; otherwise substitution fails quietly and the
// false primary template remains. A& makes the left operand an lvalue, as a real append needs.
template <class A, class B>
struct CanAppend<A, B, std::void_t<decltype(std::declval<A&>() += std::declval<B>())>> : std::true_type {};

// Appending a character of the other width would append its code as a
// number (through the int overload); it must not compile.
static_assert(CanAppend<W, char16_t>::value);
static_assert(!CanAppend<W, char>::value);
static_assert(!CanAppend<N, char16_t>::value);
static_assert(std::has_virtual_destructor_v<W> && std::has_virtual_destructor_v<N>);

// The explicit length 5 keeps the units after the NUL; built from the pointer alone, the text
// would already end at "ab" and the tests below would prove nothing.
const std::u16string kWithNul(u"ab\0cd", 5);

// The casts pick one overload each: a bare nullptr converts to both pointer types and would be
// ambiguous. Assignments start from "old" so that a null that merely did nothing would show.
TEST(BasicString, NullPointersAreTheEmptyText) {
    W w(u"old");
    w = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(w, u"");
    w = u"old";
    w = static_cast<const char*>(nullptr);
    EXPECT_EQ(w, u"");
    EXPECT_EQ(W(static_cast<const char16_t*>(nullptr)), u"");
    EXPECT_EQ(W(static_cast<const char*>(nullptr)), u"");
    w = u"x";
    w += static_cast<const char16_t*>(nullptr);
    w += static_cast<const char*>(nullptr);
    EXPECT_EQ(w, u"x");
    EXPECT_EQ(N(static_cast<const char*>(nullptr)), "");
}

TEST(BasicString, EveryCopyStopsAtTheFirstNul) {
    EXPECT_EQ(W(kWithNul), u"ab");

    W source;
    source.assign(kWithNul);  // the standard string's own assign keeps the NUL
    ASSERT_EQ(source.size(), 5u);
    EXPECT_EQ(W(source), u"ab");
    // The copy above left source with its five units, so the move must cut as well; taking over
    // the buffer as it stands would fail here.
    W moved(std::move(source));
    EXPECT_EQ(moved, u"ab");

    W assigned(u"zz");
    assigned = kWithNul;
    EXPECT_EQ(assigned, u"ab");

    W appended(u"x");
    appended += kWithNul;
    EXPECT_EQ(appended, u"xab");
    EXPECT_EQ(W(u"x") + kWithNul, u"xab");

    EXPECT_EQ(W(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(N(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(N(kWithNul), "ab");
}

TEST(BasicString, AssigningToItselfChangesNothing) {
    W w(u"Cd 2+");
    const W& alias = w;
    w = alias;
    EXPECT_EQ(w, u"Cd 2+");
    // The cast selects the overload for a standard string, with w's own text as the source.
    // Clearing the target before reading would lose the text.
    w = static_cast<const std::u16string&>(w);
    EXPECT_EQ(w, u"Cd 2+");
}

TEST(BasicString, NarrowToWideAndBack) {
    // Characters of one to four bytes, the last needing a surrogate pair in UTF-16: 14 bytes stand
    // against 9 units, so a buffer of 9 + 1 bytes would be too small on the way back.
    const char* utf8 = "\xC2\xB5g/l \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::u16string utf16 = u"\u00B5g/l \u20AC \U0001F600";
    EXPECT_EQ(W(utf8), utf16);
    W w;
    w = utf8;
    EXPECT_EQ(w, utf16);
    w = u">";
    w += utf8;
    EXPECT_EQ(w, u">" + utf16);
    w += std::string("!");
    EXPECT_EQ(W(u"<") + std::string(utf8), u"<" + utf16);

    // Non-ASCII text needs more bytes than units: the narrow buffer is sized
    // from the conversion, not from the wide length plus one.
    EXPECT_EQ(N(W(utf16)), utf8);
    N n("old");
    n = utf16.c_str();
    EXPECT_EQ(n, utf8);
}

TEST(BasicString, ToWideAnsiGivesANewBuffer) {
    // The caller owns the new[] buffer, hence the array form of unique_ptr. Empty text still gives
    // a buffer holding just the terminator, while null gives null.
    std::unique_ptr<char16_t[]> wide(W::ToWideAnsi("Cd \xE2\x82\xAC"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide.get()), u"Cd \u20AC");
    std::unique_ptr<char16_t[]> empty(W::ToWideAnsi(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], u'\0');
    EXPECT_EQ(W::ToWideAnsi(nullptr), nullptr);
}

TEST(BasicString, InvalidTextBecomesReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one. The cut-off sequence E2 82 yields one replacement character, not one per byte.
    EXPECT_EQ(W("a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD");
    std::u16string lone = u"x";
    // Half of a surrogate pair cannot be written as a universal character name in a literal, so it
    // is pushed as a number.
    lone.push_back(char16_t(0xD800));
    lone += u"y";
    EXPECT_EQ(N(lone), "x\xEF\xBF\xBDy");
}

TEST(BasicString, IntsAreDecimal) {
    EXPECT_EQ(W(-12), u"-12");
    EXPECT_EQ(W(0), u"0");
    W w;
    // The magnitude of INT_MIN does not fit in an int, so a conversion that simply negates the
    // value would overflow.
    w = INT_MIN;
    EXPECT_EQ(w, u"-2147483648");
    w = u"n=";
    w += INT_MAX;
    EXPECT_EQ(w, u"n=2147483647");
    // 20013 would fit in a single char16_t, yet an int must come out as its five digits and not as
    // one character.
    EXPECT_EQ(W(u"#") + 20013, u"#20013");
    EXPECT_EQ(N(-12), "-12");
    EXPECT_EQ(N("n=") + 5, "n=5");
}

TEST(BasicString, AppendingACharacterAppendsTheCharacter) {
    W w(u"12");
    w += u'0';
    EXPECT_EQ(w, u"120");
    // If the character took the int path, its code 48 would be written and the result would be
    // "74848". The result type must stay W so that the next + still finds the class's own
    // operators.
    EXPECT_EQ(W(u"7") + u'0' + u'0', u"700");
    static_assert(std::is_same_v<decltype(W() + u'0'), W>);
    N n("1");
    n += '0';
    EXPECT_EQ(n, "10");
}

// Sixteen digits, then an exponent of at least three digits that is left out when it is 0, as for
// -2.5. Digits are cut, not rounded: 2/3 ends in 6 where rounding would give 7. Zero has its own
// short form.
TEST(BasicString, DoublesUseTheNumberText) {
    W w(u"x=");
    w += 0.5;
    EXPECT_EQ(w, u"x=5.000000000000000e-001");
    EXPECT_EQ(W(u"") + 12.0, u"1.200000000000000e+001");
    w = -2.5;
    EXPECT_EQ(w, u"-2.500000000000000");
    EXPECT_EQ(N(0.0), "0.0");
    N n;
    n = 2.0 / 3.0;
    EXPECT_EQ(n, "6.666666666666666e-001");
}

TEST(BasicString, ConcatenationLeavesTheOperandUnchanged) {
    const W a(u"a");
    const W joined = a + W(u"b") + u"c" + "d" + std::u16string(u"e");
    EXPECT_EQ(joined, u"abcde");
    EXPECT_EQ(a, u"a");
    EXPECT_EQ(N("a") + N("b") + "c" + std::string("d"), "abcd");
}

TEST(BasicString, CopyToNewArrayHasTheTerminator) {
    const W w(u"Zn");
    std::unique_ptr<char16_t[]> copy(w.CopyToNewArray());
    EXPECT_EQ(copy[0], u'Z');
    EXPECT_EQ(copy[1], u'n');
    EXPECT_EQ(copy[2], u'\0');
    std::unique_ptr<char16_t[]> empty(W().CopyToNewArray());
    EXPECT_EQ(empty[0], u'\0');
}

// count is the number of replacements that Replace must return; result is the text it must leave
// behind.
struct ReplaceCase {
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    const char16_t* result;
    int count;
};

// Printable form of a case text for test names (control characters escaped).
std::string Shown(const char16_t* text) {
    std::string out;
    for (char c : N(text)) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return '"' + out + '"';
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReplaceCase.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << Shown(c.text) << ": " << Shown(c.from) << " -> " << Shown(c.to);
}

class ReplaceCases : public ::testing::TestWithParam<ReplaceCase> {};

// Replaced text is not searched again: "aaaa" with aa -> a matches at 0 and 2 and gives "aa",
// where rescanning would shrink it to "a". With a -> aa, rescanning would never end.
TEST_P(ReplaceCases, ReplacesLeftToRightWithoutRescanning) {
    const ReplaceCase& c = GetParam();
    W w(c.text);
    EXPECT_EQ(w.Replace(c.from, c.to), c.count);
    EXPECT_EQ(w, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    BasicString, ReplaceCases,
    ::testing::Values(ReplaceCase{u"x%sy%s", u"%s", u"abc", u"xabcyabc", 2},
                      ReplaceCase{u"aaaa", u"aa", u"a", u"aa", 2},
                      ReplaceCase{u"aaa", u"a", u"aa", u"aaaaaa", 3},
                      ReplaceCase{u"abcabc", u"b", u"", u"acac", 2},
                      ReplaceCase{u"ab", u"abc", u"x", u"ab", 0},
                      ReplaceCase{u"abc", u"abc", u"", u"", 1},
                      ReplaceCase{u"abc", u"x", u"y", u"abc", 0},
                      ReplaceCase{u"", u"x", u"y", u"", 0},
                      // An empty search text would never advance: nothing changes.
                      ReplaceCase{u"abc", u"", u"x", u"abc", 0},
                      ReplaceCase{u"", u"", u"x", u"", 0},
                      ReplaceCase{u"Peak $PARAM1 at $PARAM2", u"$PARAM2", u"-0.5", u"Peak $PARAM1 at -0.5", 1}));

struct SplitCase {
    const char16_t* text;
    std::vector<std::u16string> parts;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << Shown(c.text); }

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

// Split returns the size of the list, which starts empty here. The size is asserted before the
// loop because the loop indexes both lists by it.
TEST_P(SplitCases, KeepsOnlyNonEmptyStretchesTrimmed) {
    std::vector<W> parts;
    EXPECT_EQ(W(GetParam().text).Split(u'e', parts), static_cast<int>(GetParam().parts.size()));
    ASSERT_EQ(parts.size(), GetParam().parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i], GetParam().parts[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    BasicString, SplitCases,
    ::testing::Values(SplitCase{u"1.5e-003", {u"1.5", u"-003"}}, SplitCase{u"e5", {u"5"}},
                      SplitCase{u"5e", {u"5"}}, SplitCase{u"1ee2", {u"1", u"2"}},
                      SplitCase{u"1.0", {u"1.0"}}, SplitCase{u"", {}}, SplitCase{u"ee", {}},
                      SplitCase{u" 1 e\t2\r\n", {u"1", u"2"}}, SplitCase{u"1e2e3", {u"1", u"2", u"3"}},
                      // A stretch of blanks is not empty before trimming, so it stays.
                      SplitCase{u"1e e2", {u"1", u"", u"2"}}));

// The list is not cleared first, and the result counts what was already there: one kept part plus
// two new ones gives 3.
TEST(BasicString, SplitAppendsAndCountsAllParts) {
    std::vector<W> parts{W(u"kept")};
    EXPECT_EQ(W(u"1e2").Split(u'e', parts), 3);
    EXPECT_EQ(parts[0], u"kept");
    EXPECT_EQ(parts[2], u"2");
}

TEST(BasicString, TrimRemovesOnlyTheEnds) {
    W w(u" \tx \r\n");
    w.Trim();
    EXPECT_EQ(w, u"x");
    W crlf(u"\r\n");
    crlf.Trim();
    EXPECT_EQ(crlf, u"");
    W inner(u"  a b\tc ");
    inner.Trim();
    EXPECT_EQ(inner, u"a b\tc");
    EXPECT_EQ(W::DefaultTrimSet(), u" \r\n\t");

    W left(u"xxyabx");
    // The argument is a set of characters, not a prefix: x, x and y are removed one by one until
    // a, although the text does not start with "xy".
    left.TrimLeft(u"xy");
    EXPECT_EQ(left, u"abx");
    W right(u"xxyabx");
    right.TrimRight(u"xy");
    EXPECT_EQ(right, u"xxyab");
    W all(u"xyx");
    all.TrimRight(u"xy");
    EXPECT_EQ(all, u"");
    W none(u"ab");
    none.TrimLeft(u"");
    EXPECT_EQ(none, u"ab");
}

// The default set is exactly space, CR, LF and tab: other white space, as
// isspace or iswspace would see it, stays.
TEST(BasicString, TrimKeepsWhiteSpaceOutsideTheSet) {
    const struct {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {
        {u"\vx\f", u"\vx\f"},
        {u" \v x \f ", u"\v x \f"},
        {u"\u00A0x\u3000", u"\u00A0x\u3000"},
        {u"\t\u00A0\r\n", u"\u00A0"},
    };
    for (const auto& c : cases) {
        W w(c.text);
        w.Trim();
        EXPECT_EQ(w, c.trimmed) << N(c.text);
    }
}

// Positions count from 0 and the second argument is an end position, not a length: Mid(2, 6) cuts
// " cd " and trims it to "cd". An end beyond the text is clipped, and one before the start gives
// empty text. A start equal to the length 8 is allowed; 9 throws.
TEST(BasicString, MidIsTrimmedAndChecksItsStart) {
    const W w(u"ab cd ef");
    EXPECT_EQ(w.Mid(2, 6), u"cd");
    EXPECT_EQ(w.Mid(5), u"ef");
    EXPECT_EQ(w.Mid(0, 100), u"ab cd ef");
    EXPECT_EQ(w.Mid(8), u"");
    EXPECT_EQ(w.Mid(4, 3), u"");
    EXPECT_THROW(w.Mid(9), std::out_of_range);
    EXPECT_THROW(w.Mid(-1, 2), std::out_of_range);
}

TEST(BasicString, JoinPutsTheSeparatorBetweenItems) {
    W w(u"old");
    w.Join(std::vector<char16_t*>{}, u", ");
    EXPECT_EQ(w, u"");

    w.Join({u"a", u"b"}, u", ");
    EXPECT_EQ(w, u"a, b");
    w.Join({u"only"}, u", ");
    EXPECT_EQ(w, u"only");
    // A null item counts as empty text but keeps its place, so both separators appear.
    w.Join({u"a", nullptr, u"c"}, u"|");
    EXPECT_EQ(w, u"a||c");

    // The debug list holds new[] texts.
    std::unique_ptr<char16_t[]> l1(W(u"line 1").CopyToNewArray());
    std::unique_ptr<char16_t[]> l2(W(u"line 2").CopyToNewArray());
    // The list only borrows the buffers; l1 and l2 still free them, so Join may read the items but
    // must not release them.
    const std::vector<char16_t*> debug{l1.get(), l2.get()};
    w.Join(debug, u"\r\n");
    EXPECT_EQ(w, u"line 1\r\nline 2");
}

TEST(BasicString, NarrowClassKeepsTheUtilities) {
    N n("a%sb");
    EXPECT_EQ(n.Replace("%s", "-"), 1);
    EXPECT_EQ(n, "a-b");
    std::vector<N> parts;
    EXPECT_EQ(N("2e-1").Split('e', parts), 2);
    EXPECT_EQ(parts[1], "-1");
}

}  // namespace
