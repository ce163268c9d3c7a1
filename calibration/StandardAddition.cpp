#include "calibration/StandardAddition.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "calibration/CTrelException.h"
#include "calibration/CalibrationFrame.h"
#include "calibration/DesignFit.h"
#include "calibration/FitText.h"
#include "calibration/ModelFit.h"
#include "calibration/TestOutput.h"
#include "calibration/TrelCalibration.h"
#include "common/TrelCommonDLL.h"

using Array = COneBasedNumericArray<double>;
using Matrix = COneBasedNumericMatrix<double>;
using WideText = CBasicString<char16_t>;

void StandardAdditionIn(const Array& ymeas, double cadd, const Array& vadd, double vsmpl, bool weighted, int flags,
                        const TQuantileTable& table, double& res, DefinedDouble& Std, DefinedDouble& R2,
                        WideText& warningText, Array& Fung, MessageList& messages, DebugList& debug) {
    const int n = vadd.Count();
    warningText = u"";
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceStandardAdditionIn);

    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "StandardAddition",
                            NarrowList(ArrayText(ymeas), DoubleText(cadd), ArrayText(vadd), DoubleText(vsmpl),
                                       BoolText(weighted)));

    // The element-wise operations below change nothing on a count mismatch,
    // and LAPACK cannot fit two parameters to one point: refuse such input
    // before any solve.
    if (ymeas.Count() < 2)
        throw std::invalid_argument(CountRefusal("Standard addition needs at least two signals", ymeas.Count()));
    if (ymeas.Count() != n)
        throw std::invalid_argument("Standard addition: the signals and the added volumes differ in number.");
    // Concentrations come in any unit: only 0 itself is no concentration.
    if (!std::isfinite(cadd) || cadd == 0)
        throw std::invalid_argument(
            "Standard addition: the concentration of the standard must be a finite number other than zero.");

    // Columns vadd / V and vsmpl / V (the reciprocal of V / vsmpl), built as
    // rows and transposed.
    Array V(vadd);
    V.AddValue(vsmpl);
    Array added(vadd);
    added.DivideVector(V);
    Array sample(V);
    sample.DivideValue(vsmpl);
    sample.Reciprocal();
    // The two columns add up to 1, so equal added fractions make them
    // proportional, and no sample volume makes the second one vanish; the
    // factorization may still pass with a tiny diagonal, so the design is
    // refused as a failed solve here. The fractions do not depend on the
    // unit of the volumes.
    if (AllTolerantlyEqual(added) || vsmpl == 0) throw CTrelException(CalibrationMessage::kSolveFailed);
    Matrix D;
    D.AppendTo(added);
    D.AppendTo(sample);
    D.Transpose(false);

    if (trace) {
        WideText line(u"ymeas=");
        line += ArrayText(ymeas);
        line += u"\r\nvadd=";
        line += ArrayText(vadd);
        line += u"\r\nvsmpl=";
        line += vsmpl;
        line += u"\r\ncadd=";
        line += cadd;
        AddDebugLine(debug, line);
    }

    const std::unique_ptr<Array> w = GetWeights(ymeas, weighted);
    if (trace) AddDebugLine(debug, WideText(u"Weights=") + ArrayText(*w));

    const Array p = SolveWeightedDesign(D, ymeas, *w);
    if (trace) AddDebugLine(debug, WideText(u"Fit=") + ArrayText(p));

    const std::unique_ptr<Array> ycalc(D.DotProduct(p));
    if (trace) AddDebugLine(debug, WideText(u"ycalc=") + ArrayText(*ycalc));

    if (AreEqual(ymeas.Min(), ymeas.Max(), 15) != 0)
        R2 = DefinedDouble{0, 0.0};
    else
        R2 = CoefficientOfDetermination(ymeas, *ycalc);

    // The sensitivity p1 divides the result.
    RefuseNoSensitivity(p[1], added, *ycalc, 1, messages);
    const double result = cadd * p[2] / p[1];

    if (trace) AddDebugLine(debug, WideText(u"R2==") + DefinedDoubleText(R2));

    Fung = MakeFung(Array{(result / cadd) * p[1], p[1] / cadd}, CalibrationModel::kLin);
    if (!std::isfinite(result) || !AllFinite(Fung))
        throw std::overflow_error("Standard addition: the concentration lies beyond the double range.");

    double varc = 0;
    double t = 0;
    bool noVariance = n - 2 < table.MinCalDof;
    if (noVariance) {
        Std = DefinedDouble{0, 0.0};
        if (trace) AddDebugLine(debug, u"No variance available. ");
    } else {
        double sum = 0;
        for (int i = 1; i <= n; ++i) {
            const double r = ymeas[i] - (*ycalc)[i];
            sum = sum + (*w)[i] * (r * r);
        }
        varc = sum / (n - 2);
        if (trace) AddDebugLine(debug, WideText(u"calibMeanDev=") + DoubleText(std::sqrt(varc / w->Total() * n)));
        const Array g{-p[2] / (p[1] * p[1]), 1 / p[1]};
        t = GetTQuantile(n - 2, table);
        const double form = WeightedDesignQuadraticForm(D, *w, g);
        // A negative standard concentration still has a positive half-width.
        const double halfWidth = std::fabs(cadd) * std::sqrt(form * (t * t) * varc);
        if (std::isfinite(halfWidth)) {
            Std = DefinedDouble{1, halfWidth};
        } else {
            // Signals near the end of the double range: the variance itself
            // is beyond it.
            Std = DefinedDouble{0, 0.0};
            noVariance = true;
        }
    }
    if (noVariance) {
        warningText += u"No variance available.";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kNoVariance);
    }

    if (IsSmaller(result, 0, 15) != 0) {
        warningText += u"Calculated concentration below zero.";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kConcentrationBelowZero);
    }

    if (trace) {
        AddDebugLine(debug, WideText(u"vary,stu,std==") +
                                ListText(DoubleText(varc), DoubleText(t), DefinedDoubleText(Std)));
        WideText line(u"Sample conc.= ");
        line += result;
        line += u" +/-";
        line += DefinedDoubleText(Std);
        AddDebugLine(debug, line);
    }

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(result), DefinedDoubleText(Std), DefinedDoubleText(R2),
                                              QuotedText(warningText), ArrayText(Fung)));
    res = result;
}

// ---------------------------------------------------------------------------
// Export.

StandardAdditionResult* StandardAddition(const double* ymeas, int ymeasNumber, double cadd, const double* vadd,
                                         int vaddNumber, double vsmpl, int weighted, int flags) {
    CalibrationFrame frame;
    ResultOutputs out;
    frame.Run([&] {
        // Copied inside Run, so that a failure while reading the caller's arrays takes the same
        // path as one in the calculation.
        const Array ymeasIn = InputArray(ymeas, ymeasNumber);
        const Array vaddIn = InputArray(vadd, vaddNumber);
        StandardAdditionIn(ymeasIn, cadd, vaddIn, vsmpl, OptionIsTrue(weighted), flags, frame.Quantiles(), out.Res,
                           *out.Std, *out.R2, frame.WarningText(), out.Fung, frame.Messages(), frame.Debug());
    });
    return frame.Finish<StandardAdditionResult>(out);
}
