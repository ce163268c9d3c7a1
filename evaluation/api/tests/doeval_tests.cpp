// DoEval end to end: the input checks in their order, the x step, resampling
// of coarse curves and the mapping back, the mirrored axes, and exceptions
// turned into messages.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResultReaders.h"
#include "evaluation/api/TrelEvaluation.h"
#include "platform/wide_text.h"

namespace {

using Strings = std::vector<std::u16string>;
using Messages = std::vector<ReadMessage>;

// Substances as the bridge hands them over (it owns the texts).
class Substances {
public:
    Substances& Add(const char16_t* name, int baseLineType, std::vector<std::u16string> fused = {}) {
        TSubstance s;
        s.name = trel::platform::WideCopyToNew(name);
        s.Umid = 0.25;
        s.Tol = 0.05;
        s.WMin = 0.01;
        s.WMax = 0.2;
        s.Ithr = 0.5;
        s.baseLineType = baseLineType;
        if (!fused.empty()) {
            s.fusedIonCount = static_cast<int>(fused.size());
            s.fusedIons = new char16_t*[fused.size()];
            for (std::size_t k = 0; k < fused.size(); ++k) s.fusedIons[k] = trel::platform::WideCopyToNew(fused[k]);
        }
        list_.push_back(s);
        return *this;
    }
    ~Substances() {
        for (TSubstance& s : list_) {
            delete[] s.name;
            for (int k = 0; k < s.fusedIonCount; ++k) delete[] s.fusedIons[k];
            delete[] s.fusedIons;
        }
    }
    TSubstance* data() { return list_.empty() ? nullptr : list_.data(); }
    int size() const { return static_cast<int>(list_.size()); }

private:
    std::vector<TSubstance> list_;
};

// Eleven points rising from 0.25 with a spike of 1 at point 6.
std::vector<double> SpikedCurve() {
    std::vector<double> y;
    for (int i = 1; i <= 11; ++i) y.push_back(0.2 + 0.05 * i + 0.01 * std::sin(2.0 * i));
    y[5] += 1.0;
    return y;
}

// The linear resampling with factor K, written out here on its own.
std::vector<double> Resampled(const std::vector<double>& y, int K) {
    std::vector<double> r;
    for (std::size_t j = 0; j + 1 < y.size(); ++j) {
        r.push_back(y[j]);
        for (int m = 1; m < K; ++m) r.push_back(m * ((y[j + 1] - y[j]) / K) + y[j]);
    }
    r.push_back(y.back());
    return r;
}

const int kDriversOnly = 0x400;  // a trace word above 0 that no single step reads
const int ReverseYAxisOption = 1;

class DoEvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadParameterCatalogue({10001, 20002, 20003, 20013, 20015, 20016, 20017, 20018, 30000, 30001}));
    }

    EvalResultPtr Eval(int technique, const std::vector<double>& y, double ustart, double uend,
                       int options = 0, int traceFlags = 0, int level = 0) {
        return EvalResultPtr(DoEval(technique, y.empty() ? nullptr : y.data(), static_cast<int>(y.size()),
                                    ustart, uend, substances.data(), substances.size(), nullptr, 0,
                                    level, options, traceFlags));
    }

    static void ExpectNoValueArrays(DoEvalResult* r) {
        EXPECT_EQ(r->GetResults(), nullptr);
        EXPECT_EQ(r->GetResultsNumber(), 0);
        EXPECT_EQ(r->GetOutputs(), nullptr);
        EXPECT_EQ(r->GetOutputsNumber(), 0);
        EXPECT_EQ(r->GetSmoothedData(), nullptr);
        EXPECT_EQ(r->GetSmoothedDataNumber(), 0);
        EXPECT_EQ(r->GetSpikes(), nullptr);
        EXPECT_EQ(r->GetSpikesNumber(), 0);
    }

    // The lines that DoEvalIn and DoTrel write first, up to the preprocessing.
    static Strings Lines(const DoEvalResult* r, std::size_t from, std::size_t count) {
        Strings all = DebugOf(const_cast<DoEvalResult*>(r));
        if (all.size() < from + count) return all;
        return Strings(all.begin() + from, all.begin() + from + count);
    }

    Substances substances;
};

}  // namespace

TEST_F(DoEvalTest, TechniqueOutsideOneToSevenIsRefusedBeforeAnyTraceLine) {
    substances.Add(u"Pb", 1);
    for (int technique : {0, 8, 9, -1}) {
        EvalResultPtr r = Eval(technique, SpikedCurve(), 0.0, 0.5, 0, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"20015", trel::platform::WideFromInt(technique)}}}));
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetDebugNumber(), 0);
        EXPECT_EQ(r->GetDebug(), nullptr);
        ExpectNoValueArrays(r.get());
    }
}

TEST_F(DoEvalTest, FewerThanFivePointsAfterTheSubstanceDump) {
    substances.Add(u"Pb", 1);
    EvalResultPtr r = Eval(1, {1, 2, 3, 4}, 0.0, 0.3, 0, kDriversOnly);
    EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"20016"}}}));
    EXPECT_EQ(r->HasAborted(), 1);
    ExpectNoValueArrays(r.get());
    EXPECT_EQ(DebugOf(r.get()),
              (Strings{u"Name", u"Pb", u"Umid = 2.500000000000000e-001", u"Tol = 5.000000000000000e-002",
                       u"WMin = 1.000000000000000e-002", u"WMax = 2.000000000000000e-001",
                       u"Ithr = 5.000000000000000e-001", u"base = 1.000000000000000",
                       u"singlebase = 0.0"}));
}

TEST_F(DoEvalTest, OnlyTheFirstFailingCheckIsReported) {
    // One substance of a type that DoTrel refuses, on inputs that fail the
    // checks from the first on.
    substances.Add(u"Pb", 15);
    const std::vector<double> four = {1, 2, 3, 4};
    struct Case {
        int technique;
        std::vector<double> y;
        Messages expected;
        int aborted;
        std::size_t debugLines;  // the substance dump (9), the two lines of the axes
    } cases[] = {
        {8, four, {{1, {u"20015", u"8"}}}, 1, 0},
        {1, four, {{1, {u"20016"}}}, 1, 9},
        {1, SpikedCurve(), {{0, {u"20013", u"DoTrel", u"Automatic"}}}, 0, 11},
    };
    for (const Case& c : cases) {
        EvalResultPtr r = Eval(c.technique, c.y, 0.0, 0.5, 0, kDriversOnly);
        EXPECT_EQ(MessagesOf(r.get()), c.expected) << c.technique << " " << c.y.size();
        EXPECT_EQ(r->HasAborted(), c.aborted) << c.technique << " " << c.y.size();
        EXPECT_EQ(DebugOf(r.get()).size(), c.debugLines) << c.technique << " " << c.y.size();
        ExpectNoValueArrays(r.get());
    }
}

TEST_F(DoEvalTest, MissingSubstanceNameIsCopiedAsAnEmptyText) {
    substances.Add(u"Pb", 1);
    delete[] substances.data()[0].name;
    substances.data()[0].name = nullptr;
    EvalResultPtr r = Eval(1, {1, 2, 3, 4}, 0.0, 0.3, 0, kDriversOnly);
    EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"20016"}}}));
    const Strings debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 9u);
    EXPECT_EQ(debug[0], u"Name");
    EXPECT_EQ(debug[1], u"");
}

// A negative or zero count is a curve of fewer than 5 points; a count
// without its array is refused in words (not as a short curve).
TEST_F(DoEvalTest, MissingOrNegativeCountIsRefused) {
    struct Case {
        const double* y;
        int n;
        Messages expected;
    };
    const double values[6] = {1, 2, 3, 4, 5, 6};
    for (const Case& c : {Case{nullptr, 6, {{1, {u"30000", u"y is missing although its count is 6"}}}},
                          Case{values, -3, {{1, {u"20016"}}}}, Case{nullptr, 0, {{1, {u"20016"}}}}}) {
        EvalResultPtr r(DoEval(1, c.y, c.n, 0.0, 0.5, nullptr, 0, nullptr, 4, 0, 0, 0));
        EXPECT_EQ(MessagesOf(r.get()), c.expected) << c.n;
        EXPECT_EQ(r->HasAborted(), 1);
        ExpectNoValueArrays(r.get());
    }
}

// A NaN would spread through every kernel over it and lose the peak there:
// refused with a sentence naming the one-based position of the first NaN, for
// every technique, before anything is evaluated. The technique and the count
// are checked first.
TEST_F(DoEvalTest, NotANumberInTheCurveIsRefusedWithItsPosition) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<int> at;  // one-based positions set to NaN; empty: all of them
        int technique;
        int points;
        Messages expected;
    } cases[] = {
        {"first point", {1}, 1, 11, {{1, {u"30000", u"y holds a value that is not a number at position 1"}}}},
        {"middle, two of them", {6, 9}, 1, 11, {{1, {u"30000", u"y holds a value that is not a number at position 6"}}}},
        {"last point, falling axis", {11}, 2, 11,
         {{1, {u"30000", u"y holds a value that is not a number at position 11"}}}},
        {"all of them", {}, 5, 11, {{1, {u"30000", u"y holds a value that is not a number at position 1"}}}},
        {"technique outside 1..7 first", {3}, 8, 11, {{1, {u"20015", u"8"}}}},
        {"too few points first", {3}, 1, 4, {{1, {u"20016"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> y = SpikedCurve();
        y.resize(static_cast<std::size_t>(c.points));
        if (c.at.empty())
            std::fill(y.begin(), y.end(), nan);
        for (int p : c.at) y[static_cast<std::size_t>(p - 1)] = nan;
        for (int technique : {c.technique, c.technique == 1 ? 4 : c.technique, c.technique == 1 ? 7 : c.technique}) {
            SCOPED_TRACE(technique);
            const bool falling = c.technique == 2;
            EvalResultPtr r = Eval(technique, y, falling ? 0.5 : 0.0, falling ? 0.0 : 0.5);
            Messages expected = c.expected;
            if (c.technique == 8) expected = {{1, {u"20015", u"8"}}};
            EXPECT_EQ(MessagesOf(r.get()), expected);
            EXPECT_EQ(r->HasAborted(), 1);
            ExpectNoValueArrays(r.get());
        }
    }
}

// +-Infinity is no NaN: it stays a spike, removed and listed, where spike
// removal reaches it; at the first point it is refused with its position.
TEST_F(DoEvalTest, InfinityInTheCurveIsRemovedAsASpike) {
    {
        std::vector<double> y(40, 1.0);
        y[0] = std::numeric_limits<double>::infinity();
        EvalResultPtr r = Eval(1, y, 0.0, 0.39);
        EXPECT_EQ(MessagesOf(r.get()),
                  (Messages{{1, {u"30000", u"the curve after spike removal holds an infinite value at position 1"}}}));
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetResults(), nullptr);
        EXPECT_EQ(r->GetOutputs(), nullptr);
    }
    for (double inf : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        std::vector<double> y(40);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = 1.0 + 0.01 * static_cast<double>(i);
        y[19] = inf;
        EvalResultPtr r = Eval(1, y, 0.0, 0.39);
        EXPECT_EQ(r->HasAborted(), 0);
        const std::vector<int> spikes = SpikesOf(r.get());
        EXPECT_NE(std::find(spikes.begin(), spikes.end(), 20), spikes.end());
        for (int i = 0; i < r->GetSmoothedDataNumber(); ++i) EXPECT_TRUE(std::isfinite(r->GetSmoothedData()[i])) << i;
    }
}

// A negative substance count with an array is no list: refused in words,
// not evaluated as an empty success. A null array with a count stays an
// empty list.
TEST_F(DoEvalTest, NegativeSubstanceCountIsRefused) {
    substances.Add(u"Pb", 1);
    const std::vector<double> y = SpikedCurve();
    for (int count : {-1, -1000}) {
        for (TSubstance* array : {substances.data(), static_cast<TSubstance*>(nullptr)}) {
            SCOPED_TRACE(::testing::Message() << count << (array == nullptr ? " null" : " array"));
            EvalResultPtr r(DoEval(1, y.data(), static_cast<int>(y.size()), 0.0, 0.5, array, count, nullptr, 0, 0, 0, 0));
            const std::u16string sentence =
                u"the substance count is negative (" + trel::platform::WideFromInt(count) + u")";
            EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"30000", sentence}}}));
            EXPECT_EQ(r->HasAborted(), 1);
            ExpectNoValueArrays(r.get());
        }
    }
    EvalResultPtr empty(DoEval(1, y.data(), static_cast<int>(y.size()), 0.0, 0.5, nullptr, 2, nullptr, 0, 0, 0, 0));
    EXPECT_EQ(empty->HasAborted(), 0);
}

TEST_F(DoEvalTest, BaseLineTypeNotAllowedIsAWarningThatStopsTheEvaluation) {
    substances.Add(u"Pb", 1).Add(u"Cd", 15).Add(u"Zn", 16);
    EvalResultPtr r = Eval(1, SpikedCurve(), 0.0, 0.5, 0, kDriversOnly);
    // The first failing substance is reported, with type 0: not aborted.
    EXPECT_EQ(MessagesOf(r.get()), (Messages{{0, {u"20013", u"DoTrel", u"Automatic"}}}));
    EXPECT_EQ(r->HasAborted(), 0);
    ExpectNoValueArrays(r.get());
    // After the dump of the three substances, the two lines of the axes.
    const Strings debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 29u);
    EXPECT_EQ(debug[27], u"DoEvalIn, ustart,ustep,uend=0.0, 5.000000000000000e-002, 5.000000000000000e-001");
    EXPECT_EQ(debug[28], u"x/y-axis reverse:{False,False}");
}

TEST_F(DoEvalTest, StepIsTwoDivisionsThenTheSubtraction) {
    // 0.55/10 - 0.3/10 lies just above 0.025; (0.55 - 0.3)/10 would not.
    std::vector<double> y(11, 1.0);
    EvalResultPtr r = Eval(1, y, 0.3, 0.55, 0, kDriversOnly);
    EXPECT_EQ(Lines(r.get(), 0, 3),
              (Strings{u"DoEvalIn, ustart,ustep,uend=3.000000000000000e-001, 2.500000000000001e-002, "
                       u"5.500000000000000e-001",
                       u"x/y-axis reverse:{False,False}",
                       u"DoTrel In: ustart, ustep = 3.000000000000000e-001, 2.500000000000001e-002"}));
    EXPECT_EQ(r->GetSmoothedDataNumber(), 11);
}

TEST_F(DoEvalTest, StepsFromPointZeroThreeOnAreResampled) {
    struct Case {
        int n;
        double uend;
        const char16_t* driverStep;  // as DoTrel's trace shows it
        int driverPoints;            // reached only through the smoothed data
    } cases[] = {
        {11, 0.3, u"3.000000000000000e-002", 11},      // exactly 0.03: K = 1
        {9, 8 * 0.02999, u"2.999000000000000e-002", 9}, // below: not resampled
        {9, 8 * 0.0301, u"1.505000000000000e-002", 17}, // K = 2
        {11, 0.5, u"2.500000000000000e-002", 21},       // K = 2
    };
    for (const Case& c : cases) {
        std::vector<double> y(c.n);
        for (int i = 0; i < c.n; ++i) y[i] = 1.0 + 0.1 * i;
        EvalResultPtr r = Eval(1, y, 0.0, c.uend, 0, kDriversOnly);
        EXPECT_EQ(Lines(r.get(), 2, 1), (Strings{std::u16string(u"DoTrel In: ustart, ustep = 0.0, ") + c.driverStep}))
            << c.n << " " << c.uend;
        // The smoothed data come back at the caller's points.
        EXPECT_EQ(r->GetSmoothedDataNumber(), c.n);
    }
}

TEST_F(DoEvalTest, ResampledCurveMapsSmoothedDataAndSpikesBack) {
    const std::vector<double> y = SpikedCurve();
    const std::vector<double> fine = Resampled(y, 2);
    ASSERT_EQ(fine.size(), 21u);
    // What the driver computes on its 21 points with step 0.025.
    SmoothResultPtr driver(DoSmooth(1, fine.data(), 21, 0.025, nullptr, 0, 2, 0));
    ASSERT_EQ(SpikesOf(driver.get()), (std::vector<int>{11}));
    const std::vector<double> driverSmoothed = SmoothedOf(driver.get());
    ASSERT_EQ(driverSmoothed.size(), 21u);

    EvalResultPtr r = Eval(1, y, 0.0, 0.5, 0, 0, 2);
    EXPECT_EQ(r->GetMessagesNumber(), 0);
    EXPECT_EQ(r->HasAborted(), 0);
    // Points 1, 3, ..., 21 of the driver's curve; spike 11 is point 6.
    std::vector<double> expected;
    for (std::size_t i = 0; i < 21; i += 2) expected.push_back(driverSmoothed[i]);
    EXPECT_EQ(SmoothedOf(r.get()), expected);
    EXPECT_EQ(SpikesOf(r.get()), (std::vector<int>{6}));
}

TEST_F(DoEvalTest, MirroredAxesFollowTheFallingStepAndTheOptionBit) {
    struct Case {
        double ustart, uend;
        int options;
        const char16_t* reverse;
        const char16_t* driverAxis;
    } cases[] = {
        {0.0, 0.5, 0, u"x/y-axis reverse:{False,False}", u"DoTrel In: ustart, ustep = 0.0, 2.500000000000000e-002"},
        {0.0, 0.5, 1, u"x/y-axis reverse:{False,True}", u"DoTrel In: ustart, ustep = 0.0, 2.500000000000000e-002"},
        {0.5, 0.0, 0, u"x/y-axis reverse:{True,True}",
         u"DoTrel In: ustart, ustep = -5.000000000000000e-001, 2.500000000000000e-002"},
        {0.5, 0.0, 1, u"x/y-axis reverse:{True,False}",
         u"DoTrel In: ustart, ustep = -5.000000000000000e-001, 2.500000000000000e-002"},
        // A step that is zero at 15 digits does not fall; DoTrel refuses it.
        {0.5, 0.5, 0, u"x/y-axis reverse:{False,False}", nullptr},
    };
    const std::vector<double> y = SpikedCurve();
    EvalResultPtr reference = Eval(1, y, 0.0, 0.5, 0, 0, 2);
    for (const Case& c : cases) {
        EvalResultPtr r = Eval(1, y, c.ustart, c.uend, c.options, kDriversOnly, 2);
        const Strings head = Lines(r.get(), 1, c.driverAxis != nullptr ? 2 : 1);
        ASSERT_GE(head.size(), 1u);
        EXPECT_EQ(head[0], c.reverse) << c.ustart << " " << c.options;
        if (c.driverAxis == nullptr) {
            EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"20002"}}}));
            ExpectNoValueArrays(r.get());
            continue;
        }
        EXPECT_EQ(head[1], c.driverAxis);
        // Points keep the caller's order; mirrored y values are mirrored back.
        EXPECT_EQ(SmoothedOf(r.get()), SmoothedOf(reference.get())) << c.ustart << " " << c.options;
        EXPECT_EQ(SpikesOf(r.get()), (std::vector<int>{6}));
    }
}

TEST_F(DoEvalTest, TooFewPointsToSmoothKeepsTheCleanedCurve) {
    // Five points at step 0.01 need seven for the smoothing kernel: 20017,
    // and the evaluation ends there with the curve it had.
    const std::vector<double> y = {1.0, 1.1, 1.2, 1.3, 1.4};
    EvalResultPtr r = Eval(1, y, 0.0, 0.04, 0, 0);
    EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"20017"}}}));
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(SmoothedOf(r.get()), y);
    EXPECT_EQ(r->GetSpikesNumber(), 0);
    ASSERT_NE(r->GetSpikes(), nullptr);  // an empty list is a zero-length array
    EXPECT_EQ(r->GetResults(), nullptr);
    EXPECT_EQ(r->GetOutputs(), nullptr);
}

TEST_F(DoEvalTest, StepOneUnitBelowASmoothingThresholdTakesThePairFromTheThreshold) {
    // 101 points over 0.35 give a step of 0.0034999999999999996: below 0.0035
    // in the last bit, equal at 15 digits. The smoothing takes the pair of
    // steps from 0.0035 on (final HWFIL 4), not the finer one (5).
    std::vector<double> y;
    for (int i = 0; i < 101; ++i) y.push_back(1.0 + 0.01 * std::sin(0.2 * i));
    struct Case {
        double ustart, uend;
        const char16_t* driverAxis;
    } cases[] = {
        {0.0, 0.35, u"DoTrel In: ustart, ustep = 0.0, 3.499999999999999e-003"},
        {0.35, 0.0, u"DoTrel In: ustart, ustep = -3.500000000000000e-001, 3.499999999999999e-003"},
    };
    for (const Case& c : cases) {
        EvalResultPtr r = Eval(1, y, c.ustart, c.uend, 0, kDriversOnly);
        EXPECT_EQ(r->GetMessagesNumber(), 0);
        EXPECT_EQ(Lines(r.get(), 2, 1), (Strings{c.driverAxis}));
        const Strings debug = DebugOf(r.get());
        EXPECT_NE(std::find(debug.begin(), debug.end(), u"HWFIL= 4.000000000000000"), debug.end()) << c.ustart;
        EXPECT_EQ(r->GetSmoothedDataNumber(), 101);
    }
}

TEST_F(DoEvalTest, SubstancesThatCannotBeConvertedEndTheEvaluationAfterTheSmoothing) {
    // 30 points at step 0.01 with a spike at point 10.
    std::vector<double> y;
    for (int i = 1; i <= 30; ++i) y.push_back(1.0 + 0.02 * i);
    y[9] += 0.5;
    const int traceGetSubSpecs = 0x8000000;
    struct Case {
        const char* name;
        const char16_t* fused;  // the fused ion of Pb (type 1)
        int cdType;             // base-line type of the substance Cd
        int traceFlags;
        Messages expected;
        bool curves;  // smoothed data and spikes returned
    } cases[] = {
        // A fused ion that names no substance: no list, and an error that
        // names the substance and the unknown name.
        {"unknown fused ion", u"Xx", 1, 0, {{1, {u"20018", u"Pb", u"Xx"}}}, true},
        // A fused ion of another base-line type: 20003.
        {"other type", u"Cd", 3, 0, {{1, {u"20003"}}}, true},
        // The trace of the conversion dumps the missing list: the throw ends
        // the call, and the curves already in the slots are released.
        {"traced", u"Xx", 1, traceGetSubSpecs,
         {{1, {u"20018", u"Pb", u"Xx"}}, {1, {u"30000", u"COneBasedArray::Count() invalid pointer"}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Substances list;
        list.Add(u"Pb", 1, {c.fused}).Add(u"Cd", c.cdType);
        EvalResultPtr r(DoEval(1, y.data(), 30, 0.0, 0.29, list.data(), list.size(), nullptr, 0, 0, 0,
                               c.traceFlags));
        EXPECT_EQ(MessagesOf(r.get()), c.expected);
        EXPECT_EQ(r->HasAborted(), c.expected.empty() ? 0 : 1);
        EXPECT_EQ(r->GetResults(), nullptr);
        EXPECT_EQ(r->GetOutputs(), nullptr);
        if (c.curves) {
            EXPECT_EQ(r->GetSmoothedDataNumber(), 30);
            EXPECT_EQ(SpikesOf(r.get()), (std::vector<int>{10}));
        } else {
            ExpectNoValueArrays(r.get());
            EXPECT_EQ(DebugOf(r.get()).back(), u"GetSubSpecs out");
        }
    }
}

// A coarse curve is resampled to a step below 0.03; one whose resampled
// length would exceed 4194304 points (2^22) is refused with a sentence that
// says why, before anything is evaluated. At the limit it is evaluated.
TEST_F(DoEvalTest, ResampledLengthBeyondTheLimitIsRefused) {
    struct Case {
        const char* what;
        int n;
        double uend;  // from ustart 0: step uend / (n - 1), factor ceil(step / 0.03)
        const char16_t* refusal;  // null: evaluated
    } cases[] = {
        {"89 steps of factor 47127: 4194304 points, the limit", 90, 89 * 1413.795, nullptr},
        {"4 steps of factor 1048576: 4194305 points", 5, 4 * 31457.265,
         u"resampling the curve to a step below 0.03 would give 4194305 points, more than the 4194304 points "
         u"allowed"},
        {"4 steps of factor 8333333333334", 5, 1e12,
         u"resampling the curve to a step below 0.03 would give 33333333333337 points, more than the 4194304 "
         u"points allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> y;
        for (int i = 0; i < c.n; ++i) y.push_back(std::sin(0.3 * i));
        // DoCP: the resampled curve goes through and comes back sampled at
        // the caller's points.
        EvalResultPtr r = Eval(4, y, 0.0, c.uend);
        if (c.refusal == nullptr) {
            EXPECT_EQ(r->GetMessagesNumber(), 0);
            EXPECT_EQ(SmoothedOf(r.get()), y);
            continue;
        }
        EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"30000", c.refusal}}}));
        EXPECT_EQ(r->HasAborted(), 1);
        ExpectNoValueArrays(r.get());
    }
}

TEST_F(DoEvalTest, InputsStayTheCallers) {
    substances.Add(u"Pb", 1, {u"Cd"}).Add(u"Cd", 1);
    std::vector<double> y = SpikedCurve();
    const std::vector<double> before = y;
    const char16_t* name = substances.data()[0].name;
    EvalResultPtr r = Eval(1, y, 0.5, 0.0, 0, 0, 2);
    EXPECT_EQ(y, before);
    EXPECT_EQ(substances.data()[0].name, name);
    EXPECT_EQ(std::u16string(substances.data()[0].fusedIons[0]), u"Cd");
    EXPECT_EQ(substances.data()[0].Umid, 0.25);
}

namespace {

// A peak on a sloping base, 21 points over 0..1 (a step of 0.05, resampled
// by 2 for the drivers).
std::vector<double> PeakCurve() {
    std::vector<double> y;
    for (int i = 0; i < 21; ++i) {
        const double x = 0.05 * i;
        y.push_back(0.1 + 0.2 * x + std::exp(-0.5 * std::pow((x - 0.5) / 0.08, 2)));
    }
    return y;
}

std::vector<double> Negated(std::vector<double> y) {
    for (double& v : y) v = -v;
    return y;
}

void ExpectSameResults(const DoEvalResult* a, const DoEvalResult* b) {
    ASSERT_EQ(a->resultsNumber, b->resultsNumber);
    for (int i = 0; i < a->resultsNumber; ++i) {
        const TResult& r = a->results[i];
        const TResult& s = b->results[i];
        EXPECT_EQ(std::u16string(r.substanceName), std::u16string(s.substanceName));
        EXPECT_EQ(r.inflexionXFrontCoarse, s.inflexionXFrontCoarse);
        EXPECT_EQ(r.inflexionXRearCoarse, s.inflexionXRearCoarse);
        EXPECT_EQ(r.peakXCoarse, s.peakXCoarse);
        EXPECT_EQ(r.inflexionXFrontFine, s.inflexionXFrontFine);
        EXPECT_EQ(r.inflexionYFrontFine, s.inflexionYFrontFine);
        EXPECT_EQ(r.maxPeakX, s.maxPeakX);
        EXPECT_EQ(r.maxPeakY, s.maxPeakY);
        EXPECT_EQ(r.peakHeight, s.peakHeight);
        EXPECT_EQ(r.peakArea, s.peakArea);
        EXPECT_EQ(r.diffFirstDeriv, s.diffFirstDeriv);
        EXPECT_EQ(r.baseLine.startX, s.baseLine.startX);
        ASSERT_EQ(r.baseLine.functionPointCount, s.baseLine.functionPointCount);
        for (int k = 0; k < r.baseLine.functionPointCount; ++k) {
            EXPECT_EQ(r.baseLine.functionPoints[k].x, s.baseLine.functionPoints[k].x);
            EXPECT_EQ(r.baseLine.functionPoints[k].y, s.baseLine.functionPoints[k].y);
        }
    }
}

}  // namespace

TEST_F(DoEvalTest, ResampledPeaksAreMappedBackToTheCallersPoints) {
    substances.Add(u"Pb", 1);
    substances.data()[0].Umid = 0.5;
    substances.data()[0].Tol = 0.1;
    substances.data()[0].WMax = 0.6;
    substances.data()[0].Ithr = 0.01;
    const std::vector<double> coarse = PeakCurve();
    const std::vector<double> fine = Resampled(coarse, 2);
    EvalResultPtr c = Eval(1, coarse, 0.0, 1.0, 0, 0, 2);
    EvalResultPtr f = Eval(1, fine, 0.0, 1.0, 0, 0, 2);  // what the driver of c evaluates
    ASSERT_EQ(c->GetMessagesNumber(), 0);
    ASSERT_EQ(f->GetResultsNumber(), 1);
    ASSERT_EQ(c->GetResultsNumber(), 1);
    const TResult& r = c->GetResults()[0];
    const TResult& d = f->GetResults()[0];
    EXPECT_EQ(r.inflexionXFrontCoarse, (d.inflexionXFrontCoarse - 1) / 2 + 1);
    EXPECT_EQ(r.inflexionXRearCoarse, (d.inflexionXRearCoarse - 1) / 2 + 1);
    EXPECT_EQ(r.peakXCoarse, (d.peakXCoarse - 1) / 2 + 1);
    EXPECT_EQ(r.inflexionXFrontFine, (d.inflexionXFrontFine - 1) / 2 + 1);
    EXPECT_EQ(r.inflexionXRearFine, (d.inflexionXRearFine - 1) / 2 + 1);
    EXPECT_EQ(r.limitXFrontCoarse, (d.limitXFrontCoarse - 1) / 2 + 1);
    EXPECT_EQ(r.limitXRearCoarse, (d.limitXRearCoarse - 1) / 2 + 1);
    EXPECT_EQ(r.maxPeakX, (d.maxPeakX - 1) / 2 + 1);
    EXPECT_EQ(r.baseLine.startX, (d.baseLine.startX - 1) / 2 + 1);
    EXPECT_EQ(r.baseLine.endX, (d.baseLine.endX - 1) / 2 + 1);
    ASSERT_EQ(r.baseLine.functionPointCount, d.baseLine.functionPointCount);
    for (int k = 0; k < r.baseLine.functionPointCount; ++k) {
        EXPECT_EQ(r.baseLine.functionPoints[k].x, (d.baseLine.functionPoints[k].x - 1) / 2 + 1);
        EXPECT_EQ(r.baseLine.functionPoints[k].y, d.baseLine.functionPoints[k].y);
    }
    EXPECT_EQ(r.inflexionYFrontFine, d.inflexionYFrontFine * 2);
    EXPECT_EQ(r.inflexionYRearFine, d.inflexionYRearFine * 2);
    EXPECT_EQ(r.diffFirstDeriv, d.diffFirstDeriv * 2);
    EXPECT_EQ(r.peakArea, d.peakArea / 2);
    EXPECT_EQ(r.peakHeight, d.peakHeight);
    EXPECT_EQ(r.maxPeakY, d.maxPeakY);
    EXPECT_EQ(r.peakYCoarse, d.peakYCoarse);
    // Outputs are in x units: the same for both.
    ASSERT_EQ(c->GetOutputsNumber(), 1);
    const TOutput& o = c->GetOutputs()[0];
    const TOutput& p = f->GetOutputs()[0];
    EXPECT_EQ(o.peakVoltage, p.peakVoltage);
    EXPECT_EQ(o.baseStartVoltage, p.baseStartVoltage);
    EXPECT_EQ(o.peakArea, p.peakArea);
    EXPECT_EQ(o.peakHeight, p.peakHeight);
    EXPECT_EQ(std::u16string(o.substanceName), u"Pb");
    std::vector<double> odd;
    for (std::size_t i = 0; i < fine.size(); i += 2) odd.push_back(SmoothedOf(f.get())[i]);
    EXPECT_EQ(SmoothedOf(c.get()), odd);
}

TEST_F(DoEvalTest, FallingAxisIsEvaluatedMirroredAndItsOutputsMirroredBack) {
    substances.Add(u"Pb", 1);
    substances.data()[0].Tol = 0.1;
    substances.data()[0].WMax = 0.6;
    substances.data()[0].Ithr = 0.01;
    const std::vector<double> v = PeakCurve();
    // What the driver sees for a falling axis from 1 to 0 with negative
    // peaks: the mirrored x axis from -1 and the peaks made positive.
    substances.data()[0].Umid = -0.5;
    EvalResultPtr mirror = Eval(1, v, -1.0, 0.0, 0, 0, 2);
    substances.data()[0].Umid = 0.5;
    EvalResultPtr falling = Eval(1, Negated(v), 1.0, 0.0, 0, 0, 2);
    // The option bit keeps y as it is: positive peaks on the falling axis.
    EvalResultPtr kept = Eval(1, v, 1.0, 0.0, ReverseYAxisOption, 0, 2);
    ASSERT_EQ(mirror->GetOutputsNumber(), 1);
    for (DoEvalResult* r : {falling.get(), kept.get()}) {
        const double ysign = r == falling.get() ? -1.0 : 1.0;
        SCOPED_TRACE(ysign);
        EXPECT_EQ(r->GetMessagesNumber(), 0);
        // Peaks keep the orientation in which they were evaluated.
        ExpectSameResults(r, mirror.get());
        ASSERT_EQ(r->GetOutputsNumber(), 1);
        const TOutput& o = r->GetOutputs()[0];
        const TOutput& m = mirror->GetOutputs()[0];
        EXPECT_EQ(o.baseStartVoltage, -m.baseStartVoltage);
        EXPECT_EQ(o.peakVoltage, -m.peakVoltage);
        EXPECT_EQ(o.baseEndVoltage, -m.baseEndVoltage);
        EXPECT_GT(o.baseStartVoltage, o.baseEndVoltage);  // the caller's falling x values
        EXPECT_EQ(o.peakY, ysign * m.peakY);
        EXPECT_EQ(o.peakHeight, ysign * m.peakHeight);
        EXPECT_EQ(o.peakArea, ysign * m.peakArea);
        EXPECT_EQ(o.diffFirstDeriv, ysign * m.diffFirstDeriv);
        ASSERT_EQ(o.baseLineFunctionPointCount, m.baseLineFunctionPointCount);
        for (int k = 0; k < o.baseLineFunctionPointCount; ++k) {
            EXPECT_EQ(o.baseLineFunctionPoints[k].x, -m.baseLineFunctionPoints[k].x);
            EXPECT_EQ(o.baseLineFunctionPoints[k].y, ysign * m.baseLineFunctionPoints[k].y);
        }
        std::vector<double> smoothed = SmoothedOf(mirror.get());
        if (ysign < 0) smoothed = Negated(smoothed);
        EXPECT_EQ(SmoothedOf(r), smoothed);
    }
}

TEST(FreeDoEvalResult, NullIsLeftAloneAndTheCallersPointerIsCleared) {
    FreeDoEvalResult(nullptr);
    DoEvalResult* none = nullptr;
    FreeDoEvalResult(&none);
    EXPECT_EQ(none, nullptr);
    const double y[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    DoEvalResult* r = DoEval(1, y, 12, 0.0, 0.11, nullptr, 0, nullptr, 0, 0, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->GetDebugNumber(), 0);
    EXPECT_EQ(r->GetSmoothedDataNumber(), 12);
    FreeDoEvalResult(&r);
    EXPECT_EQ(r, nullptr);
}
