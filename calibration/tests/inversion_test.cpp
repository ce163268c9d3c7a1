// The inversion of the fitted function against an independent root finder,
// the Newton loop at its 20-step boundary and with non-finite values, and
// the window of linear interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calibration/Inversion.h"
#include "calibration/ModelFit.h"
#include "fit_test_support.h"

namespace {

using namespace fit_test;

struct RootReference {
    int model;
    std::vector<double> p;
    double y;
    double root;
};

const std::vector<RootReference> kRoots = {
#define TREL_INVERSION_ROOTS
#include "data/inversion_reference.inc"
#undef TREL_INVERSION_ROOTS
};

#define TREL_NEWTON_BOUNDARY
#include "data/inversion_reference.inc"
#undef TREL_NEWTON_BOUNDARY

double Invert(BodyCall& call, int model, double y, const Array& fit, double start = -1) {
    double x = 12345;
    getx(model, y, fit, start, 0, call.messages, x);
    return x;
}

TEST(GetX, AgreesWithPolynomialRoots) {
    for (const RootReference& r : kRoots) {
        SCOPED_TRACE(::testing::Message() << "model " << r.model << " y " << r.y);
        BodyCall call;
        const Array p(r.p);
        const double x = Invert(call, r.model, r.y, p);
        // The stop test allows a residual of |y| 1e-8, about that much of x
        // for these curves.
        EXPECT_TRUE(Close(x, r.root, 3e-8, 1e-6));
        EXPECT_TRUE(call.Messages().empty());
    }
}

TEST(GetX, SignalZeroStopsOnceTheValueCountsAsZero) {
    BodyCall call;
    const Array p{-0.5, 2, 0.1};
    const double x = Invert(call, CalibrationModel::kQuadr, 0, p);
    EXPECT_LT(std::fabs(QuadrValue(p, x)), 1e-14);
}

// y(x) = x^2 from a far start: Newton roughly halves x per step.
TEST(GetX, NewtonTakesAtMostTwentySteps) {
    const Array square{0, 0, 1};
    {
        BodyCall call;
        const double x = Invert(call, CalibrationModel::kQuadr, 2, square, kStartIn20);
        EXPECT_TRUE(Close(x, std::sqrt(2.0), 1e-8));
        EXPECT_TRUE(call.Messages().empty());
    }
    {
        BodyCall call;
        EXPECT_EQ(ThrownNumber([&] { Invert(call, CalibrationModel::kQuadr, 2, square, kStartIn21); }), 20002);
        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, 20002, {"\"quadr\""}}}));
    }
}

// A NaN residual fails every comparison, so without its own test it would
// pass the stop test and return NaN as converged.
TEST(GetX, NonFiniteValuesDoNotConverge) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int model;
        Array p;
        double y;
        double start;
        const char* modelName;
    } cases[] = {
        // y'(1) = 0: the step goes to -infinity, the value to -inf - inf.
        {"zero slope in a Newton step", 5, {1, -0.25}, 0.5, 1, "\"0nlin\""},
        // 0 x: the guess y / 0 is infinite, its value 0 * inf is NaN.
        {"first guess infinite", 3, {0, 0}, 2, -1, "\"0quadr\""},
        {"start NaN", 6, {0.1, 2, 0.001}, 3, kNaN, "\"nlin\""},
        {"signal infinite", 4, {0.1, 2, 0.01}, inf, -1, "\"quadr\""},
        // A finite x whose value overflows to inf - inf: only the residual
        // is NaN, and NaN compares as converged.
        {"residual NaN at a finite x", 5, {1e10, -1}, 1, 1e300, "\"0nlin\""},
        // The straight lines: a zero slope has no x.
        {"zero slope through the origin", 1, {0}, 2, -1, "\"0lin\""},
        {"zero slope", 2, {1, 0}, 2, -1, "\"lin\""},
        {"signal NaN", 2, {1, 2}, kNaN, -1, "\"lin\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyCall call;
        EXPECT_EQ(ThrownNumber([&] { Invert(call, c.model, c.y, c.p, c.start); }), 20002);
        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, 20002, {c.modelName}}}));
    }
}

// y(x) = x + x^2 = 2 has the roots 1 and -2: the straight-line guess (2)
// leads to 1, a start near -1 to -2.
TEST(GetX, StartMinusOneAtFifteenDigitsAsksForTheLinearGuess) {
    const Array p{0, 1, 1};
    struct Case {
        double start;
        double root;
    } cases[] = {{-1, 1}, {-1.000000000000001, 1}, {-0.999999999999999, 1}, {-1.0000000000001, -2}, {-0.9, -2},
                 {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        BodyCall call;
        EXPECT_TRUE(Close(Invert(call, CalibrationModel::kQuadr, 2, p, c.start), c.root, 1e-8));
    }
}

TEST(GetX, AFirstGuessThatMeetsTheTestTakesNoStep) {
    BodyCall call;
    EXPECT_EQ(Invert(call, CalibrationModel::kQuadr, 0.7351, Array{0, 1, 0}), 0.7351);
}

TEST(GetX, CodesOutsideOneToSixAreRefused) {
    struct Case {
        int model;
        const char* name;
    } cases[] = {{0, ""}, {7, "\"linint\""}, {8, ""}, {-3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        BodyCall call;
        EXPECT_EQ(ThrownNumber([&] { Invert(call, c.model, 1, Array{1, 2, 3}); }), 20001);
        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, 20001, {c.name}}}));
    }
}

// ---------------------------------------------------------------------------

struct WindowCase {
    const char* name;
    std::vector<double> x, y;
    double ysample;
    std::vector<double> windowX, windowY;
    bool extrapolated;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class Interpolation : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Interpolation, KeepsTheTwoRunsOfEqualXThatBracketTheSample) {
    const WindowCase& c = GetParam();
    BodyCall call;
    Array x(c.x);
    Array y(c.y);
    int model = 7;
    WideText warning(u"earlier text");
    getInterpolation(x, y, c.ysample, model, warning, 0, call.messages);
    EXPECT_EQ(Values(x), c.windowX);
    EXPECT_EQ(Values(y), c.windowY);
    EXPECT_EQ(model, 2);
    if (c.extrapolated) {
        EXPECT_EQ(Utf8(warning), "Y-sample not inside y range. Calibration type= linear interpolation. Extrapolation used.");
        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10004, {}}}));
    } else {
        EXPECT_EQ(Utf8(warning), "earlier text");
        EXPECT_TRUE(call.Messages().empty());
    }
}

const WindowCase kWindows[] = {
    {"rising", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 2.5, {2, 3}, {2, 3}, false},
    {"repeated_standards", {1, 2, 2, 3, 3, 4}, {1, 2, 2.2, 3, 3.1, 4}, 2.5, {2, 2, 3, 3}, {2, 2.2, 3, 3.1}, false},
    {"sample_on_a_standard", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 3, {3, 4}, {3, 4}, false},
    {"below_every_signal", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0.5, {1, 2}, {1, 2}, true},
    {"below_with_a_long_first_run", {1, 1, 1, 2, 3}, {1, 1.1, 0.9, 2, 3}, 0.5, {1, 1, 1, 2}, {1, 1.1, 0.9, 2},
     true},
    {"above_every_signal", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 6, {4, 5}, {4, 5}, true},
    {"above_with_repeated_standards", {1, 2, 2, 3, 3}, {1, 2, 2.1, 3, 3.2}, 9, {2, 2, 3, 3}, {2, 2.1, 3, 3.2},
     true},
    {"falling", {1, 2, 3, 4, 5}, {10, 8, 6, 4, 2}, 5, {3, 4}, {6, 4}, false},
    {"falling_repeated", {1, 1, 2, 2, 3, 3}, {9, 9.2, 6, 6.1, 3, 3.2}, 5, {2, 2, 3, 3}, {6, 6.1, 3, 3.2}, false},
    {"falling_below", {1, 2, 3, 4}, {8, 6, 4, 2}, 1, {3, 4}, {4, 2}, true},
    {"falling_above", {1, 2, 3, 4}, {8, 6, 4, 2}, 9, {1, 2}, {8, 6}, true},
    // First and last signal equal: no direction; the scan stops at the first
    // point from the end whose signal differs from the sample.
    {"no_direction", {1, 2, 3, 4}, {1, 3, 2, 1}, 2.5, {3, 4}, {2, 1}, false},
};

INSTANTIATE_TEST_SUITE_P(Windows, Interpolation, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST(GetInterpolation, Errors) {
    struct Case {
        const char* name;
        Array x, y;
        int number;
    } cases[] = {
        {"all x equal", {1, 1, 1}, {1, 2, 3}, 20003},
        {"one point", {2}, {5}, 20003},
        {"no signals", {}, {}, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyCall call;
        Array x(c.x);
        Array y(c.y);
        int model = 7;
        WideText warning;
        EXPECT_EQ(ThrownNumber([&] { getInterpolation(x, y, 2, model, warning, 0, call.messages); }), c.number);
        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{1, c.number, {}}}));
    }
    BodyCall call;
    Array x{1, 2, 3};
    Array y{1, 2};
    int model = 7;
    WideText warning;
    EXPECT_THROW(getInterpolation(x, y, 2, model, warning, 0, call.messages), std::invalid_argument);
}

}  // namespace
