// The internal standard method: the ratio weights, the one-call method
// against its calibration and sample steps and against the calibration
// curve of the ratios, linear interpolation over repeated standards, the
// scaling by the reference concentration, the refusals, the debug lines and
// the test-output records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/InternalStandard.h"
#include "calibration/TrelCalibration.h"
#include "fit_test_support.h"
#include "method_test_support.h"
#include "test_support.h"

namespace {

using calibration_test::DebugOf;
using calibration_test::MessagesOf;
using fit_test::Close;
using method_test::ArrayOf;
using method_test::Count;
using method_test::Data;
using method_test::InternalStandardCalPtr;
using method_test::InternalStandardPtr;
using method_test::InternalStandardSmplPtr;
using method_test::Values;
using Msg = calibration_test::ResultMessage;
using Array = COneBasedNumericArray<double>;

// The three lists belong together by index: I[i] / Iref[i] is the measured ratio at conc[i]. The
// struct does not enforce equal lengths; the refusal test relies on that to build mismatched sets.
struct Standards {
    Values I;
    Values Iref;
    Values conc;
};

// Each list goes over as pointer and count, so a test can pass unequal counts on purpose. In the
// export the reference concentration stands between the standards' reference signals and their
// concentrations. The returned pointer owns the result. With flags 0 neither debug lines nor
// records are asked for.
InternalStandardPtr Whole(const Values& Is, const Values& Isref, const Standards& s, double concsmplref, int model,
                          int weighted, int flags = 0) {
    return InternalStandardPtr(InternalStandard(Data(Is), Count(Is), Data(Isref), Count(Isref), Data(s.I),
                                                Count(s.I), Data(s.Iref), Count(s.Iref), concsmplref, Data(s.conc),
                                                Count(s.conc), model, weighted, flags));
}
// Takes neither sample signals nor a reference concentration: what this step returns depends on
// the standards alone.
InternalStandardCalPtr Cal(const Standards& s, int model, int weighted, int flags = 0) {
    return InternalStandardCalPtr(InternalStandardCal(Data(s.I), Count(s.I), Data(s.Iref), Count(s.Iref),
                                                      Data(s.conc), Count(s.conc), model, weighted, flags));
}
// Hands the calibration's arrays to the sample step by raw pointer, so cal must stay alive during
// the call. The standards themselves are not passed on, only their number ncal, which the caller
// has to supply correctly along with the model and weighting used for the calibration.
InternalStandardSmplPtr SmplFrom(const InternalStandardCalResult* cal, const Values& Is, const Values& Isref,
                                 double concsmplref, int ncal, int model, int weighted, int flags = 0) {
    return InternalStandardSmplPtr(InternalStandardSmpl(
        Data(Is), Count(Is), Data(Isref), Count(Isref), concsmplref, cal->GetFit(), cal->GetFitNumber(),
        cal->GetVarc(), cal->GetCov(), cal->GetCovRows(), cal->GetCovColumns(), ncal, model, weighted, flags));
}

using CurvePtr = method_test::CalibrationCurvePtr;
// The first list holds the sample's signals, x the concentrations and y the signals of the
// standards. Weighting and flags are fixed at 0, so this can serve as a reference for unweighted
// runs only.
CurvePtr Curve(const Values& ym, const Values& x, const Values& y, int model) {
    return CurvePtr(CalibrationCurve(Data(ym), Count(ym), Data(x), Count(x), Data(y), Count(y), model, 0, 0));
}

// Runs over the length of I; Iref must be at least as long.
Values Ratios(const Values& I, const Values& Iref) {
    Values r;
    for (std::size_t i = 0; i < I.size(); ++i) r.push_back(I[i] / Iref[i]);
    return r;
}

// Standards whose reference signal drifts from measurement to measurement.
const Standards kStandards{{0.81, 1.62, 1.55, 3.41, 5.02, 6.95, 8.31, 10.44},
                           {2.02, 2.10, 1.95, 2.21, 2.05, 2.30, 2.11, 2.19},
                           {0.5, 1, 1, 2, 3, 4, 5, 6}};

class InternalStandardExport : public method_test::MethodExports {};

// ---------------------------------------------------------------------------
// Ratio weights.

TEST(RatioWeights, PropagateTheWeightsOfBothSignals) {
    // The smallest signal size the weights work with. All weighted cases follow 1/w = (max(|I|,
    // f)^2 + I^2 * max(|Iref|, f)^2 / Iref^2) / Iref^2. For I = 2 and Iref = 4 this is (4 + 4) /
    // 16, so w = 2. The two cases with 1e-9 and 1e-10 lie under f and bring in one maximum each.
    const double f = 1.5e-8;
    struct Case {
        const char* name;
        bool weighted;
        double I;
        double Iref;
        double expected;
    };
    const Case cases[] = {
        {"unweighted", false, 2, 4, 1},
        {"unweighted, zero signals", false, 0, 0, 1},
        {"I = 2, Iref = 4", true, 2, 4, 2},
        {"away from the floor", true, 0.3, 7.5, 7.5 * 7.5 / (2 * 0.3 * 0.3)},
        {"negative signals", true, -0.3, -7.5, 7.5 * 7.5 / (2 * 0.3 * 0.3)},
        // |I| below the floor: w = Iref^2 / (f^2 + I^2).
        {"signal below the floor", true, 1e-9, 4, 16 / (f * f + 1e-18)},
        // |Iref| below the floor: w = Iref^4 / (I^2 (Iref^2 + f^2)).
        {"reference below the floor", true, 0.5, 1e-10, 1e-40 / (0.25 * (1e-20 + f * f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same pair is passed twice, so that both elements must get the same weight.
        const std::unique_ptr<Array> w = GetRatioWeights(c.weighted, Array{c.I, c.I}, Array{c.Iref, c.Iref});
        ASSERT_EQ(w->Count(), 2);
        EXPECT_TRUE(Close((*w)[1], c.expected, 1e-14));
        EXPECT_EQ((*w)[1], (*w)[2]);
        // Compared exactly, not within a tolerance. The case with zero signals shows that the
        // unweighted path does not divide by them.
        if (!c.weighted) {
            EXPECT_EQ((*w)[1], 1.0);
        }
    }
    // Different counts are refused in both directions, and also unweighted, where the signals
    // would not be needed for the value.
    EXPECT_THROW(GetRatioWeights(true, Array{1, 2}, Array{1}), std::invalid_argument);
    EXPECT_THROW(GetRatioWeights(false, Array{1}, Array{1, 2}), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// The three exports together.

// The one-call method gives exactly what its calibration step followed by
// its sample step gives.
TEST_F(InternalStandardExport, CalibrationThenSampleEqualsTheWholeMethod) {
    // Three replicates give a sample variance of their own; a single signal has none and takes one
    // guessed from the calibration. Both paths have to agree between the one-call method and the
    // two steps.
    const Values Is3{4.10, 4.32, 4.05};
    const Values Isref3{2.01, 2.12, 1.98};
    const Values Is1{4.2};
    const Values Isref1{2.05};
    // Model 7 is left out because its calibration cannot be stored, so there would be nothing to
    // hand to the sample step.
    for (int model = 1; model <= 6; ++model) {
        for (int weighted : {0, 1}) {
            for (int replicates : {3, 1}) {
                SCOPED_TRACE(::testing::Message() << "model " << model << " weighted " << weighted << " samples "
                                                  << replicates);
                // Both operands are named lists of the same type, so the reference binds to one of
                // them and no temporary is made.
                const Values& Is = replicates == 3 ? Is3 : Is1;
                const Values& Isref = replicates == 3 ? Isref3 : Isref1;
                const InternalStandardPtr whole = Whole(Is, Isref, kStandards, 1.5, model, weighted);
                const InternalStandardCalPtr cal = Cal(kStandards, model, weighted);
                ASSERT_EQ(whole->HasAborted(), 0);
                ASSERT_EQ(cal->HasAborted(), 0);
                const InternalStandardSmplPtr smpl =
                    SmplFrom(cal.get(), Is, Isref, 1.5, Count(kStandards.I), model, weighted);
                ASSERT_EQ(smpl->HasAborted(), 0);
                // Compared bit for bit. Both ways must therefore do the same arithmetic in the
                // same order; rearranging a formula in only one of them can fail here by a last
                // digit.
                EXPECT_EQ(smpl->GetRes(), whole->GetRes());
                EXPECT_EQ(smpl->GetStd()->defined, 1);
                EXPECT_EQ(smpl->GetStd()->defined, whole->GetStd()->defined);
                EXPECT_EQ(smpl->GetStd()->value, whole->GetStd()->value);
                // R2 and Fung come out of the calibration step, the result, its half-width and the
                // warnings out of the sample step. That is why the one-call result is compared
                // partly with cal and partly with smpl.
                EXPECT_EQ(cal->GetR2()->defined, whole->GetR2()->defined);
                EXPECT_EQ(cal->GetR2()->value, whole->GetR2()->value);
                EXPECT_EQ(ArrayOf(cal->GetFung(), cal->GetFungNumber()),
                          ArrayOf(whole->GetFung(), whole->GetFungNumber()));
                EXPECT_EQ(MessagesOf(smpl.get()), MessagesOf(whole.get()));
                // One row and one column for each fitted coefficient, which the sample step needs
                // to pair Cov with Fit.
                EXPECT_EQ(cal->GetCovRows(), cal->GetFitNumber());
                EXPECT_EQ(cal->GetCovColumns(), cal->GetFitNumber());
            }
        }
    }
}

// Unweighted, the method is the calibration curve of the ratios with the
// result and the half-width scaled by concsmplref: twice as large for 2; a
// negative reference concentration turns the sign of the result only.
TEST_F(InternalStandardExport, ScalesTheCalibrationCurveOfTheRatios) {
    const Values Is{4.10, 4.32, 4.05};
    const Values Isref{2.01, 2.12, 1.98};
    for (int model = 1; model <= 6; ++model) {
        SCOPED_TRACE(::testing::Message() << "model " << model);
        // The ratios take the place of the signals and the concentrations stay as they are. The
        // curve knows nothing of a reference concentration, so it gives the unscaled result.
        const CurvePtr curve = Curve(Ratios(Is, Isref), kStandards.conc, Ratios(kStandards.I, kStandards.Iref), model);
        ASSERT_EQ(curve->HasAborted(), 0);
        for (double c : {1.0, 2.0, -2.0}) {
            SCOPED_TRACE(c);
            const InternalStandardPtr r = Whole(Is, Isref, kStandards, c, model, 0);
            ASSERT_EQ(r->HasAborted(), 0);
            // The curved models start the inversion at 1 instead of the
            // straight-line guess: the same root to the stop test's 1e-8.
            const double tolerance = model <= 2 ? 1e-14 : 1e-7;
            EXPECT_TRUE(Close(r->GetRes(), c * curve->GetRes(), tolerance));
            EXPECT_EQ(r->GetStd()->defined, 1);
            // The half-width must not turn negative, hence fabs: for c = -2 the result is -2 times
            // the curve's, the half-width +2 times. Its tolerance is ten times that of the result
            // in both groups of models.
            EXPECT_TRUE(Close(r->GetStd()->value, std::fabs(c) * curve->GetStd()->value, model <= 2 ? 1e-13 : 1e-6));
            // Scaling touches only the result and its half-width. The fit, its R2 and the messages
            // are those of the curve itself and are compared exactly.
            EXPECT_EQ(r->GetR2()->value, curve->GetR2()->value);
            EXPECT_EQ(ArrayOf(r->GetFung(), r->GetFungNumber()), ArrayOf(curve->GetFung(), curve->GetFungNumber()));
            EXPECT_EQ(MessagesOf(r.get()), MessagesOf(curve.get()));
        }
    }
}

// Model 7 fits the straight line through every standard of the two runs of
// equal concentration around the sample's ratio, repeated standards
// included, also when the standards are not ordered by concentration.
TEST_F(InternalStandardExport, InterpolationUsesEveryStandardOfTheWindow) {
    struct Case {
        const char* name;
        Values conc;
        Values ratio;
        Values windowConc;
        Values windowRatio;
        const char* windowText;
    };
    // The sample's ratio 2.5 lies between the runs at concentrations 2 and 3. In the first case
    // both runs have two standards, so four points enter the fit. In the second the order is 2, 1,
    // 2, 3: the first 2 is separated from the other by the 1 and forms a run of its own, so its
    // ratio 2.0 stays out and only 2.2 and 3.0 are used.
    const Case cases[] = {
        {"repeated standards", {1, 2, 2, 3, 3, 4}, {1, 2, 2.2, 3, 3.1, 4}, {2, 2, 3, 3}, {2, 2.2, 3, 3.1},
         "\r\nconccal={2.000000000000000, 2.000000000000000, 3.000000000000000, 3.000000000000000}\r\n"},
        {"not ordered", {2, 1, 2, 3}, {2.0, 1.0, 2.2, 3.0}, {2, 3}, {2.2, 3.0},
         "\r\nconccal={2.000000000000000, 3.000000000000000}\r\n"},
    };
    const Values Isref{2.0, 2.0};
    const Values Is{4.9, 5.1};  // ratio 2.5
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Standards s{{}, {}, c.conc};
        // Builds signals that give the wanted ratios while the reference changes from standard to
        // standard: the second one has Iref 1.75, so a ratio of 2 needs I = 3.5. Multiplying and
        // dividing again may cost a last digit, which the 1e-12 below allows for.
        for (std::size_t i = 0; i < c.ratio.size(); ++i) {
            s.Iref.push_back(1.5 + 0.25 * static_cast<double>(i));
            s.I.push_back(c.ratio[i] * s.Iref.back());
        }
        // The trace flag differs by export: 1 << 4 for the one-call method, 1 << 5 for the
        // calibration step and 1 << 6 for the sample step.
        const InternalStandardPtr r = Whole(Is, Isref, s, 1, 7, 0, 1 << 4);
        ASSERT_EQ(r->HasAborted(), 0) << ::testing::PrintToString(MessagesOf(r.get()));
        // The expected values come from an ordinary straight line, model 2, through the window's
        // points alone. The samples are the ratios 4.9 / 2 = 2.45 and 5.1 / 2 = 2.55.
        const CurvePtr line = Curve({2.45, 2.55}, c.windowConc, c.windowRatio, 2);
        ASSERT_EQ(line->HasAborted(), 0);
        EXPECT_TRUE(Close(r->GetRes(), line->GetRes(), 1e-12));
        const Values fung = ArrayOf(r->GetFung(), r->GetFungNumber());
        const Values expected = ArrayOf(line->GetFung(), line->GetFungNumber());
        // ASSERT, because the loop reads four elements of both lists.
        ASSERT_EQ(fung.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(Close(fung[i], expected[i], 1e-12, 1e-15)) << i;
        EXPECT_EQ(r->GetStd()->defined, line->GetStd()->defined);
        // The trace names the caller's model and lists the window's standards.
        const std::vector<std::string> debug = DebugOf(r.get());
        ASSERT_EQ(debug.size(), 3u);
        // The fit runs as a straight line, yet the trace must say "linint" and not "lin".
        EXPECT_EQ(debug[0], "model=\"linint\"");
        EXPECT_NE(debug[1].find(c.windowText), std::string::npos) << debug[1];
    }
}

// A sample beyond the standards under model 7: the window's sentence comes
// first, the sample step's follows, joined as they stand.
TEST_F(InternalStandardExport, ExtrapolationWarningPrecedesTheSampleWarning) {
    // The standards' ratios are 1, 2, 2.1, 3 and 3.1, and the sample's is 8 / 2 = 4, above them
    // all: warning 10004. There is a single sample signal, so its variance is guessed: warning
    // 10000. Neither aborts the calculation.
    const Standards s{{1, 4, 4.2, 6, 6.2}, {1, 2, 2, 2, 2}, {1, 2, 2, 3, 3}};
    const InternalStandardPtr r = Whole({8}, {2}, s, 1, 7, 0, 1 << 4);
    ASSERT_EQ(r->HasAborted(), 0);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{0, "10004"}, {0, "10000"}}));
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 3u);
    // Only the beginning is fixed. The missing space in "used.Sample" is expected, since the two
    // sentences are joined without a separator; the figures after mdev= are left open.
    EXPECT_EQ(debug[2].rfind("Y-sample not inside y range. Calibration type= linear interpolation. Extrapolation "
                             "used.Sample variance guessed from calibration. mdev=",
                             0),
              0u)
        << debug[2];
}

// ---------------------------------------------------------------------------
// Errors and refusals.

TEST_F(InternalStandardExport, LinearInterpolationCannotBeStored) {
    Records();
    // Flag 1 asks for the record and 1 << 5 for the debug lines, so both can be examined for a run
    // that aborts.
    const InternalStandardCalPtr cal = Cal(kStandards, 7, 0, 1 | (1 << 5));
    EXPECT_EQ(cal->HasAborted(), 1);
    // Twice, because the error is listed where it is found and again for the exception that
    // carries it out of the body.
    EXPECT_EQ(MessagesOf(cal.get()), (std::vector<Msg>{{1, "20005"}, {1, "20005"}}));
    EXPECT_EQ(cal->GetFit(), nullptr);
    EXPECT_EQ(cal->GetCov(), nullptr);
    EXPECT_EQ(cal->GetFung(), nullptr);
    EXPECT_EQ(DebugOf(cal.get()), (std::vector<std::string>{"model=\"linint\""}));
    // Only the head of the record.
    const std::string content = Content();
    // Numbers are written with one digit before the point, so the first signal 0.81 begins as 8.1.
    EXPECT_EQ(content.rfind("{\n {\"InternalStandardCal\",\n{{8.1000000000000", 0), 0u) << content;
    // The text compared is 18 characters long: the model's name, False for unweighted, the end of
    // the input and the opening brace of the nested records. The refusal comes after the head is
    // written and before any fit, so nothing follows that brace.
    EXPECT_EQ(content.substr(content.size() - 18), "\"linint\", False},{");
    EXPECT_EQ(content.find("}\n"), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 2), ",{");
}

TEST_F(InternalStandardExport, ModelsTheInversionCannotHandle) {
    // Model 0 is already refused by the calibration step, so it yields no fit to pass on.
    const InternalStandardCalPtr unknown = Cal(kStandards, 0, 0);
    EXPECT_EQ(unknown->HasAborted(), 1);
    EXPECT_EQ(MessagesOf(unknown.get()), (std::vector<Msg>{{1, "20001"}, {1, "20001"}}));

    const InternalStandardCalPtr line = Cal(kStandards, 2, 0);
    ASSERT_EQ(line->HasAborted(), 0);
    for (int model : {7, 0, 8}) {
        SCOPED_TRACE(model);
        // The calibration is a good one for model 2; only the model given to the sample step is
        // wrong. That step has to check its own argument and cannot rely on the calibration having
        // accepted a model. Model 7 fails here as well, although the one-call method accepts it.
        const InternalStandardSmplPtr smpl = SmplFrom(line.get(), {4.1}, {2.0}, 1, Count(kStandards.I), model, 0);
        EXPECT_EQ(smpl->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(smpl.get()), (std::vector<Msg>{{1, "20001"}, {1, "20001"}}));
    }
}

// Pairs of different counts used to be fitted with the unchanged analyte
// signals (the element-wise division does nothing then) and reported as a
// plausible result; now each is refused with its reason before any fit.
TEST_F(InternalStandardExport, RefusesUnpairedSignalsAndMissingSamples) {
    CatalogueWithReasons();
    const std::string calibrationPairs =
        "Failure: Internal standard: the calibration signals and their reference signals differ in number.";
    const std::string concentrations =
        "Failure: Internal standard: the calibration signals and the concentrations differ in number.";
    const std::string samplePairs =
        "Failure: Internal standard: the sample signals and their reference signals differ in number.";
    const std::string reference = "Failure: Internal standard: the reference concentration of the sample must be finite.";
    const std::vector<Msg> noSample{{1, "Failure: Internal standard: there is no sample signal."}};
    Standards shortRef = kStandards;
    shortRef.Iref.pop_back();
    Standards shortConc = kStandards;
    shortConc.conc.pop_back();
    struct Case {
        const char* name;
        Values Is;
        Values Isref;
        Standards s;
        double concsmplref;
        int model;
        std::vector<Msg> messages;
    };
    const Case cases[] = {
        {"no sample signal", {}, {}, kStandards, 1, 2, noSample},
        {"no sample signal, model 7", {}, {}, kStandards, 1, 7, noSample},
        {"more sample signals than references", {4.1, 4.2}, {2.0}, kStandards, 1, 2, {{1, samplePairs}}},
        {"fewer sample signals than references", {4.1}, {2.0, 2.1}, kStandards, 1, 2, {{1, samplePairs}}},
        {"a reference of the standards missing", {4.1}, {2.0}, shortRef, 1, 2, {{1, calibrationPairs}}},
        {"a concentration missing", {4.1}, {2.0}, shortConc, 1, 2, {{1, concentrations}}},
        {"a concentration missing, model 7", {4.1}, {2.0}, shortConc, 1, 7, {{1, concentrations}}},
        {"undefined reference concentration", {4.1}, {2.0}, kStandards, NAN, 2, {{1, reference}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InternalStandardPtr r = Whole(c.Is, c.Isref, c.s, c.concsmplref, c.model, 0);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(r.get()), c.messages);
        EXPECT_EQ(r->GetFung(), nullptr);
        EXPECT_EQ(r->GetStd()->defined, 0);
    }
    {
        SCOPED_TRACE("calibration step");
        EXPECT_EQ(MessagesOf(Cal(shortRef, 2, 0).get()), (std::vector<Msg>{{1, calibrationPairs}}));
        EXPECT_EQ(MessagesOf(Cal(shortConc, 2, 1).get()), (std::vector<Msg>{{1, concentrations}}));
    }
    {
        SCOPED_TRACE("sample step");
        const InternalStandardCalPtr cal = Cal(kStandards, 2, 0);
        EXPECT_EQ(MessagesOf(SmplFrom(cal.get(), {}, {}, 1, 8, 2, 0).get()), noSample);
        EXPECT_EQ(MessagesOf(SmplFrom(cal.get(), {4.1, 4.3}, {2.0}, 1, 8, 2, 0).get()),
                  (std::vector<Msg>{{1, samplePairs}}));
        EXPECT_EQ(MessagesOf(SmplFrom(cal.get(), {4.1}, {2.0}, INFINITY, 8, 2, 0).get()),
                  (std::vector<Msg>{{1, reference}}));
    }
}

// ---------------------------------------------------------------------------
// Debug lines and test-output records.

TEST_F(InternalStandardExport, DebugLinesOfTheThreeBodies) {
    // The ratios are 1, 2 and 3 at concentrations 1, 2 and 3, the line y = x. The sample's ratio 4
    // / 2 = 2 gives concentration 2, and the reference concentration 2 scales it to 4.
    const Standards s{{2, 4, 6}, {2, 2, 2}, {1, 2, 3}};
    const InternalStandardPtr whole = Whole({4}, {2}, s, 2, 2, 0, 1 << 4);
    ASSERT_EQ(whole->HasAborted(), 0);
    EXPECT_TRUE(Close(whole->GetRes(), 4, 1e-14));
    const std::vector<std::string> debug = DebugOf(whole.get());
    // One line each for the model, the input with its ratios, and the result.
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[0], "model=\"lin\"");
    EXPECT_EQ(debug[1],
              "Ical,Icalref,Ical/Icalref={{2.000000000000000, 4.000000000000000, 6.000000000000000}, "
              "{2.000000000000000, 2.000000000000000, 2.000000000000000}, "
              "{1.000000000000000, 2.000000000000000, 3.000000000000000}}\r\n"
              "conccal={1.000000000000000, 2.000000000000000, 3.000000000000000}\r\n"
              "Ismpl,Ismplref,Ismpl/Ismplref={{4.000000000000000}, {2.000000000000000}, {2.000000000000000}}\r\n"
              "Conc smpl ref=2.000000000000000");
    // One sample signal: the sample variance is guessed from the calibration,
    // and the result line starts with that sentence.
    EXPECT_EQ(debug[2].rfind("Sample variance guessed from calibration. mdev=", 0), 0u) << debug[2];
    EXPECT_NE(debug[2].find(", cdev="), std::string::npos);
    EXPECT_NE(debug[2].find("\r\nres=4.000000000000000+/- "), std::string::npos) << debug[2];

    // The calibration step sees no sample, so its second line must equal the one-call line cut off
    // before "\r\nIsmpl".
    const InternalStandardCalPtr cal = Cal(s, 2, 0, 1 << 5);
    EXPECT_EQ(DebugOf(cal.get()),
              (std::vector<std::string>{"model=\"lin\"", debug[1].substr(0, debug[1].find("\r\nIsmpl"))}));
    // Two standards for a line: no calibration variance, one sample signal:
    // no variance at all, Std "NA".
    const InternalStandardCalPtr two = Cal({{2, 4}, {2, 2}, {1, 2}}, 2, 0);
    ASSERT_EQ(two->HasAborted(), 0);
    // Two points and two coefficients leave no degree of freedom. -1 marks the variance as not
    // available, and the covariance is null rather than an empty matrix.
    EXPECT_EQ(two->GetVarc(), -1);
    EXPECT_EQ(two->GetCov(), nullptr);
    EXPECT_EQ(two->GetCovRows(), 0);
    const InternalStandardSmplPtr smpl = SmplFrom(two.get(), {3}, {2}, 3, 2, 2, 0, 1 << 6);
    ASSERT_EQ(smpl->HasAborted(), 0);
    EXPECT_EQ(smpl->GetStd()->defined, 0);
    EXPECT_EQ(smpl->GetStd()->value, 0);
    // The line through ratios 1 and 2 at concentrations 1 and 2 gives 1.5 for the sample's 3 / 2,
    // times the reference concentration 3 is 4.5. The result is usable even though its half-width
    // is undefined, which is a warning and not an error.
    EXPECT_TRUE(Close(smpl->GetRes(), 4.5, 1e-14));
    EXPECT_EQ(MessagesOf(smpl.get()), (std::vector<Msg>{{0, "10002"}}));
    const std::vector<std::string> smplDebug = DebugOf(smpl.get());
    ASSERT_EQ(smplDebug.size(), 2u);
    EXPECT_EQ(smplDebug[0], "model=\"lin\"");
    EXPECT_EQ(smplDebug[1].rfind("No variance available. mdev=0.0, cdev=0.0\r\nres=4.500000000000", 0), 0u) << smplDebug[1];
    // The undefined half-width is printed as NA, so its stored value 0 cannot be mistaken for a
    // perfect result.
    EXPECT_EQ(smplDebug[1].substr(smplDebug[1].size() - 6), "+/- NA");
}

TEST_F(InternalStandardExport, RecordsNestTheRoutinesTheyCall) {
    Records();
    const Standards s{{2, 4, 6}, {2, 2, 2}, {1, 2, 3}};
    const InternalStandardPtr whole = Whole({4, 4.2}, {2, 2}, s, 2, 2, 0, 1);
    ASSERT_EQ(whole->HasAborted(), 0);
    std::string content = Content();
    // The head lists the inputs in the order of the export's parameters, without the counts, then
    // the model's name and the weighting. The nested list opens right after it, and the fit is the
    // first routine to write into it.
    EXPECT_EQ(content.rfind("{\n {\"InternalStandard\",\n{{4.000000000000000, 4.200000000000000}, "
                            "{2.000000000000000, 2.000000000000000}, {2.000000000000000, 4.000000000000000, "
                            "6.000000000000000}, {2.000000000000000, 2.000000000000000, 2.000000000000000}, "
                            "2.000000000000000, {1.000000000000000, 2.000000000000000, 3.000000000000000}, "
                            "\"lin\", False},{\n {\"getfit\",",
                            0),
              0u)
        << content;
    EXPECT_NE(content.find("\n {\"CalCrvSmpl\","), std::string::npos);
    EXPECT_NE(content.find("\n {\"getx\","), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 3), "}\n}");

    const InternalStandardCalPtr cal = Cal({{2, 4}, {2, 2}, {1, 2}}, 2, 1, 1);
    // The text starts with this step's own head, so it no longer contains the record read before.
    content = Content();
    EXPECT_EQ(content.rfind("{\n {\"InternalStandardCal\",\n", 0), 0u) << content;
    EXPECT_NE(content.find("\"lin\", True},{\n {\"getfit\","), std::string::npos) << content;
    // With two standards there is no calibration variance: the record shows -1 and NULL, the same
    // values the sample step receives next.
    EXPECT_NE(content.find(", -1.000000000000000, NULL, "), std::string::npos) << content;

    const InternalStandardSmplPtr smpl = SmplFrom(cal.get(), {3}, {2}, 3, 2, 2, 1, 1);
    content = Content();
    EXPECT_EQ(content.rfind("{\n {\"InternalStandardSmpl\",\n{{3.000000000000000}, {2.000000000000000}, "
                            "3.000000000000000, {",
                            0),
              0u)
        << content;
    // The calibration's -1 and NULL reappear as inputs, followed by the number of standards, 2.
    // The first nested record is CalCrvSmpl: the sample step does not fit again.
    EXPECT_NE(content.find(", -1.000000000000000, NULL, 2, \"\", \"lin\", True},{\n {\"CalCrvSmpl\","),
              std::string::npos)
        << content;
    const std::string tail = ", NA, \"No variance available. \"}}\n}";
    // ASSERT guards the subtraction below: sizes are unsigned, so a shorter content would wrap to
    // a huge position and substr would throw instead of reporting a readable failure.
    ASSERT_GT(content.size(), tail.size());
    EXPECT_EQ(content.substr(content.size() - tail.size()), tail)
        << content;
}

}  // namespace
