// Substances in x units converted to index units, and the look-ups by name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/SubstanceSpecs.h"
#include "evaluation/pipeline/DebugTrace.h"

using synthetic::ChainFixture;
using synthetic::MakeSubstances;
using synthetic::Substance;
using synthetic::SubstanceListPtr;

namespace {

// A curve of 41 points from 0.5 V in steps of 0.25 V, smoothing margin 4.
class GetSubSpecsTest : public ::testing::Test {
protected:
    // With these three values index = (x - 0.5) / 0.25 + 1, so x = 0.5 is point 1 and x = 10.5 is
    // point 41. Widths and tolerances have no origin and are only divided by 0.25.
    static constexpr int kLen = 41;
    static constexpr double kStart = 0.5;
    static constexpr double kStep = 0.25;

    GetSubSpecsTest() : chain(4) {}

    // Converts; the result (null when none) is owned by the test.
    SubstanceListPtr Convert(const std::vector<Substance>& specs, int traceFlags = 0) {
        // The input is kept in a member and so outlives the call, which lets a test compare it
        // with the output afterwards.
        input = MakeSubstances(specs);
        // The slot starts as null and its content is handed to the returned pointer. A test that
        // puts a list of its own into the slot must call GetSubSpecs directly, or that list would
        // be owned twice.
        TSubstanceList* out = nullptr;
        GetSubSpecs(chain.context, input.get(), kLen, traceFlags, out, chain.messages, chain.debug, kStart, kStep);
        return SubstanceListPtr(out);
    }

    ChainFixture chain;
    SubstanceListPtr input;
};

// A complete substance in x units that converts without errors. In index units it has Umid 5, Tol
// 2, WMin 1 and WMax 4; tests change only the fields they are about.
Substance Plain(const char16_t* name, int baseLineType = 1) {
    Substance s;
    s.name = name;
    s.Umid = 1.5;
    s.Tol = 0.5;
    s.WMin = 0.25;
    s.WMax = 1.0;
    s.Ithr = 0.003;
    s.baseLineType = baseLineType;
    return s;
}

struct ConversionCase {
    const char* what;
    // A pointer to a member selects the field under test, so one test body serves all four
    // quantities and the other fields keep their values from Plain.
    double Substance::*field;
    double x;
    double expected;
};

std::ostream& operator<<(std::ostream& os, const ConversionCase& c) { return os << c.what; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ConversionTable : public GetSubSpecsTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTable, GivesIndexUnits) {
    const ConversionCase& c = GetParam();
    Substance s = Plain(u"Pb");
    s.*(c.field) = c.x;
    SubstanceListPtr out = Convert({s});
    ASSERT_NE(out, nullptr);
    const TSubstance& r = (*out)[1];
    // The input and output structures are different types, so the member pointer cannot be applied
    // to the result and is mapped by comparison instead. WMax is what remains at the end; a
    // further field would need a branch of its own.
    const double got = c.field == &Substance::Umid  ? r.Umid
                       : c.field == &Substance::Tol ? r.Tol
                       : c.field == &Substance::WMin ? r.WMin
                                                     : r.WMax;
    EXPECT_DOUBLE_EQ(got, c.expected) << c.what;
}

// Positions and widths follow different rules. Umid 1.6 gives 1.1 / 0.25 + 1 = 5.4, and 0.0 gives
// -2 + 1 = -1, which stays below the curve. Tol 0.5 gives 0.5 / 0.25 = 2 without the shift by one.
INSTANTIATE_TEST_SUITE_P(
    Fields, ConversionTable,
    ::testing::Values(ConversionCase{"Umid on a point", &Substance::Umid, 1.5, 5.0},
                      ConversionCase{"Umid at the start is index 1", &Substance::Umid, 0.5, 1.0},
                      ConversionCase{"Umid before the curve is not clamped", &Substance::Umid, 0.0, -1.0},
                      ConversionCase{"Umid between points", &Substance::Umid, 1.6, 5.4},
                      ConversionCase{"Tol in point steps", &Substance::Tol, 0.5, 2.0},
                      ConversionCase{"WMin in point steps", &Substance::WMin, 0.75, 3.0},
                      ConversionCase{"WMax in point steps", &Substance::WMax, 1.0, 4.0}));

TEST_F(GetSubSpecsTest, KeepsTheOtherFieldsAndTheInputUnchanged) {
    Substance s = Plain(u"Cd", 5);
    s.Ithr = 0.125;
    s.singleBase = 1;
    // The substance names itself as its fused ion. The name is found and the types are equal by
    // nature, so the list passes the check with a single entry.
    s.fusedIons = {u"Cd"};
    SubstanceListPtr out = Convert({s});
    ASSERT_NE(out, nullptr);
    const TSubstance& r = (*out)[1];
    EXPECT_EQ(synthetic::Text(r.name), u"Cd");
    EXPECT_EQ(r.Ithr, 0.125);
    EXPECT_EQ(r.baseLineType, 5);
    EXPECT_EQ(r.singleBase, 1);
    ASSERT_EQ(r.fusedIonCount, 1);
    EXPECT_EQ(synthetic::Text(r.fusedIons[0]), u"Cd");
    // Compares the addresses, since the texts are equal anyway. Shared texts would be released
    // twice or vanish with the input.
    EXPECT_NE(r.name, (*input)[1].name) << "the output owns its own texts";
    // Still in x units; a conversion in place would show 5 here.
    EXPECT_EQ((*input)[1].Umid, 1.5);
    EXPECT_TRUE(chain.messages.empty());
}

struct ManualCase {
    const char* what;
    // The flags are integers and decide for each limit separately whether it is converted and
    // limited or copied as it is.
    int startSet;
    double start;
    int endSet;
    double end;
    double expectedStart;
    double expectedEnd;
};

std::ostream& operator<<(std::ostream& os, const ManualCase& c) { return os << c.what; }

class ManualLimits : public GetSubSpecsTest, public ::testing::WithParamInterface<ManualCase> {};

// Conversion comes first and the limits are applied to the index. A start of 2.0 becomes 7 and
// stays; 1.125 becomes 3.5 and is raised to 4; an end of 9.625 becomes 37.5 and is lowered to 37.
// Without its flag an end of 20.0 remains 20.0, although it is never a valid index on this curve
// as converted.
TEST_P(ManualLimits, AreConvertedAndClampedOnlyWhenSet) {
    const ManualCase& c = GetParam();
    Substance s = Plain(u"Zn", 2);
    s.startSet = c.startSet;
    s.manualStart = c.start;
    s.endSet = c.endSet;
    s.manualEnd = c.end;
    SubstanceListPtr out = Convert({s});
    ASSERT_NE(out, nullptr);
    EXPECT_DOUBLE_EQ((*out)[1].manualStart, c.expectedStart) << c.what;
    EXPECT_DOUBLE_EQ((*out)[1].manualEnd, c.expectedEnd) << c.what;
}

// HWFIL 4, len 41: the manual limits stay within 4..37.
INSTANTIATE_TEST_SUITE_P(
    Clamps, ManualLimits,
    ::testing::Values(ManualCase{"inside", 1, 2.0, 1, 5.0, 7.0, 19.0},
                      ManualCase{"start before the margin is raised", 1, 0.0, 1, 5.0, 4.0, 19.0},
                      ManualCase{"start half a point before the margin", 1, 1.125, 1, 5.0, 4.0, 19.0},
                      ManualCase{"start on the margin", 1, 1.25, 1, 5.0, 4.0, 19.0},
                      ManualCase{"end beyond the last point is lowered", 1, 2.0, 1, 20.0, 7.0, 37.0},
                      ManualCase{"end on the margin", 1, 2.0, 1, 9.5, 7.0, 37.0},
                      ManualCase{"end half a point beyond the margin", 1, 2.0, 1, 9.625, 7.0, 37.0},
                      ManualCase{"only the end set: start keeps its x value", 0, 0.0, 1, 20.0, 0.0, 37.0},
                      ManualCase{"only the start set: end keeps its x value", 1, 0.0, 0, 20.0, 4.0, 20.0},
                      ManualCase{"any non-zero flag counts as set", 2, 2.0, -1, 5.0, 7.0, 19.0},
                      ManualCase{"start beyond the computed range is lowered", 1, 20.0, 1, 30.0, 37.0, 37.0},
                      ManualCase{"end before the computed range is raised", 1, -3.0, 1, 0.0, 4.0, 4.0}));

TEST_F(GetSubSpecsTest, ConvertsEachSlopeOnlyWhenItsFlagIsSet) {
    Substance both = Plain(u"A");
    // Slopes are per x unit and become slopes per point, so they are multiplied by the step where
    // widths are divided: 2.0 * 0.25 = 0.5 and -4.0 * 0.25 = -1.
    both.slope1 = 2.0;
    both.slope2 = -4.0;
    both.slope1Set = 1;
    both.slope2Set = 1;
    // The copies differ from the first only in name and in one cleared flag. The value behind a
    // cleared flag is still present and has to come through unconverted.
    Substance first = both;
    first.name = u"B";
    first.slope2Set = 0;
    Substance second = both;
    second.name = u"C";
    second.slope1Set = 0;
    SubstanceListPtr out = Convert({both, first, second});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ((*out)[1].slope1, 0.5);
    EXPECT_EQ((*out)[1].slope2, -1.0);
    EXPECT_EQ((*out)[2].slope1, 0.5);
    EXPECT_EQ((*out)[2].slope2, -4.0);
    EXPECT_EQ((*out)[3].slope1, 2.0);
    EXPECT_EQ((*out)[3].slope2, -1.0);
}

TEST_F(GetSubSpecsTest, FusedIonsOfOneBaseLineTypePass) {
    Substance a = Plain(u"Pb", 3);
    a.fusedIons = {u"tl"};  // found ignoring case
    Substance b = Plain(u"Tl", 3);
    b.fusedIons = {u"Pb"};
    SubstanceListPtr out = Convert({a, b});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Count(), 2);
    EXPECT_TRUE(chain.messages.empty());
    // An empty trace also shows that both fused-ion names were found, as a failed look-up would
    // have left a line.
    EXPECT_TRUE(chain.debug.empty());
}

TEST_F(GetSubSpecsTest, FusedIonOfAnotherTypeRecords20003AndGivesNoList) {
    // One-sided: Tl does not name Pb back, and its type differs.
    Substance a = Plain(u"Pb", 1);
    a.fusedIons = {u"Tl"};
    Substance b = Plain(u"Tl", 3);
    b.fusedIons = {u"Pb"};
    input = MakeSubstances({a, b});
    TSubstanceList keep;
    // The slot points to a list on the stack, so this test does without Convert, whose owning
    // pointer would try to delete it. The address must be the same afterwards: on an error nothing
    // is stored.
    TSubstanceList* out = &keep;
    GetSubSpecs(chain.context, input.get(), kLen, 0, out, chain.messages, chain.debug, kStart, kStep);
    EXPECT_EQ(out, &keep) << "the caller's slot is left as it was";
    // Exactly one record is expected, although the types 1 and 3 differ whichever of the two
    // entries is looked at.
    ASSERT_EQ(chain.MessageCodes(), std::vector<int>{20003});
    EXPECT_EQ(chain.messages[0]->type, 1);
    EXPECT_EQ(chain.messages[0]->paramCount, 0);
}

TEST_F(GetSubSpecsTest, FusedIonNamingNoSubstanceStopsWithAnErrorNamingIt) {
    Substance a = Plain(u"Pb");
    // The unknown name comes first and Tl, known but of another type, second. Stopping at Xx means
    // that neither the type error 20003 nor a line about Yy may appear.
    a.fusedIons = {u"Xx", u"Tl"};
    // Had the conversion gone on, Tl's unknown name and type would show.
    Substance b = Plain(u"Tl", 3);
    b.fusedIons = {u"Yy"};
    SubstanceListPtr out = Convert({a, b});
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(chain.MessageCodes(), std::vector<int>{UnknownFusedIonMessage});
    EXPECT_EQ(chain.messages[0]->type, 1);
    ASSERT_EQ(chain.messages[0]->paramCount, 2);
    // The first parameter is the substance that holds the listing, the second the name that could
    // not be found.
    EXPECT_EQ(std::u16string(chain.messages[0]->params[0]), u"Pb");
    EXPECT_EQ(std::u16string(chain.messages[0]->params[1]), u"Xx");
    // Comparing the whole trace, not searching it, proves that there was one failed look-up and no
    // other.
    EXPECT_EQ(chain.DebugLines(), std::vector<std::u16string>{u"Error in GetSubsProp. Name='Xx'"});
}

TEST_F(GetSubSpecsTest, TracesInputOutputAndAxis) {
    SubstanceListPtr out = Convert({Plain(u"Pb")}, TraceGetSubSpecs);
    ASSERT_NE(out, nullptr);
    const std::vector<std::u16string> lines = chain.DebugLines();
    // "GetSubSpecs in", 9 dump lines, the axis line, "GetSubSpecs out", 9 lines.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], u"GetSubSpecs in");
    EXPECT_EQ(lines[2], u"Pb");
    EXPECT_EQ(lines[10], u"ustart,ustep,len = 5.000000000000000e-001, 2.500000000000000e-001, 4.100000000000000e+001");
    EXPECT_EQ(lines[11], u"GetSubSpecs out");
    // The third line of the output dump shows Umid as index 5, not as 1.5, so this dump was taken
    // after the conversion.
    EXPECT_EQ(lines[14], u"Umid = 5.000000000000000");
}

TEST_F(GetSubSpecsTest, TracedFailureEndsWithTheContainerText) {
    // The dump of the missing output list: the export reports it as 30000.
    Substance a = Plain(u"Pb", 1);
    a.fusedIons = {u"Tl"};
    // The types 1 and 5 differ, so the conversion ends with 20003 and no output list, and the
    // trace then tries to dump a list that is not there.
    input = MakeSubstances({a, Plain(u"Tl", 5)});
    TSubstanceList* out = nullptr;
    // EXPECT_THROW would check only the type of the exception; catching it by hand allows the text
    // to be compared too.
    try {
        GetSubSpecs(chain.context, input.get(), kLen, TraceGetSubSpecs, out, chain.messages, chain.debug,
                    kStart, kStep);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
    }
    EXPECT_EQ(out, nullptr);
    // The message was recorded before the exception, so a caller still finds the real cause in the
    // list. The heading is the last trace line because the dump failed right after it.
    EXPECT_EQ(chain.MessageCodes(), std::vector<int>{20003});
    EXPECT_EQ(chain.DebugLines().back(), u"GetSubSpecs out");
}

// With trace flags 0 no dump takes part, so here the exception comes from the missing input
// itself.
TEST_F(GetSubSpecsTest, MissingListThrows) {
    TSubstanceList* out = nullptr;
    try {
        GetSubSpecs(chain.context, nullptr, kLen, 0, out, chain.messages, chain.debug, kStart, kStep);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
    }
}

// ---- Look-ups by name ---------------------------------------------------------

class ByName : public ::testing::Test {
protected:
    // The order is part of the tests. Pb and pb differ only in case, so it shows which one wins,
    // and Cu is last and lists Cd, so a not-found position mistaken for the last entry would give
    // a visible wrong answer.
    ByName() {
        Substance pb = Plain(u"Pb");
        pb.fusedIons = {u"Tl"};
        Substance last = Plain(u"Cu");
        last.fusedIons = {u"Cd"};
        list = MakeSubstances({pb, Plain(u"Cd"), Plain(u"pb"), last});
    }
    SubstanceListPtr list;
    // Used without a chain, so the fixture owns the lines and its destructor releases them, each
    // as an array.
    TDebugList debug;
    ~ByName() override {
        for (char16_t* line : debug) delete[] line;
    }
};

TEST_F(ByName, GetSubsPropFindsTheFirstIgnoringCase) {
    // Entry 3, pb, would match as well; the answer 1 shows that the search goes from the front and
    // stops at the first match.
    EXPECT_EQ(GetSubsProp(debug, list.get(), u"PB"), 1);
    EXPECT_EQ(GetSubsProp(debug, list.get(), u"cd"), 2);
    EXPECT_EQ(GetSubsProp(debug, list.get(), u"Cu"), 4);
    EXPECT_TRUE(debug.empty());
}

TEST_F(ByName, GetSubsPropAnswersAnUnknownNameWithOneDebugLine) {
    EXPECT_EQ(GetSubsProp(debug, list.get(), u"P"), SubstanceNotFound) << "a prefix is no match";
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(synthetic::Text(debug[0]), u"Error in GetSubsProp. Name='P'");
    // FindSubstance reports a miss as a null pointer where GetSubsProp returns SubstanceNotFound.
    // It comes after the checks of debug, so lines it may add do not disturb the count.
    EXPECT_EQ(FindSubstance(debug, list.get(), u"Ü"), nullptr) << "only A-Z fold";
}

TEST_F(ByName, HasFusedIon) {
    // Both the substance and the ion are matched without regard to case. The ions are those of the
    // first Pb; the later pb has none and would give false.
    EXPECT_TRUE(HasFusedIon(list.get(), u"pb", debug, u"TL"));
    EXPECT_FALSE(HasFusedIon(list.get(), u"Pb", debug, u"Cd"));
    // A listing counts in one direction only, and an empty listing is a plain false without a
    // trace line.
    EXPECT_FALSE(HasFusedIon(list.get(), u"Cd", debug, u"Pb"));
    EXPECT_TRUE(debug.empty());
    // An unknown name lists nothing; -1 read as a position would have been
    // the last substance, which does list Cd.
    EXPECT_FALSE(HasFusedIon(list.get(), u"Hg", debug, u"Cd"));
    EXPECT_EQ(debug.size(), 1u);
}

TEST_F(ByName, SubstanceOfPeakNeverReadsTheLastSubstanceForAnUnknownName) {
    TResult peak{};
    // The name in a peak record is a pointer to writable text, so the test uses local arrays in
    // place of literals; they outlive the calls that read them.
    char16_t known[] = u"CD";
    peak.substanceName = known;
    // Comparing addresses shows that the reference leads to the entry in the list and not to a
    // copy of it.
    EXPECT_EQ(&SubstanceOfPeak(debug, list.get(), peak), &(*list)[2]);
    char16_t unknown[] = u"Hg";
    peak.substanceName = unknown;
    try {
        // A reference cannot express "not found", so the miss has to be an exception. Entry 4
        // exists and would be a plausible but wrong answer.
        SubstanceOfPeak(debug, list.get(), peak);
        FAIL() << "an unknown substance must not resolve";
    } catch (const char* text) {
        EXPECT_STREQ(text, "SubstanceOfPeak() peak of an unknown substance");
    }
}

TEST_F(ByName, MissingListThrows) {
    // A missing list is an exception, unlike an unknown name, which is an ordinary answer with a
    // trace line.
    EXPECT_THROW(GetSubsProp(debug, nullptr, u"Pb"), const char*);
}

}  // namespace
