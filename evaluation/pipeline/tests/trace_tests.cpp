// Debug lines: numbers in the number text in place of "%s", and the dumps of
// peak and substance lists.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MessageLists.h"
#include "evaluation/pipeline/DebugTrace.h"
#include "platform/wide_text.h"

namespace {

// Takes ownership of the line and frees it once its text is copied. A null line becomes a visible
// marker, because a string cannot be built from a null pointer, and the comparison then fails with
// readable text.
std::u16string Take(char16_t* line) {
    std::u16string text = line != nullptr ? line : u"<null>";
    delete[] line;
    return text;
}

// A debug list that releases its lines.
struct Debug {
    // Held by pointer because ReleaseDebugVector takes the address of the pointer. The destructor
    // also runs when an ASSERT leaves the test early.
    DebugList* lines = new DebugList();
    ~Debug() { ReleaseDebugVector(&lines); }
    // Returns copies, so the texts stay valid after the lines are released.
    std::vector<std::u16string> Texts() const { return std::vector<std::u16string>(lines->begin(), lines->end()); }
};

}  // namespace

// The whole list of values, joined by a comma and a space, goes into each placeholder; values are
// not dealt out one per placeholder. Thus {1, -2} in "a %s b %s" appears in full twice. With no
// values the placeholder vanishes, and a null format gives an empty line. Zero is written as 0.0,
// and magnitudes from 1 to below 10 have no exponent.
TEST(FormatTraceLine, NumbersJoinedInPlaceOfEveryPlaceholder) {
    struct Case {
        const char16_t* format;
        std::vector<double> values;
        std::u16string expected;
    } cases[] = {
        {u"DoEvalIn, ustart,ustep,uend=%s", {0, 0.025, 1},
         u"DoEvalIn, ustart,ustep,uend=0.0, 2.500000000000000e-002, 1.000000000000000"},
        {u"a %s b %s", {1, -2}, u"a 1.000000000000000, -2.000000000000000 b 1.000000000000000, -2.000000000000000"},
        {u"no placeholder", {3}, u"no placeholder"},
        {u"%s", {1e-8}, u"1.000000000000000e-008"},
        {u"%s", {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()},
         u"Infinity, NaN"},
        {nullptr, {5}, u""},
        {u"empty=%s.", {}, u"empty=."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Take(FormatTraceLine(c.format, c.values)), c.expected);
    }
}

// Passes the numbers as separate arguments instead of a vector. Integers take the same number text
// as doubles, and both kinds can be mixed in one call, as with 4 and 17.5.
TEST(FormatTraceLine, IntArgumentsAreWrittenAsDoubles) {
    EXPECT_EQ(Take(FormatTraceLine(u"Spike at: %s", 12)), u"Spike at: 1.200000000000000e+001");
    EXPECT_EQ(Take(FormatTraceLine(u"base = %s", 1)), u"base = 1.000000000000000");
    EXPECT_EQ(Take(FormatTraceLine(u"{x1,x2}= %s", 4, 17.5)), u"{x1,x2}= 4.000000000000000, 1.750000000000000e+001");
}

TEST(DuplicateText, CopiesAndNeverReturnsNull) {
    const char16_t* source = u"Next: Smooth";
    char16_t* copy = DuplicateText(source);
    // Compares addresses, not text. The copy must be an allocation of its own, since Take applies
    // delete[] to it and the source is a literal.
    EXPECT_NE(copy, source);
    EXPECT_EQ(Take(copy), u"Next: Smooth");
    // An empty result, not the "<null>" marker of Take, shows that a null source still yields a
    // real line.
    EXPECT_EQ(Take(DuplicateText(nullptr)), u"");
}

TEST(DumpResults, NineteenLinesPerPeakInFieldOrder) {
    // Only the first of the two peaks is filled in; the second shows what default fields look
    // like. Front and rear values always differ, so a swapped pair would change the expected text.
    TResultList list(2);
    TResult& r = list[1];
    r.substanceName = trel::platform::WideCopyToNew(u"Pb");
    r.inflexionXFrontCoarse = 12;
    r.inflexionXRearCoarse = 20;
    r.inflexionXFrontFine = 12.5;
    r.inflexionXRearFine = 19.25;
    r.inflexionYFrontFine = 0.5;
    r.inflexionYRearFine = -0.5;
    r.peakXCoarse = 16;
    r.peakYCoarse = 3;
    r.limitModeFront = -2;
    r.limitModeRear = 1;
    r.limitXFrontCoarse = 8;
    r.limitXRearCoarse = 24;
    r.limitYFrontCoarse = 0.25;
    r.limitYRearCoarse = 0.75;
    r.baseLineType = 7;
    r.maxPeakX = 16.5;
    r.maxPeakY = 3.5;
    r.peakHeight = 2;
    r.peakArea = 10;
    r.diffFirstDeriv = 1;
    Debug debug;
    DumpResults(*debug.lines, &list);
    // The name is freed before the lines are read, so the dump must have stored a copy of it.
    delete[] r.substanceName;
    const std::vector<std::u16string> lines = debug.Texts();
    // Two peaks of 19 lines each. A peak gives two lines for its name and 17 for its 20 numbers,
    // because limit mode, limit x and feet y each put a front and rear pair on one line. The
    // assertion also guards the fixed indexes used below.
    ASSERT_EQ(lines.size(), 38u);
    const std::vector<std::u16string> first(lines.begin(), lines.begin() + 19);
    EXPECT_EQ(first, (std::vector<std::u16string>{
                         u"Substance name:",
                         u"Pb",
                         u" inflexion x front coarse: 1.200000000000000e+001",
                         u" inflexion x rear coarse: 2.000000000000000e+001",
                         u" inflexion x front fine: 1.250000000000000e+001",
                         u" inflexion x rear fine: 1.925000000000000e+001",
                         u" inflexion y front fine: 5.000000000000000e-001",
                         u" inflexion y rear fine: -5.000000000000000e-001",
                         u" peak x coarse: 1.600000000000000e+001",
                         u" peak y coarse: 3.000000000000000",
                         u" limit mode (front, rear): -2.000000000000000, 1.000000000000000",
                         u" limit x coarse (front, rear): 8.000000000000000, 2.400000000000000e+001",
                         u" feet y coarse (y at xfront, xrear): 2.500000000000000e-001, 7.500000000000000e-001",
                         u" base line type: 7.000000000000000",
                         u" peak max x adjusted for sloping base: 1.650000000000000e+001",
                         u" peak max y adjusted for sloping base: 3.500000000000000",
                         u" peak height: 2.000000000000000",
                         u" peak area: 1.000000000000000e+001",
                         u" max-min of 1.derivative: 1.000000000000000",
                     }));
    // A peak without a name still gives a line (an empty one).
    EXPECT_EQ(lines[20], u"");
    // The second peak starts at index 19 with its heading and has its name at 20, so its first
    // number is at 21.
    EXPECT_EQ(lines[21], u" inflexion x front coarse: 0.0");
}

TEST(DumpSubstances, NineLinesAndTheFusedIons) {
    TSubstanceList list(2);
    list[1].name = trel::platform::WideCopyToNew(u"Cd");
    list[1].Umid = -0.6;
    list[2].name = trel::platform::WideCopyToNew(u"Pb");
    list[2].baseLineType = 3;
    list[2].singleBase = 1;
    // The count has to match the length of the array allocated next.
    list[2].fusedIonCount = 3;
    list[2].fusedIons = new char16_t*[3]{trel::platform::WideCopyToNew(u"Cd"), trel::platform::WideCopyToNew(u"Zn"),
                                         trel::platform::WideCopyToNew(u"Cu")};
    {
        Debug debug;
        DumpSubstances(*debug.lines, &list);
        const std::vector<std::u16string> lines = debug.Texts();
        // A substance takes 9 lines. Fused ions add a heading and one line per ion, so the second
        // gives 9 + 1 + 3 = 13.
        ASSERT_EQ(lines.size(), 9u + 13u);
        // The first substance never sets its base line type, so the 1 expected for base is the
        // default, while the other unset numbers are 0.0.
        EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.begin() + 9),
                  (std::vector<std::u16string>{u"Name", u"Cd", u"Umid = -6.000000000000000e-001", u"Tol = 0.0",
                                                u"WMin = 0.0", u"WMax = 0.0", u"Ithr = 0.0",
                                                u"base = 1.000000000000000", u"singlebase = 0.0"}));
        // The second substance starts at index 9 and its base is the eighth line, 9 + 7 = 16. From
        // there the slice covers base, singlebase and the fused ions.
        EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 16, lines.end()),
                  (std::vector<std::u16string>{u"base = 3.000000000000000", u"singlebase = 1.000000000000000",
                                                u"fused ions:", u"Cd", u"Zn", u"Cu"}));
        // Each line is a copy the list owns: the names are released by their
        // own list afterwards, once.
        EXPECT_NE((*debug.lines)[1], list[1].name);
    }
    // DeleteSubstances gets a list made with new, as the original is a local variable that goes
    // away at the end of the test by itself.
    TSubstanceList* owned = new TSubstanceList(list);
    DeleteSubstances(owned);
}

// Separates an empty list, which is valid and writes nothing, from a null one, which is an error.
TEST(Dumps, EmptyListsWriteNothingAndMissingListsThrow) {
    Debug debug;
    TResultList noPeaks;
    TSubstanceList noSubstances;
    DumpResults(*debug.lines, &noPeaks);
    DumpSubstances(*debug.lines, &noSubstances);
    EXPECT_TRUE(debug.lines->empty());
    // The unary plus turns each lambda into a plain function pointer. The two closures have
    // different types, and the braced list needs one common type.
    for (auto dump : {+[](DebugList& d) { DumpResults(d, nullptr); }, +[](DebugList& d) { DumpSubstances(d, nullptr); }}) {
        try {
            dump(*debug.lines);
            ADD_FAILURE() << "no throw";
        } catch (const char* text) {
            EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
        }
    }
}
