// DoSmooth end to end: the preprocessing of each technique against an
// independent model of it (data/make_dosmooth_reference.py), its messages,
// aborted flag and trace lines.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResultReaders.h"
#include "evaluation/api/TrelEvaluation.h"

namespace {

struct SmoothReference {
    int technique;
    int level;
    std::vector<double> smoothed;
    std::vector<int> spikes;
};

#include "data/dosmooth_reference.inc"

using Strings = std::vector<std::u16string>;
using Messages = std::vector<ReadMessage>;

const int kDriversOnly = 0x400;  // a trace word above 0 that no single step reads

class DoSmoothTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadParameterCatalogue({20007, 20015, 20016, 20017, 30000, 30001})); }

    static SmoothResultPtr Smooth(int technique, const std::vector<double>& y, double ustep, int level,
                                  int traceFlags = 0, const std::vector<double>& second = {}) {
        return SmoothResultPtr(DoSmooth(technique, y.empty() ? nullptr : y.data(), static_cast<int>(y.size()),
                                        ustep, second.empty() ? nullptr : second.data(),
                                        static_cast<int>(second.size()), level, traceFlags));
    }
};

}  // namespace

TEST_F(DoSmoothTest, EachTechniquesPreprocessingMatchesTheModel) {
    for (const SmoothReference& ref : kSmoothReferences) {
        SCOPED_TRACE(testing::Message() << "technique " << ref.technique << " level " << ref.level);
        SmoothResultPtr r = Smooth(ref.technique, kSmoothCurve, kSmoothStep, ref.level);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetMessagesNumber(), 0);
        EXPECT_EQ(r->HasAborted(), 0);
        EXPECT_EQ(r->GetDebugNumber(), 0);
        const std::vector<double> smoothed = SmoothedOf(r.get());
        ASSERT_EQ(smoothed.size(), ref.smoothed.size());
        for (std::size_t i = 0; i < smoothed.size(); ++i)
            EXPECT_DOUBLE_EQ(smoothed[i], ref.smoothed[i]) << "point " << i + 1;
        EXPECT_EQ(SpikesOf(r.get()), ref.spikes);
    }
}

TEST_F(DoSmoothTest, TechniqueOneTraceLines) {
    SmoothResultPtr r = Smooth(1, kSmoothCurve, kSmoothStep, 3, kDriversOnly);
    EXPECT_EQ(DebugOf(r.get()),
              (Strings{u"DoSmooth In: ustep=: 1.000000000000000e-002", u"Next: SpikeElim", u"Spikes:",
                       u"Spike at: 1.200000000000000e+001", u"Spike at: 3.000000000000000e+001",
                       u"Next: PreSmooth", u"Next: Smooth"}));
    // The trace word changes nothing else.
    SmoothResultPtr quiet = Smooth(1, kSmoothCurve, kSmoothStep, 3, 0);
    EXPECT_EQ(SmoothedOf(r.get()), SmoothedOf(quiet.get()));
}

TEST_F(DoSmoothTest, TechniqueTwoRunsTwiceTheSecondWithPreSmoothing) {
    SmoothResultPtr r = Smooth(2, kSmoothCurve, kSmoothStep, 3, kDriversOnly);
    EXPECT_EQ(DebugOf(r.get()),
              (Strings{u"DoSmooth In: ustep=: 1.000000000000000e-002", u"Next: SpikeElim", u"Spikes:",
                       u"Spike at: 1.200000000000000e+001", u"Spike at: 3.000000000000000e+001",
                       u"Next: Smooth", u"Next: SpikeElim", u"Spikes:", u"Next: PreSmooth",
                       u"Next: Smooth"}));
}

TEST_F(DoSmoothTest, TechniqueFiveSmoothesTheSecondRunTwice) {
    SmoothResultPtr r = Smooth(5, kSmoothCurve, kSmoothStep, 3, kDriversOnly);
    const Strings debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 12u);
    EXPECT_EQ(Strings(debug.end() - 5, debug.end()),
              (Strings{u"Next: SpikeElim", u"Spikes:", u"Next: PreSmooth", u"Next: Smooth", u"Next: Smooth"}));
}

TEST_F(DoSmoothTest, TwoRunTechniquesTraceBothRunsInOrder) {
    // The first run finds the two spikes; the second runs on its smoothed
    // curve, where none is left.
    const Strings first = {u"DoSmooth In: ustep=: 1.000000000000000e-002", u"Next: SpikeElim", u"Spikes:",
                           u"Spike at: 1.200000000000000e+001", u"Spike at: 3.000000000000000e+001",
                           u"Next: PreSmooth", u"Next: Smooth", u"Next: SpikeElim", u"Spikes:",
                           u"Next: PreSmooth", u"Next: Smooth"};
    struct Case {
        int technique;
        Strings more;  // after the lines both share
    } cases[] = {
        {5, {u"Next: Smooth"}},  // two smoothing passes in the second run
        {6, {}},
        {7, {}},
    };
    for (const Case& c : cases) {
        SmoothResultPtr r = Smooth(c.technique, kSmoothCurve, kSmoothStep, 3, kDriversOnly);
        Strings expected = first;
        expected.insert(expected.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(DebugOf(r.get()), expected) << "technique " << c.technique;
        EXPECT_EQ(SpikesOf(r.get()), (std::vector<int>{12, 30})) << "technique " << c.technique;
    }
}

TEST_F(DoSmoothTest, TechniqueFourOnlyPreSmoothes) {
    SmoothResultPtr r = Smooth(4, kSmoothCurve, kSmoothStep, 3, kDriversOnly);
    EXPECT_EQ(DebugOf(r.get()), (Strings{u"DoSmooth In: ustep=: 1.000000000000000e-002", u"Next: PreSmooth"}));
    EXPECT_EQ(r->GetSpikes(), nullptr);
    EXPECT_EQ(r->GetSpikesNumber(), 0);
    SmoothResultPtr level0 = Smooth(4, kSmoothCurve, kSmoothStep, 0, kDriversOnly);
    EXPECT_EQ(SmoothedOf(level0.get()), kSmoothCurve);
    EXPECT_EQ(DebugOf(level0.get()).size(), 1u);
}

TEST_F(DoSmoothTest, TechniqueThreeReturnsTheCpvsCurveItHandedOver) {
    // The CPVS preprocessing gives its working curve to the smoothed slot; the
    // result must own that array exactly once (AddressSanitizer watches).
    SmoothResultPtr r = Smooth(3, kSmoothCurve, kSmoothStep, 0, 0, {0.1, 0.2});
    EXPECT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(r->GetDespikedSmoothedDataNumber(), static_cast<int>(kSmoothCurve.size()));
    // Level 0 leaves the curve as it is and finds no spikes: a released
    // array would show here as changed values.
    EXPECT_EQ(r->GetMessagesNumber(), 0);
    EXPECT_EQ(SmoothedOf(r.get()), kSmoothCurve);
    EXPECT_EQ(r->GetSpikes(), nullptr);
    EXPECT_EQ(r->GetSpikesNumber(), 0);
}

TEST_F(DoSmoothTest, StepCheckComesBeforeTheTechniqueCheck) {
    // The technique is refused after the first trace line, the step before it.
    const Strings traced = {u"DoSmooth In: ustep=: 1.000000000000000e-002"};
    struct Case {
        int technique;
        double ustep;
        Messages expected;
        Strings debug;
    } cases[] = {
        {8, 0.01, {{1, {u"20015", u"8"}}}, traced},
        {0, 0.01, {{1, {u"20015", u"0"}}}, traced},
        {8, 0.0, {{1, {u"20007"}}}, {}},
        {1, -0.01, {{1, {u"20007"}}}, {}},
        {1, 1e-15, {{1, {u"20007"}}}, {}},  // zero at 15 digits
    };
    for (const Case& c : cases) {
        SmoothResultPtr r = Smooth(c.technique, kSmoothCurve, c.ustep, 3, kDriversOnly);
        EXPECT_EQ(MessagesOf(r.get()), c.expected) << c.technique << " " << c.ustep;
        EXPECT_EQ(DebugOf(r.get()), c.debug) << c.technique << " " << c.ustep;
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetDespikedSmoothedData(), nullptr);
        EXPECT_EQ(r->GetDespikedSmoothedDataNumber(), 0);
        EXPECT_EQ(r->GetSpikes(), nullptr);
    }
}

TEST_F(DoSmoothTest, ShortCurveRecords20017AndReturnsTheCleanedCurve) {
    const std::vector<double> y = {1.0, 1.1, 1.2, 1.3, 1.4, 1.5};
    SmoothResultPtr r = Smooth(1, y, 0.01, 0);
    EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"20017"}}}));
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(SmoothedOf(r.get()), y);
    // Both runs of a two-run technique record it.
    SmoothResultPtr twice = Smooth(6, y, 0.01, 0);
    EXPECT_EQ(MessagesOf(twice.get()), (Messages{{1, {u"20017"}}, {1, {u"20017"}}}));
}

// Spike removal looks at three neighbours: a shorter curve is refused as too
// short (20017, once) by every technique that removes spikes, instead of
// ending in the containers' index text. DoCP (no spike removal) keeps it.
TEST_F(DoSmoothTest, CurveOfFewerThanThreePointsIsTooShort) {
    for (int technique : {1, 2, 5, 6, 7}) {
        for (const std::vector<double>& y : {std::vector<double>{}, {1.0}, {1.0, 2.0}}) {
            SCOPED_TRACE(testing::Message() << "technique " << technique << " points " << y.size());
            SmoothResultPtr r = Smooth(technique, y, 0.01, 0, kDriversOnly);
            EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"20017"}}}));
            EXPECT_EQ(r->HasAborted(), 1);
            EXPECT_EQ(r->GetDespikedSmoothedData(), nullptr);
            EXPECT_EQ(r->GetSpikes(), nullptr);
            EXPECT_EQ(DebugOf(r.get()), (Strings{u"DoSmooth In: ustep=: 1.000000000000000e-002"}));
        }
    }
    SmoothResultPtr cp = Smooth(4, {1.0, 2.0}, 0.01, 0);
    EXPECT_EQ(cp->GetMessagesNumber(), 0);
    EXPECT_EQ(SmoothedOf(cp.get()), (std::vector<double>{1.0, 2.0}));
}

// A NaN would spread into every smoothed value whose kernel covers it, with
// success reported: refused with a sentence naming the one-based position of
// the first NaN, after the step and technique checks.
TEST_F(DoSmoothTest, NotANumberIsRefusedWithItsPosition) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<int> at;  // empty: every point
        int technique;
        double ustep;
        Messages expected;
    } cases[] = {
        {"at the peak", {20}, 1, 0.01, {{1, {u"30000", u"y holds a value that is not a number at position 20"}}}},
        {"first and last", {40, 1}, 2, 0.01, {{1, {u"30000", u"y holds a value that is not a number at position 1"}}}},
        {"all NaN", {}, 6, 0.01, {{1, {u"30000", u"y holds a value that is not a number at position 1"}}}},
        {"no spike removal", {33}, 4, 0.01,
         {{1, {u"30000", u"y holds a value that is not a number at position 33"}}}},
        {"step first", {20}, 1, 0.0, {{1, {u"20007"}}}},
        {"technique first", {20}, 9, 0.01, {{1, {u"20015", u"9"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> y = kSmoothCurve;
        if (c.at.empty()) std::fill(y.begin(), y.end(), nan);
        for (int p : c.at) y[static_cast<std::size_t>(p - 1)] = nan;
        SmoothResultPtr r = Smooth(c.technique, y, c.ustep, 3);
        EXPECT_EQ(MessagesOf(r.get()), c.expected);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetDespikedSmoothedData(), nullptr);
        EXPECT_EQ(r->GetSpikes(), nullptr);
    }
}

// +-Infinity is removed as a spike where spike removal reaches it (a lone
// value inside the curve). Where it does not (the first and last two points,
// two close together) or for DoCP, which removes no spikes, it would spread
// into the smoothed values of a success: refused with a sentence naming the
// position that is still infinite, the smoothing not run.
TEST_F(DoSmoothTest, InfinityThatSpikeRemovalLeavesIsRefusedWithItsPosition) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::u16string kLeft = u"the curve after spike removal holds an infinite value at position ";
    struct Case {
        const char* what;
        std::vector<int> at;  // one-based positions set to +-Infinity
        std::vector<int> techniques;
        Messages expected;  // empty: removed as a spike, success
    } cases[] = {
        {"inside: a spike", {20}, {1, 2, 5, 6, 7}, {}},
        {"first point", {1}, {1, 2, 5, 6, 7}, {{1, {u"30000", kLeft + u"1"}}}},
        {"second point", {2}, {1, 6}, {{1, {u"30000", kLeft + u"2"}}}},
        {"last but one", {39}, {1, 5}, {{1, {u"30000", kLeft + u"39"}}}},
        {"last point", {40}, {2, 7}, {{1, {u"30000", kLeft + u"40"}}}},
        {"two side by side", {20, 21}, {1}, {{1, {u"30000", kLeft + u"20"}}}},
        {"no spike removal", {20}, {4}, {{1, {u"30000", u"y holds an infinite value at position 20"}}}},
    };
    for (const Case& c : cases) {
        for (int technique : c.techniques) {
            for (double sign : {1.0, -1.0}) {
                SCOPED_TRACE(testing::Message() << c.what << " technique " << technique << " sign " << sign);
                std::vector<double> y = kSmoothCurve;
                for (int p : c.at) y[static_cast<std::size_t>(p - 1)] = sign * inf;
                SmoothResultPtr r = Smooth(technique, y, 0.01, 3);
                EXPECT_EQ(MessagesOf(r.get()), c.expected);
                EXPECT_EQ(r->HasAborted(), c.expected.empty() ? 0 : 1);
                if (c.expected.empty()) {
                    for (double v : SmoothedOf(r.get())) EXPECT_TRUE(std::isfinite(v));
                    const std::vector<int> spikes = SpikesOf(r.get());
                    EXPECT_NE(std::find(spikes.begin(), spikes.end(), c.at[0]), spikes.end());
                }
            }
        }
    }
}

// A count without its array is refused in words; no array and no count is
// an empty curve, which DoCP hands back empty.
TEST_F(DoSmoothTest, MissingCurveIsRefusedAndNoCurveIsEmpty) {
    for (int technique : {1, 4}) {
        SmoothResultPtr r(DoSmooth(technique, nullptr, 5, 0.01, nullptr, 3, 0, 0));
        EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"30000", u"y is missing although its count is 5"}}}));
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetDespikedSmoothedData(), nullptr);
    }
    SmoothResultPtr r(DoSmooth(4, nullptr, 0, 0.01, nullptr, 3, 0, 0));
    EXPECT_EQ(r->GetMessagesNumber(), 0);
    EXPECT_EQ(r->GetDespikedSmoothedDataNumber(), 0);
    EXPECT_NE(r->GetDespikedSmoothedData(), nullptr);
}

TEST(FreeDoSmoothResult, NullIsLeftAloneAndTheCallersPointerIsCleared) {
    FreeDoSmoothResult(nullptr);
    DoSmoothResult* none = nullptr;
    FreeDoSmoothResult(&none);
    const double y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DoSmoothResult* r = DoSmooth(2, y, 8, 0.01, nullptr, 0, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetDespikedSmoothedDataNumber(), 8);
    FreeDoSmoothResult(&r);
    EXPECT_EQ(r, nullptr);
}
