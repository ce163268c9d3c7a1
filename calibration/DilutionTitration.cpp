#include "calibration/DilutionTitration.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "calibration/CalibrationFrame.h"
#include "calibration/FitText.h"
#include "calibration/Inversion.h"
#include "calibration/ModelFit.h"
#include "calibration/ResponseCurve.h"
#include "calibration/SampleStep.h"
#include "calibration/TestOutput.h"
#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using WideText = CBasicString<char16_t>;

namespace {

// The first warning 10000 of the list (the variance of the initial readings
// taken from the calibration) gets the number of the curve it belongs to.
void RenumberFirstGuessedVariance(MessageList& messages, int number) {
    // Both titrations of a combined run report into one list. Once the standard's warning has its
    // new code, the next search passes over it and finds the sample's. Without a match the list
    // stays as it is.
    for (MessageRecord* record : messages) {
        if (record->code == CalibrationMessage::kSampleVarianceFromCalibration) {
            record->code = number;
            return;
        }
    }
}

// Signal levels and volumes may come in any unit: only 0 itself is no level.
bool IsZeroOrNotFinite(double value) { return !std::isfinite(value) || value == 0; }

// A squared half-width that is not a finite non-negative number is not
// available.
DefinedDouble SoundVariance(const DefinedDouble& d) {
    // A NaN, an infinity or a negative value would otherwise reach a square root further on.
    // Applying the check twice changes nothing.
    if (d.defined == 0 || !std::isfinite(d.value) || d.value < 0) return DefinedDouble{0, 0.0};
    return d;
}

}  // namespace

// An undefined input stays undefined and its value is reset to 0, so that no leftover number
// enters a product. The product is not checked for overflow here; DTAux passes it through
// SoundVariance for that.
DefinedDouble ScaleDefinedDouble(const DefinedDouble& d, double factor) {
    if (d.defined == 0) return DefinedDouble{0, 0.0};
    return DefinedDouble{1, d.value * factor};
}

// The leading blank separates this part from a calibration text that may stand before it.
WideText SampleText(const WideText& text) {
    WideText out(u" Sample: ");
    out += text;
    return out;
}

void DTAux(const Array& q, const Array& vadd, const TQuantileTable& table, double vvms, double start, double eval,
           int model, bool weighted, int flags, double& xcut, DefinedDouble& xcutvar, int& used, DefinedDouble& R2,
           WideText& warningText, Array& Fung, MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "DTAux",
                            NarrowList(ArrayText(q), ArrayText(vadd), DoubleText(vvms), DoubleText(start),
                                       DoubleText(eval), ModelName(model), BoolText(weighted)));
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceDTAux);

    if (q.Count() == 0) throw std::invalid_argument("Dilution titration: the titration curve has no signal.");
    if (q.Count() != vadd.Count())
        throw std::invalid_argument("The titration signals and added volumes differ in number.");
    if (IsZeroOrNotFinite(vvms))
        throw std::domain_error("The initial volume of the titration is zero or not finite.");

    Array qSel(q);

    int m = 1;
    while (m < vadd.Count() && vadd[m] == vadd[m + 1]) ++m;

    if (trace) {
        WideText line(u"Start DTAux:.q0,vadd0=");
        line += ListText(ArrayText(q), ArrayText(vadd), DoubleText(vvms));
        AddDebugLine(debug, line);
    }

    const Array initial = q.TakeValue(1, m);
    const double q0 = initial.Mean();
    if (IsZeroOrNotFinite(q0))
        throw std::domain_error("The initial signal of the titration is zero or not finite: no relative level can be "
                                "formed.");
    const double startr = start * q0;
    const double evalr = eval * q0;

    Array x(vadd);
    for (int k = 1; k <= x.Count(); ++k) x[k] = vadd[k] / (vadd[k] + vvms);

    if (trace) {
        WideText line(u"evalr,start,eval0,start0=");
        line += ListText(DoubleText(evalr), DoubleText(startr), DoubleText(eval), DoubleText(start));
        AddDebugLine(debug, line);
    }

    if (IsGreater(startr, 0, 15) != 0 && model != CalibrationModel::kLinInt) {
        Array xKept;
        Array qKept;
        SelectBelowCut(x, qSel, startr, xKept, qKept);
        x = std::move(xKept);
        qSel = std::move(qKept);
        // No point at or below the start level: nothing to fit.
        if (qSel.Count() == 0)
            throw std::invalid_argument("Dilution titration: no titration reading lies at or below the start level.");
    }

    if (trace) {
        WideText line(u"start value i=");
        line += IntegerText(0);
        AddDebugLine(debug, line);
    }

    // The stretch ends with the first point below the evaluation level and
    // the repeated readings at its volume.
    const int n = qSel.Count();
    int i = 1;
    while (i < n && IsGreaterOrEqual(qSel[i], evalr, 15) != 0) ++i;
    while (i < n && x[i] == x[i + 1]) ++i;

    if (trace) {
        WideText line(u"i,Length[q]=");
        line += ListText(IntegerText(i), IntegerText(n));
        AddDebugLine(debug, line);
    }
    x = x.TakeValue(1, i);
    qSel = qSel.TakeValue(1, i);

    int workingModel = model;
    WideText windowWarning;
    if (model == CalibrationModel::kLinInt)
        getInterpolation(x, qSel, evalr, workingModel, windowWarning, flags, messages);

    const std::unique_ptr<Array> weights = GetWeights(qSel, weighted);
    if (trace) {
        WideText line(u"x,q used=");
        line += ListText(ArrayText(x), ArrayText(qSel));
        AddDebugLine(debug, line);
    }

    Array fit;
    double varc = 0;
    std::unique_ptr<Matrix> cov;
    getfit(x, qSel, *weights, workingModel, flags, table, fit, varc, cov, R2, messages, debug);

    const double newtonStart = InversionStart(workingModel, fit, x);

    Array ym(initial);
    ym.MultiplyValue(eval);
    double stdm = 0;
    double stdc = 0;
    DefinedDouble tq{0, 0.0};
    CalCrvSmpl(qSel.Count(), ym, table, fit, varc, varc == -1 ? nullptr : cov.get(), workingModel, newtonStart, flags,
               xcut, stdm, stdc, tq, warningText, messages, debug);

    if (warningText == WideText(u"Sample variance guessed from calibration. ")) warningText = u"Variance guessed.";
    warningText = windowWarning + warningText;

    if (trace) {
        WideText line(u"x-Cut=");
        line += DoubleText(xcut);
        AddDebugLine(debug, line);
    }

    double var = stdm + stdc;
    if (x.Count() - ModelParameterCount(workingModel) < 1) var = -1.0;

    Fung = MakeFung(fit, workingModel);
    Fung.DivideValue(q0);
    const double toVolume[] = {1, 1 / vvms, 1 / (vvms * vvms), 1 / ((vvms * vvms) * (vvms * vvms))};
    for (int k = 1; k <= Fung.Count() && k <= 4; ++k) Fung[k] = Fung[k] * toVolume[k - 1];
    // Huge parameters over a tiny initial signal or volume describe nothing.
    for (double c : Fung)
        if (!std::isfinite(c))
            throw std::domain_error("The relative titration function lies beyond the range of doubles.");

    if (AreEqual(var, -1.0, 15) != 0)
        xcutvar = DefinedDouble{0, 0.0};
    else
        xcutvar = SoundVariance(ScaleDefinedDouble(ScaleDefinedDouble(tq, tq.value), var));
    used = qSel.Count();

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(xcut), DefinedDoubleText(xcutvar), IntegerText(used),
                                              DefinedDoubleText(R2), QuotedText(warningText), ArrayText(Fung)));
}

// Evaluates the standard alone. DilutionTitrationIn does not call this function but repeats its
// prefix and renumbering steps, so a change to them has to be made in both places.
void DilutionTitrationCalIn(const Array& q, const Array& vadd, const TQuantileTable& table, double start, double eval,
                            double cstd, double vvms, int model, bool weighted, int flags, double& vstd,
                            DefinedDouble& vstdvar, int& lencal, DefinedDouble& R2, WideText& warningText,
                            Array& Fung, MessageList& messages, DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "DilutionTitrationCal",
                            NarrowList(ArrayText(q), ArrayText(vadd), DoubleText(start), DoubleText(eval),
                                       DoubleText(cstd), DoubleText(vvms), ModelName(model), BoolText(weighted)));

    DTAux(q, vadd, table, vvms, start, eval, model, weighted, flags, vstd, vstdvar, lencal, R2, warningText, Fung,
          messages, debug);
    if (!warningText.empty()) warningText = WideText(u"Calibration: ") + warningText;
    RenumberFirstGuessedVariance(messages, CalibrationMessage::kStandardTitrationVarianceGuessed);

    if (CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceDilutionTitrationCalIn)) {
        WideText line(u"vstd,cstd,vvms=");
        line += ListText(DoubleText(vstd), DoubleText(cstd), DoubleText(vvms));
        line += u"\r\nvstdStd=";
        // A defined vstdvar has passed SoundVariance in DTAux, so the root is taken of a finite,
        // non-negative number.
        if (vstdvar.defined != 0)
            line += DoubleText(std::sqrt(vstdvar.value));
        else
            line += u"NA";
        AddDebugLine(debug, line);
    }

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(vstd), DefinedDoubleText(vstdvar), IntegerText(lencal),
                                              DefinedDoubleText(R2), QuotedText(warningText), ArrayText(Fung)));
}

// Evaluates the sample and relates it to a standard that has already been evaluated. vstd must
// have been found with the same eval, because the formula compares both curves at equal relative
// signal.
void DilutionTitrationSmplIn(const Array& q, const Array& vadd, const TQuantileTable& table, double vvms, double start,
                             double eval, double vstd, const DefinedDouble* vstdvar, double cstd, int lencal,
                             int model, bool weighted, int flags, double& csupp, DefinedDouble& Std, DefinedDouble& R2,
                             WideText& warningText, Array& Fung, MessageList& messages, DebugList& debug) {
    // A missing stored variance is an undefined one.
    const DefinedDouble standardVariance = vstdvar == nullptr ? DefinedDouble{0, 0.0} : *vstdvar;

    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "DilutionTitrationSmpl",
                            NarrowList(ArrayText(q), ArrayText(vadd), DoubleText(vvms), DoubleText(start),
                                       DoubleText(eval), DoubleText(vstd), DefinedDoubleText(standardVariance),
                                       DoubleText(cstd), IntegerText(lencal), QuotedText(warningText),
                                       ModelName(model), BoolText(weighted)));

    // DTAux receives warningText as an output of its own, so the text of the calibration is set
    // aside here and put back in front at the end.
    const WideText saved(warningText);
    double vbath = 0;
    DefinedDouble vbathvar{0, 0.0};
    int count = 0;
    DTAux(q, vadd, table, vvms, start, eval, model, weighted, flags, vbath, vbathvar, count, R2, warningText, Fung,
          messages, debug);

    // A volume fraction that counts as 0 at 15 digits is rounding noise around 0.
    if (!std::isfinite(vbath) || AreEqual(vbath, 0, 15) != 0)
        throw std::domain_error("The sample titration reaches the evaluation level without any addition: no "
                                "concentration can be calculated.");
    // At equal relative signal csupp * vbath = cstd * vstd is taken to hold. With cstd = 10, vstd
    // = 0.2 and vbath = 0.4 the concentration is 5. The quotient can still overflow for a tiny
    // vbath, hence the check that follows.
    csupp = cstd * vstd / vbath;
    if (!std::isfinite(csupp)) throw std::domain_error("The calculated concentration is not finite.");

    // The stored variance may come straight from the caller of the export and is checked here for
    // the first time; vbathvar has already been through the same check in DTAux.
    const DefinedDouble stdVar = SoundVariance(standardVariance);
    const DefinedDouble bathVar = SoundVariance(vbathvar);
    Std = DefinedDouble{0, 0.0};
    if (stdVar.defined != 0 && bathVar.defined != 0) {
        // Error propagation for cstd * vstd / vbath. Continuing the numbers above with stdVar =
        // 0.0004 and bathVar = 0.0016: the first term is 0.0004 / 0.16 = 0.0025, relative is 1.25
        // and the second term 1.5625 * 0.0016 = 0.0025, so the result is 10 * sqrt(0.005), about
        // 0.707. Std is thus a half-width itself, while vstdvar and vbathvar are squares.
        const double vbath2 = vbath * vbath;
        const double relative = vstd / vbath2;
        // A half-width is never negative, whatever the sign of cstd.
        const double halfWidth =
            std::fabs(cstd) * std::sqrt(stdVar.value / vbath2 + relative * relative * bathVar.value);
        if (std::isfinite(halfWidth)) Std = DefinedDouble{1, halfWidth};
    }
    // This also covers two sound variances whose combined half-width overflowed; none of the three
    // texts below is set in that case.
    if (Std.defined == 0) AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kNoResultVariance);

    if (CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceDilutionTitrationSmplIn)) {
        WideText line(u"vstd=");
        line += DoubleText(vstd);
        line += u"\r\nvstdvar=";
        line += DefinedDoubleText(standardVariance);
        line += u"\r\nvbath=";
        line += DoubleText(vbath);
        line += u"\r\nvbathvar=";
        line += DefinedDoubleText(vbathvar);
        AddDebugLine(debug, line);
    }

    // Each of these three texts replaces what DTAux left in warningText, whereas the note on a
    // negative concentration is appended.
    if (stdVar.defined == 0 && bathVar.defined == 0)
        warningText = u" No variance available.";
    else if (stdVar.defined == 0)
        warningText = u" Variance from calibration not available.";
    else if (bathVar.defined == 0)
        warningText = u" Variance from sample not available.";
    if (IsSmaller(csupp, 0, 15) != 0) warningText += u"Calculated concentration below zero.";

    // The prefix goes on before the saved text is joined, so that it covers the sample's part
    // only, and an empty text gets none.
    if (!warningText.empty()) warningText = SampleText(warningText);
    warningText = saved + warningText;
    RenumberFirstGuessedVariance(messages, CalibrationMessage::kSampleTitrationVarianceGuessed);

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(csupp), DefinedDoubleText(Std), DefinedDoubleText(R2),
                                              QuotedText(warningText), ArrayText(Fung)));
}

void DilutionTitrationIn(const Array& qcal, const Array& qsmpl, const TQuantileTable& table, const Array& vaddcal,
                         const Array& vaddsmpl, double startcal, double startsmpl, double eval, double vvmscal,
                         double vvmssmpl, double cstd, int modelcal, int modelsmpl, bool weighted, int flags,
                         double& csupp, DefinedDouble& Std, DefinedDouble& R2, DefinedDouble& R2Sample,
                         WideText& warningText, Array& Fung, Array& FungSample, MessageList& messages,
                         DebugList& debug) {
    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "DilutionTitration",
                            NarrowList(ArrayText(qcal), ArrayText(qsmpl), ArrayText(vaddcal), ArrayText(vaddsmpl),
                                       DoubleText(startcal), DoubleText(startsmpl), DoubleText(eval),
                                       DoubleText(vvmscal), DoubleText(vvmssmpl), DoubleText(cstd),
                                       ModelName(modelcal), ModelName(modelsmpl), BoolText(weighted)));

    // Without a sample signal the standard curve is not worth fitting.
    if (qsmpl.Count() == 0) throw std::invalid_argument("Dilution titration: the sample curve has no signal.");

    double vstd = 0;
    DefinedDouble vstdvar{0, 0.0};
    int lencal = 0;
    DTAux(qcal, vaddcal, table, vvmscal, startcal, eval, modelcal, weighted, flags, vstd, vstdvar, lencal, R2,
          warningText, Fung, messages, debug);
    if (!warningText.empty()) warningText = WideText(u"Calibration: ") + warningText;
    RenumberFirstGuessedVariance(messages, CalibrationMessage::kStandardTitrationVarianceGuessed);

    DilutionTitrationSmplIn(qsmpl, vaddsmpl, table, vvmssmpl, startsmpl, eval, vstd, &vstdvar, cstd, lencal,
                            modelsmpl, weighted, flags, csupp, Std, R2Sample, warningText, FungSample, messages,
                            debug);

    if (CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceDilutionTitrationIn)) {
        WideText line(u"csupp=");
        line += DoubleText(csupp);
        line += u" +/- ";
        line += DefinedDoubleText(Std);
        AddDebugLine(debug, line);
    }

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(csupp), DefinedDoubleText(Std), DefinedDoubleText(R2),
                                              DefinedDoubleText(R2Sample), QuotedText(warningText), ArrayText(Fung),
                                              ArrayText(FungSample)));
}

// ---------------------------------------------------------------------------
// Exports.

DilutionTitrationResult* DilutionTitration(const double* qcal, int qcalNumber, const double* qsmpl, int qsmplNumber,
                                           const double* vaddcal, int vaddcalNumber, const double* vaddsmpl,
                                           int vaddsmplNumber, double startcal, double startsmpl, double eval,
                                           double vvmscal, double vvmssmpl, double cstd, int modelcal, int modelsmpl,
                                           int weighted, int flags) {
    CalibrationFrame frame;
    DilutionTitrationOutputs out;
    // The input arrays are built inside the lambda, so a failure while reading them takes the same
    // way through Run as one in the calculation. Numbers are collected in out, while warning text,
    // messages and debug lines are kept by the frame.
    frame.Run([&] {
        const Array qcalIn = InputArray(qcal, qcalNumber);
        const Array qsmplIn = InputArray(qsmpl, qsmplNumber);
        const Array vaddcalIn = InputArray(vaddcal, vaddcalNumber);
        const Array vaddsmplIn = InputArray(vaddsmpl, vaddsmplNumber);
        DilutionTitrationIn(qcalIn, qsmplIn, frame.Quantiles(), vaddcalIn, vaddsmplIn, startcal, startsmpl, eval,
                            vvmscal, vvmssmpl, cstd, modelcal, modelsmpl, OptionIsTrue(weighted), flags, out.Res,
                            *out.Std, *out.R2, *out.R2Sample, frame.WarningText(), out.Fung, out.FungSample,
                            frame.Messages(), frame.Debug());
    });
    return frame.Finish<DilutionTitrationResult>(out);
}

// Vstd and Vstdvar of this result are the values to hand to DilutionTitrationSmpl for later
// samples, together with the same cstd and eval.
DilutionTitrationCalResult* DilutionTitrationCal(const double* q, int qNumber, const double* vadd, int vaddNumber,
                                                 double start, double eval, double cstd, double vvms, int model,
                                                 int weighted, int flags) {
    CalibrationFrame frame;
    DilutionTitrationCalOutputs out;
    frame.Run([&] {
        const Array qIn = InputArray(q, qNumber);
        const Array vaddIn = InputArray(vadd, vaddNumber);
        DilutionTitrationCalIn(qIn, vaddIn, frame.Quantiles(), start, eval, cstd, vvms, model, OptionIsTrue(weighted),
                               flags, out.Vstd, *out.Vstdvar, out.Lencal, *out.R2, frame.WarningText(), out.Fung,
                               frame.Messages(), frame.Debug());
    });
    return frame.Finish<DilutionTitrationCalResult>(out);
}

DilutionTitrationSmplResult* DilutionTitrationSmpl(const double* q, int qNumber, const double* vadd, int vaddNumber,
                                                   double vvms, double start, double eval, double vstd,
                                                   const DefinedDouble* vstdvar, double cstd, int lencal, int model,
                                                   int weighted, int flags) {
    CalibrationFrame frame;
    DilutionTitrationSmplOutputs out;
    // vstdvar is forwarded as a pointer and not read here, because null is allowed and
    // DilutionTitrationSmplIn turns it into an undefined variance.
    frame.Run([&] {
        const Array qIn = InputArray(q, qNumber);
        const Array vaddIn = InputArray(vadd, vaddNumber);
        DilutionTitrationSmplIn(qIn, vaddIn, frame.Quantiles(), vvms, start, eval, vstd, vstdvar, cstd, lencal, model,
                                OptionIsTrue(weighted), flags, out.Res, *out.Std, *out.R2, frame.WarningText(),
                                out.Fung, frame.Messages(), frame.Debug());
    });
    return frame.Finish<DilutionTitrationSmplResult>(out);
}
