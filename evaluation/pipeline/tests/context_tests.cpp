// The evaluation context's kernel table and coefficient pairs.

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "evaluation/pipeline/EvaluationContext.h"

namespace {

// scipy.signal.savgol_coeffs(2m+1, 2) for m = 1..40 (see data/make_savgol_kernels.py).
const std::vector<std::vector<double>> kScipyKernels = {
#include "data/savgol_kernels.inc"
};

// The weights that the table keeps off the quadratic rule, as the decimal
// texts they were given in (each the shortest text of its double).
struct StoredWeight
{
    int m;
    // Never negative here: FindStored folds the sign of the position it is asked for, not the one
    // in the table, so a row with a negative i would never match.
    int i;
    double weight;
};

// A row with i > 0 stands for two weights, at -i and +i, and a row with i = 0 for one. The 45
// rows, four of them centres, therefore cover 41 * 2 + 4 = 86 weights, the count that the rule
// test subtracts.
const StoredWeight kStored[] = {
    {7, 4, 0.0787321063394683},
    {9, 0, 0.11897435897435897},    {9, 1, 0.11676300578034682},
    {9, 2, 0.11012782694198624},    {9, 5, 0.06368821292775666},
    {9, 6, 0.03936269915651359},    {9, 7, 0.010615711252653927},
    {10, 1, 0.10591603053435114},   {10, 2, 0.10101437024513947},
    {10, 3, 0.09284116331096197},   {10, 4, 0.0814000814000814},
    {10, 5, 0.06668935011908812},   {10, 6, 0.048707753479125246},
    {10, 8, 0.0029411764705882353},
    {12, 0, 0.09024134312696747},   {12, 1, 0.08927464352138871},
    {12, 2, 0.08637640449438203},   {12, 3, 0.0815450643776824},
    {12, 6, 0.05545927209705372},   {12, 7, 0.042899408284023666},
    {12, 8, 0.028404952658412235},  {12, 9, 0.011981566820276499},
    {12, 10, -0.006377551020408163},
    {13, 9, 0.021455223880597014},
    {14, 0, 0.07774140752864157},   {14, 1, 0.07712305025996534},
    {14, 3, 0.07217847769028872},   {14, 6, 0.05549389567147614},
    {14, 7, 0.04746044962531224},   {14, 8, 0.03819095477386935},
    {14, 9, 0.02768549280177187},   {14, 10, 0.015943312666076175},
    {14, 11, 0.0029655990510083037}, {14, 12, -0.011247443762781187},
    {15, 0, 0.07270693512304251},   {15, 1, 0.07220216606498195},
    {15, 2, 0.07068366164542295},   {15, 3, 0.06815642458100558},
    {15, 4, 0.06461780929866036},   {15, 7, 0.047932330827067667},
    {15, 8, 0.040348101265822785},  {15, 9, 0.031753336401288544},
    {15, 10, 0.022146507666098807}, {15, 11, 0.011527377521613832},
    {15, 13, -0.0127420998980632},
};

// Null means that the weight follows the quadratic rule. The tests use this to choose between the
// exact check and the check against the table.
const StoredWeight* FindStored(int m, int i)
{
    for (const StoredWeight& s : kStored) {
        if (s.m == m && s.i == (i < 0 ? -i : i)) return &s;
    }
    return nullptr;
}

// Centre weight for relative position i of the least-squares quadratic over
// -m..m, from the normal equations. The odd moments vanish, so the constant
// term decouples with the square term: c = e0' [S0 S2; S2 S4]^-1 [1; i^2].
// All sums are exact integers; the one division is the nearest double.
double LeastSquaresWeight(int m, int i)
{
    // 64 bits are needed: for m = 40 the sums are 81, 44280 and 43562664, and s0 * s4 = 3528575784
    // no longer fits a signed 32-bit integer.
    std::int64_t s0 = 0, s2 = 0, s4 = 0;
    for (std::int64_t j = -m; j <= m; ++j) {
        s0 += 1;
        s2 += j * j;
        s4 += j * j * j * j;
    }
    // For m = 2 the sums are 5, 10 and 34, so the denominator is 170 - 100 = 70. Position 0 gives
    // 34/70 = 17/35 and position 2 gives (34 - 40)/70 = -3/35. With m = 0 the denominator would be
    // zero.
    const std::int64_t numerator = s4 - s2 * i * i;
    const std::int64_t denominator = s0 * s4 - s2 * s2;
    // Both integers stay far below 2^53 for m up to 40, so the casts are exact and only the
    // division rounds.
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

// Weight at relative position i of kernel m.
double W(const CTrelEvaluation& c, int m, int i) { return c.Kernel(m)[i + m + 1]; }

class ContextTest : public ::testing::Test
{
protected:
    CTrelEvaluation context;
};

TEST_F(ContextTest, NewContextHasNoFilterHalfWidthAndFortyKernels)
{
    EXPECT_EQ(context.HWFIL, 0);
    // The assertions stop the test here, before a null table or a null kernel would be
    // dereferenced below.
    ASSERT_NE(context.SavitzkyGolayKernels, nullptr);
    ASSERT_EQ(context.SavitzkyGolayKernels->Count(), 40);
    for (int m = 1; m <= 40; ++m) {
        ASSERT_NE((*context.SavitzkyGolayKernels)[m], nullptr);
        EXPECT_EQ(context.Kernel(m).Count(), 2 * m + 1) << "m=" << m;
    }
    // Checked at compile time: a context that became copyable would stop this file from building.
    static_assert(!std::is_copy_constructible<CTrelEvaluation>::value, "owns its tables");
    static_assert(!std::is_copy_assignable<CTrelEvaluation>::value, "owns its tables");
}

TEST_F(ContextTest, RuleWeightsAreTheNearestDoublesOfTheLeastSquaresFit)
{
    // Counts the weights compared, so that a changed table cannot quietly shrink the test. The
    // total is the sum of 2m + 1 over m = 1..40, 1640 + 40 = 1680.
    int ruleCount = 0;
    for (int m = 1; m <= 40; ++m) {
        for (int i = -m; i <= m; ++i) {
            if (FindStored(m, i) != nullptr) continue;
            ++ruleCount;
            EXPECT_EQ(W(context, m, i), LeastSquaresWeight(m, i)) << "m=" << m << " i=" << i;
        }
    }
    // 1680 weights in all, 86 of them stored off the rule.
    EXPECT_EQ(ruleCount, 1680 - 86);
}

TEST_F(ContextTest, RuleWeightsAgreeWithScipy)
{
    ASSERT_EQ(kScipyKernels.size(), 40u);
    for (int m = 1; m <= 40; ++m) {
        // The reference vectors count from zero, hence m - 1 here and i + m below, while W adds
        // one more for the one-based kernels.
        const std::vector<double>& ref = kScipyKernels[m - 1];
        ASSERT_EQ(ref.size(), static_cast<std::size_t>(2 * m + 1));
        for (int i = -m; i <= m; ++i) {
            const double w = W(context, m, i);
            const double r = ref[static_cast<std::size_t>(i + m)];
            if (FindStored(m, i) == nullptr) {
                EXPECT_NEAR(w, r, 1e-14) << "m=" << m << " i=" << i;
            } else {
                // The stored values are off the fit by 1e-7 .. 1e-6.
                EXPECT_GT(std::fabs(w - r), 1e-7) << "m=" << m << " i=" << i;
                // The upper bound catches a mistyped literal; the lower one above catches a stored
                // weight that was replaced by the fitted value.
                EXPECT_LT(std::fabs(w - r), 1.1e-6) << "m=" << m << " i=" << i;
            }
        }
    }
}

TEST_F(ContextTest, StoredWeightsAreTheLiteralValuesAtBothPositions)
{
    for (const StoredWeight& s : kStored) {
        EXPECT_EQ(W(context, s.m, -s.i), s.weight) << "m=" << s.m << " i=" << -s.i;
        EXPECT_EQ(W(context, s.m, s.i), s.weight) << "m=" << s.m << " i=" << s.i;
        // A row equal to the rule's result would be redundant, and would also wrongly exempt its
        // positions from the rule test.
        EXPECT_NE(W(context, s.m, s.i), LeastSquaresWeight(s.m, s.i));
    }
    // The example pair: 77/978 at -4 and +4 of kernel 7, not the rule's 87/1105.
    EXPECT_EQ(W(context, 7, 4), 77.0 / 978.0);
    EXPECT_EQ(W(context, 7, -4), 77.0 / 978.0);
    EXPECT_NE(W(context, 7, 4), 87.0 / 1105.0);
}

TEST_F(ContextTest, SmallKernelsAndTheLastOne)
{
    // A quadratic through three points passes through all of them, so the smoothed centre is the
    // measured value itself and the neighbours get no weight.
    EXPECT_EQ(W(context, 1, -1), 0.0);
    EXPECT_EQ(W(context, 1, 0), 1.0);
    EXPECT_EQ(W(context, 1, 1), 0.0);
    const double k2[] = {-3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35};
    for (int i = -2; i <= 2; ++i) EXPECT_EQ(W(context, 2, i), k2[i + 2]) << i;
    EXPECT_EQ(context.Kernel(40).Count(), 81);
}

TEST_F(ContextTest, EveryKernelIsEvenAndOnlyTheStoredOnesMissUnitSum)
{
    // Must name exactly the values of m that occur in kStored; a kernel missing here is held to
    // the 1e-14 bound.
    const int withStored[] = {7, 9, 10, 12, 13, 14, 15};
    for (int m = 1; m <= 40; ++m) {
        double sum = 0.0;
        for (int i = -m; i <= m; ++i) {
            EXPECT_EQ(W(context, m, -i), W(context, m, i)) << "m=" << m << " i=" << i;
            sum += W(context, m, i);
        }
        bool stored = false;
        for (int s : withStored) stored = stored || s == m;
        if (stored) {
            EXPECT_GT(std::fabs(sum - 1.0), 1e-7) << "m=" << m;
            EXPECT_LT(std::fabs(sum - 1.0), 3.2e-6) << "m=" << m;
        } else {
            EXPECT_NEAR(sum, 1.0, 1e-14) << "m=" << m;
        }
    }
    double sum15 = 0.0;
    for (int i = -15; i <= 15; ++i) sum15 += W(context, 15, i);
    EXPECT_NEAR(sum15, 1.0000021, 1e-7);
}

TEST_F(ContextTest, KernelAndPairAccessOutsideTheTablesThrowsTheIndexText)
{
    const char* const text = "Index out of range. Make sure that you pass a one based index!";
    // The values just outside 1..40, and -1, which the arrays' own element access takes as the
    // last element (see s[-1] below) but which must not select a kernel.
    for (int bad : {0, -1, 41}) {
        try {
            context.Kernel(bad);
            ADD_FAILURE() << "kernel " << bad;
        } catch (const char* thrown) {
            EXPECT_STREQ(thrown, text);
        }
    }
    for (int bad : {0, -1, 8}) {
        try {
            context.SmoothingHalf(bad);
            ADD_FAILURE() << "pair " << bad;
        } catch (const char* thrown) {
            EXPECT_STREQ(thrown, text);
        }
        // A separate try block, since the throw from SmoothingHalf would otherwise skip the
        // derivative check.
        try {
            context.DerivativeHalf(bad);
            ADD_FAILURE() << "pair " << bad;
        } catch (const char* thrown) {
            EXPECT_STREQ(thrown, text);
        }
    }
}

// Full kernels of pair p as the smoothing pass forms them.
std::vector<double> FullSmoothing(const COneBasedNumericArray<double>& half)
{
    // The half ends with the centre weight, so the mirror starts one before it and the centre
    // occurs once: a, b, c becomes a, b, c, b, a. Thirteen stored weights give 25.
    std::vector<double> full(half.begin(), half.end());
    for (int t = half.Count() - 1; t >= 1; --t) full.push_back(half[t]);
    return full;
}

struct PairShape
{
    int pair;
    int smoothingCount;
    double outermost;  // first weight of the smoothing half
    double centre;     // last weight of the smoothing half
    double innermostDerivative;
    double gainLow;  // sum of position x weight over the full derivative kernel
    double gainHigh;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PairShape.
void PrintTo(const PairShape& c, std::ostream* os) { *os << "pair " << c.pair; }

class PairTest : public ::testing::TestWithParam<PairShape>
{
protected:
    CTrelEvaluation context;
};

TEST_P(PairTest, HalvesHaveTheirWidthsUnitSumAndDerivativeGain)
{
    const PairShape& shape = GetParam();
    const COneBasedNumericArray<double>& s = context.SmoothingHalf(shape.pair);
    const COneBasedNumericArray<double>& d = context.DerivativeHalf(shape.pair);
    ASSERT_EQ(s.Count(), shape.smoothingCount);
    // One shorter than the smoothing half: the derivative kernel is odd, so its centre weight is
    // zero and is not stored.
    ASSERT_EQ(d.Count(), shape.smoothingCount - 1);
    EXPECT_EQ(s[1], shape.outermost);
    EXPECT_EQ(s[-1], shape.centre);
    EXPECT_EQ(d[-1], shape.innermostDerivative);

    double sum = 0.0;
    for (double w : FullSmoothing(s)) sum += w;
    // Tight enough to admit only one rounding step above 1 (2.2e-16) or two below it (1.1e-16
    // each).
    EXPECT_NEAR(sum, 1.0, 3e-16);

    // The half holds -h..-1; the full kernel has -w at +p.
    const int h = d.Count();
    double gain = 0.0;
    for (int t = 1; t <= h; ++t) {
        // Maps t = 1..h to -h..-1. Pair 1 has h = 1 and the weight -1 at position -1, so the gain
        // is (-1)(-1) + (1)(1) = 2, which is why its two bounds are both 2.
        const int position = -(h - t + 1);
        gain += position * d[t] + (-position) * (-d[t]);
    }
    EXPECT_GE(gain, shape.gainLow);
    EXPECT_LE(gain, shape.gainHigh);
}

INSTANTIATE_TEST_SUITE_P(
    AllPairs, PairTest,
    ::testing::Values(
        PairShape{1, 2, 0.2414664786845786, 0.5170670426308427, -1.0, 2.0, 2.0},
        PairShape{2, 3, 0.07643372903997477, 0.3552360592110509, -0.21785361405627462, 0.89, 1.12},
        PairShape{3, 4, -0.02804428204546297, 0.4409640074269006, -0.188629684235235, 0.89, 1.12},
        PairShape{4, 5, -0.001020583211958321, 0.4417597714418978, -0.1228861738793279, 0.89, 1.12},
        PairShape{5, 6, 0.00974820883843626, 0.3234060221870954, -0.0855183701497715, 0.89, 1.12},
        PairShape{6, 8, -0.003170284218294627, 0.3068305194838006, -0.01814759762836583, 0.89, 1.12},
        PairShape{7, 13, 0.002711797263799341, 0.1468869396891023, -0.01254457158410743, 0.89, 1.12}),
    [](const ::testing::TestParamInfo<PairShape>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so each
        // pair number may be listed once.
        return "Pair" + std::to_string(info.param.pair);
    });

TEST_F(ContextTest, HalvesAreStoredInMemberOrder)
{
    for (int p = 1; p <= 7; ++p) {
        // Compares addresses, not values: the accessors must return the very arrays in the table.
        // Its index counts from zero with smoothing before derivative, so pair 7 sits at 12 and
        // 13.
        EXPECT_EQ(context.CoefficientPairs[2 * (p - 1)], &context.SmoothingHalf(p));
        EXPECT_EQ(context.CoefficientPairs[2 * (p - 1) + 1], &context.DerivativeHalf(p));
    }
}

}  // namespace
