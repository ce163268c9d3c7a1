#include "calibration/InternalStandard.h"

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

#include "calibration/CTrelException.h"
#include "calibration/CalibrationFrame.h"
#include "calibration/FitText.h"
#include "calibration/Inversion.h"
#include "calibration/ModelFit.h"
#include "calibration/SampleStep.h"
#include "calibration/TestOutput.h"
#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using WideText = CBasicString<char16_t>;

namespace {

// I / Iref element by element; the counts were checked by the caller.
Array Ratio(const Array& I, const Array& Iref) {
    // Works on a copy because DivideVector changes its array in place; the caller still needs the
    // raw signals for the weights and the trace.
    Array ratio(I);
    ratio.DivideVector(Iref);
    return ratio;
}

// Throws with the given text, so the message tells the user which pair of arrays disagrees. It has
// to run before Ratio, which does no check of its own.
void RequireSameCount(const Array& a, const Array& b, const char* text) {
    if (a.Count() != b.Count()) throw std::invalid_argument(text);
}

constexpr const char* kCalibrationPairs =
    "Internal standard: the calibration signals and their reference signals differ in number.";
constexpr const char* kConcentrations =
    "Internal standard: the calibration signals and the concentrations differ in number.";
constexpr const char* kSamplePairs =
    "Internal standard: the sample signals and their reference signals differ in number.";

// The sample signals and their references: at least one pair, of equal
// counts, and a finite reference concentration.
void RequireSample(const Array& Ismpl, const Array& Ismplref, double concsmplref) {
    if (Ismpl.Count() == 0) throw std::invalid_argument("Internal standard: there is no sample signal.");
    RequireSameCount(Ismpl, Ismplref, kSamplePairs);
    if (!std::isfinite(concsmplref))
        throw std::invalid_argument("Internal standard: the reference concentration of the sample must be finite.");
}

// "Ical,Icalref,Ical/Icalref={..}\r\nconccal=.."
WideText CalibrationLine(const Array& Ical, const Array& Icalref, const Array& ratio, const Array& conccal) {
    WideText line(u"Ical,Icalref,Ical/Icalref=");
    line += ListText(ArrayText(Ical), ArrayText(Icalref), ArrayText(ratio));
    line += u"\r\nconccal=";
    line += ArrayText(conccal);
    return line;
}

WideText ModelLine(int model) { return WideText(u"model=") + ModelName(model); }

// mdev and cdev label the square roots of stdm and stdc, printed after scaling and thus in
// concentration units.
WideText ResultLine(const WideText& warningText, double stdm, double stdc, double res, const DefinedDouble& Std) {
    return VarianceResultLine(warningText, u"mdev", u"cdev", stdm, stdc, res, Std);
}

// Scales the sample step's x and variance terms by the reference
// concentration c and forms the half-width.
void ScaleByReference(double c, double& res, double& stdm, double& stdc, const DefinedDouble& tq,
                      DefinedDouble& Std) {
    // A value scales with c and a variance with c squared. With c = 4, a ratio result of 2.5
    // becomes 10 and a variance term of 0.01 becomes 0.16, so its root goes from 0.1 to 0.4.
    // Squaring also drops the sign of c before the half-width is formed.
    res = res * c;
    // A finite reference concentration does not guarantee a finite product: 1e200 times 1e200
    // overflows to infinity. The throw comes before Std is written.
    if (!std::isfinite(res))
        throw std::overflow_error("Internal standard: the concentration lies beyond the double range.");
    stdm = c * c * stdm;
    stdc = c * c * stdc;
    // Must follow the scaling above, since the half-width is built from the scaled variance terms
    // and has to be in the same units as res.
    Std = ConfidenceHalfWidth(tq, stdm, stdc);
}

// Plain == is false for two NaNs, so a ratio of 0/0 would otherwise keep a standard from matching
// its own copy in the window.
bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The inversion of the curved models starts from the straight line's guess
// (the start -1 of getx), as the calibration curve's does. A fixed start such
// as x = 1 lies in the caller's unit of concentration: a billion times beyond
// the standards in g/L where they are ng-sized, so that Newton runs out of
// steps (20002) on data that give a result in mg/L.
constexpr double kOwnGuess = -1;

// The positions first..last of the standards that getInterpolation kept
// (window x and ratios). The standards are mapped back by the window's end
// concentrations (first position of its first value, last position of its
// last one); when the standards are not ordered by concentration that range
// can hold more points than the window, and the window is then found as
// the first run of standards equal to it.
void WindowPositions(const Array& conccal, const Array& ratio, const Array& windowX, const Array& windowY,
                     int& first, int& last) {
    // The window must hold at least one point, because its first and last elements are read next.
    const int len = windowX.Count();
    // Example: concentrations 1, 1, 2, 2, 3, 3 and a window 1, 1, 2, 2. The value 1 is found at
    // positions 1 and 2, the value 2 at 3 and 4, so first = 1 and last = 4. That span has four
    // points, as many as the window, and is accepted.
    const COneBasedNumericArray<int> starts = conccal.Position(windowX[1], std::equal_to<double>());
    const COneBasedNumericArray<int> ends = conccal.Position(windowX[len], std::equal_to<double>());
    first = starts[1];
    last = ends[ends.Count()];
    if (last - first + 1 == len) return;
    // Reached when the span and the window differ in length. For concentrations 1, 2, 3, 2 and a
    // window 1, 2 the span is 1 to 4, four points instead of two; the scan then settles on 1 to 2
    // if the ratios agree too. The loop bound keeps the compared run inside the array.
    for (int l = 1; l + len - 1 <= conccal.Count(); ++l) {
        bool match = true;
        for (int j = 1; j <= len && match; ++j)
            match = SameValue(conccal[l + j - 1], windowX[j]) && SameValue(ratio[l + j - 1], windowY[j]);
        if (match) {
            first = l;
            last = l + len - 1;
            return;
        }
    }
}

}  // namespace

// Works through the propagation in place, so the order of the array operations matters. Example
// with I = 2 and Iref = 4: the single weights are 1/4 and 1/16, a = 1 / (16 * 1/4) = 0.25, b = 256
// / 16 = 16, c = 4 / 16 = 0.25, and the weight is 1 / 0.5 = 2. That equals Iref^2 / (2 I^2) = 16 /
// 8.
std::unique_ptr<Array> GetRatioWeights(bool weighted, const Array& I, const Array& Iref) {
    // Checked here as well as in the bodies, because the function is declared in the header and
    // can be called on its own.
    if (I.Count() != Iref.Count())
        throw std::invalid_argument("Internal standard: the signals and their reference signals differ in number.");
    if (!weighted) return GetWeights(I, false);
    const std::unique_ptr<Array> wI = GetWeights(I, true);
    const std::unique_ptr<Array> wR = GetWeights(Iref, true);
    // a = 1 / (Iref^2 wI), b = Iref^4 wR, c = I^2 / b, w = 1 / (a + c).
    Array a(Iref);
    a.PowValue(2);
    a.MultiplyVector(*wI);
    a.Reciprocal();
    Array b(Iref);
    b.PowValue(4);
    b.MultiplyVector(*wR);
    auto w = std::make_unique<Array>(I);
    w->PowValue(2);
    w->DivideVector(b);
    w->AddVector(a);
    w->Reciprocal();
    return w;
}

void InternalStandardIn(const Array& Ismpl, const Array& Ismplref, const TQuantileTable& table, const Array& Ical,
                        const Array& Icalref, double concsmplref, const Array& conccal, int model, bool weighted,
                        int flags, double& res, DefinedDouble& Std, DefinedDouble& R2, WideText& warningText,
                        Array& Fung, MessageList& messages, DebugList& debug) {
    Array x(conccal);
    int workingModel = model;
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceInternalStandardIn);

    if (trace) AddDebugLine(debug, ModelLine(model));
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "InternalStandard",
                            NarrowList(ArrayText(Ismpl), ArrayText(Ismplref), ArrayText(Ical), ArrayText(Icalref),
                                       DoubleText(concsmplref), ArrayText(conccal), ModelName(model),
                                       BoolText(weighted)));

    RequireSample(Ismpl, Ismplref, concsmplref);
    RequireSameCount(Ical, Icalref, kCalibrationPairs);
    RequireSameCount(Ical, conccal, kConcentrations);

    const Array ys = Ratio(Ismpl, Ismplref);
    Array I(Ical);
    Array Iref(Icalref);
    WideText windowWarning;
    if (model == CalibrationModel::kLinInt) {
        const Array ratio = Ratio(Ical, Icalref);
        Array window(ratio);
        getInterpolation(x, window, ys.Mean(), workingModel, windowWarning, flags, messages);
        int first = 0;
        int last = 0;
        WindowPositions(conccal, ratio, x, window, first, last);
        I = Ical.TakeValue(first, last);
        Iref = Icalref.TakeValue(first, last);
    }

    const std::unique_ptr<Array> w = GetRatioWeights(weighted, I, Iref);
    const Array y = Ratio(I, Iref);
    if (trace) {
        WideText line = CalibrationLine(I, Iref, y, x);
        line += u"\r\nIsmpl,Ismplref,Ismpl/Ismplref=";
        line += ListText(ArrayText(Ismpl), ArrayText(Ismplref), ArrayText(ys));
        line += u"\r\nConc smpl ref=";
        line += concsmplref;
        AddDebugLine(debug, line);
    }

    Array fit;
    double varc = 0;
    std::unique_ptr<Matrix> cov;
    getfit(x, y, *w, workingModel, flags, table, fit, varc, cov, R2, messages, debug);
    Fung = MakeFung(fit, workingModel);

    double result = 0;
    double stdm = 0;
    double stdc = 0;
    DefinedDouble tq{0, 0.0};
    CalCrvSmpl(I.Count(), ys, table, fit, varc, varc == -1 ? nullptr : cov.get(), workingModel, kOwnGuess, flags,
               result, stdm, stdc, tq, warningText, messages, debug);
    warningText = windowWarning + warningText;

    ScaleByReference(concsmplref, result, stdm, stdc, tq, Std);
    res = result;

    if (trace) AddDebugLine(debug, ResultLine(warningText, stdm, stdc, result, Std));
    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(result), DefinedDoubleText(Std), DefinedDoubleText(R2),
                                              QuotedText(warningText), ArrayText(Fung)));
}

void InternalStandardCalIn(const Array& Ical, const Array& Icalref, const TQuantileTable& table, const Array& conccal,
                           int model, bool weighted, int flags, Array& fit, double& varc, Matrix*& cov,
                           DefinedDouble& R2, WideText& warningText, Array& Fung, MessageList& messages,
                           DebugList& debug) {
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceInternalStandardCalIn);
    if (trace) AddDebugLine(debug, ModelLine(model));
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "InternalStandardCal",
                            NarrowList(ArrayText(Ical), ArrayText(Icalref), ArrayText(conccal), ModelName(model),
                                       BoolText(weighted)));

    // The interpolation line depends on the sample's mean ratio, which picks the bracketing
    // standards. Without a sample there is no single fit that could be stored.
    if (model == CalibrationModel::kLinInt) RaiseCalibrationError(messages, CalibrationMessage::kLinintNotStorable);
    RequireSameCount(Ical, Icalref, kCalibrationPairs);
    RequireSameCount(Ical, conccal, kConcentrations);

    const std::unique_ptr<Array> w = GetRatioWeights(weighted, Ical, Icalref);
    const Array y = Ratio(Ical, Icalref);
    if (trace) AddDebugLine(debug, CalibrationLine(Ical, Icalref, y, conccal));

    // Coefficients and covariance are built in local owners, so a failure in the fit or in the
    // test record frees them and leaves the caller's fit and cov untouched. varc, R2 and Fung are
    // written directly.
    Array ownFit;
    std::unique_ptr<Matrix> ownCov;
    getfit(conccal, y, *w, model, flags, table, ownFit, varc, ownCov, R2, messages, debug);
    // Makes null the one sign of a missing covariance, both in the record and for the caller, in
    // line with what the combined body passes to the inversion.
    if (varc == -1) ownCov.reset();
    Fung = MakeFung(ownFit, model);

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(ArrayText(ownFit), DoubleText(varc), MatrixText(ownCov.get()),
                                              DefinedDoubleText(R2), QuotedText(warningText), ArrayText(Fung)));

    // The copy can throw, so it comes before the old matrix is deleted; the two steps after it
    // cannot fail halfway. cov must be null or a matrix allocated with new on entry, and the
    // caller owns the new one afterwards.
    fit = ownFit;
    delete cov;
    cov = ownCov.release();
}

void InternalStandardSmplIn(const Array& Ismpl, const Array& Ismplref, const TQuantileTable& table,
                            double concsmplref, const Array& fit, double varc, const Matrix* cov, int ncal, int model,
                            bool weighted, int flags, double& res, DefinedDouble& Std, WideText& warningText,
                            MessageList& messages, DebugList& debug) {
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceInternalStandardSmplIn);
    if (trace) AddDebugLine(debug, ModelLine(model));
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "InternalStandardSmpl",
                            NarrowList(ArrayText(Ismpl), ArrayText(Ismplref), DoubleText(concsmplref),
                                       ArrayText(fit), DoubleText(varc), MatrixText(cov), IntegerText(ncal),
                                       QuotedText(warningText), ModelName(model), BoolText(weighted)));

    RequireSample(Ismpl, Ismplref, concsmplref);
    const Array ys = Ratio(Ismpl, Ismplref);

    double result = 0;
    double stdm = 0;
    double stdc = 0;
    DefinedDouble tq{0, 0.0};
    CalCrvSmpl(ncal, ys, table, fit, varc, cov, model, kOwnGuess, flags, result, stdm, stdc, tq, warningText, messages,
               debug);

    ScaleByReference(concsmplref, result, stdm, stdc, tq, Std);
    res = result;

    if (trace) AddDebugLine(debug, ResultLine(warningText, stdm, stdc, result, Std));
    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(result), DefinedDoubleText(Std), QuotedText(warningText)));
}

// ---------------------------------------------------------------------------
// Exports.

InternalStandardResult* InternalStandard(const double* Ismpl, int IsmplNumber, const double* Ismplref,
                                         int IsmplrefNumber, const double* Ical, int IcalNumber,
                                         const double* Icalref, int IcalrefNumber, double concsmplref,
                                         const double* conccal, int conccalNumber, int model, int weighted,
                                         int flags) {
    // The frame and the outputs live outside the lambda because Finish builds the returned result
    // from them after Run has ended.
    CalibrationFrame frame;
    ResultOutputs out;
    frame.Run([&] {
        // The inputs are converted inside Run, so an exception from a conversion takes the same
        // path as one from the body.
        const Array IsmplIn = InputArray(Ismpl, IsmplNumber);
        const Array IsmplrefIn = InputArray(Ismplref, IsmplrefNumber);
        const Array IcalIn = InputArray(Ical, IcalNumber);
        const Array IcalrefIn = InputArray(Icalref, IcalrefNumber);
        const Array conccalIn = InputArray(conccal, conccalNumber);
        InternalStandardIn(IsmplIn, IsmplrefIn, frame.Quantiles(), IcalIn, IcalrefIn, concsmplref, conccalIn, model,
                           OptionIsTrue(weighted), flags, out.Res, *out.Std, *out.R2, frame.WarningText(), out.Fung,
                           frame.Messages(), frame.Debug());
    });
    return frame.Finish<InternalStandardResult>(out);
}

InternalStandardCalResult* InternalStandardCal(const double* Ical, int IcalNumber, const double* Icalref,
                                               int IcalrefNumber, const double* conccal, int conccalNumber, int model,
                                               int weighted, int flags) {
    CalibrationFrame frame;
    // The covariance pointer has to start as null: InternalStandardCalIn deletes whatever it finds
    // there before storing its own matrix.
    CalOutputs out(CovarianceStart::NullPointer);
    frame.Run([&] {
        const Array IcalIn = InputArray(Ical, IcalNumber);
        const Array IcalrefIn = InputArray(Icalref, IcalrefNumber);
        const Array conccalIn = InputArray(conccal, conccalNumber);
        InternalStandardCalIn(IcalIn, IcalrefIn, frame.Quantiles(), conccalIn, model, OptionIsTrue(weighted), flags,
                              out.Fit, out.Varc, out.Cov, *out.R2, frame.WarningText(), out.Fung, frame.Messages(),
                              frame.Debug());
    });
    return frame.Finish<InternalStandardCalResult>(out);
}

InternalStandardSmplResult* InternalStandardSmpl(const double* Ismpl, int IsmplNumber, const double* Ismplref,
                                                 int IsmplrefNumber, double concsmplref, const double* fit,
                                                 int fitNumber, double varc, const double* const* cov, int covRows,
                                                 int covColumns, int ncal, int model, int weighted, int flags) {
    CalibrationFrame frame;
    SmplOutputs out;
    frame.Run([&] {
        const Array IsmplIn = InputArray(Ismpl, IsmplNumber);
        const Array IsmplrefIn = InputArray(Ismplref, IsmplrefNumber);
        const Array fitIn = InputArray(fit, fitNumber);
        // The converted matrix belongs to this scope and is only lent to the body, which takes it
        // as a const pointer and does not free it.
        const std::unique_ptr<Matrix> covIn = InputMatrix(cov, covRows, covColumns);
        InternalStandardSmplIn(IsmplIn, IsmplrefIn, frame.Quantiles(), concsmplref, fitIn, varc, covIn.get(), ncal,
                               model, OptionIsTrue(weighted), flags, out.Res, *out.Std, frame.WarningText(),
                               frame.Messages(), frame.Debug());
    });
    return frame.Finish<InternalStandardSmplResult>(out);
}
