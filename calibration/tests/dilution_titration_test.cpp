// The dilution titration: the evaluation of one titration curve (selection,
// stretch, fit, inversion, relative calibration function), the three
// exports on noise-free curves and against an independent computation
// (data/make_titration_reference.R), the renumbered warnings, the warning
// sentences, the argument order, the errors and the test-output records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/CalibrationFrame.h"
#include "calibration/DilutionTitration.h"
#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "fit_test_support.h"
#include "method_test_support.h"
#include "test_support.h"

namespace {

using fit_test::Array;
using fit_test::BodyCall;
using fit_test::Close;
using fit_test::Recorded;
using fit_test::Utf8;
using fit_test::WideText;
using calibration_test::DebugOf;
using calibration_test::MessagesOf;
using calibration_test::RecordHead;
using Msg = calibration_test::ResultMessage;
using Vec = std::vector<double>;

using method_test::ArrayOf;
using method_test::Count;
using method_test::Data;
using WholePtr = method_test::DilutionTitrationPtr;
using CalPtr = method_test::DilutionTitrationCalPtr;
using SmplPtr = method_test::DilutionTitrationSmplPtr;

// One titration curve as the exports take it.
struct Curve {
    // Signal and added volume of the same reading share an index. DTAux throws a std::logic_error
    // when the two lengths differ.
    Vec q, vadd;
    // vvms is the volume before any addition, so x = vadd / (vadd + vvms) starts at 0 and stays
    // below 1. start is a fraction of the initial signal, not a signal: 0.8 with q0 = 10 selects
    // from 8 downwards, while 0 or less selects from the first reading.
    double vvms, start;
    // The curves here use 2 for a straight line, 4 for a parabola, 6 for a line with a
    // fourth-power term and 7 for interpolation in a window; 0 and 8 serve as numbers that must be
    // refused.
    int model;
};

// Expected values for one noisy curve, filled in by the included reference data. xcutvar and R2
// are plain doubles because the noisy curves must yield both, so the tests assert defined == 1
// before comparing.
struct CurveResult {
    double xcut, xcutvar;
    int used;
    double R2;
    Vec Fung;
};

#include "data/titration_reference.inc"

// Signals q(x) at x = vadd / (vadd + vvms), exact up to rounding.
Curve Exact(const std::function<double(double)>& q, const Vec& vadd, double vvms, double start, int model) {
    // The signals start empty and are filled from the volumes, so q and vadd get equal lengths
    // whatever list is passed.
    Curve c{{}, vadd, vvms, start, model};
    // With vvms = 10 a volume of 4 gives x = 4 / 14 = 0.2857, so equal volume steps are unequal
    // steps in x.
    for (double v : vadd) c.q.push_back(q(v / (v + vvms)));
    return c;
}

// Must stay above the two curves that use it, since namespace-scope objects of one file are
// initialized in the order of their definition. With vvms = 10 the volumes reach x = 7 / 17 =
// 0.41, past the half-signal point of both lines.
const Vec kVolumes{0, 1, 2, 3, 4, 5, 6, 7};
// q = 10 (1 - 2x) falls to 5 at x = 0.25; q = 8 (1 - 2.5x) to 4 at x = 0.2.
const Curve kLineStandard = Exact([](double x) { return 10 * (1 - 2 * x); }, kVolumes, 10, 0, 2);
// At eval 0.5 this curve is first below 4 at volume 3 (x = 0.2308), one reading earlier than the
// standard, which is first below 5 at volume 4 (x = 0.2857).
const Curve kLineSample = Exact([](double x) { return 8 * (1 - 2.5 * x); }, kVolumes, 10, 0, 2);

// Takes the standard first and the sample second, as the export does. The export interleaves the
// fields of both curves in one long list of numbers, where a swapped pair would still compile;
// ArgumentOrder checks the order by its results.
WholePtr Whole(const Curve& cal, const Curve& smpl, double eval, double cstd, int weighted = 0, int flags = 0) {
    return WholePtr(DilutionTitration(Data(cal.q), Count(cal.q), Data(smpl.q), Count(smpl.q), Data(cal.vadd),
                                      Count(cal.vadd), Data(smpl.vadd), Count(smpl.vadd), cal.start, smpl.start, eval,
                                      cal.vvms, smpl.vvms, cstd, cal.model, smpl.model, weighted, flags));
}
// Note the order within the export: start, eval and cstd come before vvms. The sample export has
// vvms before start, and as all are doubles the compiler does not catch a mix-up.
CalPtr Cal(const Curve& c, double eval, double cstd, int weighted = 0, int flags = 0) {
    return CalPtr(DilutionTitrationCal(Data(c.q), Count(c.q), Data(c.vadd), Count(c.vadd), c.start, eval, cstd, c.vvms,
                                       c.model, weighted, flags));
}
// vstd, vstdvar and lencal are the results of the calibration step handed on by the caller.
// vstdvar is a pointer because a null one is a valid input, treated like an undefined variance.
SmplPtr Smpl(const Curve& c, double eval, double vstd, const DefinedDouble* vstdvar, double cstd, int lencal,
             int weighted = 0, int flags = 0) {
    return SmplPtr(DilutionTitrationSmpl(Data(c.q), Count(c.q), Data(c.vadd), Count(c.vadd), c.vvms, c.start, eval,
                                         vstd, vstdvar, cstd, lencal, c.model, weighted, flags));
}

class DilutionTitrationExports : public method_test::MethodExports {};

// The results of DTAux for one curve.
struct Aux {
    // The start values only matter for a call that throws; after a normal return the tests read
    // what DTAux wrote.
    double xcut = 0;
    DefinedDouble xcutvar{0, 0.0};
    int used = 0;
    DefinedDouble R2{0, 0.0};
    WideText warning;
    Array Fung;
};
// Messages and trace lines go into the caller's BodyCall rather than into the returned Aux, so
// they can still be read when DTAux throws and no Aux comes back.
Aux RunAux(BodyCall& call, const Curve& c, double eval, int flags = 0, bool weighted = false) {
    Aux a;
    DTAux(Array(c.q), Array(c.vadd), call.table, c.vvms, c.start, eval, c.model, weighted, flags, a.xcut, a.xcutvar,
          a.used, a.R2, a.warning, a.Fung, call.messages, call.debug);
    return a;
}

// ---------------------------------------------------------------------------
// One curve.

TEST(DTAux, NoiseFreeCurvesAreInvertedAtTheEvaluationLevel) {
    for (const Curve* c : {&kLineStandard, &kLineSample}) {
        BodyCall call;
        const Aux a = RunAux(call, *c, 0.5);
        // 10 (1 - 2x) = 5 gives x = 0.25 and 8 (1 - 2.5x) = 4 gives x = 0.2. The level is relative
        // to each curve's own initial signal, not common to both.
        EXPECT_TRUE(Close(a.xcut, c == &kLineStandard ? 0.25 : 0.2, 1e-14));
        // One initial reading: the sample variance is the calibration's.
        EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10000, {}}}));
        EXPECT_EQ(Utf8(a.warning), "Variance guessed.");
        EXPECT_EQ(a.xcutvar.defined, 1);
        // The points lie on the model up to rounding, so the variance is only rounding residue; a
        // bound is tested instead of an exact zero.
        EXPECT_LT(std::fabs(a.xcutvar.value), 1e-25);
    }
}

TEST(DTAux, NoisyCurvesMatchTheReference) {
    for (const auto& [curve, expected] :
         {std::make_pair(&kStandard, &kStandardResult), std::make_pair(&kSample, &kSampleResult)}) {
        // The pair holds addresses, so comparing the pointer tells which curve is running.
        SCOPED_TRACE(curve == &kStandard ? "standard" : "sample");
        BodyCall call;
        const Aux a = RunAux(call, *curve, kEval);
        EXPECT_TRUE(call.Messages().empty());
        EXPECT_EQ(Utf8(a.warning), "");
        EXPECT_TRUE(Close(a.xcut, expected->xcut, 1e-9));
        ASSERT_EQ(a.xcutvar.defined, 1);
        // The variance gets a wider tolerance than the cut itself: it rests on the small residuals
        // of the fit, where rounding weighs more.
        EXPECT_TRUE(Close(a.xcutvar.value, expected->xcutvar, 1e-7));
        EXPECT_EQ(a.used, expected->used);
        ASSERT_EQ(a.R2.defined, 1);
        EXPECT_TRUE(Close(a.R2.value, expected->R2, 1e-12));
        ASSERT_EQ(a.Fung.Count(), 4);
        // The array counts from 1 and the reference vector from 0, hence k - 1. The floor of 1e-12
        // gives a coefficient whose expected value is 0 a small allowance; a purely relative
        // tolerance would allow none.
        for (int k = 1; k <= 4; ++k) EXPECT_TRUE(Close(a.Fung[k], expected->Fung[k - 1], 1e-10, 1e-12)) << k;
    }
}

// q0 = 10, start 0.8, eval 0.5: the points at or below 8, from the first of
// them to the first point below 5 and the repeated reading at its volume.
TEST(DTAux, FallingCurveStretch) {
    // The start level is 0.8 * 10 = 8 and the evaluation level 0.5 * 10 = 5. The first three
    // readings are above 8, which leaves eight; 4.8 is the first below 5, and 4.9 shares its
    // volume 7, so the stretch is 7.9 to 4.9, six readings.
    const Curve c{{10, 9, 8.5, 7.9, 7, 6, 5.5, 4.8, 4.9, 4, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9}, 10, 0.8, 2};
    BodyCall call;
    const Aux a = RunAux(call, c, 0.5, CalibrationFlags::kTraceDTAux);
    EXPECT_EQ(a.used, 6);
    const std::vector<std::string> lines = call.DebugLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("Start DTAux:.q0,vadd0={{1.000000000000000e+001, ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1],
              "evalr,start,eval0,start0={5.000000000000000, 8.000000000000000, 5.000000000000000e-001, "
              "8.000000000000000e-001}");
    EXPECT_EQ(lines[2], "start value i=0");
    // Six readings are taken out of the eight that remain after the start selection; the 4 and 3
    // at the end are left out.
    EXPECT_EQ(lines[3], "i,Length[q]={6, 8}");
    EXPECT_NE(lines[4].find("}, {7.900000000000000, 7.000000000000000, 6.000000000000000, 5.500000000000000, "
                            "4.800000000000000, 4.900000000000000}}"),
              std::string::npos)
        << lines[4];
    EXPECT_EQ(lines[5].rfind("x-Cut=", 0), 0u);

    // Without a start level (or for linear interpolation) the stretch
    // begins at the first point.
    for (const auto& [start, model] : {std::make_pair(0.0, 2), std::make_pair(-1.0, 2), std::make_pair(0.8, 7)}) {
        SCOPED_TRACE(::testing::Message() << "start " << start << " model " << model);
        Curve all = c;
        all.start = start;
        all.model = model;
        BodyCall whole;
        const Aux b = RunAux(whole, all, 0.5, CalibrationFlags::kTraceDTAux);
        const std::vector<std::string> traced = whole.DebugLines();
        // Only a lower bound, because the loop runs two kinds of model and needs no more than the
        // fourth line; the assertion keeps traced[3] within the vector.
        ASSERT_GE(traced.size(), 4u);
        EXPECT_EQ(traced[3], "i,Length[q]={9, 11}");
        // For interpolation the stretch still traces as 9 of 11 readings, but used counts just the
        // window that is fitted: 5.5 above the level and the two readings at volume 7 below it.
        EXPECT_EQ(b.used, model == 7 ? 3 : 9);  // the window holds 5.5 | 4.8, 4.9
    }
}

TEST(DTAux, LeadingReadingsAtTheFirstVolumeMakeTheInitialSignal) {
    // Three readings at vadd = 0: q0 is their mean, and the inversion's
    // sample signals are eval times them, which have a variance.
    const Curve c = Exact([](double x) { return 9 * (1 - 2 * x); }, {0, 0, 0, 1, 2, 3, 4, 5, 6}, 10, 0, 2);
    // 9.1, 8.9 and the unchanged 9 still average 9, so q0 stays as in the exact curve and only the
    // spread is new.
    Curve noisy = c;
    noisy.q[0] = 9.1;
    noisy.q[1] = 8.9;
    BodyCall call;
    const Aux a = RunAux(call, noisy, 0.5, CalibrationFlags::kTraceCalCrvSmpl);
    // Sample variance of 0.5 * {9.1, 8.9, 9}: 0.0025.
    const std::vector<std::string> lines = call.DebugLines();
    ASSERT_EQ(lines.size(), 1u);
    // The variance is the first number in the braces of the trace line; strtod then stops at the
    // comma behind it.
    const std::string varm = lines[0].substr(lines[0].find('{') + 1);
    // The halved readings are 4.55, 4.45 and 4.5 with mean 4.5; the squared deviations add up to
    // 0.005, divided by n - 1 = 2.
    EXPECT_TRUE(Close(std::strtod(varm.c_str(), nullptr), 0.0025, 1e-12));
    EXPECT_EQ(a.xcutvar.defined, 1);
    EXPECT_GT(a.xcutvar.value, 0);
}

struct FungCase {
    const char* name;
    int model;
    std::function<double(double)> q;
    double vvms;
    // The slots are the coefficients of 1, u, u^2 and u^4 with u = vvms * x; a term the model
    // lacks stays 0. For the quadratic, 0.5 x^2 with vvms = 5 becomes 0.5 / 25 u^2.
    Vec fung;  // q / q0 as a function of vvms * x
};

TEST(DTAux, FungIsTheRelativeSignalInUnitsOfTheInitialVolume) {
    // Each case has its own vvms and the fourth-power case its own q0, so a missing division by q0
    // or a wrong power of vvms shows up in the coefficients.
    const FungCase cases[] = {
        {"line", 2, [](double x) { return 10 * (1 - 2 * x); }, 4, {1, -2.0 / 4, 0, 0}},
        {"quadratic", 4, [](double x) { return 10 * (1 - 2 * x + 0.5 * x * x); }, 5, {1, -2.0 / 5, 0.5 / 25, 0}},
        {"fourth power", 6, [](double x) { return 20 * (1 - 3 * x + 4 * x * x * x * x); }, 2,
         {1, -3.0 / 2, 0, 4.0 / 16}},
    };
    for (const FungCase& c : cases) {
        SCOPED_TRACE(c.name);
        BodyCall call;
        Vec volumes;
        // Sixteen volumes from 0 to 1.5. With vvms = 5 the last x is 0.2308 and the quadratic's
        // relative signal 0.565, so that curve stays above the 0.5 level; the coefficients are
        // what is checked here.
        for (int k = 0; k <= 15; ++k) volumes.push_back(k / 10.0);
        const Aux a = RunAux(call, Exact(c.q, volumes, c.vvms, 0, c.model), 0.5);
        ASSERT_EQ(a.Fung.Count(), 4);
        // A floor of 1 turns the tolerance into an absolute 1e-9, since no expected coefficient
        // exceeds 1 by more than half; the zero slots are thus compared on the same footing.
        for (int k = 1; k <= 4; ++k) EXPECT_TRUE(Close(a.Fung[k], c.fung[k - 1], 1e-9, 1)) << k;
    }
}

TEST(DTAux, NoMoreReadingsThanParametersGiveNoVariance) {
    // The stretch ends at the second point: two points for a straight line.
    const Curve c{{10, 4, 3}, {0, 1, 2}, 10, 0, 2};
    BodyCall call;
    const Aux a = RunAux(call, c, 0.5);
    // The level is 5 and the second reading, 4, is already below it. Two readings less two line
    // parameters leave no degree of freedom for a variance.
    EXPECT_EQ(a.used, 2);
    EXPECT_EQ(a.xcutvar.defined, 0);
    // An undefined value is also set to 0, so a caller that ignores the flag does not read a stale
    // number.
    EXPECT_EQ(a.xcutvar.value, 0);
}

struct AuxError {
    const char* name;
    Curve curve;
    const char* refusal;             // the reason of a refusal (30000 at the export), or null
    std::vector<Recorded> messages;  // the numbered error recorded otherwise
};

TEST(DTAux, RefusesCurvesItCannotEvaluate) {
    Curve unknownModel = kLineStandard;
    unknownModel.model = 0;
    const AuxError cases[] = {
        {"no signal", {{}, {}, 10, 0, 2}, "Dilution titration: the titration curve has no signal.", {}},
        {"nothing at or below the start level", {{10, 9.9, 9.95}, {0, 1, 2}, 10, 0.5, 2},
         "Dilution titration: no titration reading lies at or below the start level.", {}},
        // One volume for two parameters: the fit's own 20000.
        {"one point", {{10}, {0}, 10, 0, 2}, nullptr, {{1, 20000, {}}}},
        {"unknown model", unknownModel, nullptr, {{1, 20001, {""}}}},
        {"flat curve", {{10, 10, 10, 10}, {0, 1, 2, 3}, 10, 0, 2}, nullptr, {{1, 20002, {"\"lin\""}}}},
    };
    for (const AuxError& c : cases) {
        SCOPED_TRACE(c.name);
        BodyCall call;
        if (c.refusal != nullptr) {
            EXPECT_EQ(fit_test::ThrownText([&] { RunAux(call, c.curve, 0.5); }),
                      std::string("std::exception: ") + c.refusal);
            EXPECT_TRUE(call.Messages().empty());
        } else {
            EXPECT_EQ(fit_test::ThrownNumber([&] { RunAux(call, c.curve, 0.5); }), c.messages[0].code);
            EXPECT_EQ(call.Messages(), c.messages);
        }
    }
    const Curve unequal{{10, 8}, {0, 1, 2}, 10, 0, 2};
    const Curve noVolume{{10, 8, 6}, {0, 1, 2}, 0, 0, 2};
    const Curve zeroStart{{0, 8, 6}, {0, 1, 2}, 10, 0, 2};
    for (const Curve* c : {&unequal, &noVolume, &zeroStart}) {
        BodyCall call;
        EXPECT_THROW(RunAux(call, *c, 0.5), std::logic_error);
        EXPECT_TRUE(call.Messages().empty());
    }
}

// ---------------------------------------------------------------------------
// The exports.

TEST_F(DilutionTitrationExports, NoiseFreeCurvesGiveTheRatioOfTheirVolumes) {
    const WholePtr whole = Whole(kLineStandard, kLineSample, 0.5, 3);
    ASSERT_EQ(whole->HasAborted(), 0);
    // The result is cstd * vstd / vbath, here 3 * 0.25 / 0.2 = 3.75.
    EXPECT_TRUE(Close(whole->GetRes(), 1.25 * 3, 1e-13));
    // Renumbered in order: the standard's guessed variance, then the sample's.
    EXPECT_EQ(MessagesOf(whole.get()), (std::vector<Msg>{{0, "10005"}, {0, "10006"}}));
    EXPECT_EQ(whole->GetStd()->defined, 1);
    EXPECT_LT(std::fabs(whole->GetStd()->value), 1e-12);

    const CalPtr cal = Cal(kLineStandard, 0.5, 3);
    ASSERT_EQ(cal->HasAborted(), 0);
    EXPECT_TRUE(Close(cal->GetVstd(), 0.25, 1e-14));
    // Volumes 0 to 4 are used: x = 3 / 13 = 0.2308 is still before the cut at 0.25, and 4 / 14 =
    // 0.2857 is the first behind it.
    EXPECT_EQ(cal->GetLencal(), 5);
    EXPECT_EQ(MessagesOf(cal.get()), (std::vector<Msg>{{0, "10005"}}));
    // Compared without tolerance, because the calibration step and the full call must run the same
    // computation on the standard.
    EXPECT_EQ(ArrayOf(cal->GetFung(), cal->GetFungNumber()), ArrayOf(whole->GetFung(), whole->GetFungNumber()));

    // The cut, its variance and the number of readings pass from the calibration step to the
    // sample step. Together the two steps must reproduce the full call exactly, so none of these
    // may be rounded on the way.
    const SmplPtr smpl = Smpl(kLineSample, 0.5, cal->GetVstd(), cal->GetVstdvar(), 3, cal->GetLencal());
    ASSERT_EQ(smpl->HasAborted(), 0);
    EXPECT_EQ(smpl->GetRes(), whole->GetRes());
    EXPECT_EQ(smpl->GetStd()->value, whole->GetStd()->value);
    // The sample step reports just its own guess; 10005 belongs to the standard and was reported
    // by the calibration step.
    EXPECT_EQ(MessagesOf(smpl.get()), (std::vector<Msg>{{0, "10006"}}));
    EXPECT_EQ(ArrayOf(smpl->GetFung(), smpl->GetFungNumber()),
              ArrayOf(whole->GetFungSample(), whole->GetFungSampleNumber()));
    EXPECT_EQ(smpl->GetR2()->value, whole->GetR2Sample()->value);
}

TEST_F(DilutionTitrationExports, NoisyCurvesMatchTheReference) {
    const WholePtr whole = Whole(kStandard, kSample, kEval, kCstd);
    ASSERT_EQ(whole->HasAborted(), 0);
    EXPECT_TRUE(MessagesOf(whole.get()).empty());
    EXPECT_TRUE(Close(whole->GetRes(), kCsupp, 1e-9));
    ASSERT_EQ(whole->GetStd()->defined, 1);
    EXPECT_TRUE(Close(whole->GetStd()->value, kCsuppStd, 1e-7));
    EXPECT_TRUE(Close(whole->GetR2()->value, kStandardResult.R2, 1e-12));
    EXPECT_TRUE(Close(whole->GetR2Sample()->value, kSampleResult.R2, 1e-12));
    const Vec fung = ArrayOf(whole->GetFung(), whole->GetFungNumber());
    const Vec fungSample = ArrayOf(whole->GetFungSample(), whole->GetFungSampleNumber());
    ASSERT_EQ(fung.size(), 4u);
    ASSERT_EQ(fungSample.size(), 4u);
    // ArrayOf returns a vector counted from 0, so both sides use the same index here, unlike the
    // one-based array of DTAux.
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(Close(fung[k], kStandardResult.Fung[k], 1e-10, 1e-12)) << k;
        EXPECT_TRUE(Close(fungSample[k], kSampleResult.Fung[k], 1e-10, 1e-12)) << k;
    }

    const CalPtr cal = Cal(kStandard, kEval, kCstd);
    ASSERT_EQ(cal->HasAborted(), 0);
    EXPECT_TRUE(Close(cal->GetVstd(), kStandardResult.xcut, 1e-12));
    ASSERT_EQ(cal->GetVstdvar()->defined, 1);
    EXPECT_TRUE(Close(cal->GetVstdvar()->value, kStandardResult.xcutvar, 1e-7));
    EXPECT_EQ(cal->GetLencal(), kStandardResult.used);
}

// Distinct values in every argument position: the start levels, volumes and
// models of the two curves, eval and cstd.
TEST_F(DilutionTitrationExports, ArgumentOrder) {
    // The standard is a straight line (model 2), the sample a parabola that
    // only model 4 fits exactly.
    const Curve standard = Exact([](double x) { return 10 * (1 - 2 * x); }, kVolumes, 10, 0.95, 2);
    // Volumes, vvms, start and model all differ from the standard's, so a value taken from the
    // wrong curve changes a result or a trace line.
    const Curve sample = Exact([](double x) { return 8 * (1 - 2.5 * x + x * x); }, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 12,
                               0.7, 4);
    const double eval = 0.4;
    const double cstd = 3;
    // 1 - 2x = 0.4 gives 0.3.
    const double vstd = (1 - eval) / 2;
    // The smaller root of x^2 - 2.5x + 0.6 = 0, about 0.2689. The other root, about 2.23, cannot
    // occur since x stays below 1. The expected result is then 3 * 0.3 / 0.2689, about 3.35.
    const double vbath = (2.5 - std::sqrt(6.25 - 4 * (1 - eval))) / 2;
    const int flags = CalibrationFlags::kTraceDTAux | CalibrationFlags::kTraceDilutionTitrationIn;

    const WholePtr whole = Whole(standard, sample, eval, cstd, 0, flags);
    ASSERT_EQ(whole->HasAborted(), 0);
    EXPECT_TRUE(Close(whole->GetRes(), cstd * vstd / vbath, 1e-8));  // Newton stops at 1e-8
    const Vec fungSample = ArrayOf(whole->GetFungSample(), whole->GetFungSampleNumber());
    ASSERT_EQ(fungSample.size(), 4u);
    // The relative x^2 coefficient is 1, so this slot is 1 / 144 with the sample's vvms of 12; the
    // standard's 10 would give 0.01.
    EXPECT_TRUE(Close(fungSample[2], 1.0 / (12 * 12), 1e-9));
    const std::vector<std::string> debug = DebugOf(whole.get());
    // Six lines from DTAux for the standard, six for the sample and one closing line of the full
    // call; this fixes the indices 0, 6 and 12 used below.
    ASSERT_EQ(debug.size(), 13u);
    // Each curve's initial volume, and its own start level against a common eval.
    EXPECT_NE(debug[0].find("}, 1.000000000000000e+001}"), std::string::npos) << debug[0];
    // 0.4 and 0.95 times the standard's initial signal of 10. For the sample the same eval times 8
    // gives 3.2, and its own start 0.7 gives 5.6.
    EXPECT_EQ(debug[1], "evalr,start,eval0,start0={4.000000000000000, 9.500000000000000, 4.000000000000000e-001, "
                        "9.500000000000000e-001}");
    EXPECT_NE(debug[6].find("}, 1.200000000000000e+001}"), std::string::npos) << debug[6];
    EXPECT_EQ(debug[7], "evalr,start,eval0,start0={3.200000000000000, 5.600000000000000, 4.000000000000000e-001, "
                        "7.000000000000000e-001}");
    EXPECT_EQ(debug[12].rfind("csupp=", 0), 0u);

    const CalPtr cal = Cal(standard, eval, cstd, 0, CalibrationFlags::kTraceDilutionTitrationCalIn);
    ASSERT_EQ(cal->HasAborted(), 0);
    EXPECT_TRUE(Close(cal->GetVstd(), vstd, 1e-13));
    const std::vector<std::string> calDebug = DebugOf(cal.get());
    ASSERT_EQ(calDebug.size(), 1u);
    EXPECT_NE(calDebug[0].find(", 3.000000000000000, 1.000000000000000e+001}\r\nvstdStd="), std::string::npos)
        << calDebug[0];

    const DefinedDouble vstdvar{1, 1e-6};
    // vstd, cstd and lencal deliberately differ from what the calibration above would give, so the
    // result 2 * 0.35 / vbath can only come from the arguments.
    const SmplPtr smpl = Smpl(sample, eval, 0.35, &vstdvar, 2, 99, 0, CalibrationFlags::kTraceDilutionTitrationSmplIn);
    ASSERT_EQ(smpl->HasAborted(), 0);
    EXPECT_TRUE(Close(smpl->GetRes(), 2 * 0.35 / vbath, 1e-8));
    const std::vector<std::string> smplDebug = DebugOf(smpl.get());
    ASSERT_EQ(smplDebug.size(), 1u);
    EXPECT_EQ(smplDebug[0].rfind("vstd=3.500000000000000e-001\r\nvstdvar=1.000000000000000e-006\r\nvbath=", 0), 0u)
        << smplDebug[0];
    // The sample's variance is t^2 times a positive variance: Std is defined.
    EXPECT_EQ(smpl->GetStd()->defined, 1);
}

// The half-width of a concentration below zero (a negative cstd) is the
// same positive width as that of its positive counterpart.
TEST_F(DilutionTitrationExports, HalfWidthOfANegativeConcentrationIsPositive) {
    const DefinedDouble vstdvar{1, 1e-6};
    const SmplPtr positive = Smpl(kStandard, kEval, 0.25, &vstdvar, 3, 8);
    const SmplPtr negative = Smpl(kStandard, kEval, 0.25, &vstdvar, -3, 8);
    ASSERT_EQ(positive->HasAborted(), 0);
    ASSERT_EQ(negative->HasAborted(), 0);
    // cstd enters the result as a plain factor, so its sign flips the result exactly and no
    // tolerance is needed.
    EXPECT_EQ(negative->GetRes(), -positive->GetRes());
    ASSERT_EQ(positive->GetStd()->defined, 1);
    ASSERT_EQ(negative->GetStd()->defined, 1);
    EXPECT_GT(positive->GetStd()->value, 0);
    EXPECT_EQ(negative->GetStd()->value, positive->GetStd()->value);
}

struct SampleCase {
    const char* name;
    // A pointer, so that a null variance and one marked undefined can be told apart as inputs;
    // both must lead to the same outcome.
    const DefinedDouble* vstdvar;
    Curve sample;
    double cstd;
    bool defined;
    std::vector<Msg> messages;
};

TEST_F(DilutionTitrationExports, SampleStepWithoutAVariance) {
    static const DefinedDouble kDefined{1, 1e-6};
    static const DefinedDouble kUndefined{0, 0.0};
    // The level is 4 and the second reading is 3, so two readings remain for a straight line and
    // the cut has no variance.
    const Curve twoPoints{{8, 3, 2}, {0, 1, 2}, 10, 0, 2};
    // Std needs the variance of both cuts. Without either one, 10007 is added and Std is
    // undefined, but the calculation still completes. When the sample's own variance is missing,
    // 10002 stands in place of the 10006 for a guessed one.
    const SampleCase cases[] = {
        {"both", &kDefined, kLineSample, 3, true, {{0, "10006"}}},
        {"undefined standard variance", &kUndefined, kLineSample, 3, false, {{0, "10006"}, {0, "10007"}}},
        {"null standard variance", nullptr, kLineSample, 3, false, {{0, "10006"}, {0, "10007"}}},
        {"no sample variance", &kDefined, twoPoints, 3, false, {{0, "10002"}, {0, "10007"}}},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SmplPtr r = Smpl(c.sample, 0.5, 0.25, c.vstdvar, c.cstd, 5);
        ASSERT_EQ(r->HasAborted(), 0);
        EXPECT_EQ(r->GetStd()->defined, c.defined ? 1 : 0);
        if (!c.defined) {
            EXPECT_EQ(r->GetStd()->value, 0);
        }
        EXPECT_EQ(MessagesOf(r.get()), c.messages);
    }
}

// The warning sentences of the full call, as the bodies compose them.
struct WarningCase {
    const char* name;
    Curve standard, sample;
    double cstd;
    std::string text;
    std::vector<Recorded> messages;
};

TEST(DilutionTitrationWarnings, SentencesOfBothCurves) {
    // Two initial readings with a spread: both variances available, no sentence.
    const Curve quietStandard{{10.1, 9.9, 8, 6, 4.1, 2}, {0, 0, 1, 2, 3, 4}, 10, 0, 2};
    const Curve twoPoints{{8, 3, 2}, {0, 1, 2}, 10, 0, 2};
    // The texts are compared to the last blank: the sample part starts with a blank even when no
    // calibration part precedes it, and the sentence on a negative result follows without one.
    // That sentence has no message of its own.
    const WarningCase cases[] = {
        {"both curves guessed", kLineStandard, kLineSample, 3,
         "Calibration: Variance guessed. Sample: Variance guessed.", {{0, 10005, {}}, {0, 10006, {}}}},
        {"only the sample guessed", quietStandard, kLineSample, 3, " Sample: Variance guessed.", {{0, 10006, {}}}},
        // Two points of the sample: no variance of vbath; the replacement
        // sentence begins with a blank after " Sample: ".
        {"no sample variance", quietStandard, twoPoints, 3, " Sample:  Variance from sample not available.",
         {{0, 10002, {}}, {0, 10007, {}}}},
        {"below zero", quietStandard, kLineSample, -3, " Sample: Variance guessed.Calculated concentration below zero.",
         {{0, 10006, {}}}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new BodyCall for each case, since the bodies append to its lists and earlier messages
        // would otherwise remain.
        BodyCall call;
        double csupp = 0;
        DefinedDouble Std{0, 0.0}, R2{0, 0.0}, R2Sample{0, 0.0};
        WideText warning;
        Array fung, fungSample;
        DilutionTitrationIn(Array(c.standard.q), Array(c.sample.q), call.table, Array(c.standard.vadd),
                            Array(c.sample.vadd), c.standard.start, c.sample.start, 0.5, c.standard.vvms,
                            c.sample.vvms, c.cstd, c.standard.model, c.sample.model, false, 0, csupp, Std, R2,
                            R2Sample, warning, fung, fungSample, call.messages, call.debug);
        EXPECT_EQ(Utf8(warning), c.text);
        EXPECT_EQ(call.Messages(), c.messages);
    }
}

TEST(DilutionTitrationWarnings, TheCallersTextComesFirst) {
    const DefinedDouble undefined{0, 0.0};
    BodyCall call;
    double csupp = 0;
    DefinedDouble Std{0, 0.0}, R2{0, 0.0};
    // The text is input and output at once: the sample step appends to it. In the full call the
    // sentence on the calibration stands in this place.
    WideText warning(u"Before.");
    Array fung;
    DilutionTitrationSmplIn(Array(kLineSample.q), Array(kLineSample.vadd), call.table, kLineSample.vvms, 0, 0.5, 0.25,
                            &undefined, 3, 5, 2, false, 0, csupp, Std, R2, warning, fung, call.messages, call.debug);
    // The sentence on the missing calibration variance replaces "Variance guessed." in the text,
    // while 10006 for the guess stays in the message list.
    EXPECT_EQ(Utf8(warning), "Before. Sample:  Variance from calibration not available.");
    EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10006, {}}, {0, 10007, {}}}));
}

struct ExportError {
    const char* name;
    Curve standard, sample;
    std::vector<Msg> messages;
};

TEST_F(DilutionTitrationExports, ErrorsAbortTheCalculation) {
    CatalogueWithReasons();
    const Curve empty{{}, {}, 10, 0, 2};
    const Curve allAbove{{10, 9.9, 9.95}, {0, 1, 2}, 10, 0.5, 2};
    // eval 1 is reached at the first volume: vbath 0.
    const Curve atStart{{8, 6, 4}, {0, 1, 2}, 9, 0, 2};
    const Msg noSample{1, "Failure: Dilution titration: the sample curve has no signal."};
    const Msg noSignal{1, "Failure: Dilution titration: the titration curve has no signal."};
    const Msg nothingBelow{1, "Failure: Dilution titration: no titration reading lies at or below the start level."};
    const ExportError cases[] = {
        {"no sample signal", kLineStandard, empty, {noSample}},
        {"no standard signal", empty, kLineSample, {noSignal}},
        {"empty selection", allAbove, kLineSample, {nothingBelow}},
        {"unknown sample model", kLineStandard, {kLineSample.q, kLineSample.vadd, 10, 0, 8},
         {{0, "10005"}, {1, "20001"}, {1, "20001"}}},
    };
    for (const ExportError& c : cases) {
        SCOPED_TRACE(c.name);
        const WholePtr r = Whole(c.standard, c.sample, 0.5, 3, 0, CalibrationFlags::kTraceGetfit);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(r.get()), c.messages);
        EXPECT_EQ(r->GetFung(), nullptr);
        EXPECT_EQ(r->GetFungSample(), nullptr);
        if (std::string(c.name) != "unknown sample model") {
            EXPECT_TRUE(DebugOf(r.get()).empty());  // refused before any fit
        }
    }
    const WholePtr r = Whole(kLineStandard, atStart, 1, 3);
    EXPECT_EQ(r->HasAborted(), 1);
    const std::vector<Msg> messages = MessagesOf(r.get());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().type, 1);
    EXPECT_EQ(messages.back().text.rfind("Failure: The sample titration reaches the evaluation level", 0), 0u);

    // A slope of -1e301 over an initial signal of 1e-300: Fung is infinite.
    const CalPtr unbounded = Cal({{1e-300, -1e300, -2e300}, {0, 1, 2}, 10, 0, 2}, 0.5, 3);
    EXPECT_EQ(unbounded->HasAborted(), 1);
    const std::vector<Msg> unboundedMessages = MessagesOf(unbounded.get());
    ASSERT_FALSE(unboundedMessages.empty());
    EXPECT_EQ(unboundedMessages.back(),
              (Msg{1, "Failure: The relative titration function lies beyond the range of doubles."}));

    const CalPtr cal = Cal(allAbove, 0.5, 3);
    EXPECT_EQ(cal->HasAborted(), 1);
    EXPECT_EQ(MessagesOf(cal.get()), (std::vector<Msg>{nothingBelow}));
    EXPECT_EQ(cal->GetFung(), nullptr);
}

TEST(ScaleDefinedDouble, ScalesOnlyADefinedValue) {
    const DefinedDouble a = ScaleDefinedDouble(DefinedDouble{1, 3}, 2);
    EXPECT_EQ(a.defined, 1);
    EXPECT_EQ(a.value, 6);
    // The 3 behind a cleared flag is neither scaled nor kept: the result is undefined with value
    // 0.
    const DefinedDouble b = ScaleDefinedDouble(DefinedDouble{0, 3}, 2);
    EXPECT_EQ(b.defined, 0);
    EXPECT_EQ(b.value, 0);
    // The prefix brings its own blanks, so a sentence that itself begins with one appears after
    // two blanks, as in the warnings above.
    EXPECT_EQ(Utf8(SampleText(WideText(u"x"))), " Sample: x");
}

class DilutionTitrationRecords : public method_test::RecordedExports {};

TEST_F(DilutionTitrationRecords, RecordsNestTheRoutinesCalled) {
    // Starts at -1 so that the 0 expected below must have been written by RecordHeadsOf.
    int depth = -1;
    // The last argument, flags = 1, switches the records on. The full call evaluates the standard
    // in its own DTAux and hands the sample to DilutionTitrationSmpl, whose routines therefore sit
    // one level deeper.
    const WholePtr whole = Whole(kLineStandard, kLineSample, 0.5, 3, 0, 1);
    ASSERT_EQ(whole->HasAborted(), 0);
    EXPECT_EQ(calibration_test::RecordHeadsOf(Content(), depth),
              (std::vector<RecordHead>{{"DilutionTitration", 0}, {"DTAux", 1}, {"getfit", 2}, {"CalCrvSmpl", 2},
                                       {"getx", 3}, {"DilutionTitrationSmpl", 1}, {"DTAux", 2}, {"getfit", 3},
                                       {"CalCrvSmpl", 3}, {"getx", 4}}));
    EXPECT_EQ(depth, 0);
    EXPECT_NE(Content().find("\"Calibration: Variance guessed. Sample: Variance guessed.\", {"), std::string::npos);

    // From here Content() must hold the records of this call alone; those of the full call are no
    // longer in it.
    const CalPtr cal = Cal(kLineStandard, 0.5, 3, 0, 1);
    EXPECT_EQ(calibration_test::RecordHeadsOf(Content(), depth),
              (std::vector<RecordHead>{{"DilutionTitrationCal", 0}, {"DTAux", 1}, {"getfit", 2}, {"CalCrvSmpl", 2},
                                       {"getx", 3}}));
    EXPECT_EQ(depth, 0);

    Curve window = kLineSample;
    // Interpolation adds getInterpolation ahead of getfit at the same depth; the rest of the
    // nesting is that of the straight line.
    window.model = 7;
    const SmplPtr smpl = Smpl(window, 0.5, 0.25, cal->GetVstdvar(), 3, 5, 0, 1);
    ASSERT_EQ(smpl->HasAborted(), 0);
    EXPECT_EQ(calibration_test::RecordHeadsOf(Content(), depth),
              (std::vector<RecordHead>{{"DilutionTitrationSmpl", 0}, {"DTAux", 1}, {"getInterpolation", 2},
                                       {"getfit", 2}, {"CalCrvSmpl", 2}, {"getx", 3}}));
    EXPECT_EQ(depth, 0);
}

TEST_F(DilutionTitrationRecords, CalibrationStepRecordsItsInputsAndResults) {
    // The level is 5 and the fourth reading, 4, is the first below it, so all four are used; this
    // is the 4 looked for in the results.
    const CalPtr cal = Cal({{10, 8, 6, 4}, {0, 1, 2, 3}, 10, 0, 2}, 0.5, 3, 0, 1);
    ASSERT_EQ(cal->HasAborted(), 0);
    const std::string content = Content();
    // The inputs are recorded in the order of the export's arguments without the lengths and
    // flags; the model number 2 appears as "lin" and the unweighted fit as False.
    const std::string inputs =
        "{\"DilutionTitrationCal\",\n{{1.000000000000000e+001, 8.000000000000000, 6.000000000000000, "
        "4.000000000000000}, {0.0, 1.000000000000000, 2.000000000000000, 3.000000000000000}, 0.0, "
        "5.000000000000000e-001, 3.000000000000000, 1.000000000000000e+001, \"lin\", False},{";
    EXPECT_EQ(content.find(inputs), 3u) << content;  // after "{\n "
    // The results close the file: vstd, vstdvar, lencal, R2, the text, Fung.
    const std::size_t tail = content.rfind("},\n{");
    ASSERT_NE(tail, std::string::npos);
    // Skips the closing brace, comma and line break, so the text starts at the opening brace of
    // the results. The search runs from the end because nested records may contain the same
    // separator.
    const std::string results = content.substr(tail + 3);
    EXPECT_NE(results.find(", 4, "), std::string::npos) << results;
    EXPECT_NE(results.find(", \"Calibration: Variance guessed.\", {"), std::string::npos)
        << results;
    // The three braces close the Fung list, the results and the record; nothing may follow them.
    EXPECT_EQ(results.substr(results.size() - 4), "}}\n}");
}

TEST_F(DilutionTitrationExports, CalibrationDebugLineWithoutAVariance) {
    // Two points for a straight line: no variance, "NA".
    const CalPtr cal = Cal({{10, 4, 3}, {0, 1, 2}, 10, 0, 2}, 0.5, 3, 0, CalibrationFlags::kTraceDilutionTitrationCalIn);
    ASSERT_EQ(cal->HasAborted(), 0);
    EXPECT_EQ(cal->GetVstdvar()->defined, 0);
    const std::vector<std::string> debug = DebugOf(cal.get());
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0].rfind("vstd,cstd,vvms={", 0), 0u);
    const std::string end = ", 3.000000000000000, 1.000000000000000e+001}\r\nvstdStd=NA";
    // Keeps the subtraction below from wrapping around if the line is shorter than the expected
    // ending.
    ASSERT_GE(debug[0].size(), end.size());
    EXPECT_EQ(debug[0].substr(debug[0].size() - end.size()), end);
}

}  // namespace
