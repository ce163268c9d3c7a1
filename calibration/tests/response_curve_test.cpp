// The response-curve method: the point selection below the cut, the
// propagated variance of the scaled sample readings, the three exports
// against an independent computation (data/make_response_reference.R), the
// split into calibration and sample step, linear interpolation, the
// messages, debug lines and test-output records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/CalibrationFrame.h"
#include "calibration/ResponseCurve.h"
#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"
#include "containers/ValueText.h"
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
using calibration_test::NumbersOfList;
using calibration_test::RecordHead;
using Msg = calibration_test::ResultMessage;
using Vec = std::vector<double>;

using method_test::ArrayOf;
using method_test::Count;
// The caller's pointer of an array (the name Data is this file's input set).
const double* Ptr(const Vec& v) { return method_test::Data(v); }
using CurvePtr = method_test::ResponseCurvePtr;
using CalPtr = method_test::ResponseCurveCalPtr;
using SmplPtr = method_test::ResponseCurveSmplPtr;

// The first ncal entries of Ical and the first nsmpl entries of Ismpl are start readings, whose
// means set the two signal scales; the sample readings proper follow in Ismpl from index nsmpl on.
// xcal pairs with Ical by index, start readings included. {5, 5, 3.6, 3.5} with nsmpl 2 therefore
// means two readings, 3.6 and 3.5, at a start level of 5.
struct Data {
    Vec xcal, Ical, Ismpl;
    int ncal, nsmpl;
};

// Runs the one-call method and takes ownership of its result. An empty vector goes in as a null
// pointer with count 0, which is how the error cases pass a sample without signals.
CurvePtr Whole(const Data& d, double cutrel, int model, int weighted, int flags = 0) {
    return CurvePtr(ResponseCurve(Ptr(d.Ical), Count(d.Ical), d.ncal, Ptr(d.Ismpl), Count(d.Ismpl), d.nsmpl,
                                  Ptr(d.xcal), Count(d.xcal), cutrel, model, weighted, flags));
}
// Calibration step alone: it takes no sample data, so whatever depends on Ismpl has to wait for
// SmplFrom.
CalPtr Cal(const Data& d, double cutrel, int model, int weighted, int flags = 0) {
    return CalPtr(ResponseCurveCal(Ptr(d.Ical), Count(d.Ical), d.ncal, Ptr(d.xcal), Count(d.xcal), cutrel, model,
                                   weighted, flags));
}
// Feeds the stored numbers of a calibration into the sample step. The result cal must be non-null
// and stay alive during the call, because the fit and covariance pointers belong to it. The model
// and the weighting are not read from cal, so the caller has to repeat the values used for Cal. A
// calibration without variance passes on varc -1 and a null covariance with no rows.
SmplPtr SmplFrom(const ResponseCurveCalResult* cal, const Data& d, int model, int weighted, int flags = 0) {
    return SmplPtr(ResponseCurveSmpl(Ptr(d.xcal), Count(d.xcal), cal->GetNormcal(), Ptr(d.Ical), Count(d.Ical),
                                     d.ncal, Ptr(d.Ismpl), Count(d.Ismpl), d.nsmpl, cal->GetLencal(), cal->GetFit(),
                                     cal->GetFitNumber(), cal->GetVarc(), cal->GetCov(), cal->GetCovRows(),
                                     cal->GetCovColumns(), model, weighted, flags));
}

class ResponseCurveExports : public method_test::MethodExports {};

// ---------------------------------------------------------------------------
// SelectBelowCut.

struct CutCase {
    const char* name;
    // Paired by index: R[i] is the signal at X[i].
    Vec X, R;
    // An absolute limit on the scale of R. The exports derive theirs from cutrel times the mean
    // calibration start reading, for example 0.9 * 10 = 9.
    double cut;
    // Expected survivors in their original order, although the walk runs from the last point to
    // the first.
    Vec keptX, keptR;
};

// Order decides the result as much as the cut does. In the unsorted case (x 2, 0, 1 with signals
// 3, 10, 4 and cut 5) the walk keeps 4 at x = 1, then meets 10 at x = 0 and ends there, so the 3
// at x = 2 is not reached although it is below the cut.
TEST(SelectBelowCut, KeepsThePointsBelowTheCutFromTheEndBack) {
    const CutCase cases[] = {
        // The group x = 1 lies wholly above the cut and ends the walk.
        {"example", {0, 0, 1, 2, 2}, {10, 10, 8, 4, 6}, 7, {2, 2}, {4, 6}},
        // A group with a point above the cut still lets the walk go on.
        {"group kept in part", {0, 1, 1, 2}, {10, 8, 5, 3}, 6, {1, 2}, {5, 3}},
        // The walk stops after the group of the largest signal, although
        // the first point lies below the cut.
        {"stop at the largest group", {0, 1, 1, 2}, {2, 10, 4, 3}, 5, {1, 2}, {4, 3}},
        {"everything below", {0, 1, 2}, {5, 4, 3}, 10, {0, 1, 2}, {5, 4, 3}},
        {"last group above the cut", {0, 1, 2}, {10, 8, 9}, 7, {}, {}},
        {"a point on the cut is kept", {0, 1, 2}, {10, 7, 6}, 7, {1, 2}, {7, 6}},
        {"unsorted x keeps the pairs", {2, 0, 1}, {3, 10, 4}, 5, {1}, {4}},
        {"one point", {3}, {1}, 2, {3}, {1}},
        {"empty", {}, {}, 1, {}, {}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with a stray 9 so that the cases with an empty selection show that old
        // content is replaced, not left in place or appended to.
        Array xo{9.0};
        Array ro{9.0};
        SelectBelowCut(Array(c.X), Array(c.R), c.cut, xo, ro);
        EXPECT_EQ(fit_test::Values(xo), c.keptX);
        EXPECT_EQ(fit_test::Values(ro), c.keptR);
    }
}

// Points are pairs, so a second x without a signal has to be refused before the walk indexes
// either array.
TEST(SelectBelowCut, RefusesArraysOfDifferentCounts) {
    Array xo, ro;
    EXPECT_THROW(SelectBelowCut(Array(Vec{1, 2}), Array(Vec{1}), 5, xo, ro), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Against the independent computation.

struct Reference {
    const char* name;
    int model;
    bool weighted;
    double cutrel;
    int ncal, nsmpl;
    Vec xcal, Ical, Ismpl;
    double normcal, S, Y, nu;
    // Expected readings on the calibration scale, in the form in which the sample step hands them
    // to the inversion.
    Vec readings;
    int lencal;
    Vec fit;
    double res, stdm, stdc, Std;
};

// The order of the rows matters: the test of identical readings picks row 2 by index and checks
// its name.
const Reference kReferences[] = {
#include "data/response_reference.inc"
};

// Start readings of a signal array. Neither Head nor Tail checks n, which must lie between 0 and
// the size of v.
Array Head(const Vec& v, int n) { return Array(Vec(v.begin(), v.begin() + n)); }
// What follows the start readings: the sample readings proper when v is Ismpl and n is nsmpl.
Array Tail(const Vec& v, int n) { return Array(Vec(v.begin() + n, v.end())); }

TEST(ResponseCurveVariance, PropagatedVarianceAndDegreesOfFreedomMatchTheReference) {
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(r.name);
        // The three arrays have the same type, so a swap would compile: first the sample readings,
        // then the calibration start readings, then the sample start readings.
        const ScaledMeanVariance v = PropagateScaledMeanVariance(Tail(r.Ismpl, r.nsmpl), Head(r.Ical, r.ncal),
                                                                 Head(r.Ismpl, r.nsmpl), r.normcal);
        EXPECT_TRUE(Close(v.variance, r.Y, 1e-12));
        EXPECT_TRUE(Close(v.dof, r.nu, 1e-12));
    }
}

// Each group has zero spread or, like the single start reading 5, no spread that could be
// computed. The degrees of freedom must then come out as exactly 0, not as the NaN that a ratio of
// zero variances would give.
TEST(ResponseCurveVariance, WithoutAnySpreadThereIsNothingToPropagate) {
    const ScaledMeanVariance v =
        PropagateScaledMeanVariance(Array(Vec{3, 3, 3}), Array(Vec{10, 10}), Array(Vec{5}), 10);
    EXPECT_EQ(v.variance, 0);
    EXPECT_EQ(v.dof, 0);
}

// The numbers of the first brace list after a record head's name, as the
// file holds them (16 digits).
Vec FirstListOf(const std::string& content, const std::string& name) {
    // The head ends with two braces, and the second one opens the wanted list. Stepping back one
    // character from its end therefore makes the extracted text begin with that brace, as in
    // "{1.0, 2.0}".
    const std::string head = "{\"" + name + "\",\n{{";
    const std::size_t at = content.find(head);
    // A missing record gives an empty list, which the size check of the caller turns into a
    // failure.
    if (at == std::string::npos) return Vec();
    const std::size_t open = at + head.size() - 1;
    const std::size_t close = content.find('}', open);
    return NumbersOfList(content.substr(open, close - open + 1));
}

// Tests that read the record file. A call writes its record when flag 1 is set.
class ResponseCurveRecords : public method_test::RecordedExports {};

// Checks each stage against the reference, not just the result, so a failure shows whether
// scaling, selection, fit or inversion went wrong.
TEST_F(ResponseCurveRecords, WholeMethodMatchesTheReference) {
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(r.name);
        const Data d{r.xcal, r.Ical, r.Ismpl, r.ncal, r.nsmpl};
        // Flag 1 writes the record from which the rebuilt readings are read back below, as no
        // getter of the result gives them.
        const CurvePtr c = Whole(d, r.cutrel, r.model, r.weighted ? 1 : 0, 1);
        ASSERT_EQ(c->HasAborted(), 0);
        EXPECT_TRUE(MessagesOf(c.get()).empty());
        const double tolerance = r.model == 2 ? 1e-12 : 1e-8;  // Newton stops at 1e-8 of the signal
        EXPECT_TRUE(Close(c->GetRes(), r.res, tolerance));
        ASSERT_EQ(c->GetStd()->defined, 1);
        EXPECT_TRUE(Close(c->GetStd()->value, r.Std, 1e-7));

        // The rebuilt readings reach the inversion; the file holds 16 digits.
        const Vec handed = FirstListOf(Content(), "CalCrvSmpl");
        ASSERT_EQ(handed.size(), r.readings.size());
        for (std::size_t i = 0; i < handed.size(); ++i) EXPECT_TRUE(Close(handed[i], r.readings[i], 1e-14));

        // The coefficients belong to 1, x, x^2 and x^4, in this order; the fourth power is why the
        // sum below uses pow(res, 4).
        const Vec fung = ArrayOf(c->GetFung(), c->GetFungNumber());
        ASSERT_EQ(fung.size(), 4u);
        // Fung is the fitted function relative to the calibration's start level.
        const double fitted = r.model == 2 ? fung[0] + fung[1] * r.res : fung[0] + fung[1] * r.res +
                                                                              fung[2] * r.res * r.res +
                                                                              fung[3] * std::pow(r.res, 4);
        Vec readings = r.readings;
        double mean = 0;
        for (double v : readings) mean += v / readings.size();
        // Closes the loop: the fitted function at the reported concentration, multiplied back by
        // the calibration start level, must give the mean of the readings that were inverted.
        EXPECT_TRUE(Close(fitted * r.normcal, mean, 1e-8));

        // The start level, the number of points kept and the parameters are read from the
        // calibration step, which exposes them through getters.
        const CalPtr cal = Cal(d, r.cutrel, r.model, r.weighted ? 1 : 0);
        ASSERT_EQ(cal->HasAborted(), 0);
        EXPECT_TRUE(Close(cal->GetNormcal(), r.normcal, 1e-15));
        EXPECT_EQ(cal->GetLencal(), r.lencal);
        const Vec fit = ArrayOf(cal->GetFit(), cal->GetFitNumber());
        ASSERT_EQ(fit.size(), r.fit.size());
        for (std::size_t i = 0; i < fit.size(); ++i) EXPECT_TRUE(Close(fit[i], r.fit[i], 1e-10, 1));
    }
}

// The sample step from a stored calibration gives exactly the result of the
// one-call method.
TEST_F(ResponseCurveExports, CalibrationThenSampleEqualsTheWholeMethod) {
    // The start readings 2.1 and 1.9 give the start level 2. The signals rise above it, yet all
    // seven points are expected to be kept with cutrel 0: a value of 0 switches the selection off
    // and does not mean a cut at signal 0.
    const Data rising{{1, 1, 2, 3, 4, 5, 6}, {2.1, 1.9, 4.2, 5.9, 8.1, 9.8, 12.2}, {1.0, 1.05, 2.6, 2.5, 2.55}, 2, 2};
    // A single sample reading has no variance of its own, which sends both ways through the branch
    // that must do without replicates.
    const Data oneReading{rising.xcal, rising.Ical, {1.0, 1.05, 2.6}, 2, 2};
    // Model 7, linear interpolation, is left out because the calibration step refuses it.
    for (int model = 1; model <= 6; ++model) {
        for (int weighted : {0, 1}) {
            for (const Data* d : {&rising, &oneReading}) {
                SCOPED_TRACE(::testing::Message() << "model " << model << " weighted " << weighted << " readings "
                                                  << d->Ismpl.size() - 2);
                const CurvePtr whole = Whole(*d, 0, model, weighted);
                const CalPtr cal = Cal(*d, 0, model, weighted);
                ASSERT_EQ(whole->HasAborted(), 0);
                ASSERT_EQ(cal->HasAborted(), 0);
                EXPECT_EQ(cal->GetNormcal(), 2);
                EXPECT_EQ(cal->GetLencal(), 7);
                const SmplPtr smpl = SmplFrom(cal.get(), *d, model, weighted);
                ASSERT_EQ(smpl->HasAborted(), 0);
                // Compared for equality and not with a tolerance: storing the calibration and
                // passing it back as plain doubles must not change a single digit.
                EXPECT_EQ(smpl->GetRes(), whole->GetRes());
                EXPECT_EQ(smpl->GetStd()->defined, whole->GetStd()->defined);
                EXPECT_EQ(smpl->GetStd()->value, whole->GetStd()->value);
                EXPECT_EQ(cal->GetR2()->value, whole->GetR2()->value);
                EXPECT_EQ(ArrayOf(cal->GetFung(), cal->GetFungNumber()),
                          ArrayOf(whole->GetFung(), whole->GetFungNumber()));
                // The sample step must also give the same warnings, so a host sees no difference
                // between the two ways.
                EXPECT_EQ(MessagesOf(smpl.get()), MessagesOf(whole.get()));
                // Seven points leave residual degrees of freedom for each of the six models, so a
                // covariance with one row per parameter is there in every round.
                EXPECT_EQ(cal->GetCovRows(), cal->GetFitNumber());
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The sample step on its own.

struct SampleStep {
    Vec Ical, Ismpl;
    int ncal, nsmpl;
};

// The straight line 10 - 2x, stored with a residual variance.
struct StoredLine {
    Array fit{Vec{10, -2}};
    // The covariance is kept without this factor, so a test that sets varc to 0 removes the
    // calibration's whole share of the uncertainty.
    double varc = 0.01;
    fit_test::Matrix cov = fit_test::MatrixOf({{0.5, -0.1}, {-0.1, 0.05}});
};

TEST(ResCrvSmpl, IdenticalReadingsAreSpreadByThePropagatedVariance) {
    // Three identical readings, three sample and two calibration start
    // readings: U[1] - sqrt(Y), U[1], U[1] + sqrt(Y), with Y = t Y0.
    const Reference& r = kReferences[2];
    // Guards the fixed index above: with another row in this place the expected values below would
    // not apply.
    ASSERT_STREQ(r.name, "identical readings");
    BodyCall call;
    StoredLine line;
    double res = 0;
    DefinedDouble Std{0, 0.0};
    WideText warning;
    ResCrvSmpl(Array(r.Ical), r.ncal, call.table, 6, Array(r.Ismpl), r.nsmpl, r.normcal, line.fit, line.varc,
               &line.cov, 2, false, 0, CalibrationFlags::kTraceCalCrvSmpl, res, Std, warning, call.messages,
               call.debug);
    EXPECT_TRUE(call.Messages().empty());
    EXPECT_EQ(Utf8(warning), "");
    const double U = 2.5 * r.normcal / r.S;
    // Taken from the reference's third reading. The next check on the first reading then shows
    // that the spread is symmetric, so the mean, and with it the inverted concentration, stays
    // that of the unspread reading.
    const double spread = r.readings[2] - U;
    EXPECT_TRUE(Close(r.readings[0], U - spread, 1e-15));
    EXPECT_TRUE(Close(res, (U - 10) / -2, 1e-14));
    // varm of the sample step: the variance of the three readings, 2 spread^2 / 2.
    const std::vector<std::string> lines = call.DebugLines();
    ASSERT_EQ(lines.size(), 1u);
    // The traced text starts its list with the variance, and strtod stops at the comma after it.
    const std::string varm = lines[0].substr(lines[0].find('{') + 1);
    EXPECT_TRUE(Close(std::strtod(varm.c_str(), nullptr), spread * spread, 1e-14));
}

TEST(ResCrvSmpl, WithoutReplicatesTheReadingIsInvertedUnchanged) {
    BodyCall call;
    StoredLine line;
    double res = 0;
    DefinedDouble Std{0, 0.0};
    // Starts with text so that the comparison below shows that an earlier warning is overwritten,
    // not extended.
    WideText warning(u"before. ");
    // One calibration start reading, one sample start reading, one reading.
    ResCrvSmpl(Array(Vec{8, 6, 4}), 1, call.table, 5, Array(Vec{4, 3}), 1, 8, line.fit, line.varc, &line.cov, 2,
               false, 0, 0, res, Std, warning, call.messages, call.debug);
    // The reading 3 is scaled by 8 / 4 to 6, and 10 - 2x = 6 gives x = 2.
    EXPECT_EQ(res, (3.0 * 8 / 4 - 10) / -2);
    // Both records have severity 0 and do not stop the calculation. Their order is that of the two
    // sentences in the warning text.
    EXPECT_EQ(call.Messages(), (std::vector<Recorded>{{0, 10008, {}}, {0, 10000, {}}}));
    EXPECT_EQ(Utf8(warning),
              "Sample or calibration variance not available, neglected. Sample variance guessed from calibration. ");
    EXPECT_EQ(Std.defined, 1);
}

TEST(ResCrvSmpl, ExactReadingsWithoutAnyVarianceHaveNoHalfWidth) {
    BodyCall call;
    StoredLine line;
    line.varc = 0;
    double res = 0;
    // Preset as defined with the value 5, so the test fails if the routine leaves an old
    // half-width standing when it has none to give.
    DefinedDouble Std{1, 5.0};
    WideText warning;
    ResCrvSmpl(Array(Vec{8, 8, 6}), 2, call.table, 5, Array(Vec{4, 4, 3, 3}), 2, 8, line.fit, line.varc, &line.cov,
               2, false, 0, 0, res, Std, warning, call.messages, call.debug);
    // The replicates agree exactly, so the scaled reading is 3 * 8 / 4 = 6 and the line gives 2
    // without rounding.
    EXPECT_EQ(res, 2);
    EXPECT_EQ(Std.defined, 0);
    EXPECT_EQ(Std.value, 0);
}

struct SampleError {
    const char* name;
    Vec Ical, Ismpl;
    int ncal, nsmpl;
    double normcal;
    Vec fit;
    int model;
    // Only the end of the record list is compared, since warnings may come before the error that
    // stops the step.
    std::vector<Recorded> last;  // the last records
};

TEST(ResCrvSmpl, RefusesWhatItCannotCalculate) {
    // No reading after the start readings: a refusal with its reason (no
    // number of the tables says so), nothing recorded.
    for (int nsmpl : {2, 3}) {
        SCOPED_TRACE(nsmpl);
        BodyCall call;
        double res = 0;
        DefinedDouble Std{0, 0.0};
        WideText warning;
        EXPECT_EQ(fit_test::ThrownText([&] {
                      ResCrvSmpl(Array(Vec{8, 8}), 2, call.table, 5, Array(Vec{4, 4}), nsmpl, 8, Array(Vec{10, -2}),
                                 -1, nullptr, 2, false, 1, 0, res, Std, warning, call.messages, call.debug);
                  }),
                  "std::exception: Response curve: no sample reading follows the start readings of the sample.");
        EXPECT_TRUE(call.Messages().empty());
    }
    const SampleError cases[] = {
        // y = 2x - x^2 at its vertex x = 1 (y = 1), reached from the start x = 1.
        {"zero slope", {1, 1}, {1, 1, 1, 1}, 2, 2, 1, {2, -1}, 3, {{1, 20002, {"\"0quadr\""}}}},
        {"unknown model", {8, 8}, {4, 4, 3}, 2, 2, 8, {10, -2}, 7, {{1, 20001, {"\"linint\""}}}},
    };
    for (const SampleError& c : cases) {
        SCOPED_TRACE(c.name);
        BodyCall call;
        double res = 0;
        DefinedDouble Std{0, 0.0};
        WideText warning;
        const int thrown = fit_test::ThrownNumber([&] {
            ResCrvSmpl(Array(c.Ical), c.ncal, call.table, 5, Array(c.Ismpl), c.nsmpl, c.normcal, Array(c.fit), -1,
                       nullptr, c.model, false, 1, 0, res, Std, warning, call.messages, call.debug);
        });
        EXPECT_EQ(thrown, c.last.back().code);
        const std::vector<Recorded> all = call.Messages();
        ASSERT_GE(all.size(), c.last.size());
        EXPECT_EQ(std::vector<Recorded>(all.end() - static_cast<long>(c.last.size()), all.end()), c.last);
    }
}

// The scale factor is the calibration start level divided by the mean sample start reading. The
// loop covers a calibration level that is 0 or NaN, the last call a sample mean of 0 from 4 and
// -4. These are standard exceptions without a message number; the exports turn them into message
// 30000.
TEST(ResCrvSmpl, ZeroStartLevelsCannotScale) {
    for (double normcal : {0.0, std::nan("")}) {
        BodyCall call;
        double res = 0;
        DefinedDouble Std{0, 0.0};
        WideText warning;
        EXPECT_THROW(ResCrvSmpl(Array(Vec{8, 8}), 2, call.table, 5, Array(Vec{4, 4, 3}), 2, normcal,
                                Array(Vec{10, -2}), -1, nullptr, 2, false, 1, 0, res, Std, warning, call.messages,
                                call.debug),
                     std::domain_error);
    }
    BodyCall call;
    double res = 0;
    DefinedDouble Std{0, 0.0};
    WideText warning;
    EXPECT_THROW(ResCrvSmpl(Array(Vec{8, 8}), 2, call.table, 5, Array(Vec{4, -4, 3}), 2, 8, Array(Vec{10, -2}), -1,
                            nullptr, 2, false, 1, 0, res, Std, warning, call.messages, call.debug),
                 std::domain_error);
}

// ---------------------------------------------------------------------------
// The exports.

const Data kFalling{{0, 0, 1, 1, 2, 3}, {10, 10, 9.5, 8.5, 6, 4}, {5, 5, 3.6, 3.5}, 2, 2};

// Linear interpolation fits the raw signals that belong to the window's
// concentrations, even when the selection kept a group in part: here the
// cut 9 keeps 8.5 of the group x = 1 but not 9.5, and the window x = 1..2
// holds (1, 8.5) and (2, 6).
TEST_F(ResponseCurveExports, LinearInterpolationKeepsTheSelectedPairs) {
    const CurvePtr r = Whole(kFalling, 0.9, 7, 0, CalibrationFlags::kTraceResponseCurveIn);
    ASSERT_EQ(r->HasAborted(), 0);
    const Vec fung = ArrayOf(r->GetFung(), r->GetFungNumber());
    ASSERT_EQ(fung.size(), 4u);
    // The line through (1, 8.5) and (2, 6) is 11 - 2.5x. Fung is relative to the start level 10,
    // hence 1.1 and -0.25; the check of the concentration below uses the unscaled line.
    EXPECT_TRUE(Close(fung[0], 1.1, 1e-14));
    EXPECT_TRUE(Close(fung[1], -0.25, 1e-14));
    EXPECT_EQ(fung[2], 0);
    EXPECT_EQ(fung[3], 0);
    // The readings 7.2 and 7.0 on the calibration scale, their mean 7.1.
    EXPECT_TRUE(Close(r->GetRes(), (7.1 - 11) / -2.5, 1e-14));
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 4u);
    EXPECT_EQ(debug[2], "LinInt:xcal,lcal={{1.000000000000000, 2.000000000000000}, {8.500000000000000, "
                        "6.000000000000000}}");
}

// Concentrations out of order: the window is cut from the pairs as given, so
// every concentration keeps its own signal.
TEST_F(ResponseCurveExports, LinearInterpolationWithUnsortedConcentrations) {
    const Vec xcal{0, 0, 3, 1, 2};
    const Vec Ical{10, 10, 4, 8, 6};
    const Data unsorted{xcal, Ical, {5, 5, 3.5, 3.5}, 2, 2};
    // The readings 3.5 become 7 on the calibration scale (times 10 / 5), which lies between the
    // signals 8 at x = 1 and 6 at x = 2. In the given order these two points come last, after x =
    // 3.
    const CurvePtr r = Whole(unsorted, 0, 7, 0, CalibrationFlags::kTraceResponseCurveIn);
    ASSERT_EQ(r->HasAborted(), 0);
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 4u);
    const std::string prefix = "LinInt:xcal,lcal={";
    ASSERT_EQ(debug[2].rfind(prefix, 0), 0u);
    const std::string lists = debug[2].substr(prefix.size());
    const Vec x = NumbersOfList(lists);
    // The offset 3 skips the closing brace, comma and blank, so the second list is parsed from its
    // own opening brace.
    const Vec I = NumbersOfList(lists.substr(lists.find("}, {") + 3));
    ASSERT_EQ(x.size(), I.size());
    // Without this check an empty window would pass the loop below untested.
    ASSERT_GE(x.size(), 2u);
    for (std::size_t i = 0; i < x.size(); ++i) {
        bool paired = false;
        // A pair counts only if both numbers stand at the same index of the input. Sorting the
        // concentrations without their signals would produce pairs that fail here.
        for (std::size_t k = 0; k < xcal.size(); ++k) paired = paired || (xcal[k] == x[i] && Ical[k] == I[i]);
        EXPECT_TRUE(paired) << debug[2];
    }
}

TEST_F(ResponseCurveExports, LinearInterpolationCannotBeStored) {
    // Interpolation works on a window around the sample's signal, which the calibration step does
    // not have, so there is nothing it could store for later.
    const CalPtr r = Cal(kFalling, 0, 7, 0, CalibrationFlags::kTraceResponseCurveCalIn);
    EXPECT_EQ(r->HasAborted(), 1);
    EXPECT_EQ(MessagesOf(r.get()), (std::vector<Msg>{{1, "20005"}, {1, "20005"}}));
    // Refused after the selection and its trace.
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0].rfind("start value i=0\r\nxcal,Ic used=", 0), 0u);
    // An aborted result gives null arrays, so a caller has to look at HasAborted before reading
    // them.
    EXPECT_EQ(r->GetFit(), nullptr);
    EXPECT_EQ(r->GetCov(), nullptr);
    EXPECT_EQ(r->GetFung(), nullptr);
}

struct ExportError {
    const char* name;
    Data data;
    double cutrel;
    int model;
    // The complete expected list. Errors with a number of their own, such as 20000 or 20001,
    // appear twice, while 30000 and 30001 appear once.
    std::vector<Msg> messages;
};

TEST_F(ResponseCurveExports, ErrorsAbortTheWholeMethod) {
    CatalogueWithReasons();
    const Msg noReading{1, "Failure: Response curve: no sample reading follows the start readings of the sample."};
    const ExportError cases[] = {
        // Refused before any fit.
        {"no sample reading", {kFalling.xcal, kFalling.Ical, {5, 5}, 2, 2}, 0, 2, {noReading}},
        {"no sample signal", {kFalling.xcal, kFalling.Ical, {}, 2, 0}, 0, 2, {noReading}},
        // The last group lies above the cut: no x to fit, fewer distinct x
        // than parameters.
        {"nothing below the cut", {{0, 1, 2}, {10, 8, 9}, {5, 5, 4}, 1, 2}, 0.7, 2, {{1, "20000"}, {1, "20000"}}},
        {"zero calibration start", {{0, 1, 2}, {0, 8, 9}, {5, 5, 4}, 1, 2}, 0, 2,
         {{1, "Failure: The start level of the calibration signals is zero or not finite: the signals cannot be "
              "normalised to it."}}},
        {"zero sample start", {kFalling.xcal, kFalling.Ical, {0, 0, 4}, 2, 2}, 0, 2,
         {{1, "Failure: The start level of the sample signals is zero or not finite: the sample readings cannot be "
              "scaled by it."}}},
        {"start readings beyond the end", {kFalling.xcal, kFalling.Ical, {5, 5, 4}, 9, 2}, 0, 2, {{1, "30001"}}},
        {"different counts", {{0, 1}, {10, 8, 9}, {5, 5, 4}, 1, 2}, 0.5, 2,
         {{1, "Failure: The concentrations and signals of the curve differ in number."}}},
        {"unknown model", kFalling, 0, 9, {{1, "20001"}, {1, "20001"}}},
        {"flat calibration", {kFalling.xcal, Vec(kFalling.Ical.size(), 8.0), {5, 5, 4}, 2, 2}, 0, 2,
         {{1, "No result for model \"lin\""}, {1, "No result for model $PARAM1"}}},
        // Signals of 1e300 over a start level of 1e-300: Fung is infinite.
        {"function beyond the range", {{0, 0, 1, 2}, {1e-300, 1e-300, 1e300, 2e300}, {1e-300, 1e-300, 5e299}, 2, 2},
         0, 2, {{1, "Failure: The relative calibration function lies beyond the range of doubles."}}},
    };
    for (const ExportError& c : cases) {
        SCOPED_TRACE(c.name);
        const CurvePtr r = Whole(c.data, c.cutrel, c.model, 0, CalibrationFlags::kTraceGetfit);
        EXPECT_EQ(r->HasAborted(), 1);
        EXPECT_EQ(MessagesOf(r.get()), c.messages);
        EXPECT_EQ(r->GetFung(), nullptr);
        EXPECT_EQ(r->GetFungNumber(), 0);
        if (c.messages[0].text == noReading.text) {
            EXPECT_TRUE(DebugOf(r.get()).empty());  // no fit ran
        }
    }
}

TEST_F(ResponseCurveExports, ArgumentOrder) {
    // Distinct counts and values in every position: normcal from the first
    // two calibration signals, S from the first sample signal.
    const Data d{{0, 0, 1, 2, 3, 4}, {10, 12, 9, 7, 5, 3}, {6, 4, 4.4}, 2, 1};
    const CalPtr cal = Cal(d, 0, 2, 0);
    ASSERT_EQ(cal->HasAborted(), 0);
    // (10 + 12) / 2. Had ncal and nsmpl been exchanged, the level would be 10 and the sample start
    // 5 instead of 6.
    EXPECT_EQ(cal->GetNormcal(), 11);
    EXPECT_EQ(cal->GetLencal(), 6);
    const CurvePtr whole = Whole(d, 0, 2, 0);
    ASSERT_EQ(whole->HasAborted(), 0);
    const SmplPtr smpl = SmplFrom(cal.get(), d, 2, 0);
    ASSERT_EQ(smpl->HasAborted(), 0);
    EXPECT_EQ(smpl->GetRes(), whole->GetRes());
    // The readings 4 and 4.4 on the calibration scale (times 11 / 6).
    const Vec fit = ArrayOf(cal->GetFit(), cal->GetFitNumber());
    EXPECT_TRUE(Close(whole->GetRes(), (4.2 * 11 / 6 - fit[0]) / fit[1], 1e-13));
}

TEST_F(ResponseCurveExports, DebugLinesAsWritten) {
    const Data d{{0, 0, 1, 2}, {8, 8, 6, 4}, {4, 4, 3, 3}, 2, 2};
    const int flags = CalibrationFlags::kTraceResponseCurveIn | CalibrationFlags::kTraceResCrvSmpl;
    const CurvePtr r = Whole(d, 0.9, 2, 0, flags);
    ASSERT_EQ(r->HasAborted(), 0);
    const std::vector<std::string> debug = DebugOf(r.get());
    ASSERT_EQ(debug.size(), 4u);
    // Compared character by character, number format included: 0.75 is written with a three-digit
    // exponent, while values from 1 to below 10 have none and zero is 0.0.
    EXPECT_EQ(debug[0],
              "xcal,Ical,ncal,Ic0/Ic00={{0.0, 0.0, 1.000000000000000, 2.000000000000000}, "
              "{8.000000000000000, 8.000000000000000, 6.000000000000000, 4.000000000000000}, 2, "
              "{1.000000000000000, 1.000000000000000, 7.500000000000000e-001, 5.000000000000000e-001}}\r\n"
              "Ismpl,nsmpl,Ismpl/Ismpl0={{4.000000000000000, 4.000000000000000, 3.000000000000000, "
              "3.000000000000000}, 2, {1.000000000000000, 1.000000000000000, 7.500000000000000e-001, "
              "7.500000000000000e-001}}\r\nmodel=\"lin\"");
    EXPECT_EQ(debug[1],
              "start value i=0\r\nxcal,Ic used={{1.000000000000000, 2.000000000000000}, {6.000000000000000, "
              "4.000000000000000}}");
    EXPECT_EQ(debug[2],
              "Ic={8.000000000000000, 8.000000000000000, 6.000000000000000, 4.000000000000000}\r\n"
              "Ismpl0={4.000000000000000, 4.000000000000000, 3.000000000000000, 3.000000000000000}\r\n"
              "Ismpl{6.000000000000000, 6.000000000000000}");
    // Two points and identical readings: no half-width.
    EXPECT_EQ(debug[3].rfind("res=", 0), 0u);
    // Only the number after the four characters "res=" is parsed and compared with a tolerance,
    // because its last digits may differ by rounding.
    EXPECT_TRUE(Close(std::strtod(debug[3].c_str() + 4, nullptr), 1, 1e-14)) << debug[3];
    EXPECT_EQ(debug[3].substr(debug[3].size() - 6), "+/- NA");

    const CalPtr cal = Cal(d, 0.9, 2, 0, CalibrationFlags::kTraceResponseCurveCalIn);
    const std::vector<std::string> calDebug = DebugOf(cal.get());
    ASSERT_EQ(calDebug.size(), 2u);
    // The calibration step must trace its selection in the same words as the whole method.
    EXPECT_EQ(calDebug[0], debug[1]);
    // Two points: no residual variance, no covariance.
    EXPECT_EQ(calDebug[1].rfind("fit={", 0), 0u);
    EXPECT_NE(calDebug[1].find("}\r\n{varc,cov,R2}={-1.000000000000000, NULL, "), std::string::npos) << calDebug[1];
    EXPECT_EQ(cal->GetCov(), nullptr);
    EXPECT_EQ(cal->GetCovRows(), 0);
    // The value -1 marks a variance that is not available; a fit through exact points with degrees
    // of freedom left would give a value near 0 instead.
    EXPECT_EQ(cal->GetVarc(), -1);
}

TEST_F(ResponseCurveRecords, RecordsNestTheRoutinesCalled) {
    struct Case {
        const char* name;
        std::vector<RecordHead> heads;
    };
    const Data d{{0, 0, 1, 2, 3}, {8, 8.2, 6, 4.1, 1.9}, {4, 4.1, 3, 3.1}, 2, 2};
    {
        const CurvePtr r = Whole(d, 0, 2, 0, 1);
        ASSERT_EQ(r->HasAborted(), 0);
        // Starts at an impossible value, so the check for 0 can pass only after RecordHeadsOf has
        // set it.
        int depth = -1;
        // The numbers are nesting depths: the fit is closed before the sample step opens, so both
        // stand at depth 1, while the inversion lies inside the sample step.
        EXPECT_EQ(calibration_test::RecordHeadsOf(Content(), depth),
                  (std::vector<RecordHead>{{"ResponseCurve", 0}, {"getfit", 1}, {"ResCrvSmpl", 1},
                                           {"CalCrvSmpl", 2}, {"getx", 3}}));
        EXPECT_EQ(depth, 0);
    }
    {
        const CalPtr cal = Cal(d, 0, 2, 0, 1);
        ASSERT_EQ(cal->HasAborted(), 0);
        int depth = -1;
        // Kept in a variable because the sample step below replaces the content of the file.
        const std::string content = Content();
        EXPECT_EQ(calibration_test::RecordHeadsOf(content, depth),
                  (std::vector<RecordHead>{{"ResponseCurveCal", 0}, {"getfit", 1}}));
        EXPECT_EQ(depth, 0);
        // The results end with normcal, lencal and Fung.
        EXPECT_NE(content.find(", 8.100000000000000, 5, {"), std::string::npos) << content;

        const SmplPtr s = SmplFrom(cal.get(), d, 2, 0, 1);
        ASSERT_EQ(s->HasAborted(), 0);
        // No getfit record is expected: the sample step works with the stored parameters and does
        // not fit again.
        EXPECT_EQ(calibration_test::RecordHeadsOf(Content(), depth),
                  (std::vector<RecordHead>{{"ResponseCurveSmpl", 0}, {"ResCrvSmpl", 1}, {"CalCrvSmpl", 2},
                                           {"getx", 3}}));
        EXPECT_EQ(depth, 0);
    }
}

TEST_F(ResponseCurveRecords, SampleStepRecordsItsInputsAndResults) {
    const Vec xcal{0, 1}, Ical{8, 8}, Ismpl{4, 4, 3}, fit{10, -2};
    SmplPtr s(ResponseCurveSmpl(xcal.data(), 2, 8, Ical.data(), 2, 2, Ismpl.data(), 3, 2, 5, fit.data(), 2, -1,
                                nullptr, 0, 0, 2, 0, 1));
    ASSERT_EQ(s->HasAborted(), 0);
    EXPECT_EQ(s->GetRes(), 2);
    const std::string content = Content();
    // The inputs are recorded as passed, not recomputed: the count of points kept appears as 5
    // although only two calibration points are given. The model code 2 and the weighting 0 appear
    // as "lin" and False.
    const std::string inputs =
        "{\"ResponseCurveSmpl\",\n{{0.0, 1.000000000000000}, 8.000000000000000, {8.000000000000000, "
        "8.000000000000000}, 2, {4.000000000000000, 4.000000000000000, 3.000000000000000}, 2, 5, "
        "{1.000000000000000e+001, -2.000000000000000}, -1.000000000000000, NULL, \"lin\", False},{";
    EXPECT_EQ(content.find(inputs), 3u) << content;  // after "{\n "
    const std::string results = ",},\n{2.000000000000000, NA, \"No variance available. \"}}\n}";
    // Protects the subtraction below, which is unsigned and would wrap around for content shorter
    // than the expected ending.
    ASSERT_GE(content.size(), results.size());
    EXPECT_EQ(content.substr(content.size() - results.size()), results) << content;
}

}  // namespace
