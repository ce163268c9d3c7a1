#include "calibration/LAT.h"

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

void LATIn(const Array& vadd, double vsmpl, const TQuantileTable& table, const Array& yblank, const Array& yadd,
           double vbase, double cstd, bool weighted, int flags, double& res, DefinedDouble& Std, DefinedDouble& R2,
           WideText& warningText, Array& Fung, Array& XConc, MessageList& messages, DebugList& debug) {
    const int nb = yblank.Count();
    const bool trace = CalibrationFlags::IsSet(flags, CalibrationFlags::kTraceLATIn);

    TestOutputGuard guard(flags);
    OpenTestOutput(guard);
    if (guard.Writing())
        WriteTestRecordHead(guard, "LAT",
                            NarrowList(ArrayText(yblank), ArrayText(yadd), ArrayText(vadd), DoubleText(vsmpl),
                                       DoubleText(vbase), DoubleText(cstd), BoolText(weighted)));

    // Design rows of different lengths, or fewer points than parameters,
    // would reach LAPACK's error handler; a dependent design passes the
    // factorization with a tiny diagonal. Each is refused before any solve.
    if (yadd.Count() == 0) throw std::invalid_argument("LAT: there is no addition signal.");
    if (yadd.Count() != vadd.Count())
        throw std::invalid_argument("LAT: the addition signals and the added volumes differ in number.");
    if (nb + yadd.Count() < 3)
        throw std::invalid_argument(
            CountRefusal("LAT needs at least three signals, blank and addition signals together", nb + yadd.Count()));
    // Concentrations come in any unit: only 0 itself is no concentration.
    if (!std::isfinite(cstd) || cstd == 0)
        throw std::invalid_argument(
            "LAT: the concentration of the standard must be a finite number other than zero.");
    // Without a blank the blank level is itself a combination of the two
    // addition columns: 1 = vadd_i / V_i + ((vsmpl + vbase) / vsmpl) vsmpl / V_i.
    if (nb == 0) throw CTrelException(CalibrationMessage::kSolveFailed);

    Array J(yblank);
    J.Join(yadd);
    const int N = J.Count();

    Array V(vadd);
    V.AddValue(vbase + vsmpl);
    Array sample(static_cast<std::size_t>(vadd.Count()), vsmpl);
    sample.DivideVector(V);
    Array added(vadd);
    added.DivideVector(V);
    // Equal added fractions (equal additions), or no sample, make the two
    // addition columns proportional. The fractions do not depend on the unit
    // of the volumes.
    if (AllTolerantlyEqual(added) || vsmpl == 0) throw CTrelException(CalibrationMessage::kSolveFailed);
    const Array zeros(static_cast<std::size_t>(nb), 0.0);
    Array second(zeros);
    second.Join(sample);
    Array third(zeros);
    third.Join(added);
    Matrix D;
    D.AppendTo(Array(static_cast<std::size_t>(N), 1.0));
    D.AppendTo(second);
    D.AppendTo(third);
    D.Transpose(false);

    const std::unique_ptr<Array> w = GetWeights(J, weighted);
    if (trace) AddDebugLine(debug, WideText(u"weights=") + ArrayText(*w));

    const Array p = SolveWeightedDesign(D, J, *w);
    const std::unique_ptr<Array> ycalc(D.DotProduct(p));

    if (AreEqual(J.Min(), J.Max(), 15) != 0)
        R2 = DefinedDouble{0, 0.0};
    else
        R2 = CoefficientOfDetermination(J, *ycalc);

    // The sensitivity p3 divides the result.
    RefuseNoSensitivity(p[3], added, *ycalc, nb + 1, messages);
    const double V1 = V[1];
    const double result = (vsmpl / V1) * cstd * p[2] / p[3];
    if (!std::isfinite(result))
        throw std::overflow_error("LAT: the concentration lies beyond the double range.");
    res = result;

    Array xConc(added);
    xConc.MultiplyValue(cstd - result);
    Array line = MakeFung(Array{vsmpl * p[2] / V1, p[3] / cstd}, CalibrationModel::kLin);
    if (!AllFinite(xConc) || !AllFinite(line))
        throw std::overflow_error("LAT: the added concentrations lie beyond the double range.");
    XConc = xConc;
    Fung = line;

    double varc = 0;
    double t = 0;
    bool noVariance = N - 3 < table.MinCalDof;
    if (noVariance) {
        Std = DefinedDouble{0, 0.0};
    } else {
        double sum = 0;
        for (int i = 1; i <= N; ++i) {
            const double r = J[i] - (*ycalc)[i];
            sum = sum + (*w)[i] * (r * r);
        }
        varc = sum / (N - 3);
        if (trace) AddDebugLine(debug, WideText(u"calibMeanDev=") + DoubleText(std::sqrt(varc / w->Total() * N)));
        const Array g{cstd * 0.0, cstd * (1 / p[3]), cstd * (-p[2] / (p[3] * p[3]))};
        t = GetTQuantile(N - 3, table);
        const double form = WeightedDesignQuadraticForm(D, *w, g);
        const double halfWidth = std::sqrt(form * (t * t) * varc);
        if (std::isfinite(halfWidth)) {
            Std = DefinedDouble{1, halfWidth};
        } else {
            // Signals near the end of the double range: the variance itself
            // is beyond it.
            Std = DefinedDouble{0, 0.0};
            noVariance = true;
        }
    }
    if (noVariance) AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kNoResultVariance);

    if (IsSmaller(result, 0, 15) != 0) {
        warningText += u"Calculated concentration below zero.";
        AddMessage(messages, trel::kMessageWarning, CalibrationMessage::kConcentrationBelowZero);
    }

    if (trace) {
        WideText text(u"vary,stu,std==");
        text += ListText(DoubleText(varc), DoubleText(t), DefinedDoubleText(Std));
        text += u"\r\nFit parameters    =";
        text += ArrayText(p);
        text += u"\r\nconc= ";
        text += result;
        text += u" +/- ";
        text += DefinedDoubleText(Std);
        text += u"\r\nR2=";
        text += DefinedDoubleText(R2);
        AddDebugLine(debug, text);
    }

    if (guard.Writing())
        WriteTestRecordTail(guard, NarrowList(DoubleText(result), DefinedDoubleText(Std), DefinedDoubleText(R2),
                                              QuotedText(warningText), ArrayText(Fung)));
}

// ---------------------------------------------------------------------------
// Export.

LATResult* LAT(const double* yblank, int yblankNumber, const double* yadd, int yaddNumber, const double* vadd,
               int vaddNumber, double vsmpl, double vbase, double cstd, int weighted, int flags) {
    CalibrationFrame frame;
    LATOutputs out;
    frame.Run([&] {
        const Array yblankIn = InputArray(yblank, yblankNumber);
        const Array yaddIn = InputArray(yadd, yaddNumber);
        const Array vaddIn = InputArray(vadd, vaddNumber);
        LATIn(vaddIn, vsmpl, frame.Quantiles(), yblankIn, yaddIn, vbase, cstd, OptionIsTrue(weighted), flags,
              out.Res, *out.Std, *out.R2, frame.WarningText(), out.Fung, out.XConc, frame.Messages(),
              frame.Debug());
    });
    return frame.Finish<LATResult>(out);
}
