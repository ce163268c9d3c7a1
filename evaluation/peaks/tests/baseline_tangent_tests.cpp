// The tangent base line: FitTan against the closed-form tangency conditions
// of the parabolas it fits, CheckTan's inward creep and cut test, FindTan on
// synthetic curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/TangentBase.h"
#include "evaluation/pipeline/DebugTrace.h"

namespace {

using synthetic::ChainFixture;
using synthetic::Curve;

// a (x - c)^2 + b.
struct Parabola {
    double a, c, b;
    double At(double x) const { return a * (x - c) * (x - c) + b; }
    double Slope(double x) const { return 2 * a * (x - c); }
};

// Data that follow `front` up to position 30 and `rear` after it.
Curve TwoFlanks(const Parabola& front, const Parabola& rear, int n = 60) {
    Curve d;
    for (int k = 1; k <= n; ++k) d.AppendTo(k <= 30 ? front.At(k) : rear.At(k));
    return d;
}

struct Tangent {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double Slope() const { return (y2 - y1) / (x2 - x1); }
};

class FitTanTest : public ::testing::Test {
protected:
    Tangent Fit(int ia, int ie, int moda, int mode) {
        Tangent t;
        FitTan(&fixture.ds0, fixture.context, ia, ie, moda, mode, TraceFitTan, t.x1, t.y1, t.x2, t.y2,
               fixture.messages, fixture.debug);
        return t;
    }
    bool Traced(const std::u16string& text) const {
        const auto lines = fixture.DebugLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    ChainFixture fixture{3};
};

}  // namespace

TEST_F(FitTanTest, CommonTangentTouchesBothParabolas) {
    struct Case {
        Parabola front, rear;
    } cases[] = {
        {{0.02, 15, 1}, {0.03, 45, 2}},  // rear more curved
        {{0.03, 15, 1}, {0.02, 45, 2}},  // front more curved
        {{0.02, 15, 1}, {0.02, 45, 2}},  // equal curvature: the linear equation
        {{0.05, 10, 3}, {0.01, 50, 0}},
    };
    for (const Case& c : cases) {
        fixture.ds0 = TwoFlanks(c.front, c.rear);
        const Tangent t = Fit(12, 48, 1, 1);
        SCOPED_TRACE(testing::Message() << c.front.a << " " << c.rear.a);
        EXPECT_NEAR(t.y1, c.front.At(t.x1), 1e-9);
        EXPECT_NEAR(t.y2, c.rear.At(t.x2), 1e-9);
        EXPECT_NEAR(t.Slope(), c.front.Slope(t.x1), 1e-9);
        EXPECT_NEAR(t.Slope(), c.rear.Slope(t.x2), 1e-9);
        // The bridging tangent: one touching point on each flank.
        EXPECT_LT(t.x1, 30);
        EXPECT_GT(t.x2, 30);
        EXPECT_FALSE(Traced(u"Diskriminante < 0"));
        EXPECT_TRUE(fixture.messages.empty());
    }
}

TEST_F(FitTanTest, OneSidedTangentRunsThroughTheFixedFoot) {
    fixture.ds0 = TwoFlanks({0.02, 15, 1}, {0.03, 45, 2});
    const Tangent front = Fit(12, 48, 1, -1);
    EXPECT_EQ(front.x2, 48);
    EXPECT_EQ(front.y2, fixture.ds0[48]);
    EXPECT_NEAR(front.y1, 0.02 * (front.x1 - 15) * (front.x1 - 15) + 1, 1e-9);
    EXPECT_NEAR(front.Slope(), 0.04 * (front.x1 - 15), 1e-9);
    EXPECT_LT(front.x1, 30);

    const Tangent rear = Fit(12, 48, -1, 1);
    EXPECT_EQ(rear.x1, 12);
    EXPECT_EQ(rear.y1, fixture.ds0[12]);
    EXPECT_NEAR(rear.Slope(), 0.06 * (rear.x2 - 45), 1e-9);
    EXPECT_GT(rear.x2, 30);

    // Both fixed: the feet themselves.
    const Tangent feet = Fit(12, 48, -1, -2);
    EXPECT_EQ(feet.x1, 12);
    EXPECT_EQ(feet.x2, 48);
    EXPECT_EQ(feet.y1, fixture.ds0[12]);
    EXPECT_EQ(feet.y2, fixture.ds0[48]);
}

TEST_F(FitTanTest, ConcaveFootBecomesAFixedOne) {
    // The rear flank bends down: its mode turns negative and the tangent to
    // the front parabola runs through the rear foot's data point.
    fixture.ds0 = TwoFlanks({0.02, 15, 1}, {-0.01, 45, 8});
    const Tangent t = Fit(12, 48, 1, 1);
    EXPECT_TRUE(Traced(u"mod2 changed to: " + synthetic::Num(-1)));
    EXPECT_EQ(t.y2, fixture.ds0[static_cast<int>(t.x2)]);
    EXPECT_NEAR(t.Slope(), 0.04 * (t.x1 - 15), 1e-9);
}

TEST_F(FitTanTest, NegativeDiscriminantUsesTheFeet) {
    // A narrow parabola high above a wide one: no common tangent.
    fixture.ds0 = TwoFlanks({0.02, 15, 1}, {0.2, 40, 30});
    const Tangent t = Fit(12, 48, 1, 1);
    EXPECT_TRUE(Traced(u"Diskriminante < 0"));
    EXPECT_EQ(t.x1, std::round(t.x1));
    EXPECT_EQ(t.x2, std::round(t.x2));
    EXPECT_EQ(t.y1, fixture.ds0[static_cast<int>(t.x1)]);
    EXPECT_EQ(t.y2, fixture.ds0[static_cast<int>(t.x2)]);

    // One-sided: a fixed foot above the front parabola has no tangent
    // through it either.
    fixture.ClearDebug();
    const Tangent one = Fit(12, 48, 1, -1);
    EXPECT_TRUE(Traced(u"Diskriminante < 0"));
    EXPECT_EQ(one.x2, 48);
    EXPECT_EQ(one.y1, fixture.ds0[static_cast<int>(one.x1)]);
}

TEST_F(FitTanTest, StraightDataGiveTheLineThroughTheFeet) {
    // No curvature: the tangent formulas would divide by zero.
    fixture.ds0.clear();
    for (int k = 1; k <= 60; ++k) fixture.ds0.AppendTo(2.0 + 0.25 * k);
    const Tangent t = Fit(12, 48, 1, 1);
    EXPECT_EQ(t.x1, 12);
    EXPECT_EQ(t.x2, 48);
    EXPECT_DOUBLE_EQ(t.Slope(), 0.25);
}

TEST_F(FitTanTest, ModeZeroIsError20006) {
    fixture.ds0 = TwoFlanks({0.02, 15, 1}, {0.03, 45, 2});
    const Tangent t = Fit(12, 48, 0, 1);
    ASSERT_EQ(fixture.MessageCodes(), std::vector<int>{20006});
    EXPECT_EQ(fixture.messages[0]->type, 1);
    EXPECT_EQ(fixture.messages[0]->paramCount, 0);
    // The zero results, clamped to the computed range at the front.
    EXPECT_EQ(t.x1, 3);
    EXPECT_EQ(t.y1, fixture.ds0[3]);
    EXPECT_EQ(t.x2, 0);
    EXPECT_EQ(t.y2, 0);
}

namespace {

struct CheckResult {
    bool ok;
    Tangent t;
};

CheckResult Check(ChainFixture& f, double x1, double x2, double y1, double y2) {
    CheckResult r;
    r.ok = CheckTan(&f.ds0, TraceCheckTan, r.t.x1, r.t.y1, r.t.x2, r.t.y2, f.debug, x1, x2, y1, y2);
    return r;
}

}  // namespace

TEST(CheckTan, FlatDataCreepInwardTwentyStepsOrToTheMiddle) {
    ChainFixture f;
    f.ds0 = Curve(std::vector<double>(100, 1.0));
    // Every point lies on the line: each pass moves an end one point in.
    const CheckResult wide = Check(f, 10, 90, 1, 1);
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.t.x1, 30);
    EXPECT_EQ(wide.t.x2, 70);
    // Short line: the scans stop before the rounded middle (20).
    const CheckResult narrow = Check(f, 10, 30, 1, 1);
    ASSERT_TRUE(narrow.ok);
    EXPECT_EQ(narrow.t.x1, 19);
    EXPECT_EQ(narrow.t.x2, 21);
}

TEST(CheckTan, PointOnTheLineIsNoCutButOneBelowIs) {
    ChainFixture f;
    // A bump above a line of slope 0.1, touching it at 50.
    f.ds0.clear();
    for (int k = 1; k <= 100; ++k) f.ds0.AppendTo(0.1 * k + (k == 50 ? 0.0 : 1.0));
    const CheckResult touch = Check(f, 10, 90, 1.0, 9.0);
    ASSERT_TRUE(touch.ok);
    EXPECT_EQ(touch.t.x1, 10);
    EXPECT_EQ(touch.t.x2, 90);

    f.ds0[50] = 5.0 - 1e-9;
    f.ClearDebug();
    const CheckResult cut = Check(f, 10, 90, 1.0, 9.0);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.t.x1, 0);
    EXPECT_EQ(cut.t.y2, 0);
    EXPECT_EQ(f.DebugLines().back().rfind(u"CheckTan: base line cut, peak eliminated. {x1,x2}=", 0), 0u);
}

TEST(FindTan, GaussianOnALinearBackgroundRestsOnTheBackground) {
    ChainFixture f(3);
    synthetic::GaussianCurve c;
    c.n = 200;
    c.offset = 1.0;
    c.slope = 0.01;
    c.peaks = {{5.0, 100.0, 8.0}};
    f.Use(c);
    double X1, Y1, X2, Y2;
    const bool ok = FindTan(&f.ds0, f.context, 1, 1, 100, 0, X1, Y1, X2, Y2, f.messages, f.debug, 60, 140, 0.002,
                            c.Value(60), c.Value(140));
    ASSERT_TRUE(ok);
    EXPECT_LT(X1, 100 - 2 * 8.0);
    EXPECT_GT(X2, 100 + 2 * 8.0);
    EXPECT_NEAR(Y1, 1.0 + 0.01 * X1, 0.02);
    EXPECT_NEAR(Y2, 1.0 + 0.01 * X2, 0.02);
    for (int k = static_cast<int>(std::ceil(X1)); k <= static_cast<int>(X2); ++k)
        EXPECT_GE(f.ds0[k], Y1 + (k - X1) * (Y2 - Y1) / (X2 - X1) - 1e-12) << k;
    EXPECT_TRUE(f.messages.empty());
}

TEST(FindTan, LineCuttingTheDataBetweenFixedFeetFails) {
    ChainFixture f(3);
    f.ds0.clear();
    for (int k = 1; k <= 200; ++k) f.ds0.AppendTo(1.0 - 0.5 * std::exp(-(k - 100.0) * (k - 100.0) / 50.0));
    double X1 = -1, Y1 = -1, X2 = -1, Y2 = -1;
    const bool ok = FindTan(&f.ds0, f.context, -2, -2, 100, TraceFindTan, X1, Y1, X2, Y2, f.messages, f.debug, 60,
                            140, 0.002, 1.0, 1.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(X1, 0);
    EXPECT_EQ(Y1, 0);
    EXPECT_EQ(X2, 0);
    EXPECT_EQ(Y2, 0);
    EXPECT_EQ(f.DebugLines().back().rfind(u"FindTan: base line cut, peak eliminated. {x1,x2}=", 0), 0u);
}
