// Finite input that overflows on the way (a kernel whose positive weights sum
// to more than 1 over values near the double range's end, an area that
// squares a difference) is refused, the same way by every technique: one
// standard-exception record whose sentence names the stage and the
// position, the call aborted, no peaks. A completed evaluation holds finite
// numbers only.
#include <cfloat>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResultReaders.h"
#include "evaluation/api/TrelEvaluation.h"
#include "platform/wide_text.h"

namespace {

using Messages = std::vector<ReadMessage>;

// A 50-point sine (step 0.01) with ten values of -DBL_MAX at points 21..30.
std::vector<double> SineWithHugeRun() {
    std::vector<double> y;
    for (int i = 0; i < 50; ++i) y.push_back(i >= 20 && i < 30 ? -DBL_MAX : std::sin(0.2 * i));
    return y;
}

// Five points from x 0 to 4 (resampled 34 times finer) with DBL_MAX in the
// middle.
const std::vector<double> kHugeMiddle = {0, 1, DBL_MAX, 1, 0};

// Seven points from x 0 to 1.2 (step 0.2, resampled 7 times finer), the last
// one infinite: positions of the resampled curve are named with the points of
// y they lie between (point 6 of y is point 36 of the resampled curve).
const std::vector<double> kInfiniteEnd = {0, 1, 2, 3, 4, 5, INFINITY};

// A CPVS recording whose one signal reaches 5.2e223: the area squares it.
const std::vector<double> kHugeStripping = {0, 673, 16887, 5.2e223, 28270};

struct EvalCase {
    const char* what;
    int technique;
    const std::vector<double>* y;
    double ustart, uend;
    int baseLineType;
    double umid, tol;  // for DoCPVS: the window's start and end
    int level;
    std::u16string sentence;  // the one refusal
};

class FiniteResultsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadParameterCatalogue({10004, 10005, 10006, 30000, 30001})); }

    static EvalResultPtr Eval(int technique, const std::vector<double>& y, double ustart, double uend,
                              int baseLineType, double umid, double tol, int level) {
        std::u16string name = u"Pb";
        TSubstance s;
        s.name = name.data();
        s.Umid = umid;
        s.Tol = tol;
        s.WMin = 0.001;
        s.WMax = 1.0;
        s.Ithr = 0.0;
        s.baseLineType = baseLineType;
        return EvalResultPtr(DoEval(technique, y.data(), static_cast<int>(y.size()), ustart, uend, &s, 1,
                                    nullptr, 0, level, 0, 0));
    }

    static void ExpectFiniteValues(DoEvalResult* r) {
        for (int i = 0; i < r->GetSmoothedDataNumber(); ++i)
            EXPECT_TRUE(std::isfinite(r->GetSmoothedData()[i])) << "smoothed " << i;
        for (int i = 0; i < r->GetOutputsNumber(); ++i) {
            const TOutput& o = r->GetOutputs()[i];
            for (double v : {o.baseStartVoltage, o.peakVoltage, o.baseEndVoltage, o.peakY, o.peakHeight, o.peakArea,
                             o.diffFirstDeriv})
                EXPECT_TRUE(std::isfinite(v)) << "output " << i;
            for (int k = 0; k < o.baseLineFunctionPointCount; ++k)
                EXPECT_TRUE(std::isfinite(o.baseLineFunctionPoints[k].x) && std::isfinite(o.baseLineFunctionPoints[k].y));
        }
        for (int i = 0; i < r->GetResultsNumber(); ++i) {
            const TResult& p = r->GetResults()[i];
            for (double v : {p.inflexionXFrontFine, p.inflexionXRearFine, p.inflexionYFrontFine, p.inflexionYRearFine,
                             p.peakYCoarse, p.maxPeakX, p.maxPeakY, p.peakHeight, p.peakArea, p.diffFirstDeriv})
                EXPECT_TRUE(std::isfinite(v)) << "result " << i;
        }
    }
};

// The curves of the reports, each through the technique that reported a
// success: every one is refused now, naming where the overflow showed.
TEST_F(FiniteResultsTest, OverflowingCurvesAreRefusedWithTheStageAndPosition) {
    const std::vector<double> sine = SineWithHugeRun();
    const EvalCase cases[] = {
        {"sine, DoTrel", 1, &sine, 0.0, 0.49, 1, 0.25, 0.25, 0,
         u"the smoothed curve holds an infinite value at position 22"},
        {"sine, DoCP pre-smoothed", 4, &sine, 0.0, 0.49, 1, 0.25, 0.25, 3,
         u"the pre-smoothed curve holds an infinite value at position 22"},
        {"sine, DoDC", 6, &sine, 0.0, 0.49, 1, 0.25, 0.25, 0,
         u"the smoothed curve holds an infinite value at position 22"},
        {"sine, DoCVS", 2, &sine, 0.0, 0.49, 15, 0.25, 0.25, 0,
         u"the smoothed curve holds an infinite value at position 22"},
        {"sine, DoAC2", 5, &sine, 0.0, 0.49, 1, 0.25, 0.25, 0,
         u"the smoothed curve holds an infinite value at position 22"},
        {"huge middle, DoDC: a wave of infinite height", 6, &kHugeMiddle, 0.0, 4.0, 1, 1.0, 1.0, 0,
         u"the smoothed curve holds an infinite value at position 69 of the resampled curve (point 3 of y)"},
        {"huge middle, DoTrel pre-smoothed: NaN positions", 1, &kHugeMiddle, 0.0, 4.0, 1, 3.0, 1.0, 10,
         u"the pre-smoothed curve holds an infinite value at position 69 of the resampled curve (point 3 of "
         u"y)"},
        {"infinity at the end, resampled 7 times finer", 1, &kInfiniteEnd, 0.0, 1.2, 1, 0.5, 0.5, 0,
         u"the resampled curve holds an infinite value at position 37 (between points 6 and 7 of y)"},
        {"huge stripping signal, DoCPVS: an infinite area", 3, &kHugeStripping, 7.467, 8.302, 15, 7.8385, 8.2165,
         0, u"peak 1 (Pb) holds an infinite value in peakArea"},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EvalResultPtr r = Eval(c.technique, *c.y, c.ustart, c.uend, c.baseLineType, c.umid, c.tol, c.level);
        EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"30000", c.sentence}}}));
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(r->GetResults(), nullptr);
        EXPECT_EQ(r->GetOutputs(), nullptr);
        ExpectFiniteValues(r.get());
    }
}

// Every technique, with and without pre-smoothing, on the three curves: the
// call is either refused with one sentence of the stage form (and no
// peaks), or completes with finite values only. Never a completed result
// with an infinity or a NaN, never a second message after the refusal.
TEST_F(FiniteResultsTest, EveryTechniqueRefusesOrCompletesFinite) {
    const std::vector<double> sine = SineWithHugeRun();
    const std::wregex stage(
        LR"(^(y|the [a-z -]+) holds (an infinite value|a value that is not a number) at position [0-9]+( of the resampled curve)?( \((point [0-9]+|between points [0-9]+ and [0-9]+) of y\))?$|^peak [0-9]+ \(Pb\) holds (an infinite value|a value that is not a number) in [A-Za-z ]+$)");
    struct Curve {
        const std::vector<double>* y;
        double ustart, uend, umid, tol, cpvsStart, cpvsEnd;
    } curves[] = {{&sine, 0.0, 0.49, 0.25, 0.25, 0.1, 0.4},
                  {&kHugeMiddle, 0.0, 4.0, 3.0, 1.0, 1.0, 3.0},
                  {&kHugeStripping, 7.467, 8.302, 8.0, 0.2, 7.8385, 8.2165}};
    for (const Curve& curve : curves) {
        for (int technique = 1; technique <= 7; ++technique) {
            for (int level : {0, 3, 10}) {
                SCOPED_TRACE(testing::Message() << "curve " << (&curve - curves) << " technique " << technique
                                                << " level " << level);
                const bool windows = technique == 2 || technique == 3;
                EvalResultPtr r = Eval(technique, *curve.y, curve.ustart, curve.uend, windows ? 15 : 1,
                                       technique == 3 ? curve.cpvsStart : curve.umid,
                                       technique == 3 ? curve.cpvsEnd : curve.tol, level);
                if (r->HasAborted() == 0) {
                    ExpectFiniteValues(r.get());
                    continue;
                }
                const Messages messages = MessagesOf(r.get());
                ASSERT_EQ(messages.size(), 1u);
                ASSERT_EQ(messages[0].parts.size(), 2u);
                EXPECT_EQ(messages[0].parts[0], u"30000");
                const std::u16string& sentence = messages[0].parts[1];
                // DoPSA needs a rising potential: on these curves its grid
                // search leaves the curve with the containers' index texts.
                const bool psaIndexText =
                    technique == 7 && (sentence == u"Index out of range. Make sure that you pass a one based index!" ||
                                       sentence == u"COneBasedArray::ConvertNegativeIndex() Cannot take positions: "
                                                   u"index out of range");
                EXPECT_TRUE(psaIndexText || std::regex_match(std::wstring(sentence.begin(), sentence.end()), stage))
                    << Narrow(sentence);
                EXPECT_EQ(r->GetResults(), nullptr);
                EXPECT_EQ(r->GetOutputs(), nullptr);
            }
        }
    }
}

// DoSmooth: the same curve is refused at the stage that overflows, for every
// technique whose preprocessing smooths it.
TEST_F(FiniteResultsTest, DoSmoothRefusesTheOverflowingStage) {
    const std::vector<double> sine = SineWithHugeRun();
    struct Case {
        int technique;
        int level;
        std::u16string sentence;
    } cases[] = {
        {1, 0, u"the smoothed curve holds an infinite value at position 22"},
        {1, 3, u"the pre-smoothed curve holds an infinite value at position 22"},
        {2, 0, u"the smoothed curve holds an infinite value at position 22"},
        {4, 3, u"the pre-smoothed curve holds an infinite value at position 22"},
        {5, 3, u"the pre-smoothed curve holds an infinite value at position 22"},
        {6, 0, u"the smoothed curve holds an infinite value at position 22"},
        {7, 3, u"the pre-smoothed curve holds an infinite value at position 22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "technique " << c.technique << " level " << c.level);
        SmoothResultPtr r(DoSmooth(c.technique, sine.data(), static_cast<int>(sine.size()), 0.01, nullptr, 0, c.level, 0));
        EXPECT_EQ(MessagesOf(r.get()), (Messages{{1, {u"30000", c.sentence}}}));
        EXPECT_EQ(r->HasAborted(), 1);
        for (double v : SmoothedOf(r.get())) EXPECT_TRUE(std::isfinite(v));
    }
    // Below the overflow nothing changes: the sine alone smooths as before.
    std::vector<double> plain;
    for (int i = 0; i < 50; ++i) plain.push_back(std::sin(0.2 * i));
    SmoothResultPtr r(DoSmooth(1, plain.data(), 50, 0.01, nullptr, 0, 3, 0));
    EXPECT_EQ(r->GetMessagesNumber(), 0);
    EXPECT_EQ(r->GetDespikedSmoothedDataNumber(), 50);
}

}  // namespace
