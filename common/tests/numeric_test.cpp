// The array helpers at 15 digits and the plain numeric exports.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"

namespace {

// Checks the numeric exports against hand-worked values and, for Round and ListCorrelate, also
// against a reference calculated in the test. Two kinds of comparison are kept apart: the array
// helpers treat numbers that agree to 15 digits as equal, while Min and Max compare exactly. Where
// a function hands out a block, the order is the same throughout: the call fills a pointer, the
// test reads the result, and the matching free function releases it and sets the pointer to null.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MinMaxVal, TiesKeepTheEarlierElement) {
    const double v[] = {2.0, 1.000000000000001, 1.0};
    EXPECT_EQ(MinVal(v, 3), 1.000000000000001);  // 1.0 ties with it and does not replace it
    const double w[] = {1.0, 1.000000000000001, 0.5, 1.0000000000000009};
    // Two later elements exceed 1.0, but by no more than about 1e-15, so they tie with it and the
    // first element stays the result.
    EXPECT_EQ(MaxVal(w, 4), 1.0);
    const double x[] = {-3.0, 7.5, 7.500000000000001, -3.000000000000001};
    EXPECT_EQ(MaxVal(x, 4), 7.5);
    EXPECT_EQ(MinVal(x, 4), -3.0);
    const double single[] = {42.0};
    EXPECT_EQ(MinVal(single, 1), 42.0);
    EXPECT_EQ(MaxVal(single, 1), 42.0);
}

TEST(MinMaxVal, ClearWinnersAndExactResults) {
    const double v[] = {3.0, 1e-20, -2.0, 5.0, -2.0000000000001};
    // The last element is below -2.0 by 1e-13, which is more than a tie, so it replaces the
    // earlier minimum.
    EXPECT_EQ(MinVal(v, 5), -2.0000000000001);
    EXPECT_EQ(MaxVal(v, 5), 5.0);
    // Only the first two elements count here, 3.0 and 1e-20; the smaller -2.0 behind them must not
    // be seen.
    EXPECT_EQ(MinVal(v, 2), 1e-20);  // the element's exact value, not its text
}

// No elements: nothing is read (an empty heap block makes AddressSanitizer
// report any read) and the result is NaN.
TEST(MinMaxVal, NoElementsReadNothing) {
    std::unique_ptr<double[]> empty(new double[0]);
    // NaN is unequal even to itself, so the result is tested with isnan and not with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(MinVal(empty.get(), 0)));
    EXPECT_TRUE(std::isnan(MaxVal(empty.get(), 0)));
    // A negative count is treated as no elements, and so is a null array with a positive count.
    EXPECT_TRUE(std::isnan(MinVal(empty.get(), -3)));
    EXPECT_TRUE(std::isnan(MaxVal(nullptr, 5)));
    EXPECT_TRUE(std::isnan(MinVal(nullptr, 5)));
}

// A sequence with the expected answers of both functions: 1 when each neighbouring pair is in
// order or tied, otherwise 0.
struct OrderCase {
    std::vector<double> v;
    int lessEqual;
    int greaterEqual;
};

TEST(LessGreaterEqual, FollowTheToleranceBetweenNeighbours) {
    // In the first case the step from 2.0 down to 1.999999999999999 is a tie, so LessEqual holds,
    // while the step from 1.0 to 2.0 breaks GreaterEqual. The last two cases show that ties do not
    // chain: 1e-20 and 2e-20 each tie with 0.0, yet differ from one another when they are
    // neighbours.
    const OrderCase cases[] = {
        {{1.0, 2.0, 1.999999999999999}, 1, 0},
        {{1.0, 2.0, 1.5}, 0, 0},
        {{3.0, 2.0, 2.000000000000001}, 0, 1},
        {{1.0}, 1, 1},
        {{5.0, 5.0, 5.0}, 1, 1},
        {{1e-20, 0.0, 2e-20}, 1, 1},    // all equal zero at 15 digits
        {{1e-20, 2e-20}, 1, 0},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(LessEqual(c.v.data(), static_cast<int>(c.v.size())), c.lessEqual);
        EXPECT_EQ(GreaterEqual(c.v.data(), static_cast<int>(c.v.size())), c.greaterEqual);
    }
    std::unique_ptr<double[]> empty(new double[0]);
    // Without a pair there is nothing out of order, so both answers are 1.
    EXPECT_EQ(LessEqual(empty.get(), 0), 1);
    EXPECT_EQ(GreaterEqual(empty.get(), -1), 1);
    EXPECT_EQ(LessEqual(nullptr, 4), 1);
}

TEST(MinMax, CompareExactly) {
    // The second number is the next double above 1.0; the array helpers would call the two a tie.
    EXPECT_EQ(Min(1.0, 1.0000000000000002), 1.0);
    EXPECT_EQ(Max(1.0, 1.0000000000000002), 1.0000000000000002);
    EXPECT_EQ(Min(-1.0, 2.0), -1.0);
    EXPECT_EQ(Max(-1.0, 2.0), 2.0);
    // On equality the second argument: the sign of a zero shows it.
    EXPECT_TRUE(std::signbit(Min(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(Max(0.0, -0.0)));
}

TEST(Round, HalvesGoToTheEvenNeighbour) {
    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 and cutting would give 1,
    // because that sum rounds up to 1.0; the right answer is 0.
    const struct {
        double x;
        // Values beyond the int range end at its nearest limit, and NaN gives 0. 2147483646.5 and
        // -2147483647.5 are still true halves inside the range and go to their even neighbours,
        // 2147483646 and INT_MIN.
        int expected;
    } cases[] = {
        {2.5, 2},     {3.5, 4},   {-0.5, 0},      {-1.5, -2},    {-2.5, -2},  {-3.5, -4},  {0.5, 0},
        {1.5, 2},     {2.4999, 2}, {-2.6, -3},    {2.6, 3},      {0.0, 0},    {-0.0, 0},   {7.0, 7},
        {0.49999999999999994, 0}, {4503599627370497.0, INT_MAX},
        {2147483646.5, 2147483646}, {2147483647.4, INT_MAX}, {-2147483647.5, INT_MIN},
        {-2147483648.0, INT_MIN}, {1e300, INT_MAX}, {-1e300, INT_MIN},
        {std::numeric_limits<double>::infinity(), INT_MAX}, {kNaN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.expected) << c.x;
}

// Inside the int range Round is the IEEE round-half-to-even of the default
// rounding mode, an independent reference.
TEST(Round, AgreesWithTheRoundToNearestEvenOfTheHardware) {
    // nearbyint follows the current rounding mode, so it is a valid reference only in this one.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    std::vector<double> xs;
    // Eighths are exact in binary, so the halves among them are real ties, from -500 to 500.
    for (int k = -4000; k <= 4000; ++k) xs.push_back(k / 8.0);
    std::mt19937_64 random(7);
    // The range stays inside that of int, so the cast of the reference below is defined.
    std::uniform_real_distribution<double> wide(-2.1e9, 2.1e9);
    for (int i = 0; i < 5000; ++i) {
        const double x = wide(random);
        xs.push_back(x);
        // A random value is hardly ever a tie, so one is built next to it, followed by the
        // neighbouring double towards zero, which must no longer round as a half.
        xs.push_back(std::floor(x) + 0.5);
        xs.push_back(std::nextafter(std::floor(x) + 0.5, 0.0));
    }
    for (double x : xs) ASSERT_EQ(Round(x), static_cast<int>(std::nearbyint(x))) << x;
}

TEST(ListCorrelate, SlidesTheKernelOverTheList) {
    const double kernel[] = {1.0, 2.0, 3.0};
    const double list[] = {1.0, 2.0, 3.0, 4.0, 5.0};
    double* out = nullptr;
    int count = -1;
    double* returned = ListCorrelate(kernel, 3, list, 5, &out, &count);
    // The kernel fits at 5 - 3 + 1 = 3 positions.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(returned, out);
    // 1*1 + 2*2 + 3*3 = 14. The kernel is not reversed as in a convolution, which would give 3*1 +
    // 2*2 + 1*3 = 10.
    EXPECT_EQ(out[0], 14.0);
    EXPECT_EQ(out[1], 20.0);
    EXPECT_EQ(out[2], 26.0);
    FreeCorrelatedData(&out);
    EXPECT_EQ(out, nullptr);
}

TEST(ListCorrelate, AccumulatesInAscendingKernelOrderFromZero) {
    // (1e16 + 1) - 1e16 is 0 in doubles; another order would give 1 or 2.
    const double kernel[] = {1.0, 1.0, 1.0};
    const double list[] = {1e16, 1.0, -1e16};
    double* out = nullptr;
    int count = 0;
    ListCorrelate(kernel, 3, list, 3, &out, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], 0.0);
    FreeCorrelatedData(&out);

    const double dot[] = {0.5, -0.25};
    const double pair[] = {4.0, 8.0};
    ListCorrelate(dot, 2, pair, 2, &out, &count);  // k = n: the dot product
    ASSERT_EQ(count, 1);
    // 0.5 * 4 - 0.25 * 8 = 0.
    EXPECT_EQ(out[0], 0.0);
    FreeCorrelatedData(&out);
}

// Outputs computed side by side must keep each sum's own order: bit for bit
// the plain one-output-at-a-time sum, for every remainder of the count.
TEST(ListCorrelate, EveryOutputIsThePlainAscendingSum) {
    std::mt19937_64 random(99);
    // The shift leaves 53 random bits, which give a number from -0.5 up to 0.5, scaled by a power
    // of two from -30 to 29. With magnitudes this far apart, a changed order of additions shows in
    // the rounding.
    auto value = [&random] {
        return std::ldexp(static_cast<double>(random() >> 11) * 0x1.0p-53 - 0.5, static_cast<int>(random() % 60) - 30);
    };
    for (int k = 1; k <= 27; k += 2) {
        // Gives 1 to 10 outputs for each kernel length.
        for (int n = k; n <= k + 9; ++n) {
            std::vector<double> kernel(static_cast<std::size_t>(k)), list(static_cast<std::size_t>(n));
            for (double& w : kernel) w = value();
            for (double& v : list) v = value();
            double* out = nullptr;
            int count = 0;
            ListCorrelate(kernel.data(), k, list.data(), n, &out, &count);
            ASSERT_EQ(count, n - k + 1);
            for (int i = 0; i < count; ++i) {
                double sum = 0.0;
                for (int j = 0; j < k; ++j) sum += kernel[static_cast<std::size_t>(j)] * list[static_cast<std::size_t>(i + j)];
                // Comparing bytes also tells 0.0 from -0.0, which == would accept as equal.
                EXPECT_EQ(std::memcmp(&out[i], &sum, sizeof sum), 0) << "k " << k << ", n " << n << ", output " << i;
            }
            FreeCorrelatedData(&out);
        }
    }
}

// A list shorter than its kernel gives nothing and reads nothing (empty or
// too short heap blocks make AddressSanitizer report any read).
TEST(ListCorrelate, ShortOrMissingInputGivesNothing) {
    std::unique_ptr<double[]> kernel(new double[3]{1.0, 2.0, 3.0});
    std::unique_ptr<double[]> shortList(new double[2]{1.0, 2.0});
    std::unique_ptr<double[]> none(new double[0]);
    const struct {
        const double* kernel;
        int k;
        const double* list;
        int n;
    } cases[] = {
        {kernel.get(), 3, shortList.get(), 2},  // k = n + 1
        {kernel.get(), 3, none.get(), 0},
        {kernel.get(), 3, shortList.get(), -1},
        {none.get(), 0, shortList.get(), 2},    // no kernel
        {none.get(), -2, shortList.get(), 2},
        {nullptr, 3, shortList.get(), 2},
        {kernel.get(), 1, nullptr, 2},
    };
    for (const auto& c : cases) {
        double sentinel = 0.0;
        // Starts at a valid address, so the test sees that the call itself sets it to null.
        double* out = &sentinel;
        int count = 99;
        EXPECT_EQ(ListCorrelate(c.kernel, c.k, c.list, c.n, &out, &count), nullptr);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(count, 0);
        FreeCorrelatedData(&out);
    }
    int count = 5;
    // With one output missing the call computes nothing, but still resets the other one.
    EXPECT_EQ(ListCorrelate(kernel.get(), 1, shortList.get(), 2, nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    double* out = nullptr;
    EXPECT_EQ(ListCorrelate(kernel.get(), 1, shortList.get(), 2, &out, nullptr), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(ToString, GivesTheNumberTextAndFreeStringReleasesIt) {
    // The texts have the form NumberText gives: sixteen digits and an exponent of at least three,
    // left out when it is zero, as for -2.5. Zero and infinity have fixed texts.
    const struct {
        double x;
        const char16_t* text;
    } cases[] = {
        {1e-8, u"1.000000000000000e-008"},
        {0.0, u"0.0"},
        {-2.5, u"-2.500000000000000"},
        {std::numeric_limits<double>::infinity(), u"Infinity"},
    };
    for (const auto& c : cases) {
        char16_t* text = nullptr;
        ToString(c.x, &text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), std::u16string(c.text));
        FreeString(&text);
        EXPECT_EQ(text, nullptr);
    }
    ToString(1.0, nullptr);  // nowhere to put it: nothing happens
}

TEST(FreeFunctions, NullPointersDoNothing) {
    FreeCorrelatedData(nullptr);
    double* block = nullptr;
    FreeCorrelatedData(&block);
    FreeString(nullptr);
    char16_t* text = nullptr;
    FreeString(&text);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
