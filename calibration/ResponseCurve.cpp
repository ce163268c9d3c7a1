#include "calibration/ResponseCurve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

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

// The first n readings (the last -n for a negative n, none for 0), as the
// containers' Take counts them.
Array StartReadings(const Array& signals, int n) { return Array(*std::unique_ptr<Array>(signals.Take(n))); }

// The readings that remain after the first n (Drop's count rule), without
// building them.
long long RemainingCount(int count, int n) {
    // Computed in long long because negating the lowest int would overflow. With 5 readings, n = 2
    // and n = -2 both leave 3, while 5, -5 or beyond leave 0.
    const long long c = count;
    const long long k = n;
    if (k >= c || k <= -c) return 0;
    return c - (k < 0 ? -k : k);
}

// The sample variance of a group; a single reading (or none) has no spread.
double GroupVariance(const Array& group) { return group.Count() < 2 ? 0.0 : group.Variance(); }

// A level that scales or normalises signals must be a finite number other
// than 0 (signals may come in any unit, so a tiny level is still a level).
void RefuseZeroLevel(double level, const char* what) {
    if (!std::isfinite(level) || level == 0) throw std::domain_error(what);
}

constexpr const char* kZeroNormcal =
    "The start level of the calibration signals is zero or not finite: the signals cannot be normalised to it.";
constexpr const char* kZeroSampleStart =
    "The start level of the sample signals is zero or not finite: the sample readings cannot be scaled by it.";
constexpr const char* kZeroFirstGroup =
    "The mean signal of the first calibration concentration is zero or not finite: the relative signals of "
    "linear interpolation cannot be formed.";

// A relative calibration function beyond the double range (huge parameters
// over a tiny start level) describes nothing.
void RefuseUnboundedFunction(const Array& Fung) {
    for (double c : Fung)
        if (!std::isfinite(c))
            throw std::domain_error("The relative calibration function lies beyond the range of doubles.");
}

void RefuseMissingSampleReadings(const Array& Ismpl, int nsmpl) {
    if (RemainingCount(Ismpl.Count(), nsmpl) == 0)
        throw std::invalid_argument("Response curve: no sample reading follows the start readings of the sample.");
}

double NormcalOf(const Array& Ical, int ncal) {
    const double normcal = StartReadings(Ical, ncal).Mean();
    RefuseZeroLevel(normcal, kZeroNormcal);
    return normcal;
}

// Steps shared by the full and the calibration body: the points at or below
// normcal * cutrel (all points for cutrel <= 0), and their trace.
void SelectCalibration(const Array& xcal, const Array& Ical, double normcal, double cutrel, bool trace,
                       DebugList& debug, Array& xused, Array& Iused) {
    // cutrel is a fraction of the start level: with normcal 200 and cutrel 0.9 the cut lies at
    // 180. It limits only the points to be fitted; normcal and its variance still come from the
    // full Ical.
    if (IsGreater(cutrel, 0, 15) != 0) {
        SelectBelowCut(xcal, Ical, normcal * cutrel, xused, Iused);
    } else {
        xused = xcal;
        Iused = Ical;
    }
    if (trace) {
        WideText line(u"start value i=");
        line += IntegerText(0);
        line += u"\r\nxcal,Ic used=";
        line += ListText(ArrayText(xused), ArrayText(Iused));
        AddDebugLine(debug, line);
    }
}

// The fit of the raw signals; Fung is the fitted function over normcal.
void FitCalibration(const Array& xused, const Array& Iused, int model, bool weighted, int flags,
                    const TQuantileTable& table, double normcal, Array& fit, double& varc, std::unique_ptr<Matrix>& cov,
                    DefinedDouble& R2, Array& Fung, MessageList& messages, DebugList& debug) {
    // The fit stays in raw signal units, because the sample readings are brought to that scale for
    // the inversion. Only Fung is relative: a line with fit {200, -4} and normcal 200 is exported
    // as [1, -0.02, 0, 0]. Model 7 must be replaced or refused before this point, as getfit does
    // not accept it.
    const std::unique_ptr<Array> weights = GetWeights(Iused, weighted);
    getfit(xused, Iused, *weights, model, flags, table, fit, varc, cov, R2, messages, debug);
    Array relative(fit);
    relative.DivideValue(normcal);
    Fung = MakeFung(relative, model);
    RefuseUnboundedFunction(Fung);
}

}  // namespace

// Walks from the last concentration towards the first, one group of equal neighbouring X at a
// time, keeping the readings at or below cut. It ends after the group that holds the highest
// signal or after a group with nothing kept, so points before that are left out even when they lie
// below the cut. Xout and Rout must not be the input arrays, because they are emptied first.
void SelectBelowCut(const Array& X, const Array& R, double cut, Array& Xout, Array& Rout) {
    if (X.Count() != R.Count())
        throw std::invalid_argument("The concentrations and signals of the curve differ in number.");
    Xout = Array();
    Rout = Array();
    const int p = R.MaxIndex();
    int i = X.Count();
    // For X {0, 0, 1, 1, 2, 2}, R {100, 102, 80, 78, 60, 61} and cut 90, the groups at 2 and 1 are
    // kept whole; the group at 0 keeps nothing and ends the walk.
    while (i >= 1) {
        bool kept = false;
        do {
            if (R[i] <= cut) {
                Xout.AppendTo(X[i]);
                Rout.AppendTo(R[i]);
                kept = true;
            }
            --i;
        } while (i >= 1 && X[i] == X[i + 1]);
        // i now stands just before the finished group, so i < p means that this group contained
        // the highest signal. If the last concentration already has no reading at or below the
        // cut, both outputs stay empty.
        if (i < p || !kept) break;
    }
    // Collected from the end back: restore the order of X.
    std::reverse(Xout.begin(), Xout.end());
    std::reverse(Rout.begin(), Rout.end());
}

// Propagates the errors of three means, taken as independent, through U = normcal * M / S, with M
// the mean of the readings. Each term is the variance of one mean times the squared partial
// derivative of U; dof follows from the Welch-Satterthwaite formula and may be fractional. The
// readings must be unscaled, since the formula already contains normcal / S.
ScaledMeanVariance PropagateScaledMeanVariance(const Array& readings, const Array& calibrationStart,
                                               const Array& sampleStart, double normcal) {
    const int ns = readings.Count();
    const int nc = calibrationStart.Count();
    const int nS = sampleStart.Count();
    const double mean = readings.Mean();
    const double S = sampleStart.Mean();
    const double varM = GroupVariance(readings) / ns;
    const double varN = GroupVariance(calibrationStart) / nc;
    const double varS = GroupVariance(sampleStart) / nS;

    ScaledMeanVariance out;
    if (varM == 0 && varN == 0 && varS == 0) return out;

    const double S2 = S * S;
    const double S4 = S2 * S2;
    // For readings {9, 11} (varM = 1), normcal 10, S 20 and single start readings, termM is 100 *
    // 1 / 400 = 0.25 and the other terms are 0, giving variance 0.25 and dof 0.0625 / 0.0625 = 1.
    const double termM = normcal * normcal * varM / S2;
    const double termN = mean * mean * varN / S2;
    const double termS = mean * mean * normcal * normcal * varS / S4;
    out.variance = (mean * mean * varN + normcal * normcal * varM) / S2 + termS;
    double sum = 0;
    // A group of one reading has a zero term and no degrees of freedom; the tests avoid dividing
    // by n - 1 = 0.
    if (ns > 1) sum += termM * termM / (ns - 1);
    if (nc > 1) sum += termN * termN / (nc - 1);
    if (nS > 1) sum += termS * termS / (nS - 1);
    out.dof = out.variance * out.variance / sum;
    return out;
}

double InversionStart(int model, const Array& fit, const Array& x) {
    double highest = 0;
    switch (model) {
        case CalibrationModel::kZeroQuadr:
        case CalibrationModel::kZeroNlin:
            highest = fit[2];
            break;
        case CalibrationModel::kQuadr:
        case CalibrationModel::kNlin:
            highest = fit[3];
            break;
        default:
            return x[1];
    }
    return highest >= 0 ? x[1] : x[x.Count()];
}

void ResCrvSmpl(const Array& Ical, int ncal, const TQuantileTable& table, int lencal, const Array& Ismpl, int nsmpl,
                double normcal, const Array& fit, double varc, const Matrix* cov, int model, bool weighted,
                double start, int flags, double& res, DefinedDouble& Std, WideText& warningText,
                MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "ResCrvSmpl",
                            NarrowList(ArrayText(Ical), IntegerText(ncal), IntegerText(lencal), ArrayText(Ismpl),
                                       IntegerText(nsmpl), DoubleText(normcal), ArrayText(fit), DoubleText(varc),
                                       MatrixText(cov), ModelName(model), BoolText(weighted), DoubleText(start)));

    RefuseMissingSampleReadings(Ismpl, nsmpl);
    const Array sampleStart = StartReadings(Ismpl, nsmpl);
    const double S = sampleStart.Mean();
    RefuseZeroLevel(S, kZeroSampleStart);
    RefuseZeroLevel(normcal, kZeroNormcal);

    Array raw(Ismpl);
    raw.Drop(nsmpl);
    Array U(raw);
    U.MultiplyValue(normcal / S);

    if (CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceResCrvSmpl)) {
        WideText line(u"Ic=");
        line += ArrayText(Ical);
        line += u"\r\nIsmpl0=";
        line += ArrayText(Ismpl);
        line += u"\r\nIsmpl";
        line += ArrayText(U);
        AddDebugLine(debug, line);
    }

    const Array calibrationStart = StartReadings(Ical, ncal);
    const int ns = U.Count();
    Array readings(U);
    if (ns <= 1 && sampleStart.Count() <= 1 && calibrationStart.Count() <= 1) {
        warningText = u"Sample or calibration variance not available, neglected. ";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kNoReplicateReadings);
    } else {
        const ScaledMeanVariance propagated = PropagateScaledMeanVariance(raw, calibrationStart, sampleStart, normcal);
        double Y = propagated.variance;
        if (Y != 0) Y = GetTQuantile(propagated.dof, table) * Y;
        const double vU = GroupVariance(U);
        // Readings without spread: judged on the readings at their own level,
        // not on the variance against 0, which lies in the squared signal unit
        // (1e-4 in one unit is 1e-16 in a unit a million times larger).
        if (EqualAtTheirOwnScale(U.Min(), U.Max())) {
            const double spread = std::sqrt(Y);
            const double evenFactor = ns % 2 == 0 ? std::sqrt(static_cast<double>(ns - 1) / ns) : 1.0;
            const double middle = (ns - 1) / 2.0;
            for (int i = 0; i < ns; ++i) {
                const double side = i < middle ? -1.0 : (i > middle ? 1.0 : 0.0);
                readings[i + 1] = U[1] + spread * side * evenFactor;
            }
        } else {
            const double m = U.Mean();
            const double factor = std::sqrt(0.5) * std::sqrt(Y / vU);
            for (int i = 1; i <= ns; ++i) readings[i] = m + (U[i] - m) * factor;
        }
    }

    double stdm = 0;
    double stdc = 0;
    DefinedDouble tq{0, 0.0};
    WideText own;
    CalCrvSmpl(lencal, readings, table, fit, varc, cov, model, start, flags, res, stdm, stdc, tq, own, messages,
               debug);
    warningText += own;

    Std = (stdm > 0 || stdc > 0) ? ConfidenceHalfWidth(tq, stdm, stdc) : DefinedDouble{0, 0.0};

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(res), DefinedDoubleText(Std), QuotedText(warningText)));
}

// Does the calibration alone and returns what a later sample step needs. cov must be null or own a
// matrix made with new. If the fit throws, normcal is already set, while fit, lencal and cov still
// hold their old values.
void ResponseCurveCalIn(const Array& Ical, int ncal, const TQuantileTable& table, const Array& xcal, double cutrel,
                        int model, bool weighted, int flags, Array& fit, double& varc, Matrix*& cov, DefinedDouble& R2,
                        double& normcal, int& lencal, Array& Fung, MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "ResponseCurveCal",
                            NarrowList(ArrayText(Ical), IntegerText(ncal), ArrayText(xcal), DoubleText(cutrel),
                                       ModelName(model), BoolText(weighted)));
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceResponseCurveCalIn);

    normcal = NormcalOf(Ical, ncal);
    Array xused;
    Array Iused;
    SelectCalibration(xcal, Ical, normcal, cutrel, trace, debug, xused, Iused);

    // Linear interpolation fits only a window chosen by the sample's signal, so there is no fit to
    // store before a sample is known.
    if (model == CalibrationModel::kLinInt) RaiseCalibrationError(messages, CalibrationMessage::kLinintNotStorable);

    Array ownFit;
    std::unique_ptr<Matrix> ownCov;
    FitCalibration(xused, Iused, model, weighted, flags, table, normcal, ownFit, varc, ownCov, R2, Fung, messages,
                   debug);
    const Matrix* produced = varc == -1 ? nullptr : ownCov.get();
    fit = ownFit;

    if (trace) {
        WideText line(u"fit=");
        line += ArrayText(fit);
        line += u"\r\n{varc,cov,R2}=";
        line += ListText(DoubleText(varc), MatrixText(produced), DefinedDoubleText(R2));
        AddDebugLine(debug, line);
    }
    // This counts the points left after the cut, not those of xcal.
    lencal = xused.Count();

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(ArrayText(fit), DoubleText(varc), MatrixText(produced),
                                              DefinedDoubleText(R2), DoubleText(normcal), IntegerText(lencal),
                                              ArrayText(Fung)));

    // Without a variance the caller's cov stays as it was. Otherwise the old matrix is deleted and
    // ownership of the new one passes to the caller.
    if (produced != nullptr) {
        delete cov;
        cov = ownCov.release();
    }
}

void ResponseCurveIn(const Array& Ical, const Array& Ismpl, const TQuantileTable& table, int ncal, int nsmpl,
                     const Array& xcal, double cutrel, int model, bool weighted, int flags, double& res,
                     DefinedDouble& Std, DefinedDouble& R2, WideText& warningText, Array& Fung, MessageList& messages,
                     DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "ResponseCurve",
                            NarrowList(ArrayText(Ical), IntegerText(ncal), ArrayText(Ismpl), IntegerText(nsmpl),
                                       ArrayText(xcal), DoubleText(cutrel), ModelName(model), BoolText(weighted)));
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceResponseCurveIn);

    // Without a sample reading there is nothing to calibrate for.
    RefuseMissingSampleReadings(Ismpl, nsmpl);
    const double normcal = NormcalOf(Ical, ncal);
    const double S = StartReadings(Ismpl, nsmpl).Mean();
    RefuseZeroLevel(S, kZeroSampleStart);

    if (trace) {
        Array relativeCal(Ical);
        relativeCal.DivideValue(normcal);
        Array relativeSmpl(Ismpl);
        relativeSmpl.DivideValue(S);
        WideText line(u"xcal,Ical,ncal,Ic0/Ic00=");
        line += ListText(ArrayText(xcal), ArrayText(Ical), IntegerText(ncal), ArrayText(relativeCal));
        line += u"\r\nIsmpl,nsmpl,Ismpl/Ismpl0=";
        line += ListText(ArrayText(Ismpl), IntegerText(nsmpl), ArrayText(relativeSmpl));
        line += u"\r\nmodel=";
        line += ModelName(model);
        AddDebugLine(debug, line);
    }

    Array xused;
    Array Iused;
    SelectCalibration(xcal, Ical, normcal, cutrel, trace, debug, xused, Iused);

    int workingModel = model;
    WideText windowWarning;
    if (model == CalibrationModel::kLinInt) {
        int k = 0;
        while (k < xcal.Count() && xcal[k + 1] == xcal[1]) ++k;
        const double firstGroup = StartReadings(Ical, k).Mean();
        RefuseZeroLevel(firstGroup, kZeroFirstGroup);
        Array relative(Iused);
        relative.DivideValue(firstGroup);
        Array sampleReadings(Ismpl);
        sampleReadings.Drop(nsmpl);
        const double ys = sampleReadings.Mean() / S;
        // The window is cut from the selected pairs themselves, so that the
        // raw signals stay with their concentrations whatever the order of
        // x or a group kept in part.
        int first = 1;
        getInterpolation(xused, relative, ys, workingModel, windowWarning, flags, messages, &first);
        Iused = Iused.TakeValue(first, first + xused.Count() - 1);
        if (trace) {
            WideText line(u"LinInt:xcal,lcal=");
            line += ListText(ArrayText(xused), ArrayText(Iused));
            AddDebugLine(debug, line);
        }
    }

    Array fit;
    double varc = 0;
    std::unique_ptr<Matrix> cov;
    FitCalibration(xused, Iused, workingModel, weighted, flags, table, normcal, fit, varc, cov, R2, Fung, messages,
                   debug);

    const double start = InversionStart(workingModel, fit, xcal);
    ResCrvSmpl(Ical, ncal, table, Iused.Count(), Ismpl, nsmpl, normcal, fit, varc, varc == -1 ? nullptr : cov.get(),
               workingModel, weighted, start, flags, res, Std, warningText, messages, debug);
    warningText = windowWarning + warningText;

    if (trace) {
        WideText line(u"res=");
        line += DoubleText(res);
        line += u"+/- ";
        line += DefinedDoubleText(Std);
        AddDebugLine(debug, line);
    }

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(res), DefinedDoubleText(Std), DefinedDoubleText(R2),
                                              QuotedText(warningText), ArrayText(Fung)));
}

void ResponseCurveSmplIn(const Array& xcal, const Array& Ical, const TQuantileTable& table, double normcal, int ncal,
                         const Array& Ismpl, int nsmpl, int lencal, const Array& fit, double varc, const Matrix* cov,
                         int model, bool weighted, int flags, double& res, DefinedDouble& Std, WideText& warningText,
                         MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "ResponseCurveSmpl",
                            NarrowList(ArrayText(xcal), DoubleText(normcal), ArrayText(Ical), IntegerText(ncal),
                                       ArrayText(Ismpl), IntegerText(nsmpl), IntegerText(lencal), ArrayText(fit),
                                       DoubleText(varc), MatrixText(cov), ModelName(model), BoolText(weighted)));

    RefuseMissingSampleReadings(Ismpl, nsmpl);
    const double start = InversionStart(model, fit, xcal);
    ResCrvSmpl(Ical, ncal, table, lencal, Ismpl, nsmpl, normcal, fit, varc, cov, model, weighted, start, flags, res,
               Std, warningText, messages, debug);

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(res), DefinedDoubleText(Std), QuotedText(warningText)));
}

// ---------------------------------------------------------------------------
// Exports.

ResponseCurveResult* ResponseCurve(const double* Ical, int IcalNumber, int ncal, const double* Ismpl, int IsmplNumber,
                                   int nsmpl, const double* xcal, int xcalNumber, double cutrel, int model,
                                   int weighted, int flags) {
    CalibrationFrame frame;
    ResultOutputs out;
    // The inputs are converted inside Run, so a failure there takes the same path as a failure of
    // the calculation. The frame's single quantile table gives the whole call one confidence
    // level.
    frame.Run([&] {
        const Array IcalIn = InputArray(Ical, IcalNumber);
        const Array IsmplIn = InputArray(Ismpl, IsmplNumber);
        const Array xcalIn = InputArray(xcal, xcalNumber);
        ResponseCurveIn(IcalIn, IsmplIn, frame.Quantiles(), ncal, nsmpl, xcalIn, cutrel, model, OptionIsTrue(weighted),
                        flags, out.Res, *out.Std, *out.R2, frame.WarningText(), out.Fung, frame.Messages(),
                        frame.Debug());
    });
    return frame.Finish<ResponseCurveResult>(out);
}

ResponseCurveCalResult* ResponseCurveCal(const double* Ical, int IcalNumber, int ncal, const double* xcal,
                                         int xcalNumber, double cutrel, int model, int weighted, int flags) {
    CalibrationFrame frame;
    // Declared outside the lambda, since Finish builds the result from it after Run has ended.
    ResponseCurveCalOutputs out;
    frame.Run([&] {
        const Array IcalIn = InputArray(Ical, IcalNumber);
        const Array xcalIn = InputArray(xcal, xcalNumber);
        ResponseCurveCalIn(IcalIn, ncal, frame.Quantiles(), xcalIn, cutrel, model, OptionIsTrue(weighted), flags,
                           out.Fit, out.Varc, out.Cov, *out.R2, out.Normcal, out.Lencal, out.Fung, frame.Messages(),
                           frame.Debug());
    });
    return frame.Finish<ResponseCurveCalResult>(out);
}

ResponseCurveSmplResult* ResponseCurveSmpl(const double* xcal, int xcalNumber, double normcal, const double* Ical,
                                           int IcalNumber, int ncal, const double* Ismpl, int IsmplNumber, int nsmpl,
                                           int lencal, const double* fit, int fitNumber, double varc,
                                           const double* const* cov, int covRows, int covColumns, int model,
                                           int weighted, int flags) {
    CalibrationFrame frame;
    SmplOutputs out;
    frame.Run([&] {
        const Array xcalIn = InputArray(xcal, xcalNumber);
        const Array IcalIn = InputArray(Ical, IcalNumber);
        const Array IsmplIn = InputArray(Ismpl, IsmplNumber);
        const Array fitIn = InputArray(fit, fitNumber);
        // Owns the matrix until the lambda ends; ResponseCurveSmplIn only borrows the pointer.
        const std::unique_ptr<Matrix> covIn = InputMatrix(cov, covRows, covColumns);
        ResponseCurveSmplIn(xcalIn, IcalIn, frame.Quantiles(), normcal, ncal, IsmplIn, nsmpl, lencal, fitIn, varc,
                            covIn.get(), model, OptionIsTrue(weighted), flags, out.Res, *out.Std, frame.WarningText(),
                            frame.Messages(), frame.Debug());
    });
    return frame.Finish<ResponseCurveSmplResult>(out);
}
