// Pre-smoothing, the smoothing pass and Smooth with its edge stages.

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/MessageLists.h"
#include "evaluation/pipeline/EvaluationContext.h"
#include "evaluation/pipeline/Smoothing.h"

namespace {

using Curve = COneBasedNumericArray<double>;

// scipy.signal.savgol_coeffs(2m+1, 2) for m = 1..40 (see data/make_savgol_kernels.py).
const std::vector<std::vector<double>> kScipyKernels = {
#include "data/savgol_kernels.inc"
};

// Kernels of the table that hold weights off the quadratic fit.
bool HasStoredWeights(int m)
{
    // Half-widths whose table kernels must not match the fit. Check and the quadratic test demand
    // a difference for these and agreement for the others, so the list has to follow any change of
    // the table. Half-widths 0 and 1 give false.
    return m == 7 || m == 9 || m == 10 || m == 12 || m == 13 || m == 14 || m == 15;
}

// Savitzky-Golay value of half-width g centred at position k (scipy's weights).
double ScipySmoothed(const std::vector<double>& data, int k, int g)
{
    // The row for half-width g has index g - 1 and holds 2g + 1 weights: g = 5 reads row 4 with 11
    // weights.
    const std::vector<double>& w = kScipyKernels[static_cast<std::size_t>(g - 1)];
    double sum = 0.0;
    for (int i = -g; i <= g; ++i) {
        // k counts from one and the vector from zero, hence the - 1. For k = 6 and g = 5 the
        // window is data[0] to data[10]. Nothing is range checked, so callers must keep k - g >= 1
        // and k + g <= n.
        sum += w[static_cast<std::size_t>(i + g)] * data[static_cast<std::size_t>(k + i - 1)];
    }
    return sum;
}

// scipy's weights are within 1e-14 of the exact fit: the bound of their
// error on a smoothed value.
double ScipyTolerance(const std::vector<double>& data, int k, int g)
{
    // The weight error is multiplied by the sum of the absolute values under the window. The added
    // 1e-15 keeps the bound above zero when all of them are zero.
    double sum = 0.0;
    for (int i = -g; i <= g; ++i) sum += std::fabs(data[static_cast<std::size_t>(k + i - 1)]);
    return 1e-14 * sum + 1e-15;
}

// A curve without structure that a kernel could reproduce by accident.
std::vector<double> Wiggly(int n)
{
    // The formula depends on i alone, so a shorter curve is the beginning of a longer one and each
    // run sees the same numbers. n = 0 gives an empty vector.
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) v.push_back(std::sin(0.37 * i) + 0.05 * i + std::cos(1.9 * i * i));
    return v;
}

// Copies the contents so that arrays are compared by value and the copy outlives a slot that is
// replaced later. The pointer must not be null.
std::vector<double> Values(const Curve* c) { return std::vector<double>(c->begin(), c->end()); }

// Holds the output slots and lists that the smoothing functions write to, and owns whatever is
// left in them at the end of a test.
class SmoothingTest : public ::testing::Test
{
protected:
    // Trace lines are character arrays and need delete[], message records plain delete. A test
    // that frees the lines itself must also clear the list, or they would be freed twice here.
    void TearDown() override
    {
        SafeDeleteArray(out);
        SafeDeleteArray(ds0);
        SafeDeleteArray(ds1);
        for (char16_t* line : debug) delete[] line;
        for (MessageRecord* record : messages) delete record;
    }

    // Turns the raw pointers into strings, so that comparisons look at the text and not at
    // addresses.
    std::vector<std::u16string> Lines() const
    {
        return std::vector<std::u16string>(debug.begin(), debug.end());
    }

    // Smooth changes HWFIL in here. Each test gets a fresh fixture, so no value carries over from
    // one test to another.
    CTrelEvaluation context;
    // The slots start as null because the functions release what a slot holds before they store a
    // new array in it.
    Curve* out = nullptr;
    Curve* ds0 = nullptr;
    Curve* ds1 = nullptr;
    std::vector<char16_t*> debug;
    std::vector<MessageRecord*> messages;
};

// ---- Correlate ----------------------------------------------------------------

TEST_F(SmoothingTest, CorrelateSlidesTheKernelAlongTheData)
{
    const Curve data(std::vector<double>{1, 2, 3, 4, 5});
    // The kernel is not reversed: the first value is 1 * 1 + 10 * 2 = 21. Five points and two
    // weights leave 5 - 2 + 1 = 4 positions.
    const Curve pairKernel(std::vector<double>{1, 10});
    std::unique_ptr<Curve> r(Correlate(&data, &pairKernel));
    EXPECT_EQ(Values(r.get()), (std::vector<double>{21, 32, 43, 54}));

    // A kernel as long as the data fits once: 1 * 1 + 2 * 5 = 11.
    const Curve full(std::vector<double>{1, 0, 0, 0, 2});
    r.reset(Correlate(&data, &full));
    EXPECT_EQ(Values(r.get()), std::vector<double>{11});

    // Six weights on five points fit nowhere, which gives an empty array and no error.
    const Curve tooLong(std::vector<double>(6, 1.0));
    r.reset(Correlate(&data, &tooLong));
    EXPECT_EQ(r->Count(), 0);

    for (int which = 0; which < 2; ++which) {
        try {
            // The call throws before reset runs, so r keeps its earlier array. Both arguments give
            // the same text.
            r.reset(Correlate(which == 0 ? nullptr : &data, which == 0 ? &full : nullptr));
            ADD_FAILURE() << "null argument " << which;
        } catch (const char* text) {
            EXPECT_STREQ(text, "COneBasedArray::UpperBound() invalid pointer");
        }
    }
}

// ---- PreSmooth ------------------------------------------------------------------

struct CopyCase
{
    int level;
    int n;
};

// GoogleTest finds this function by the parameter's type and uses it to describe a failing case.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << "level " << c.level << ", " << c.n << " points"; }

class PreSmoothCopyTest : public SmoothingTest, public ::testing::WithParamInterface<CopyCase>
{};

TEST_P(PreSmoothCopyTest, GivesACopy)
{
    const std::vector<double> values = Wiggly(GetParam().n);
    const Curve data(values);
    PreSmooth(context, static_cast<int16_t>(GetParam().level), &data, out);
    ASSERT_NE(out, nullptr);
    // The result has to be an array of its own, since TearDown deletes out while data is a local
    // object.
    EXPECT_NE(out, &data);
    EXPECT_EQ(Values(out), values);
    // Emptying the slot makes sure that the next check sees the result of PreSmoothTapered and not
    // the array left by PreSmooth.
    SafeDeleteArray(out);
    PreSmoothTapered(context, static_cast<int16_t>(GetParam().level), &data, out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Values(out), values);
}

// Levels below 2 or above 40 do not smooth, and neither does data shorter than the full kernel of
// 2 level + 1 points: 4 points for level 2, 12 for level 6 and 80 for level 40 are each one too
// few.
INSTANTIATE_TEST_SUITE_P(LevelsAndShortData, PreSmoothCopyTest,
                         ::testing::Values(CopyCase{0, 12}, CopyCase{1, 12}, CopyCase{-5, 12},
                                           CopyCase{41, 200}, CopyCase{2, 4}, CopyCase{6, 12},
                                           CopyCase{40, 80}, CopyCase{3, 0}));

// Half-width PreSmooth uses at position k: the widest kernel that fits, up
// to level; 0 for the two raw points at each end.
int PreSmoothHalfWidth(int k, int n, int level)
{
    // A centred window can reach k - 1 points to the left and n - k to the right. For n = 11 and
    // level 5, position 4 gets 3, position 6 gets 5 and position 9 gets 2. A result of 1 does not
    // occur, as position 3 already has two neighbours on its left.
    if (k <= 2 || k >= n - 1) return 0;
    const int g = std::min(k - 1, n - k);
    return std::min(g, level);
}

// PreSmoothTapered: half-width floor((k-1)/2) at the front up to 2 level + 1.
int TaperedHalfWidth(int k, int n, int level)
{
    // For level 5 and n = 40 the front gives 1 at positions 3 and 4, 2 at 5 and 6, and 5 at 11;
    // the back narrows by one per position as in PreSmooth. The front branch does not look at n,
    // which is why position 2 level + 1 needs level more points behind it.
    if (k <= 2 || k >= n - 1) return 0;
    if (k <= 2 * level + 1) return (k - 1) / 2;
    return std::min(level, n - k);
}

struct LayoutCase
{
    int level;
    int n;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << "level " << c.level << ", " << c.n << " points"; }

class PreSmoothLayoutTest : public SmoothingTest, public ::testing::WithParamInterface<LayoutCase>
{
protected:
    // Every position against scipy's kernel of the expected half-width; where
    // that kernel holds stored weights the value must differ from the fit.
    void Check(int (*halfWidth)(int, int, int))
    {
        // The level and length come from the test parameter; the caller must have filled out from
        // Wiggly of that length before calling.
        const int level = GetParam().level;
        const int n = GetParam().n;
        const std::vector<double> values = Wiggly(n);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->Count(), n);
        for (int k = 1; k <= n; ++k) {
            const int g = halfWidth(k, n, level);
            const double v = (*out)[k];
            if (g <= 1) {
                // Half-width 1 appears at positions 3 and 4 of the tapered front. Like 0 it means
                // the raw value, so equality is exact.
                EXPECT_EQ(v, values[static_cast<std::size_t>(k - 1)]) << "k=" << k;
            } else if (!HasStoredWeights(g)) {
                EXPECT_NEAR(v, ScipySmoothed(values, k, g), ScipyTolerance(values, k, g)) << "k=" << k << " g=" << g;
            } else {
                // Agreement with the fit would show that some other kernel than the stored one was
                // applied.
                EXPECT_GT(std::fabs(v - ScipySmoothed(values, k, g)), 1e-10) << "k=" << k << " g=" << g;
            }
        }
    }
};

TEST_P(PreSmoothLayoutTest, EachPositionGetsTheWidestFittingKernel)
{
    const Curve data(Wiggly(GetParam().n));
    PreSmooth(context, static_cast<int16_t>(GetParam().level), &data, out);
    Check(PreSmoothHalfWidth);
}

// {2, 5}, {5, 11} and {40, 81} have exactly 2 level + 1 points, so a single middle position gets
// the full half-width.
INSTANTIATE_TEST_SUITE_P(Levels, PreSmoothLayoutTest,
                         ::testing::Values(LayoutCase{2, 5}, LayoutCase{2, 30}, LayoutCase{3, 10},
                                           LayoutCase{3, 13}, LayoutCase{5, 11}, LayoutCase{5, 40},
                                           LayoutCase{8, 60}, LayoutCase{11, 34}, LayoutCase{16, 80},
                                           LayoutCase{25, 76}, LayoutCase{40, 81}, LayoutCase{40, 200}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             // Test names may hold just letters, digits and underscores, so level
                             // 5 with 40 points becomes L5N40.
                             return "L" + std::to_string(info.param.level) + "N" + std::to_string(info.param.n);
                         });

// The tapered front needs N >= 3 level + 1.
class TaperedLayoutTest : public PreSmoothLayoutTest
{};

// The derived fixture is a suite of its own: it reuses Check with its own parameters, and the test
// of PreSmoothLayoutTest is not repeated for them.
TEST_P(TaperedLayoutTest, FrontWidensHalfAsFast)
{
    const Curve data(Wiggly(GetParam().n));
    PreSmoothTapered(context, static_cast<int16_t>(GetParam().level), &data, out);
    Check(TaperedHalfWidth);
}

// {2, 7}, {3, 10}, {11, 34}, {25, 76} and {40, 121} sit exactly on the shortest length, 3 level +
// 1.
INSTANTIATE_TEST_SUITE_P(Levels, TaperedLayoutTest,
                         ::testing::Values(LayoutCase{2, 7}, LayoutCase{2, 30}, LayoutCase{3, 10},
                                           LayoutCase{3, 13}, LayoutCase{5, 40}, LayoutCase{8, 60},
                                           LayoutCase{11, 34}, LayoutCase{16, 80}, LayoutCase{25, 76},
                                           LayoutCase{40, 121}, LayoutCase{40, 200}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return "L" + std::to_string(info.param.level) + "N" + std::to_string(info.param.n);
                         });

TEST_F(SmoothingTest, PreSmoothReproducesQuadraticsWhereTheKernelIsTheExactFit)
{
    for (int level = 2; level <= 40; ++level) {
        // Long enough for level + 4 positions with the full half-width. The narrower kernels at
        // the ends are tested too, so a level of 20 still meets the stored weights of half-width
        // 7.
        const int n = 3 * level + 4;
        std::vector<double> values;
        // A symmetric quadratic fit returns a quadratic unchanged at its centre, so any larger
        // error comes from the weights.
        for (int i = 1; i <= n; ++i) values.push_back(5.0 + 0.3 * i + 0.01 * i * i);
        const Curve data(values);
        PreSmooth(context, static_cast<int16_t>(level), &data, out);
        for (int k = 1; k <= n; ++k) {
            const int g = PreSmoothHalfWidth(k, n, level);
            const double error = std::fabs((*out)[k] - values[static_cast<std::size_t>(k - 1)]);
            if (HasStoredWeights(g)) {
                EXPECT_GT(error, 1e-9) << "level=" << level << " k=" << k;
            } else {
                EXPECT_LT(error, 1e-11) << "level=" << level << " k=" << k;
            }
        }
        SafeDeleteArray(out);
    }
}

TEST_F(SmoothingTest, PreSmoothLevelTwoUsesTheFivePointKernel)
{
    const std::vector<double> values = Wiggly(9);
    const Curve data(values);
    PreSmooth(context, 2, &data, out);
    for (int k = 1; k <= 9; ++k) {
        // y points at the centre of the window. Reading y[-2] and y[2] stays inside the nine
        // values because positions 1, 2, 8 and 9 take the raw branch. The weights add up to 35.
        const double* y = values.data() + (k - 1);
        const double expected =
            (k <= 2 || k >= 8) ? *y : (-3 * y[-2] + 12 * y[-1] + 17 * y[0] + 12 * y[1] - 3 * y[2]) / 35;
        EXPECT_NEAR((*out)[k], expected, 1e-14) << k;
    }
}

TEST_F(SmoothingTest, TaperedPreSmoothOnTooShortDataThrowsTheIndexText)
{
    // 2L + 1 <= N < 3L + 1: the window of position 2L + 1 leaves the data.
    for (int n : {7, 8, 9}) {
        // For level 3, position 7 has half-width 3 and reads up to position 10, so ten points are
        // the least that work. Below seven points the data is copied instead.
        const Curve data(Wiggly(n));
        try {
            PreSmoothTapered(context, 3, &data, out);
            ADD_FAILURE() << "n=" << n;
        } catch (const char* text) {
            EXPECT_STREQ(text, "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range");
        }
        // The exception comes before the slot is written, so it is still null.
        EXPECT_EQ(out, nullptr);
    }
    for (auto* f : {PreSmooth, PreSmoothTapered}) {
        try {
            f(context, 3, nullptr, out);
            ADD_FAILURE();
        } catch (const char* text) {
            EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
        }
    }
}

// ---- SmoothPass ---------------------------------------------------------------

TEST_F(SmoothingTest, SmoothPassFormsEvenAndOddFullKernels)
{
    for (int p = 1; p <= 7; ++p) {
        // The smoothing half has h + 1 values, the last being the centre weight. The derivative
        // half has h values, as its centre is zero.
        const Curve& s = context.SmoothingHalf(p);
        const Curve& d = context.DerivativeHalf(p);
        const int h = d.Count();
        // A unit impulse in the middle: the correlation reads each kernel backwards.
        std::vector<double> impulse(static_cast<std::size_t>(4 * h + 1), 0.0);
        // Position 2h + 1 of 4h + 1 points: the 2h + 1 outputs then show each weight of the full
        // kernel exactly once.
        impulse[static_cast<std::size_t>(2 * h)] = 1.0;
        const Curve data(impulse);
        SmoothPass(&data, s, d, ds0, ds1);
        ASSERT_EQ(ds0->Count(), 2 * h + 1);
        ASSERT_EQ(ds1->Count(), 2 * h + 1);
        for (int t = 1; t <= h + 1; ++t) {
            EXPECT_EQ((*ds0)[t], s[t]) << "p=" << p << " t=" << t;
            EXPECT_EQ((*ds0)[2 * h + 2 - t], s[t]) << "p=" << p << " t=" << t;
        }
        for (int t = 1; t <= h; ++t) {
            // Output 2h + 2 - t meets kernel position t, so the kernel starts with d as stored and
            // ends with its mirror image, signs changed.
            EXPECT_EQ((*ds1)[2 * h + 2 - t], d[t]) << "p=" << p << " t=" << t;
            EXPECT_EQ((*ds1)[t], -d[t]) << "p=" << p << " t=" << t;
        }
        EXPECT_EQ((*ds1)[h + 1], 0.0);
    }

    // Pair 1: [0.24.., 0.51.., 0.24..] and [-1, 0, 1]; a rising curve gives a
    // positive derivative.
    const Curve rising(std::vector<double>{1.0, 2.0, 4.0});
    SmoothPass(&rising, context.SmoothingHalf(1), context.DerivativeHalf(1), ds0, ds1);
    // -1 * 1 + 0 * 2 + 1 * 4 = 3. The difference is not divided by the distance between the
    // points.
    EXPECT_EQ(Values(ds1), std::vector<double>{3.0});
    EXPECT_EQ(Values(ds0),
              std::vector<double>{0.2414664786845786 * 1.0 + 0.5170670426308427 * 2.0 + 0.2414664786845786 * 4.0});
}

// ---- Smooth -----------------------------------------------------------------

// Sum of position x weight over the full derivative kernel of pair p.
double DerivativeGain(const CTrelEvaluation& context, int p)
{
    // d[1] is the weight farthest from the centre, at distance h, and both sides contribute
    // equally. Pair 1 with d[1] = -1 gives 2 * 1 * 1 = 2, so the pass returns twice the slope per
    // point.
    const Curve& d = context.DerivativeHalf(p);
    const int h = d.Count();
    double gain = 0.0;
    for (int t = 1; t <= h; ++t) gain += 2.0 * (h - t + 1) * -d[t];
    return gain;
}

// What position k of the smoothed curve holds: the pair and the centre of
// the value (at the front; the back mirrors it).
struct Source
{
    // The centre need not be the position itself: {4, 5} in sixth place means that position 6
    // holds what pair 4 computed around point 5.
    int pair;
    int centre;
};

struct Band
{
    // A step size with the main pair it selects, the HWFIL left after the run and the expected
    // origin of the values at the front.
    const char* name;
    double ustep;
    int mainPair;
    int finalHWFIL;
    std::vector<Source> front;  // positions 1.. up to the first main-pair position
};

void PrintTo(const Band& c, std::ostream* os) { *os << c.name; }

// The length of each list equals the half-width of the main derivative kernel, here 12 for pair 7,
// since the main pass has no value for that many positions at each end. Equal entries at the start
// are the repeated outermost value.
const std::vector<Source> kBelow35 = {{3, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 4}, {4, 5},
                                      {5, 6}, {6, 8}, {6, 9}, {6, 10}, {6, 11}, {6, 12}};
const std::vector<Source> kBelow55 = {{2, 3}, {2, 3}, {2, 3}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
const std::vector<Source> kBelow75 = {{2, 3}, {2, 3}, {2, 3}, {3, 4}, {4, 5}};
const std::vector<Source> kBelow95 = {{2, 3}, {2, 3}, {2, 3}, {3, 4}};
const std::vector<Source> kFrom95 = {{2, 3}, {2, 3}, {2, 3}};

class SmoothBandTest : public SmoothingTest, public ::testing::WithParamInterface<Band>
{
protected:
    // The back mirrors the front: for n = 40 and kBelow35, position 40 reads the first entry {3,
    // 4} and gets centre 41 - 4 = 37. The two ends must not overlap, so n has to be at least twice
    // the list length.
    Source SourceAt(int k, int n) const
    {
        const Band& band = GetParam();
        const int f = static_cast<int>(band.front.size());
        if (k <= f) return band.front[static_cast<std::size_t>(k - 1)];
        if (k >= n + 1 - f) {
            const Source s = band.front[static_cast<std::size_t>(n - k)];
            return Source{s.pair, n + 1 - s.centre};
        }
        return Source{band.mainPair, k};
    }
};

TEST_P(SmoothBandTest, LineValuesAndQuadraticSlopesShowPairAndCentreOfEveryPosition)
{
    const Band& band = GetParam();
    const int n = 40;
    std::vector<double> line;
    std::vector<double> quadratic;
    for (int i = 1; i <= n; ++i) {
        // A symmetric kernel whose weights add up to 1 returns the line at its centre.
        // Neighbouring centres differ by 0.5, so the value tells the centre, while the derivative
        // tells the pair by its gain.
        line.push_back(2.0 + 0.5 * i);
        // The slope -0.75 + 0.25 i changes from point to point, so the derivative shows its centre
        // as well, which a straight line cannot do.
        quadratic.push_back(1.0 - 0.75 * i + 0.125 * i * i);
    }

    const Curve lineData(line);
    Smooth(context, &lineData, 0, ds0, ds1, messages, debug, band.ustep);
    ASSERT_TRUE(messages.empty());
    ASSERT_NE(ds0, nullptr);
    ASSERT_NE(ds1, nullptr);
    EXPECT_EQ(context.HWFIL, band.finalHWFIL);
    ASSERT_EQ(ds0->Count(), n);
    ASSERT_EQ(ds1->Count(), n);
    for (int k = 1; k <= n; ++k) {
        const Source s = SourceAt(k, n);
        EXPECT_NEAR((*ds0)[k], 2.0 + 0.5 * s.centre, 1e-12) << "k=" << k;
        EXPECT_NEAR((*ds1)[k], 0.5 * DerivativeGain(context, s.pair), 1e-12) << "k=" << k;
    }

    // An odd kernel returns the slope of a quadratic at its centre, times its gain.
    const Curve quadraticData(quadratic);
    Smooth(context, &quadraticData, 0, ds0, ds1, messages, debug, band.ustep);
    for (int k = 1; k <= n; ++k) {
        const Source s = SourceAt(k, n);
        EXPECT_NEAR((*ds1)[k], DerivativeGain(context, s.pair) * (-0.75 + 0.25 * s.centre), 1e-12)
            << "k=" << k;
    }

    // Positions outside HWFIL..N+1-HWFIL repeat the outermost computed value.
    for (int k = 1; k < context.HWFIL; ++k) {
        // For HWFIL = 5, positions 1 to 4 equal position 5 and, at the back, 37 to 40 equal 36.
        // They are copies, hence the exact comparison.
        EXPECT_EQ((*ds0)[k], (*ds0)[context.HWFIL]);
        EXPECT_EQ((*ds0)[n + 1 - k], (*ds0)[n + 1 - context.HWFIL]);
    }
}

// A step equal to a limit belongs to the coarser band, and equality is judged at 15 digits. The
// cases therefore lie just below, on and above the limits 0.0035, 0.0055, 0.0075 and 0.0095.
INSTANTIATE_TEST_SUITE_P(
    Steps, SmoothBandTest,
    ::testing::Values(Band{"Below35", 0.001, 7, 5, kBelow35}, Band{"JustBelow35", 0.0034999, 7, 5, kBelow35},
                      Band{"At35", 0.0035, 6, 4, kBelow55},
                      // 0.35 / 100: one unit below 0.0035 in the last digit, equal at 15 digits.
                      Band{"TolerantlyAt35", 0.0034999999999999996, 6, 4, kBelow55},
                      Band{"Below55", 0.005, 6, 4, kBelow55}, Band{"At55", 0.0055, 5, 3, kBelow75},
                      Band{"Below75", 0.007, 5, 3, kBelow75}, Band{"At75", 0.0075, 4, 3, kBelow95},
                      Band{"Below95", 0.009, 4, 3, kBelow95}, Band{"At95", 0.0095, 3, 3, kFrom95},
                      Band{"Above95", 0.01, 3, 3, kFrom95}, Band{"Coarse", 0.025, 3, 3, kFrom95}),
    [](const ::testing::TestParamInfo<Band>& info) { return std::string(info.param.name); });

TEST_F(SmoothingTest, StepOfAHundredOneCurveTo035TakesTheSecondPair)
{
    std::vector<double> x;
    for (int i = 0; i <= 100; ++i) x.push_back(0.35 * i / 100);
    const double ustep = (0.35 - 0.0) / (101 - 1);
    ASSERT_EQ(ustep, 0.0034999999999999996);
    // A plain comparison would put this step below the limit and choose pair 7; the two asserts
    // make sure the rounding case really occurs.
    ASSERT_LT(ustep, 0.0035);
    const Curve data(x);
    Smooth(context, &data, 0, ds0, ds1, messages, debug, ustep);
    // Pair 6 ends with 4, pair 7 would end with 5.
    EXPECT_EQ(context.HWFIL, 4);
    EXPECT_NEAR((*ds1)[50], ustep * DerivativeGain(context, 6), 1e-15);
}

struct LengthCase
{
    double ustep;
    // Half-width h of the main derivative kernel, which spans 2h + 1 points.
    int mainHalfWidth;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << "ustep " << c.ustep; }

class SmoothLengthTest : public SmoothingTest, public ::testing::WithParamInterface<LengthCase>
{};

TEST_P(SmoothLengthTest, DataShorterThanTheMainKernelRecords20017AndLeavesTheSlots)
{
    const int h = GetParam().mainHalfWidth;
    // Marker arrays: if the slots still hold these addresses after the failing run, nothing was
    // released or stored.
    Curve* before0 = new Curve(std::vector<double>{1.0});
    Curve* before1 = new Curve(std::vector<double>{2.0});
    ds0 = before0;
    ds1 = before1;
    const Curve shortData(Wiggly(2 * h));
    Smooth(context, &shortData, 0, ds0, ds1, messages, debug, GetParam().ustep);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->type, 1);
    EXPECT_EQ(messages[0]->code, 20017);
    EXPECT_EQ(messages[0]->paramCount, 0);
    EXPECT_EQ(ds0, before0);
    EXPECT_EQ(ds1, before1);
    // HWFIL is already set to the main half-width when the length check fails, so after a failure
    // it is not the final value of a finished run.
    EXPECT_EQ(context.HWFIL, h);

    // One point more is enough; the slots' old arrays are released.
    const Curve data(Wiggly(2 * h + 1));
    // With 2h + 1 points the main pass yields a single value and the edge stages and copies fill
    // the rest. The count of one message is still that of the earlier run. before0 and before1
    // must not be used from here on.
    Smooth(context, &data, 0, ds0, ds1, messages, debug, GetParam().ustep);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ds0->Count(), 2 * h + 1);
    EXPECT_EQ(ds1->Count(), 2 * h + 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, SmoothLengthTest,
                         ::testing::Values(LengthCase{0.001, 12}, LengthCase{0.004, 7}, LengthCase{0.006, 5},
                                           LengthCase{0.008, 4}, LengthCase{0.0095, 3}, LengthCase{0.5, 3}));

TEST_F(SmoothingTest, TenthOfAVoltStepCopiesTheFirstComputedValueTwice)
{
    const Curve data(Wiggly(12));
    Smooth(context, &data, 0, ds0, ds1, messages, debug, 0.01);
    EXPECT_EQ(context.HWFIL, 3);
    EXPECT_EQ((*ds0)[1], (*ds0)[3]);
    EXPECT_EQ((*ds0)[2], (*ds0)[3]);
    EXPECT_EQ((*ds1)[1], (*ds1)[3]);
    // Position 3 comes from the edge pair and position 4 from the main pair, so the copying ends
    // at 3.
    EXPECT_NE((*ds0)[3], (*ds0)[4]);
}

TEST_F(SmoothingTest, TraceLinesOfEachStage)
{
    const Curve shortData(Wiggly(7));
    Smooth(context, &shortData, TraceSmooth, ds0, ds1, messages, debug, 0.01);
    // Between the first and last line, HWFIL is the number of positions still missing at each end:
    // (7 - 1) / 2 = 3, then (7 - 3) / 2 = 2. After the copies it is one more, the first position
    // with a computed value.
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{
                           u"Smooth In: Len(dat),ustep=7.000000000000000, 1.000000000000000e-002",
                           u"Smooth: Len(ds0),HWFIL=1.000000000000000, 3.000000000000000",
                           u"Smooth: Len(ds0),HWFIL=3.000000000000000, 2.000000000000000",
                           u"Smooth Out: Len(ds0),HWFIL=7.000000000000000, 3.000000000000000",
                       }));
    // The lines are freed and the list emptied, so the next comparison sees just the lines of its
    // own run and TearDown does not free them again.
    for (char16_t* line : debug) delete[] line;
    debug.clear();

    const Curve data(Wiggly(30));
    Smooth(context, &data, TraceSmooth | 0x1, ds0, ds1, messages, debug, 0.001);
    // The main pass leaves 30 - 2 * 12 = 6 values. The first edge stage adds five at each end, the
    // next three add one each, and the copies bring 22 up to 30. The extra bit 0x1 adds no line.
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{
                           u"Smooth In: Len(dat),ustep=3.000000000000000e+001, 1.000000000000000e-003",
                           u"Smooth: Len(ds0),HWFIL=6.000000000000000, 1.200000000000000e+001",
                           u"Smooth: Len(ds0),HWFIL=1.600000000000000e+001, 7.000000000000000",
                           u"Smooth: Len(ds0),HWFIL=1.800000000000000e+001, 6.000000000000000",
                           u"Smooth: Len(ds0),HWFIL=2.000000000000000e+001, 5.000000000000000",
                           u"Smooth: Len(ds0),HWFIL=2.200000000000000e+001, 4.000000000000000",
                           u"Smooth Out: Len(ds0),HWFIL=3.000000000000000e+001, 5.000000000000000",
                       }));
    for (char16_t* line : debug) delete[] line;
    debug.clear();

    // The failing run still writes its first line.
    const Curve tooShort(Wiggly(6));
    Smooth(context, &tooShort, TraceSmooth, ds0, ds1, messages, debug, 0.01);
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{
                           u"Smooth In: Len(dat),ustep=6.000000000000000, 1.000000000000000e-002"}));
    for (char16_t* line : debug) delete[] line;
    debug.clear();

    // Other bits, the sign bit included, must not switch on the lines of Smooth.
    for (int flags : {0, 0x1, 0x4, static_cast<int>(0x80000000u)}) {
        Smooth(context, &data, flags, ds0, ds1, messages, debug, 0.001);
        EXPECT_TRUE(debug.empty()) << flags;
    }
}

TEST_F(SmoothingTest, LastRunDecidesHWFILAndInputStaysUnchanged)
{
    const std::vector<double> values = Wiggly(40);
    const Curve data(values);
    Smooth(context, &data, 0, ds0, ds1, messages, debug, 0.001);
    EXPECT_EQ(context.HWFIL, 5);
    // A second pass smooths the first one's output, replacing both slots.
    const Curve first(Values(ds0));
    Smooth(context, &first, 0, ds0, ds1, messages, debug, 0.01);
    // The value follows from the latest step alone; the 5 of the first run does not carry over.
    EXPECT_EQ(context.HWFIL, 3);
    EXPECT_EQ(Values(&data), values);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SmoothingTest, SmoothsTheArraysItsOutSlotsHold)
{
    const std::vector<double> values = Wiggly(40);
    const Curve data(values);
    Curve* expected0 = nullptr;
    Curve* expected1 = nullptr;
    Smooth(context, &data, 0, expected0, expected1, messages, debug, 0.004);
    // The expected arrays are not in the fixture's slots, so TearDown would not free them and
    // these owners do.
    const std::unique_ptr<Curve> owner0(expected0);
    const std::unique_ptr<Curve> owner1(expected1);

    ds0 = new Curve(values);
    // The input is also the output slot, so the old array may be released only after the last read
    // from it. The result must equal that of a separate input.
    Smooth(context, ds0, 0, ds0, ds1, messages, debug, 0.004);
    EXPECT_EQ(Values(ds0), Values(expected0));
    EXPECT_EQ(Values(ds1), Values(expected1));

    out = new Curve(values);
    // The same rule for PreSmooth: input and slot are one array, and level 4 on 40 points really
    // smooths, so a release that came too early could show in the values.
    PreSmooth(context, 4, out, out);
    Curve* copy = nullptr;
    PreSmooth(context, 4, &data, copy);
    const std::unique_ptr<Curve> owner(copy);
    EXPECT_EQ(Values(out), Values(copy));
    PreSmoothTapered(context, 4, out, out);
    EXPECT_EQ(out->Count(), 40);
}

TEST_F(SmoothingTest, SmoothOfConstantHasZeroDerivativeAndNullDataThrows)
{
    const Curve data(std::vector<double>(30, -4.5));
    // The smoothing weights add up to 1 and the odd derivative weights cancel, so a constant stays
    // and its derivative vanishes up to rounding. Thirty points are enough for the 25 of the
    // widest kernel.
    Smooth(context, &data, 0, ds0, ds1, messages, debug, 0.002);
    for (int k = 1; k <= 30; ++k) {
        EXPECT_NEAR((*ds0)[k], -4.5, 1e-14) << k;
        EXPECT_NEAR((*ds1)[k], 0.0, 1e-15) << k;
    }
    try {
        Smooth(context, nullptr, 0, ds0, ds1, messages, debug, 0.002);
        ADD_FAILURE();
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::Count() invalid pointer");
    }
}

}  // namespace
