// The base-line driver with scripted builders: runs, shortening, fall-back,
// elimination, storing and the overlap repair; GuessFeet; the straight
// manual base line with the real builder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SyntheticCurves.h"
#include "evaluation/peaks/BaseLineDriver.h"
#include "evaluation/peaks/LocalFits.h"
#include "evaluation/peaks/PeakValues.h"
#include "evaluation/pipeline/DebugTrace.h"

namespace {

using synthetic::ChainFixture;
using synthetic::LimitedPeak;
using synthetic::Peak;
using synthetic::ResultListPtr;
using synthetic::Substance;

// What a builder was asked for.
struct Call {
    int type;
    std::u16string name;
    double x1, x2;
    int modeFront, modeRear;
};

Substance Subst(std::u16string name, int type, std::vector<std::u16string> fused = {}) {
    Substance s;
    s.name = std::move(name);
    s.baseLineType = type;
    s.fusedIons = std::move(fused);
    return s;
}

// A builder answer from the call: a list or none.
using Script = std::function<FlatPointList*(const Call&)>;

FlatPointList* Flat(std::initializer_list<double> v) { return new FlatPointList(v); }

// The horizontal line at 1 between the run's limits.
FlatPointList* OverLimits(const Call& c) { return Flat({c.x1, 1.0, c.x2, 1.0}); }

class BLineTest : public ::testing::Test {
protected:
    BLineTest() {
        synthetic::GaussianCurve c;
        c.n = 200;
        c.offset = 1.0;
        c.peaks = {{3.0, 60.0, 6.0}, {3.0, 100.0, 6.0}, {3.0, 140.0, 6.0}};
        fixture.Use(c);
    }
    // Every builder records its call and answers by script (the special
    // and manual curved builders also set the maximum to 77, 7).
    BaseLineBuilders Scripted(Script script) {
        auto entry = [this, script](bool setsMaximum) {
            return [this, script, setsMaximum](BaseLineRun& run) {
                const Call call{run.type, synthetic::Text(run.name), run.x1, run.x2, run.modeFront, run.modeRear};
                calls.push_back(call);
                if (setsMaximum) {
                    run.xpeak = 77;
                    run.ypeak = 7;
                }
                return script(call);
            };
        };
        return BaseLineBuilders{entry(false), entry(false), entry(false), entry(true), entry(true)};
    }
    ResultListPtr Run(const BaseLineBuilders& builders, const std::vector<Peak>& peaks, int traceFlags = 0) {
        ResultListPtr in = synthetic::MakePeaks(peaks);
        TResultList* out = nullptr;
        BLineRuns(builders, fixture.context, &fixture.ds0, &fixture.ds1, fixture.substances.get(), in.get(),
                  traceFlags, out, fixture.messages, fixture.debug, 0.002);
        return ResultListPtr(out);
    }
    ChainFixture fixture{3};
    std::vector<Call> calls;
};

}  // namespace

TEST_F(BLineTest, TangentRunsFollowTheRearModes) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 1), Subst(u"B", 1), Subst(u"C", 1), Subst(u"D", 1)});
    ResultListPtr out = Run(Scripted(OverLimits), {LimitedPeak(u"A", 60, 45, 80, 1, -2), LimitedPeak(u"B", 100, 80, 120, -2, -2),
                                                   LimitedPeak(u"C", 140, 120, 160, -2, 1), LimitedPeak(u"D", 180, 165, 190)});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].x1, 45);
    EXPECT_EQ(calls[0].x2, 160);
    EXPECT_EQ(calls[0].modeFront, 1);
    EXPECT_EQ(calls[0].modeRear, 1);
    EXPECT_EQ(calls[1].name, u"D");
    // x2 lowered to n - HWFIL + 1 = 198 only when above it; 190 stays.
    EXPECT_EQ(calls[1].x2, 190);
    ASSERT_EQ(out->Count(), 4);
    const TResultList& r = *out;
    // The shared line, cut at each peak's own limits; the run's ends are the
    // line's ends.
    EXPECT_EQ(r[1].baseLine.startX, 45);
    EXPECT_EQ(r[1].baseLine.endX, 80);
    EXPECT_EQ(r[2].baseLine.startX, 80);
    EXPECT_EQ(r[2].baseLine.endX, 120);
    EXPECT_EQ(r[3].baseLine.endX, 160);
    for (const TResult& p : r) {
        EXPECT_EQ(p.baseLineType, 1);
        ASSERT_EQ(p.baseLine.functionPointCount, 2);
        EXPECT_EQ(p.baseLine.functionPoints[0].x, p.baseLine.startX);
        EXPECT_EQ(p.baseLine.functionPoints[1].x, p.baseLine.endX);
    }
    // Each peak of a run gets its own fitted maximum.
    double x = 0, y = 0;
    FitLocalExtremum(100, &fixture.ds0, x, y, fixture.messages);
    EXPECT_EQ(r[2].maxPeakX, x);
    EXPECT_EQ(r[2].maxPeakY, y);
}

TEST_F(BLineTest, OtherRunsFollowTheFirstPeaksFusedIonsOfTheSameType) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 7, {u"b", u"D"}), Subst(u"B", 7), Subst(u"C", 8), Subst(u"D", 7),
                                       Subst(u"E", 7, {u"D"}), Subst(u"F", 7)});
    ResultListPtr out =
        Run(Scripted([](const Call& c) { return Flat({c.x1, 1.0, 150.0, 1.0}); }),
            {LimitedPeak(u"A", 30, 20, 40), LimitedPeak(u"B", 52, 42, 60), LimitedPeak(u"C", 70, 62, 80), LimitedPeak(u"D", 90, 82, 100),
             LimitedPeak(u"E", 110, 102, 120), LimitedPeak(u"F", 130, 122, 140)});
    // A..B (C has another type), C, D (F lists nothing, E not listed by D:
    // only the first peak's list counts), E, F.
    std::vector<std::u16string> names;
    for (const Call& c : calls) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"C", u"D", u"E", u"F"}));
    EXPECT_EQ(calls[0].x2, 40);  // front types take the limits of the first peak
    EXPECT_EQ(out->Count(), 6);
}

TEST_F(BLineTest, RunWhoseLineMissesAMaximumIsShortened) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 1), Subst(u"B", 1), Subst(u"C", 1)});
    // The line of all three stops at 130, before C's maximum at 140.
    auto script = [](const Call& c) { return Flat({c.x1, 1.0, c.x2 == 160 ? 130.0 : c.x2, 1.0}); };
    ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"A", 60, 45, 80, 1, -2), LimitedPeak(u"B", 100, 80, 120, -2, -2),
                                               LimitedPeak(u"C", 140, 120, 160, -2, 1)});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].x2, 160);
    EXPECT_EQ(calls[1].x2, 120);
    EXPECT_EQ(calls[2].name, u"C");
    ASSERT_EQ(fixture.MessageCodes(), std::vector<int>{10003});
    EXPECT_EQ(fixture.Parameters(0), (std::vector<std::u16string>{u"A", u"1", u"2"}));
    ASSERT_EQ(out->Count(), 3);
    // Store: the run's last peak keeps its rear mode, the next one's fused
    // front turns into an own one (sign kept).
    EXPECT_EQ((*out)[2].limitModeRear, -2);
    EXPECT_EQ((*out)[3].limitModeFront, -1);
    EXPECT_EQ((*out)[2].baseLine.endX, 120);
}

TEST_F(BLineTest, RunWithoutLineIsShortenedToo) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 5), Subst(u"B", 5)});
    auto script = [](const Call& c) { return c.x1 == 45 && c.x2 == 120 ? nullptr : OverLimits(c); };
    ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"A", 60, 45, 80, 1, -2), LimitedPeak(u"B", 100, 80, 120, -2, 1)});
    EXPECT_EQ(fixture.MessageCodes(), std::vector<int>{10003});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].x2, 80);
    EXPECT_EQ(out->Count(), 2);
    EXPECT_EQ((*out)[1].baseLineType, 5);
}

TEST_F(BLineTest, CurvedBaseFallsBackToTheTangentOverTheRewidenedRun) {
    // Type 4 runs by fused ions (none here); its tangent fall-back runs by
    // the rear modes and takes B along. No manual limits are set: the
    // automatic ones stand in for them.
    fixture.Use(std::vector<Substance>{Subst(u"X", 4), Subst(u"Y", 4)});
    auto script = [](const Call& c) { return c.type == 4 ? nullptr : OverLimits(c); };
    ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"X", 60, 45, 80, 1, -2), LimitedPeak(u"Y", 100, 80, 120, -2, 1)});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, 4);
    EXPECT_EQ(calls[0].x1, 45);
    EXPECT_EQ(calls[0].x2, 80);
    EXPECT_EQ(calls[1].type, 1);
    EXPECT_EQ(calls[1].x1, 45);
    EXPECT_EQ(calls[1].x2, 120);
    ASSERT_EQ(fixture.MessageCodes(), std::vector<int>{10008});
    EXPECT_EQ(fixture.Parameters(0), std::vector<std::u16string>{u"X"});
    ASSERT_EQ(out->Count(), 2);
    EXPECT_EQ((*out)[1].baseLineType, 1);
    EXPECT_EQ((*out)[2].baseLineType, 1);
}

TEST_F(BLineTest, ManualTypesTakeOnlyTheLimitsThatAreSet) {
    // Manual limits 20 and 150; the peak's own are 45 and 80. An unset side
    // holds 0 in the record and must not be read.
    struct Case {
        int type, startSet, endSet;
        double x1, x2;
    } cases[] = {
        {2, 1, 1, 20, 150}, {2, 1, 0, 20, 80}, {2, 0, 1, 45, 150}, {2, 0, 0, 45, 80},
        {4, 1, 1, 20, 150}, {4, 1, 0, 20, 80}, {4, 0, 1, 45, 150}, {4, 0, 0, 45, 80},
        {6, 1, 1, 20, 150}, {6, 1, 0, 20, 80}, {6, 0, 1, 45, 150}, {6, 0, 0, 45, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " set " << c.startSet << c.endSet);
        Substance s = Subst(u"M", c.type);
        s.manualStart = 20;
        s.manualEnd = 150;
        s.startSet = c.startSet;
        s.endSet = c.endSet;
        fixture.Use(std::vector<Substance>{s});
        calls.clear();
        ResultListPtr out = Run(Scripted(OverLimits), {LimitedPeak(u"M", 60, 45, 80)});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].type, c.type);
        EXPECT_EQ(calls[0].x1, c.x1);
        EXPECT_EQ(calls[0].x2, c.x2);
    }

    // A run: the start from the first peak's substance, the end from the
    // last one's (here unset, so the last peak's own rear limit).
    Substance a = Subst(u"A", 2, {u"B"});
    a.manualStart = 20;
    a.manualEnd = 150;
    a.startSet = a.endSet = 1;
    Substance b = Subst(u"B", 2);
    b.manualStart = 30;
    b.startSet = 1;
    fixture.Use(std::vector<Substance>{a, b});
    calls.clear();
    ResultListPtr run = Run(Scripted(OverLimits), {LimitedPeak(u"A", 60, 45, 80), LimitedPeak(u"B", 100, 80, 120)});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].x1, 20);
    EXPECT_EQ(calls[0].x2, 120);
}

TEST_F(BLineTest, RunPeaksCutTheSharedLineAtTheirOwnLimits) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 1), Subst(u"B", 1), Subst(u"C", 1)});
    // The line rises by 0.01 per point from (40, 1) to (165, 2.25), beyond
    // the run's limits 45 and 160.
    auto line = [](double x) { return 1.0 + 0.01 * (x - 40); };
    ResultListPtr out = Run(Scripted([&](const Call&) { return Flat({40.0, line(40), 165.0, line(165)}); }),
                            {LimitedPeak(u"A", 60, 45, 80, 1, -2), LimitedPeak(u"B", 100, 80.5, 120, -2, -2),
                             LimitedPeak(u"C", 140, 120, 160, -2, 1)});
    ASSERT_EQ(out->Count(), 3);
    struct Expected {
        double startX, endX;
    } expected[] = {{40, 80}, {80.5, 120}, {120, 165}};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const TBaseLine& b = (*out)[k].baseLine;
        ASSERT_EQ(b.functionPointCount, 2);
        EXPECT_EQ(b.startX, expected[k - 1].startX);
        EXPECT_EQ(b.endX, expected[k - 1].endX);
        EXPECT_EQ(b.functionPoints[0].x, b.startX);
        EXPECT_DOUBLE_EQ(b.functionPoints[0].y, line(b.startX));
        EXPECT_EQ(b.functionPoints[1].x, b.endX);
        EXPECT_DOUBLE_EQ(b.functionPoints[1].y, line(b.endX));
    }
}

TEST_F(BLineTest, DefaultBuildersFallBackForCurvedTypes) {
    // The feet sit in the symmetric valleys between the peaks, where the
    // slopes are equal: no curve can be built, the tangent base stands in.
    fixture.Use(std::vector<Substance>{Subst(u"P", 5)});
    ResultListPtr out = Run(DefaultBaseLineBuilders(), {LimitedPeak(u"P", 100, 80, 120)});
    EXPECT_EQ(fixture.MessageCodes(), std::vector<int>{10008});
    ASSERT_EQ(out->Count(), 1);
    EXPECT_EQ((*out)[1].baseLineType, 1);
}

TEST_F(BLineTest, PeakWithoutBaseIsDroppedAndItsNeighboursLoseTheMark) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 7), Subst(u"B", 7), Subst(u"C", 7), Subst(u"D", 1)});
    auto script = [](const Call& c) { return c.name == u"B" || c.name == u"D" ? nullptr : OverLimits(c); };
    ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"A", 60, 45, 80), LimitedPeak(u"B", 100, 80, 120, 1, -2),
                                               LimitedPeak(u"C", 140, 120, 160, -2, 1), LimitedPeak(u"D", 180, 165, 190)},
                            TraceBLine);
    EXPECT_EQ(synthetic::Names(*out), (std::vector<std::u16string>{u"A", u"C"}));
    EXPECT_EQ((*out)[2].limitModeFront, 1);
    EXPECT_TRUE(fixture.messages.empty());
    const auto lines = fixture.DebugLines();
    int dropped = 0;
    for (const auto& l : lines) dropped += l.rfind(u"BLine, no baseline possible, peak eliminated: {x1,x2}= ", 0) == 0;
    EXPECT_EQ(dropped, 2);
}

TEST_F(BLineTest, DroppedPeakFreesBothFusedNeighboursAfterAShortenedRun) {
    // A..D share their feet. The line of A misses C and D, so A..B keep one
    // line and storing it turns C's shared front into -1. C then gets no base
    // at all, alone or with D: its drop frees both neighbours, B's rear as
    // well as D's front.
    fixture.Use(std::vector<Substance>{Subst(u"A", 1), Subst(u"B", 1), Subst(u"C", 1), Subst(u"D", 1)});
    auto script = [](const Call& c) -> FlatPointList* {
        if (c.name == u"A") return Flat({c.x1, 1.0, c.x2 == 120 ? 120.0 : 130.0, 1.0});
        if (c.name == u"C") return nullptr;
        return OverLimits(c);
    };
    ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"A", 60, 45, 80, 1, -2), LimitedPeak(u"B", 100, 80, 120, -2, -2),
                                               LimitedPeak(u"C", 140, 120, 160, -2, -2), LimitedPeak(u"D", 180, 160, 190, -2, 1)});
    ASSERT_EQ(fixture.MessageCodes(), (std::vector<int>{10003, 10003, 10003}));
    EXPECT_EQ(fixture.Parameters(2), (std::vector<std::u16string>{u"C", u"3", u"3"}));
    ASSERT_EQ(synthetic::Names(*out), (std::vector<std::u16string>{u"A", u"B", u"D"}));
    EXPECT_EQ((*out)[2].limitModeRear, 1);
    EXPECT_EQ((*out)[3].limitModeFront, 1);
    EXPECT_EQ((*out)[1].limitModeRear, -2);  // A and B still share their line
}

TEST_F(BLineTest, TypeOutsideOneToFourteenIsError20001WithoutList) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 1), Subst(u"Q", 15)});
    ResultListPtr in = synthetic::MakePeaks({LimitedPeak(u"A", 60, 45, 80), LimitedPeak(u"Q", 100, 80, 120)});
    TResultList* out = nullptr;
    BLineRuns(Scripted(OverLimits), fixture.context, &fixture.ds0, &fixture.ds1, fixture.substances.get(), in.get(),
              TraceBLine, out, fixture.messages, fixture.debug, 0.002);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(fixture.MessageCodes(), std::vector<int>{20001});
    EXPECT_EQ(fixture.messages[0]->type, 1);
    EXPECT_EQ(fixture.Parameters(0), std::vector<std::u16string>{u"15"});
    EXPECT_EQ(fixture.DebugLines().back().rfind(u"i,BaseType,x1,x2= " + synthetic::Num(2), 0), 0u);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(BLineTest, FusedSpecialRunMeetsInTheMiddleAndClimbsToItsLastMaximum) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 7, {u"B"}), Subst(u"B", 7)});
    // The maximum of B above the line lies at 100 (its Gaussian), the climb
    // starts from B's coarse maximum 98.
    auto script = [](const Call&) { return Flat({45.0, 1.0, 70.0, 1.0}); };
    ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"A", 60, 45, 78), LimitedPeak(u"B", 98, 82, 120)});
    ASSERT_EQ(out->Count(), 2);
    const TResult& a = (*out)[1];
    const TResult& b = (*out)[2];
    EXPECT_EQ(a.limitXRearCoarse, 80);
    EXPECT_EQ(b.limitXFrontCoarse, 80);
    EXPECT_EQ(a.baseLine.startX, 45);
    EXPECT_EQ(a.baseLine.endX, 80);
    EXPECT_EQ(b.baseLine.startX, 80);
    EXPECT_EQ(b.baseLine.endX, 100);
    EXPECT_EQ(b.baseLine.functionPoints[1].x, 100);
    EXPECT_EQ(b.baseLine.functionPoints[0].y, 1.0);
    EXPECT_EQ(a.baseLineType, 7);
    // Fitted per peak, not the builder's maximum.
    EXPECT_NEAR(a.maxPeakX, 60, 0.01);
    EXPECT_NEAR(b.maxPeakX, 100, 0.5);

    // A single special peak keeps the builder's maximum.
    calls.clear();
    ResultListPtr single = Run(Scripted(script), {LimitedPeak(u"B", 98, 82, 120)});
    EXPECT_EQ((*single)[1].maxPeakX, 77);
    EXPECT_EQ((*single)[1].maxPeakY, 7);
}

TEST_F(BLineTest, OverlappingTangentBasesMeetAtTheLowestPointOrInTheMiddle) {
    fixture.Use(std::vector<Substance>{Subst(u"A", 1), Subst(u"B", 1)});
    struct Case {
        double endA, startB;
        double meet;  // -1: the lowest point of ds0 in the overlap
    } cases[] = {{120.6, 118.0, -1}, {118.8, 118.0, 118.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endA);
        calls.clear();
        auto script = [&c](const Call& call) {
            return call.name == u"A" ? Flat({80.0, 1.0, c.endA, 1.2}) : Flat({c.startB, 1.1, 160.0, 1.0});
        };
        ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"A", 100, 80, 121), LimitedPeak(u"B", 140, 118, 160)});
        ASSERT_EQ(out->Count(), 2);
        const TBaseLine& a = (*out)[1].baseLine;
        const TBaseLine& b = (*out)[2].baseLine;
        double x = c.meet;
        if (x < 0) {
            x = 118;
            for (int k = 119; k <= 120; ++k)
                if (fixture.ds0[k] < fixture.ds0[static_cast<int>(x)]) x = k;
            EXPECT_EQ(x, 120);  // the valley between the peaks at 100 and 140
        }
        const int f = static_cast<int>(std::floor(x));
        const double y = fixture.ds0[f] + (x - f) * (fixture.ds0[f + 1] - fixture.ds0[f]);
        EXPECT_EQ(a.endX, x);
        EXPECT_EQ(b.startX, x);
        EXPECT_EQ(a.functionPoints[1].x, x);
        EXPECT_DOUBLE_EQ(a.functionPoints[1].y, y);
        EXPECT_DOUBLE_EQ(a.functionPoints[0].y, 1.0);  // the line from the run's start
        EXPECT_EQ(b.functionPoints[0].x, x);
        EXPECT_DOUBLE_EQ(b.functionPoints[0].y, y);
        EXPECT_DOUBLE_EQ(b.functionPoints[1].y, 1.0);  // to the run's end
    }
}

TEST_F(BLineTest, OverlapRepairTiltsTheWholeFusedRunBeforeIt) {
    // A..B share one line (45, 1)-(121, 1.2); C's own line starts at 118.
    // They meet at the valley 120, and the line of A and B is turned about
    // its start to reach the meeting point; C's about its end.
    fixture.Use(std::vector<Substance>{Subst(u"A", 1), Subst(u"B", 1), Subst(u"C", 1)});
    auto script = [](const Call& c) {
        return c.name == u"A" ? Flat({45.0, 1.0, 121.0, 1.2}) : Flat({118.0, 1.1, 160.0, 1.0});
    };
    ResultListPtr out = Run(Scripted(script), {LimitedPeak(u"A", 60, 45, 80, 1, -2), LimitedPeak(u"B", 100, 80, 121, -2, 1),
                                               LimitedPeak(u"C", 140, 118, 160)});
    ASSERT_EQ(out->Count(), 3);
    const double y = fixture.ds0[120];
    auto tilted = [y](double x) { return 1.0 + (x - 45) * (y - 1.0) / (120 - 45); };
    const TBaseLine& a = (*out)[1].baseLine;
    const TBaseLine& b = (*out)[2].baseLine;
    const TBaseLine& c = (*out)[3].baseLine;
    EXPECT_EQ(a.endX, 80);
    EXPECT_EQ(b.endX, 120);
    EXPECT_EQ(c.startX, 120);
    EXPECT_DOUBLE_EQ(a.functionPoints[0].y, 1.0);
    EXPECT_DOUBLE_EQ(a.functionPoints[1].y, tilted(80));
    EXPECT_DOUBLE_EQ(b.functionPoints[0].y, tilted(80));
    EXPECT_EQ(b.functionPoints[1].x, 120);
    EXPECT_DOUBLE_EQ(b.functionPoints[1].y, y);
    EXPECT_DOUBLE_EQ(c.functionPoints[0].y, y);
    EXPECT_DOUBLE_EQ(c.functionPoints[1].y, 1.0);
}

TEST(GuessFeet, FeetFromThePeakShape) {
    ChainFixture f(3);
    Peak p;
    p.name = u"A";
    p.top = 100;
    p.frontFine = 95;
    p.rearFine = 103;
    ResultListPtr in = synthetic::MakePeaks({p});
    ResultListPtr out(GuessFeet(f.context, in.get(), 1000, true, f.debug, 0.002));
    ASSERT_EQ(out->Count(), 1);
    EXPECT_NEAR((*out)[1].limitXFrontCoarse, 82.074144, 1e-9);
    EXPECT_NEAR((*out)[1].limitXRearCoarse, 111.367616, 1e-9);
    EXPECT_EQ((*out)[1].limitModeFront, 1);
    EXPECT_EQ((*out)[1].limitModeRear, 1);
    EXPECT_EQ(f.DebugLines().size(), 1u);
    // Near the end of a short curve the clamps apply: the rear foot at most
    // n - HWFIL - 0.5, but at least two points past the maximum.
    ResultListPtr clamped(GuessFeet(f.context, in.get(), 104, false, f.debug, 0.002));
    EXPECT_EQ((*clamped)[1].limitXRearCoarse, 102);
    EXPECT_NEAR((*clamped)[1].limitXFrontCoarse, 82.074144, 1e-9);
}

namespace {

// A straight background with a bump on 40..60 only, so that the fits near
// the manual limits see the background alone.
void LinearWithBump(ChainFixture& f) {
    f.ds0.clear();
    f.ds1.clear();
    for (int k = 1; k <= 100; ++k) {
        const double bump = (k > 40 && k < 60) ? 2.0 * std::pow(std::sin((k - 40) * M_PI / 20), 2) : 0.0;
        f.ds0.AppendTo(0.5 + 0.03 * k + bump);
        f.ds1.AppendTo(0.03);
    }
}

}  // namespace

TEST(StraightBase, ManualLimitsReproduceALinearBackground) {
    ChainFixture f(3);
    LinearWithBump(f);
    Substance s = Subst(u"M", 2);
    s.manualStart = 20;
    s.manualEnd = 80;
    s.startSet = 1;
    s.endSet = 1;
    f.Use(std::vector<Substance>{s});
    ResultListPtr in = synthetic::MakePeaks({LimitedPeak(u"M", 50, 35, 65)});
    TResultList* out = nullptr;
    BLineRuns(DefaultBaseLineBuilders(), f.context, &f.ds0, &f.ds1, f.substances.get(), in.get(), 0, out, f.messages,
              f.debug, 0.002);
    ResultListPtr owned(out);
    ASSERT_EQ(out->Count(), 1);
    const TBaseLine& b = (*out)[1].baseLine;
    EXPECT_EQ(b.startX, 20);
    EXPECT_EQ(b.endX, 80);
    for (double x : {20.0, 33.3, 50.0, 80.0}) EXPECT_NEAR(BaselineValueAt(b, x), 0.5 + 0.03 * x, 1e-12) << x;
}

TEST(StraightBase, SideWithoutManualLimitUsesTheAutomaticOne) {
    // Only the start is set: the end is the peak's own rear limit, not 0.
    ChainFixture f(3);
    LinearWithBump(f);
    Substance s = Subst(u"M", 2);
    s.manualStart = 20;
    s.startSet = 1;
    f.Use(std::vector<Substance>{s});
    ResultListPtr in = synthetic::MakePeaks({LimitedPeak(u"M", 50, 35, 65)});
    TResultList* out = nullptr;
    BLineRuns(DefaultBaseLineBuilders(), f.context, &f.ds0, &f.ds1, f.substances.get(), in.get(), 0, out, f.messages,
              f.debug, 0.002);
    ResultListPtr based(out);
    ASSERT_EQ(out->Count(), 1);
    EXPECT_EQ((*out)[1].baseLine.startX, 20);
    EXPECT_EQ((*out)[1].baseLine.endX, 65);
    // The next steps measure it without throwing.
    TResultList* corrected = nullptr;
    CorrectPeakMax(f.context, &f.ds0, out, 0, corrected, f.messages, f.debug);
    ResultListPtr c(corrected);
    TResultList* valued = nullptr;
    GetOutValues(&f.ds0, &f.ds1, corrected, valued);
    ResultListPtr v(valued);
    EXPECT_NEAR((*valued)[1].maxPeakX, 50, 0.1);
    EXPECT_NEAR((*valued)[1].peakArea, 20.0, 1e-9);  // the bump: 2 sin^2 over 20 points
}

TEST(StraightBase, ManualLimitsThatEncloseNoPointAreRejected) {
    // A start after the end, both on one point, or both between the same two
    // points: there is nothing to measure (and the later steps would fail on
    // it). The peak is dropped with warning 10013 naming its substance; the
    // others stay.
    struct Case {
        double start, end;
    } cases[] = {{60, 40}, {50, 50}, {50.2, 50.7}, {120, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end);
        ChainFixture f(3);
        LinearWithBump(f);
        Substance good = Subst(u"K", 2);
        good.manualStart = 20;
        good.manualEnd = 80;
        good.startSet = good.endSet = 1;
        Substance bad = Subst(u"M", 2);
        bad.manualStart = c.start;
        bad.manualEnd = c.end;
        bad.startSet = bad.endSet = 1;
        f.Use(std::vector<Substance>{good, bad});
        ResultListPtr in = synthetic::MakePeaks({LimitedPeak(u"K", 50, 35, 65), LimitedPeak(u"M", 50, 35, 65)});
        TResultList* out = nullptr;
        BLineRuns(DefaultBaseLineBuilders(), f.context, &f.ds0, &f.ds1, f.substances.get(), in.get(), 0, out,
                  f.messages, f.debug, 0.002);
        ResultListPtr based(out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(synthetic::Names(*out), std::vector<std::u16string>{u"K"});
        ASSERT_EQ(f.MessageCodes(), std::vector<int>{10013});
        EXPECT_EQ(f.messages[0]->type, 0);
        ASSERT_EQ(f.messages[0]->paramCount, 1);
        EXPECT_EQ(std::u16string(f.messages[0]->params[0]), u"M");
    }
}
