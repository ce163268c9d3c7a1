// Spike elimination.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/SpikeElim.h"

namespace {

using Curve = COneBasedNumericArray<double>;
using Positions = COneBasedNumericArray<int>;

// Owns everything a run hands back: both result arrays and the trace lines. The slots start out
// null, so a test can tell whether a call filled them.
class SpikeElimTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Both slots are still null here after a test whose calls all threw, so this release also
        // runs on null slots.
        SafeDeleteArray(spikes);
        SafeDeleteArray(out);
        // The lines are arrays, hence delete[]. Freeing does not empty the vector, so a test that
        // frees lines itself must also clear debug, or they would be freed twice here.
        for (char16_t* line : debug) delete[] line;
    }

    // Runs SpikeElim on values; the outputs stay in spikes and out.
    void Run(const std::vector<double>& values, bool limitSwitch, int traceFlags = 0)
    {
        // The input array is gone when Run returns, so the results read later must be arrays of
        // their own.
        const Curve data(values);
        SpikeElim(context, &data, limitSwitch, traceFlags, spikes, debug, out);
        // ASSERT macros return from the enclosing function and need it to be void, which is why
        // Run delivers its results through the fields.
        ASSERT_NE(spikes, nullptr);
        ASSERT_NE(out, nullptr);
    }

    // Both accessors dereference their slot, so they may only be called once a run has filled it.
    std::vector<int> SpikeList() const { return std::vector<int>(spikes->begin(), spikes->end()); }
    std::vector<double> Cleaned() const { return std::vector<double>(out->begin(), out->end()); }
    std::vector<std::u16string> Lines() const
    {
        // Builds strings from the raw pointers, so that tests compare the text and not the
        // addresses.
        return std::vector<std::u16string>(debug.begin(), debug.end());
    }

    CTrelEvaluation context;
    Positions* spikes = nullptr;
    Curve* out = nullptr;
    std::vector<char16_t*> debug;
};

// Positions count from 1 and must lie in 1..n: Flat(10, 1.0, 5, 2.0) sets v[4] and leaves nine
// points at 1.0.
std::vector<double> Flat(int n, double level, int position, double value)
{
    std::vector<double> v(static_cast<std::size_t>(n), level);
    v[static_cast<std::size_t>(position - 1)] = value;
    return v;
}

struct SinglePoint
{
    const char* name;
    double level;
    int position;  // of N = 10 points
    double value;
    bool limitSwitch;
    bool spike;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SinglePoint. Without it a failing case would be printed as raw bytes.
void PrintTo(const SinglePoint& c, std::ostream* os) { *os << c.name; }

class SinglePointTest : public SpikeElimTest, public ::testing::WithParamInterface<SinglePoint>
{};

TEST_P(SinglePointTest, IsReplacedByTheMeanOfItsNeighboursOnlyWhenItIsASpike)
{
    const SinglePoint& c = GetParam();
    const std::vector<double> input = Flat(10, c.level, c.position, c.value);
    Run(input, c.limitSwitch);
    std::vector<double> expected = input;
    if (c.spike) {
        // Both neighbours sit at the level, so their mean is the level itself, (1.0 + 1.0) / 2 =
        // 1.0, and the exact comparison below holds.
        expected[static_cast<std::size_t>(c.position - 1)] = c.level;
        EXPECT_EQ(SpikeList(), std::vector<int>{c.position});
    } else {
        EXPECT_TRUE(SpikeList().empty());
    }
    EXPECT_EQ(Cleaned(), expected);
}

// With N = 10 the tested positions run from 3 to N - 2 = 8: the same jump to 2.0 counts at 3 and 8
// but not at 2 and 9. Further rows bracket each limit from both sides. A value of 1.07 exceeds the
// narrow limit but not the wide one, and 2e-10 lies between the two floors, so these rows fail if
// the switch is read the wrong way round. The names become test names and must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, SinglePointTest,
    ::testing::Values(
        SinglePoint{"RaisedInside", 1.0, 5, 2.0, true, true},
        SinglePoint{"FirstCandidate", 1.0, 3, 2.0, true, true},
        SinglePoint{"LastCandidate", 1.0, 8, 2.0, true, true},
        SinglePoint{"Lowered", 1.0, 6, -3.0, true, true},
        SinglePoint{"SecondPointNeverTested", 1.0, 2, 2.0, true, false},
        SinglePoint{"PointBeforeLastNeverTested", 1.0, 9, 2.0, true, false},
        // Wide limit 0.18 + 3e-10: an excursion of 0.18 is not above it at 15 digits.
        SinglePoint{"WideLimitReached", 1.0, 5, 1.18, true, false},
        SinglePoint{"WideLimitPassed", 1.0, 5, 1.19, true, true},
        // Narrow limit 0.06 + 9e-11.
        SinglePoint{"NarrowLimitReached", 1.0, 5, 1.06, false, false},
        SinglePoint{"NarrowLimitPassed", 1.0, 5, 1.07, false, true},
        SinglePoint{"WideLimitOnNarrowCurve", 1.0, 5, 1.07, true, false},
        // Around zero only the absolute floor counts: 3e-10 wide, 9e-11 narrow.
        SinglePoint{"FloorWidePassed", 0.0, 5, 5e-10, true, true},
        SinglePoint{"FloorWideMissed", 0.0, 5, 2e-10, true, false},
        SinglePoint{"FloorNarrowPassed", 0.0, 5, 5e-10, false, true},
        SinglePoint{"FloorNarrowSmall", 0.0, 5, 2e-10, false, true}),
    [](const ::testing::TestParamInfo<SinglePoint>& info) { return std::string(info.param.name); });

TEST_F(SpikeElimTest, TwoPointPlateauIsNoSpike)
{
    std::vector<double> input(12, 1.0);
    // Positions 5 and 6 each lie 1.0 from their neighbours' mean, 3.0 against (1.0 + 3.0) / 2. A
    // lone point that far off is a spike in RaisedInside, so the distance alone does not decide.
    input[4] = input[5] = 3.0;
    Run(input, true);
    EXPECT_TRUE(SpikeList().empty());
    EXPECT_EQ(Cleaned(), input);
}

TEST_F(SpikeElimTest, AfterASpikeTheNextPointIsNeverOne)
{
    // Position 5 is a spike. Once it is replaced (by 0.25), position 6 lies
    // 0.375 from its neighbours' mean and comes back, but its excess equals
    // the one carried from position 5, so it stays.
    std::vector<double> input(12, 0.0);
    input[4] = 1.0;
    input[5] = 0.5;
    Run(input, true);
    EXPECT_EQ(SpikeList(), std::vector<int>{5});
    std::vector<double> expected = input;
    expected[4] = 0.25;
    EXPECT_EQ(Cleaned(), expected);
}

TEST_F(SpikeElimTest, RegularZigZagStraightLineAndFlatCurveHaveNoSpike)
{
    std::vector<double> zigzag;
    std::vector<double> line;
    for (int i = 1; i <= 20; ++i) {
        // Each inner point lies 2.0 from the mean of its neighbours, but all of them do so
        // equally, and none may be reported.
        zigzag.push_back(i % 2 == 0 ? 1.0 : -1.0);
        // Steps of 0.25 are exact in binary, so each inner point equals its neighbours' mean
        // without rounding error.
        line.push_back(0.5 + 0.25 * i);
    }
    for (const std::vector<double>& input : {zigzag, line, std::vector<double>(9, 7.0)}) {
        Run(input, true);
        EXPECT_TRUE(SpikeList().empty());
        EXPECT_EQ(Cleaned(), input);
        Run(input, false);
        EXPECT_TRUE(SpikeList().empty());
    }
}

TEST_F(SpikeElimTest, SpikesFarApartAreAllReplacedInAscendingOrder)
{
    // The gaps of 8 and 15 points keep the spikes from influencing each other, and position 27 is
    // still within the last candidate, 30 - 2 = 28.
    std::vector<double> input(30, 2.0);
    input[3] = 9.0;    // 4
    input[11] = -4.0;  // 12
    input[26] = 5.0;   // 27
    Run(input, true);
    EXPECT_EQ(SpikeList(), (std::vector<int>{4, 12, 27}));
    EXPECT_EQ(Cleaned(), std::vector<double>(30, 2.0));
}

TEST_F(SpikeElimTest, ThreePointsAreCopiedWithoutSearch)
{
    // Three is the smallest accepted length. The candidate range 3..N - 2 is empty, so the middle
    // point stays although it lies 10.0 from its neighbours' mean.
    Run({0.0, 10.0, 0.0}, true);
    EXPECT_TRUE(SpikeList().empty());
    EXPECT_EQ(Cleaned(), (std::vector<double>{0.0, 10.0, 0.0}));
}

TEST_F(SpikeElimTest, TooShortOrMissingDataThrowsAndLeavesTheSlots)
{
    const char* const indexText = "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range";
    for (const std::vector<double>& values :
         {std::vector<double>{}, std::vector<double>{1.0}, std::vector<double>{1.0, 2.0}}) {
        const Curve data(values);
        try {
            SpikeElim(context, &data, true, 1, spikes, debug, out);
            ADD_FAILURE() << values.size() << " points";
        } catch (const char* text) {
            EXPECT_STREQ(text, indexText);
        }
        EXPECT_EQ(spikes, nullptr);
        EXPECT_EQ(out, nullptr);
    }
    try {
        SpikeElim(context, nullptr, true, 0, spikes, debug, out);
        ADD_FAILURE() << "null data";
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
    }
    EXPECT_EQ(spikes, nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(debug.empty());
}

TEST_F(SpikeElimTest, TraceBitWritesOneLinePerSpike)
{
    std::vector<double> input(20, 1.0);
    input[4] = 4.0;
    input[11] = 4.0;
    Run(input, true, TraceSpikeElim);
    // Values from 1 to below 10 are written without an exponent, others with a three-digit one, so
    // 5 and 12 look different.
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"SpikeElim: spike at: 5.000000000000000",
                                                    u"SpikeElim: spike at: 1.200000000000000e+001"}));
    // Empties the list between runs, so that the next check sees only new lines and TearDown does
    // not free these again.
    for (char16_t* line : debug) delete[] line;
    debug.clear();
    // Only bit 0x1 counts: other bits and a negative word without it write nothing.
    Run(input, true, 0x2 | 0x4 | 0x7FFF0000);
    EXPECT_TRUE(debug.empty());
    // The sign bit together with bit 0x1: the word is negative, yet both spikes must be traced.
    Run(input, true, static_cast<int>(0x80000001u));
    EXPECT_EQ(debug.size(), 2u);
}

TEST_F(SpikeElimTest, InputIsUnchangedAndFilledSlotsAreReplaced)
{
    std::vector<double> values(10, 0.0);
    values[4] = 1.0;
    const Curve data(values);
    // Fills both slots with one-element arrays first. The count of 10 and the spike list {5} then
    // prove that the old contents are gone and were not appended to.
    out = new Curve(std::vector<double>{42.0});
    spikes = new Positions(std::vector<int>{99});
    SpikeElim(context, &data, true, 0, spikes, debug, out);
    EXPECT_EQ(std::vector<double>(data.begin(), data.end()), values);
    EXPECT_EQ(out->Count(), 10);
    EXPECT_EQ(SpikeList(), std::vector<int>{5});
}

TEST_F(SpikeElimTest, CleansTheArrayItsOutSlotHolds)
{
    std::vector<double> values(10, 0.0);
    values[4] = 1.0;
    out = new Curve(values);
    // The same array is both the input and the content of the out slot. SpikeElim therefore has to
    // finish reading it before it replaces what the slot holds.
    SpikeElim(context, out, true, 0, spikes, debug, out);
    EXPECT_EQ(Cleaned(), std::vector<double>(10, 0.0));
    EXPECT_EQ(SpikeList(), std::vector<int>{5});
}

}  // namespace
