// Special base lines (types 7 to 14) and the evaluation of point lists and
// base lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/peaks/SpecialBase.h"
#include "evaluation/pipeline/DebugTrace.h"

namespace {

using synthetic::ChainFixture;
using synthetic::Curve;
using synthetic::Substance;
using ListPtr = std::unique_ptr<FlatPointList>;

double Fit(const Curve& data, int centre, double x) {
    TMessageList none;
    double v = 0.0;
    FitLocalValue(centre, &data, v, none, x);
    return v;
}

}  // namespace

TEST(PolylineValueAt, PointsSegmentsAndExtrapolation) {
    const FlatPointList one{1, 0, 3, 2};
    EXPECT_EQ(PolylineValueAt(&one, 2), 1);
    EXPECT_EQ(PolylineValueAt(&one, 3), 2);
    EXPECT_EQ(PolylineValueAt(&one, 5), 4);
    EXPECT_EQ(PolylineValueAt(&one, 0), -1);
    const FlatPointList single{4, 7};
    EXPECT_EQ(PolylineValueAt(&single, -3), 7);
    const FlatPointList two{1, 0, 3, 2, 5, 6};
    EXPECT_EQ(PolylineValueAt(&two, 4), 4);
    EXPECT_EQ(PolylineValueAt(&two, 6), 8);
    EXPECT_EQ(PolylineValueAt(&two, 2), 1);

    const FlatPointList empty;
    EXPECT_THROW(PolylineValueAt(&empty, 1), const char*);
    try {
        PolylineValueAt(&empty, 1);
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range");
    }
    TBaseLine bare;
    EXPECT_THROW(BaselineValueAt(bare, 1), const char*);
}

TEST(FindXPosition, MatchesOnlyXValues) {
    const FlatPointList l{1, 5, 2, 6, 3, 7};
    EXPECT_EQ(FindXPosition(&l, 2), 3);
    EXPECT_EQ(FindXPosition(&l, 5), -1);
    EXPECT_EQ(FindXPosition(&l, 3.0000000000000001), 5);
    EXPECT_EQ(FindXPosition(nullptr, 1), -1);

    TPoint p[2] = {{10, 1}, {20, 3}};
    const TBaseLine b{10, 20, p, 2};
    EXPECT_DOUBLE_EQ(BaselineValueAt(b, 15), 2);
    EXPECT_DOUBLE_EQ(BaselineValueAt(b, 20), 3);
}

// BaseLineWalk reads the base line in place and walks it with cursors; it
// must give bit for bit what PolylineValueAt gives on the flat list of the
// same points, for any order of positions and any point layout: points on
// integer positions, points a few units in the last place from a position
// (equal at 15 digits, or just not), repeated x, x falling, a single point,
// and positions far outside.
TEST(BaseLineWalk, GivesThePolylineValueBitForBit) {
    std::mt19937_64 random(4711);
    auto uniform = [&random](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(random() >> 11) * 0x1.0p-53;
    };
    auto nudge = [&random](double x) {
        const int k = static_cast<int>(random() % 9) - 4;
        for (int i = 0; i < k; ++i) x = std::nextafter(x, 1e300);
        for (int i = 0; i > k; --i) x = std::nextafter(x, -1e300);
        return x;
    };
    long compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const int count = 1 + static_cast<int>(random() % 12);
        std::vector<TPoint> points(static_cast<std::size_t>(count));
        double x = uniform(-20.0, 60.0);
        const int layout = static_cast<int>(random() % 5);
        for (TPoint& p : points) {
            switch (layout) {
                case 0: x += std::floor(uniform(1.0, 8.0)); break;          // integer steps
                case 1: x += uniform(0.0, 6.0); break;                      // fractional steps
                case 2: x += random() % 3 == 0 ? 0.0 : uniform(0.5, 4.0); break;  // repeated x
                case 3: x = uniform(-20.0, 60.0); break;                    // any order
                default: x = nudge(x + std::floor(uniform(0.0, 3.0))); break;  // near integers
            }
            p = TPoint{x, uniform(-5.0, 5.0)};
        }
        const TBaseLine base{points.front().x, points.back().x, points.data(), count};
        FlatPointList flat;
        for (const TPoint& p : points) {
            flat.AppendTo(p.x);
            flat.AppendTo(p.y);
        }
        std::vector<double> positions;
        const int start = static_cast<int>(std::floor(points.front().x)) - 3;
        for (int k = start; k <= start + 40; ++k) positions.push_back(k);
        for (const TPoint& p : points) {
            positions.push_back(p.x);
            positions.push_back(nudge(p.x));
            positions.push_back(p.x * (1.0 + 3e-14));
        }
        for (int k = 0; k < 10; ++k) positions.push_back(uniform(-40.0, 120.0));
        if (random() % 2 == 0) std::sort(positions.begin(), positions.end());

        // Repeated x divide by zero: a NaN must stay a NaN.
        auto same = [](double a, double b) {
            return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
        };
        BaseLineWalk walk(base);
        for (double at : positions) {
            const double expected = PolylineValueAt(&flat, at);
            const double got = walk.At(at);
            ASSERT_TRUE(same(got, expected)) << "layout " << layout << ", " << count << " points, x = " << at
                                             << ": " << got << " instead of " << expected;
            ASSERT_TRUE(same(BaselineValueAt(base, at), expected)) << at;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(BaseLineWalk, BaseLineWithoutPointsThrowsTheIndexText) {
    TBaseLine bare;
    BaseLineWalk walk(bare);
    try {
        walk.At(3.0);
        ADD_FAILURE() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "COneBasedArray::ConvertNegativeIndex() Cannot take positions: index out of range");
    }
}

namespace {

// A curve with given values at a few positions, linear in between: enough to
// place single extrema.
Curve Polyline(int n, std::vector<std::pair<int, double>> knots) {
    Curve c;
    for (int k = 1; k <= n; ++k) {
        std::size_t s = 0;
        while (s + 2 < knots.size() && k > knots[s + 1].first) ++s;
        const auto [xa, ya] = knots[s];
        const auto [xb, yb] = knots[s + 1];
        c.AppendTo(ya + (yb - ya) * (k - xa) / static_cast<double>(xb - xa));
    }
    return c;
}

}  // namespace

TEST(FindLocalExtremum, MinimumBetweenFootAndPeakOrTheFootItself) {
    ChainFixture f(3);
    // Valley at 24 between the foot 20 and the peak 30.
    f.ds0 = Polyline(60, {{1, 5}, {24, 1}, {30, 6}, {60, 0}});
    EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, false, 20, 30), 24);
    EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, true, 20, 30), 24);
    // Rising all the way from the foot: no minimum in 20..29.
    f.ds0 = Polyline(60, {{1, 0}, {30, 6}, {60, 0}});
    EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, false, 20, 30), 20);
}

TEST(FindLocalExtremum, WidenedSearchRunsOutwardFromThePeak) {
    ChainFixture f(3);
    // Front: window 5..27 (20 - 1.5 * 10, 30 - 2). The valley at 12 lies
    // between the peak and a neighbour's maximum at 8: the foot is the valley.
    f.ds0 = Polyline(60, {{1, 0}, {8, 4}, {12, 1}, {30, 6}, {60, 0}});
    EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, true, 20, 30), 12);
    // The earlier search from the far end met the neighbour's maximum first
    // and kept the foot at 20. A maximum met before any strict minimum (the
    // valley here is flat) keeps the foot.
    f.ds0 = Polyline(60, {{1, 0}, {8, 4}, {12, 1}, {14, 1}, {30, 6}, {60, 0}});
    EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, true, 20, 30), 20);
    // Rear, mirrored: peak 30, foot 40, window 32..55.
    f.ds0 = Polyline(70, {{1, 0}, {30, 6}, {48, 1}, {52, 4}, {70, 0}});
    EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, true, 40, 30), 48);
    f.ds0 = Polyline(70, {{1, 0}, {30, 6}, {44, 3}, {46, 3}, {50, 5}, {70, 0}});
    EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, true, 40, 30), 40);
}

TEST(FindLocalExtremum, WidenedWindowEdges) {
    // A single valley at v, the peak at 30. Front (foot 20): window 5..27,
    // lo raised to HWFIL. Rear (foot 40): window 32..54, and a window end
    // beyond n - HWFIL drops to n - 2 HWFIL.
    struct Case {
        int n, hwfil;
        double foot;
        int valley;
        double found;
    } cases[] = {
        {60, 3, 20, 5, 5},   {60, 3, 20, 4, 20},  {60, 8, 20, 8, 8},   {60, 8, 20, 7, 20},
        {60, 3, 40, 54, 54}, {60, 3, 40, 55, 40}, {56, 3, 40, 49, 49}, {56, 3, 40, 50, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " h " << c.hwfil << " foot " << c.foot << " valley "
                                        << c.valley);
        ChainFixture f(c.hwfil);
        f.ds0 = c.foot < 30 ? Polyline(c.n, {{1, 5}, {c.valley, 1}, {30, 6}, {c.n, 0}})
                            : Polyline(c.n, {{1, 0}, {30, 6}, {c.valley, 1}, {c.n, 5}});
        EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, false, c.foot, 30), c.foot);
        EXPECT_EQ(FindLocalExtremum(f.context, &f.ds0, true, c.foot, 30), c.found);
    }
}

namespace {

// A Gaussian of height 5 at 50 (sigma 4) on a flat background 1: the feet
// stay where the limits put them, the maximum is the vertex fitted at 50.
class SpecialBaseTest : public ::testing::Test {
protected:
    SpecialBaseTest() {
        synthetic::GaussianCurve c;
        c.n = 101;
        c.offset = 1.0;
        c.peaks = {{5.0, 50.0, 4.0}};
        fixture.Use(c);
        FitLocalExtremum(50, &fixture.ds0, top, topY, fixture.messages);
    }
    struct Result {
        ListPtr list;
        double xpeak = -99, ypeak = -99;
    };
    Result Run(const Substance& s, double x1 = 35, double x2 = 65, int traceFlags = 0) {
        fixture.Use(std::vector<Substance>{s});
        Result r;
        FlatPointList* list = nullptr;
        GetSpecBase(s.baseLineType, &fixture.ds1, fixture.context, &fixture.ds0, s.name.c_str(),
                    fixture.substances.get(), traceFlags, r.xpeak, r.ypeak, list, fixture.messages, fixture.debug,
                    x1, x2);
        r.list.reset(list);
        return r;
    }
    static Substance Subst(int type, int startSet, int endSet, int slope1Set, int slope2Set) {
        Substance s;
        s.name = u"Zn";
        s.Umid = 50;
        s.Tol = 5;
        s.baseLineType = type;
        s.manualStart = 30;
        s.manualEnd = 70;
        s.slope1 = 0.5;
        s.slope2 = -0.25;
        s.startSet = startSet;
        s.endSet = endSet;
        s.slope1Set = slope1Set;
        s.slope2Set = slope2Set;
        return s;
    }
    ChainFixture fixture{3};
    double top = 0, topY = 0;
};

}  // namespace

TEST_F(SpecialBaseTest, LimitsAndSlopeByTypeAndManualFlags) {
    enum Slope { None, Manual, FittedFront, FittedRear };
    struct Case {
        int type, startSet, endSet, slope1Set, slope2Set;
        double foot;  // the foot the base starts (front types) or ends (rear types) at
        Slope slope;
    } cases[] = {
        {7, 0, 0, 0, 0, 35, None},   {7, 1, 0, 0, 0, 30, None},  {8, 0, 0, 0, 0, 65, None},
        {8, 0, 1, 0, 0, 70, None},   {9, 1, 0, 0, 0, 30, None},  {9, 0, 0, 0, 0, 35, None},
        {9, 1, 1, 0, 0, 30, None},   {10, 0, 1, 0, 0, 70, None}, {10, 1, 1, 0, 0, 70, None},
        {10, 0, 0, 0, 0, 65, None},  {11, 0, 0, 1, 0, 35, Manual}, {11, 0, 0, 0, 0, 35, FittedFront},
        {12, 0, 0, 0, 1, 65, FittedRear},  // slope2 is read, not used
        {12, 0, 0, 1, 0, 65, Manual},      // slope1 serves the rear types too
        {13, 1, 0, 1, 0, 30, Manual},      {13, 0, 0, 0, 0, 35, FittedFront},
        {14, 0, 1, 0, 0, 70, FittedRear},  {14, 1, 1, 1, 1, 70, Manual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << c.startSet << c.endSet << c.slope1Set
                                        << c.slope2Set);
        Result r = Run(Subst(c.type, c.startSet, c.endSet, c.slope1Set, c.slope2Set));
        ASSERT_NE(r.list, nullptr);
        ASSERT_EQ(r.list->Count(), 4);
        const FlatPointList& L = *r.list;
        const bool front = c.type % 2 == 1;
        const double y = Fit(fixture.ds0, static_cast<int>(c.foot), c.foot);
        double s = 0;
        if (c.slope == Manual) s = 0.5;
        if (c.slope == FittedFront) s = Fit(fixture.ds1, static_cast<int>(c.foot), c.foot);
        if (c.slope == FittedRear) s = Fit(fixture.ds1, static_cast<int>(c.foot), c.foot);
        EXPECT_DOUBLE_EQ(r.xpeak, top);
        EXPECT_DOUBLE_EQ(r.ypeak, topY);
        if (front) {
            EXPECT_EQ(L[1], c.foot);
            EXPECT_DOUBLE_EQ(L[2], y);
            EXPECT_DOUBLE_EQ(L[3], top);
            EXPECT_DOUBLE_EQ(L[4], y + (top - c.foot) * s);
        } else {
            EXPECT_DOUBLE_EQ(L[1], top);
            EXPECT_DOUBLE_EQ(L[2], y + (top - c.foot) * s);
            EXPECT_EQ(L[3], c.foot);
            EXPECT_DOUBLE_EQ(L[4], y);
        }
        EXPECT_TRUE(fixture.messages.empty());
    }
}

TEST_F(SpecialBaseTest, MaximumOutsideTheWindowTakesTheWindowsHighestInnerPoint) {
    // The window 52..58 (Umid 55, Tol 3) holds no maximum of its own: the
    // highest point of 51..59 is 52, strictly inside (52 < 52 fails):
    // the first maximum stays.
    Substance s = Subst(7, 0, 0, 0, 0);
    s.Umid = 55;
    s.Tol = 3;
    Result kept = Run(s);
    ASSERT_NE(kept.list, nullptr);
    EXPECT_DOUBLE_EQ(kept.xpeak, top);
    // With a second, higher bump inside the window the maximum moves there.
    for (int k = 54; k <= 58; ++k) fixture.ds0[k] = 7.0 - 0.25 * (k - 56) * (k - 56);
    Result moved = Run(s, 35, 65);
    ASSERT_NE(moved.list, nullptr);
    EXPECT_NEAR(moved.xpeak, 56, 0.5);
}

TEST_F(SpecialBaseTest, WindowNearTheEndStaysOnTheCurve) {
    // Umid beyond the end of the curve: the window must not leave the data.
    Substance s = Subst(7, 0, 0, 0, 0);
    s.Umid = 120;
    s.Tol = 30;
    Result r = Run(s);
    ASSERT_NE(r.list, nullptr);
    EXPECT_DOUBLE_EQ(r.xpeak, top);
    // Before the start: the window's highest point (the first of the flat
    // front, at the margin 3) replaces the maximum, which then lies outside
    // the base.
    s.Umid = -20;
    Result before = Run(s);
    EXPECT_EQ(before.list, nullptr);
    EXPECT_EQ(fixture.MessageCodes(), std::vector<int>{10000});
}

namespace {

// Data without a maximum between the feet: rising (sign 1) or falling (-1)
// with a shoulder at 50, or steepening without any shoulder.
class ShoulderTest : public SpecialBaseTest {
protected:
    void Shape(double sign) {
        fixture.ds0.clear();
        fixture.ds1.clear();
        for (int k = 1; k <= 101; ++k) {
            const double z = (k - 50.0) / 5.0;
            fixture.ds0.AppendTo(sign * (0.2 * k - 0.75 * std::tanh(z)));
            fixture.ds1.AppendTo(sign * (0.2 - 0.15 / (std::cosh(z) * std::cosh(z))));
        }
    }
    // Rising (sign 1) or falling (-1) throughout, with two shoulders: the
    // slope is smallest at 42 and at 58.
    void TwoShoulders(double sign) {
        fixture.ds0.clear();
        fixture.ds1.clear();
        for (int k = 1; k <= 101; ++k) {
            const double a = (k - 42.0) / 3.0;
            const double b = (k - 58.0) / 3.0;
            fixture.ds0.AppendTo(sign * (0.2 * k - 0.45 * (std::tanh(a) + std::tanh(b))));
            fixture.ds1.AppendTo(sign * (0.2 - 0.15 / (std::cosh(a) * std::cosh(a)) - 0.15 / (std::cosh(b) * std::cosh(b))));
        }
    }
    void Steepening() {
        fixture.ds0.clear();
        fixture.ds1.clear();
        for (int k = 1; k <= 101; ++k) {
            fixture.ds0.AppendTo(std::exp(k / 10.0));
            fixture.ds1.AppendTo(std::exp(k / 10.0) / 10.0);
        }
    }
};

}  // namespace

TEST_F(ShoulderTest, InflexionPointServesAsMaximum) {
    Shape(1);
    Result r = Run(Subst(7, 0, 0, 0, 0), 35, 65, TraceGetFroRea);
    ASSERT_NE(r.list, nullptr);
    EXPECT_EQ(r.xpeak, 50);
    EXPECT_EQ(r.ypeak, fixture.ds0[50]);
    EXPECT_EQ((*r.list)[1], 35);
    EXPECT_EQ((*r.list)[3], 50);
    const auto lines = fixture.DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"No max available, search inflexion point."), lines.end());
}

TEST_F(ShoulderTest, InflexionSearchStartsFromTheRearLimitForTypes7And11Only) {
    // Feet 35 and 65. Types 7 and 11 search from 65 and meet the shoulder at
    // 58, the others search from 35 and meet the one at 42. The horizontal
    // types then want the shoulder above their foot.
    struct Case {
        double sign;
        int type;
        int shoulder;  // 0: rejected
    } cases[] = {
        {1, 7, 58}, {1, 11, 58}, {1, 12, 42}, {1, 8, 0},
        {-1, 8, 42}, {-1, 11, 58}, {-1, 12, 42}, {-1, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sign " << c.sign << " type " << c.type);
        TwoShoulders(c.sign);
        Result r = Run(Subst(c.type, 0, 0, 0, 0));
        if (c.shoulder == 0) {
            EXPECT_EQ(r.list, nullptr);
            EXPECT_EQ(fixture.MessageCodes(), std::vector<int>{10000});
            for (MessageRecord* m : fixture.messages) trel::messages_detail::DeleteRecord(m);
            fixture.messages.clear();
            continue;
        }
        ASSERT_NE(r.list, nullptr);
        EXPECT_TRUE(fixture.messages.empty());
        EXPECT_EQ(r.xpeak, c.shoulder);
        EXPECT_EQ(r.ypeak, fixture.ds0[c.shoulder]);
        const FlatPointList& L = *r.list;
        const bool front = c.type == 7 || c.type == 11;
        const double foot = front ? 35 : 65;
        const double y = Fit(fixture.ds0, static_cast<int>(foot), foot);
        const double s = c.type >= 11 ? Fit(fixture.ds1, static_cast<int>(foot), foot) : 0.0;
        const double atPeak = y + (c.shoulder - foot) * s;
        const FlatPointList expected = front ? FlatPointList{foot, y, double(c.shoulder), atPeak}
                                             : FlatPointList{double(c.shoulder), atPeak, foot, y};
        ASSERT_EQ(L.Count(), 4);
        for (int k = 1; k <= 4; ++k) EXPECT_DOUBLE_EQ(L[k], expected[k]) << k;
    }
}

TEST_F(ShoulderTest, PeakWithoutSpecialBaseIsDroppedByTheDriver) {
    // On the rising curve the rear type finds no shoulder above its foot:
    // 10000, and BLine drops that peak; the front type's peak stays.
    TwoShoulders(1);
    Substance front = Subst(7, 0, 0, 0, 0);
    front.name = u"Zn";
    Substance rear = Subst(8, 0, 0, 0, 0);
    rear.name = u"Cd";
    fixture.Use(std::vector<Substance>{front, rear});
    synthetic::Peak a;
    a.name = u"Zn";
    a.top = 50;
    a.limitFront = 35;
    a.limitRear = 65;
    synthetic::Peak b = a;
    b.name = u"Cd";
    synthetic::ResultListPtr in = synthetic::MakePeaks({a, b});
    TResultList* out = nullptr;
    BLineRuns(DefaultBaseLineBuilders(), fixture.context, &fixture.ds0, &fixture.ds1, fixture.substances.get(),
              in.get(), 0, out, fixture.messages, fixture.debug, 0.002);
    synthetic::ResultListPtr owned(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(synthetic::Names(*out), std::vector<std::u16string>{u"Zn"});
    EXPECT_EQ(fixture.MessageCodes(), std::vector<int>{10000});
    const TResult& kept = (*out)[1];
    EXPECT_EQ(kept.baseLineType, 7);
    EXPECT_EQ(kept.maxPeakX, 58);
    EXPECT_EQ(kept.baseLine.startX, 35);
    EXPECT_EQ(kept.baseLine.endX, 58);
}

TEST_F(ShoulderTest, NoShoulderAboveTheFootIsWarning10000AndNoList) {
    struct Case {
        int shape;  // 1 rising shoulder, -1 falling shoulder, 0 steepening
        int type;
    } cases[] = {
        {1, 8},   // the shoulder lies below the rear foot
        {-1, 7},  // below the front foot
        {0, 11},  // no inflexion point: the zero checks
        {0, 12},
        {0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " type " << c.type);
        if (c.shape == 0) {
            Steepening();
        } else {
            Shape(c.shape);
        }
        Result r = Run(Subst(c.type, 0, 0, 0, 0));
        EXPECT_EQ(r.list, nullptr);
        EXPECT_EQ(r.xpeak, 0);
        EXPECT_EQ(r.ypeak, 0);
        ASSERT_EQ(fixture.MessageCodes(), std::vector<int>{10000});
        EXPECT_EQ(fixture.messages[0]->type, 0);
        for (MessageRecord* m : fixture.messages) trel::messages_detail::DeleteRecord(m);
        fixture.messages.clear();
    }
}

TEST_F(ShoulderTest, ManualBaseThatCollapsesToOnePointIsRejected) {
    // Manual start after the automatic end, on steepening data: no maximum
    // and no inflexion point; the manual feet collapse to position 0.
    Steepening();
    for (int type : {9, 13}) {
        SCOPED_TRACE(type);
        Substance s = Subst(type, 1, 0, 0, 0);
        s.manualStart = 70;
        Result r = Run(s, 35, 65);
        EXPECT_EQ(r.list, nullptr);
        EXPECT_EQ(fixture.MessageCodes(), std::vector<int>{10000});
        for (MessageRecord* m : fixture.messages) trel::messages_detail::DeleteRecord(m);
        fixture.messages.clear();
    }
}

TEST_F(SpecialBaseTest, TypeOutsideTheSpecialOnesIsError20000) {
    Result r = Run(Subst(5, 0, 0, 0, 0));
    EXPECT_EQ(r.list, nullptr);
    ASSERT_EQ(fixture.MessageCodes(), std::vector<int>{20000});
    EXPECT_EQ(fixture.Parameters(0), std::vector<std::u16string>{u"5"});
}
